// Start-up, saved settings, hint fields, the window model's settings that users meet, focus order.
#include "platform/qt/qtservices.h"
#include "support/fakes.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavik;
using namespace tavik::test;

namespace {

// The hints are compared whole, so this text and the next must equal the window's own character
// for character. A single extra space already makes a different text, as the leading-space rows of
// hints_data show.
const QString EmailHint = QStringLiteral("your.name@your-website.example");
const QString SiteHint = QStringLiteral("http://www.your-website.example/optional-sub-page.html");

// The mouse reason makes this count as the user entering the field;
// hintIgnoresOtherWindowsTakingFocus shows that a change of active window does not. Callers first
// switch to the page that holds the field, because Qt gives a hidden widget the focus only once it
// is shown. Pending events run before the return, so a check can follow at once.
void focusField(WizardFixture &f, Field index)
{
    f.window().fields[index]->widget()->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
}

// Leaves a field by giving the focus to the window itself. No other field is entered, so what
// changes afterwards comes from the leaving alone.
void focusWindow(WizardFixture &f)
{
    f.window().setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
}

} // namespace

// Each window test builds its own WizardFixture, whose settings are a fake in memory. The last
// three tests use the real QtSettingsStore and share one file on disk: settingsReachTheDisk leaves
// it behind, and the two after it remove what they find before they begin.
class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void savedSettings_data();
    void savedSettings();
    void labelPass();
    void captionsAreLiteral();
    void passwordAndIdentificationFields();
    void picturesAndCursor();
    void configuredHosts();
    void hints_data();
    void hints();
    void hintIgnoresOtherWindowsTakingFocus();
    void fieldsWithoutHints();
    void focusOrder();
    void settingsReachTheDisk();
    void brokenSettingsStore_data();
    void brokenSettingsStore();
    void settingsFileIsTheUsersAlone_data();
    void settingsFileIsTheUsersAlone();

private:
    QTemporaryDir m_config;
};

// Qt Test runs this slot before the first test and skips the rest if it fails. The switch to test
// mode therefore comes before any store is built or any settings path is asked for, which the
// tests that write and delete the settings file count on.
void TestStartup::initTestCase()
{
    QVERIFY(m_config.isValid());
    QStandardPaths::setTestModeEnabled(true);
}

// The colour tells what the text cannot: 0xC0C0C0 marks a hint, 0x404040 marks input. Two rows
// expect the same words in the e-mail field and differ in the colour only.
void TestStartup::savedSettings_data()
{
    QTest::addColumn<QString>("lastId");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("emailText");
    QTest::addColumn<quint32>("emailColor");

    const QString design = QStringLiteral("Tavik Wizard - powered by tavik.example");
    // With nothing saved the caption has no "Last ID" part at all, rather than an empty one.
    QTest::newRow("first run") << QString() << QString() << design << EmailHint << quint32(0xC0C0C0);
    QTest::newRow("last id") << "A1" << QString() << design + " - [Last ID: A1]" << EmailHint
                             << quint32(0xC0C0C0);
    // Identifications as long as real ones are shown whole: users copy them from the caption.
    const QString longId = QStringLiteral("TVK-") + QString(96, QLatin1Char('7'));
    QTest::newRow("100-character id whole")
        << longId << QString() << design + " - [Last ID: " + longId + "]" << EmailHint << quint32(0xC0C0C0);
    // Only a value that would break the caption is cut, around a mark in the middle.
    const QString hugeId = QString(3000, QLatin1Char('a')) + QString(3000, QLatin1Char('b'));
    // The 6000 characters shrink to 2000: the first 999, one ellipsis character and the last 1000.
    // The halves are made of different letters, so a cut that keeps the wrong end fails.
    QTest::newRow("6000-character id shortened")
        << hugeId << QString()
        << design + " - [Last ID: " + QString(999, QLatin1Char('a')) + QChar(0x2026) +
               QString(1000, QLatin1Char('b')) + "]"
        << EmailHint << quint32(0xC0C0C0);
    // The blanks at both ends must survive loading: a saved address is shown as it was stored, not
    // trimmed.
    QTest::newRow("saved email") << QString() << " me@my-shop.example " << design << " me@my-shop.example "
                                 << quint32(0x404040);
    // A saved value is coloured as input even when its text equals the hint, so the loader cannot
    // decide the colour by comparing texts.
    QTest::newRow("saved email equal to the hint")
        << QString() << EmailHint << design << EmailHint << quint32(0x404040);
}

// The values go into the fake settings before start(), because starting is what loads them into
// the window.
void TestStartup::savedSettings()
{
    QFETCH(QString, lastId);
    QFETCH(QString, email);
    QFETCH(QString, caption);
    QFETCH(QString, emailText);
    QFETCH(quint32, emailColor);

    WizardFixture f;
    f.settings.setValue(QStringLiteral("LastID"), lastId);
    f.settings.setValue(QStringLiteral("Email"), email);
    // Load clears the flag whatever it held before.
    f.state().orderAccepted = true;
    f.start();
    QCOMPARE(f.window().windowTitle(), caption);
    QCOMPARE(f.window().fields[Field::Email]->text(), emailText);
    QCOMPARE(f.window().fields[Field::Email]->foreColor(), emailColor);
    // No row saves a website, so this field shows its grey hint whatever the e-mail field holds.
    QCOMPARE(f.window().fields[Field::Website]->text(), SiteHint);
    QCOMPARE(f.window().fields[Field::Website]->foreColor(), quint32(0xC0C0C0));
    QVERIFY(f.window().browserControl->isAtBack());
    QVERIFY(!f.state().orderAccepted);
    // The bottom strip shows the very picture of the window.
    QCOMPARE(f.window().buttonBarBackground->picture().cacheKey(), f.window().picture().cacheKey());

    // A saved e-mail that equals the hint is shown as input but still counts as empty, and is cleared
    // when the field is entered.
    if (email == EmailHint) {
        // The e-mail field is on the Setup page, and the wizard starts on Introduction. Without
        // the page change the field could not take the focus and the clearing would not happen.
        f.wizard->pageChange(Page::Introduction, Page::Setup);
        focusField(f, Field::Email);
        QCOMPARE(f.window().fields[Field::Email]->text(), QString());
    }
}

// The pass turns each "<br />" in a caption into a carriage return and line feed. It runs during
// start(), so the trial caption has to be set before that.
void TestStartup::labelPass()
{
    WizardFixture f;
    // Two marks are in the exact spelling and one is in capitals. The expected result breaks the
    // line twice and keeps "<BR />" as text, which pins the replacement as case-sensitive.
    f.window().labels[Label::IntroductionText]->setCaption(
        QStringLiteral("one<br />two<BR />three<br />four"));
    f.start();
    QCOMPARE(f.window().labels[Label::IntroductionText]->caption(),
             QStringLiteral("one\r\ntwo<BR />three\r\nfour"));
    // Every label is passed, the last ones too, and a double mark gives an empty line.
    QVERIFY(f.window().labels[Label::WebsiteText]->caption().contains(
        QStringLiteral("itself.\r\n\r\nSee the illustration")));
    QVERIFY(f.window().labels[Label::CompetitorsText]->caption().contains(
        QStringLiteral("possible.\r\n\r\nTo make it easier")));
    // The object name goes into the failure message, since the caption check alone would not tell
    // which label was missed.
    for (auto *label : f.window().labels)
        QVERIFY2(!label->caption().contains(QStringLiteral("<br />")),
                 qPrintable(label->widget()->objectName()));
    QCOMPARE(f.state().layoutWidth, 2520); // the first relayout has run after the pass
}

// Works on lines(), the caption as split for drawing, rather than on the caption that was set. The
// lines are joined with blanks before the search, because wrapping may fall inside "copy & paste".
void TestStartup::captionsAreLiteral()
{
    WizardFixture f;
    f.start();
    // Captions are drawn as plain text: the ampersand shows, markup is text.
    QVERIFY(f.window()
                .labels[Label::WebsiteText]
                ->label()
                ->lines()
                .join(QLatin1Char(' '))
                .contains(QStringLiteral("copy & paste")));
    // A label that read markup would give "3 days" in bold; here the tags must come back as
    // characters, on a single line.
    f.window().labels[Label::CompleteText]->setCaption(QStringLiteral("<b>3 days</b>"));
    QCOMPARE(f.window().labels[Label::CompleteText]->label()->lines(),
             QStringList{QStringLiteral("<b>3 days</b>")});
    // Line breaks in a caption start new lines; words wrap within the label's width.
    const QStringList lines = f.window().labels[Label::WebsiteText]->label()->lines();
    // A double break alone gives three lines: text, blank, text. More than three shows that the
    // caption is split further.
    QVERIFY(lines.size() > 3);
    QVERIFY(lines.contains(QString())); // the blank line of the double break
}

// Covers two fields that treat their text specially: the password is masked on display, and the
// order identification can be selected for copying but not changed.
void TestStartup::passwordAndIdentificationFields()
{
    WizardFixture f;
    f.start();
    QLineEdit *password = f.window().fields[Field::Password]->lineEdit();
    password->setText(QStringLiteral("secret"));
    // displayText() is what the user sees, text() what was typed: the six letters of "secret" must
    // show as six middle dots.
    QCOMPARE(password->displayText(), QString(6, QChar(0xB7)));

    QLineEdit *id = f.window().fields[Field::OrderId]->lineEdit();
    // Read-only stops the user's typing, not the program: the wizard can still fill the field
    // through its control.
    f.window().fields[Field::OrderId]->setText(QStringLiteral("TVK-42"));
    QVERIFY(id->isReadOnly());
    id->selectAll();
    QCOMPARE(id->selectedText(), QStringLiteral("TVK-42"));
    // The whole text is still selected here, so in an editable field this one key would replace
    // all of it with "x". An unchanged text is thus a strong check.
    QTest::keyClicks(id, QStringLiteral("x"));
    QCOMPARE(id->text(), QStringLiteral("TVK-42"));
}

// Checks the pictures as loaded, in pixels. A picture that failed to load is a null pixmap, so
// that is tested before the size.
void TestStartup::picturesAndCursor()
{
    WizardFixture f;
    f.start();
    WizardWindow &w = f.window();
    // Holds a QPixmap by value, which is cheap because copies share their image data.
    struct Expect {
        QPixmap picture;
        QSize size;
    };
    const Expect expected[] = {
        {w.picture(), {2240, 180}},
        {w.previewPicture->picture(), {720, 2102}},
        {w.previewArrows[Arrow::Up]->picture(), {256, 20}},
        {w.previewArrows[Arrow::Down]->picture(), {256, 20}},
        {w.previewArrows[Arrow::Left]->picture(), {20, 256}},
        {w.previewArrows[Arrow::Right]->picture(), {20, 256}},
        {w.illustrations[Illustration::WebsiteCopy]->picture(), {337, 180}},
        {w.illustrations[Illustration::CompetitorCopy]->picture(), {373, 195}},
        {w.waitingDots[WaitingDot(0)]->picture(), {15, 15}},
        {w.waitingDots[WaitingDot(11)]->picture(), {15, 15}},
        {w.stepArrows[Page::Introduction]->picture(), {15, 12}},
        {w.buttons[Button::Logo]->picture(), {72, 72}},
        {w.buttons[Button::Continue]->picture(), {136, 28}},
        {w.buttons[Button::Cancel]->picture(), {98, 28}},
        {w.buttonIcons[Button::Continue]->picture(), {19, 19}},
        {w.buttonIcons[Button::Help]->picture(), {19, 19}},
    };
    for (const Expect &e : expected) {
        QVERIFY(!e.picture.isNull());
        QCOMPARE(e.picture.size(), e.size);
    }
    // Natural-size pictures fill their controls exactly at 15 twips a pixel.
    QCOMPARE(w.previewPicture->width(), 720.0f * 15);
    // The height's 2102 pixels make 31530 twips and the width's 720 make 10800. The f suffix keeps
    // both sides float, since QCOMPARE wants the same type on both.
    QCOMPARE(w.previewPicture->height(), 2102.0f * 15);
    // The six blank spinner slots share one picture.
    for (int k = 7; k < 13; ++k)
        QCOMPARE(w.waitingDots[WaitingDot(k)]->picture().cacheKey(),
                 w.waitingDots[WaitingDot(6)]->picture().cacheKey());
    // The window icon must carry a picture for each of these sizes, so that the desktop need not
    // scale one where it asks for them.
    for (int size : {16, 24, 32, 48, 57, 72})
        QVERIFY(w.windowIcon().availableSizes().contains(QSize(size, size)));
    const QCursor cursor = w.previewPicture->widget()->cursor();
    // The hot spot lies on the top edge, six pixels from the left. The check box and the button
    // caption below must use the same point, so a click lands alike on all three.
    QCOMPARE(cursor.hotSpot(), QPoint(6, 0));
    QCOMPARE(cursor.pixmap().size(), QSize(32, 32));
    QCOMPARE(w.checks[Check::TrayPopup]->widget()->cursor().hotSpot(), QPoint(6, 0));
    QCOMPARE(w.buttonCaptions[Button::Cancel]->widget()->cursor().hotSpot(), QPoint(6, 0));
}

void TestStartup::configuredHosts()
{
    // The values differ so that a mix-up fails: the domain shows in the caption and the Setup
    // text, the web host in the Analysing text and the home page, and the third value, port
    // included, in the service address.
    WizardConfig config{QStringLiteral("example.org"), QStringLiteral("shop.example.org"),
                        QStringLiteral("127.0.0.1:8080"), QStringLiteral("http")};
    WizardFixture f(config);
    f.start();
    QCOMPARE(f.window().windowTitle(), QStringLiteral("Tavik Wizard - powered by example.org"));
    // The domain begins with a capital in this sentence, "Example.org", while the window caption
    // above keeps it as configured.
    QVERIFY(f.window().labels[Label::SetupText]->caption().startsWith(
        QStringLiteral("The Tavik Wizard uses technology from Example.org and for this reason")));
    QVERIFY(f.window().labels[Label::AnalysingText]->caption().endsWith(
        QStringLiteral("analysis details with shop.example.org. This should only take a moment...")));
    QCOMPARE(config.serviceAddress(), QStringLiteral("http://127.0.0.1:8080/version1.0.0/api.php"));
    f.click(Button::Logo);
    // value(0) gives an empty string when nothing was opened, so a dead logo button fails the
    // comparison instead of stopping the program.
    QCOMPARE(f.launcher.opened.value(0), QStringLiteral("http://shop.example.org/"));
    // The vendor's pages follow the build's scheme: an https build never sends the user to http.
    const WizardConfig built = WizardConfig::builtIn();
    // The scheme is lowered before the comparison because the page addresses have it in lower case
    // however the build spells it.
    const QString scheme = built.apiScheme.toLower();
    QCOMPARE(built.homePage(), scheme + QStringLiteral("://") + built.webHost + QStringLiteral("/"));
    QCOMPARE(built.downloadsPage(),
             scheme + QStringLiteral("://") + built.webHost + QStringLiteral("/downloads/"));
    // The service host differs from the web host here, so the two checks also show that the pages
    // are built from webHost and only the scheme is taken from the service's settings.
    const WizardConfig secure{config.vendorDomain, config.webHost, QStringLiteral("api.example.org"),
                              QStringLiteral("https")};
    QCOMPARE(secure.homePage(), QStringLiteral("https://shop.example.org/"));
    QCOMPARE(secure.downloadsPage(), QStringLiteral("https://shop.example.org/downloads/"));
}

// Six cases for each of the two fields, twelve rows in all. An empty "typed" means that nothing is
// entered between coming in and leaving.
void TestStartup::hints_data()
{
    QTest::addColumn<Field>("field");
    QTest::addColumn<QString>("typed");  // typed after entering (the hint cleared or not)
    QTest::addColumn<QString>("before"); // the text in the field before it is entered; "" = hint
    QTest::addColumn<QString>("afterEnter");
    QTest::addColumn<QString>("afterLeave");
    QTest::addColumn<quint32>("colorAfterLeave");

    for (Field field : {Field::Email, Field::Website}) {
        const QString hint = field == Field::Email ? EmailHint : SiteHint;
        const char *name = field == Field::Email ? "email" : "website";
        QTest::addRow("%s: in and out", name)
            << field << QString() << QString() << QString() << hint << quint32(0xC0C0C0);
        // Text made of spaces alone counts as empty on leaving, so the hint replaces it and turns
        // grey again.
        QTest::addRow("%s: only spaces", name)
            << field << "   " << QString() << QString() << hint << quint32(0xC0C0C0);
        // The spaces are ignored only when deciding whether the field is empty; the text itself is
        // kept with them.
        QTest::addRow("%s: word in spaces", name)
            << field << "  word  " << QString() << QString() << "  word  " << quint32(0x404040);
        // Typing the hint's own words leaves them as input: the text is the same as in the first
        // row, but the colour stays dark.
        QTest::addRow("%s: hint typed", name)
            << field << hint << QString() << QString() << hint << quint32(0x404040);
        // One extra space makes the text differ from the hint, so entering does not clear it and
        // leaving does not replace it. The grey is simply left over from start-up, as setting the
        // text does not recolour the field.
        QTest::addRow("%s: hint with a leading space", name)
            << field << QString() << " " + hint << " " + hint << " " + hint << quint32(0xC0C0C0);
        // Only spaces count as blank: a lone tab is kept as input and the hint does not return.
        QTest::addRow("%s: tab is text", name)
            << field << "\t" << QString() << QString() << "\t" << quint32(0x404040);
    }
}

// Follows one visit to a field: optional text beforehand, entering, optional typing, leaving. The
// text is checked after both focus changes, because entering clears the hint and leaving decides
// whether it comes back.
void TestStartup::hints()
{
    QFETCH(Field, field);
    QFETCH(QString, typed);
    QFETCH(QString, before);
    QFETCH(QString, afterEnter);
    QFETCH(QString, afterLeave);
    QFETCH(quint32, colorAfterLeave);

    WizardFixture f;
    f.start();
    f.wizard->pageChange(Page::Introduction, field == Field::Email ? Page::Setup : Page::Website);
    TextBoxControl *box = f.window().fields[field];
    if (!before.isEmpty())
        box->setText(before);
    focusField(f, field);
    QCOMPARE(box->text(), afterEnter);
    // Entering turns the text dark only together with clearing the hint. Rows that put other text
    // in first are left out, since their field stays grey.
    if (before.isEmpty())
        QCOMPARE(box->foreColor(), quint32(0x404040));
    if (!typed.isEmpty())
        box->setText(typed);
    focusWindow(f);
    QCOMPARE(box->text(), afterLeave);
    QCOMPARE(box->foreColor(), colorAfterLeave);
}

// The focus events are made by hand with the reason Qt gives when the active window changes.
// sendEvent delivers them before it returns, so the checks can follow directly.
void TestStartup::hintIgnoresOtherWindowsTakingFocus()
{
    WizardFixture f;
    f.start();
    f.wizard->pageChange(Page::Introduction, Page::Website);
    focusField(f, Field::Website);
    QCOMPARE(f.window().fields[Field::Website]->text(), QString());
    // Another window (a message box, another program) takes the focus and gives it back.
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    // The field is empty at this point. A normal leave would bring the hint back, and the user
    // returning from a message box would find it there.
    QCoreApplication::sendEvent(f.window().fields[Field::Website]->widget(), &out);
    QCOMPARE(f.window().fields[Field::Website]->text(), QString());
    QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    // The opposite case: with the hint's text in the field, a normal entry would clear it, but
    // regaining the window's focus must not.
    f.window().fields[Field::Website]->setText(SiteHint);
    QCoreApplication::sendEvent(f.window().fields[Field::Website]->widget(), &in);
    QCOMPARE(f.window().fields[Field::Website]->text(), SiteHint);
}

void TestStartup::fieldsWithoutHints()
{
    WizardFixture f;
    f.start();
    // The competitor list, the password and the order identification, each on its page. Blank text
    // would get a hint back, and empty text equals the empty tag: focus must touch neither.
    const std::pair<Page, Field> fields[] = {{Page::Competitors, Field::Competitors},
                                             {Page::Setup, Field::Password},
                                             {Page::Complete, Field::OrderId}};
    // Each change starts from the step the wizard is on, so the loop can go from page to page
    // without naming the one before.
    for (const auto &[page, field] : fields) {
        f.wizard->pageChange(f.state().currentStep, page);
        TextBoxControl *box = f.window().fields[field];
        QVERIFY(box->widget()->isVisibleTo(&f.window()));
        QVERIFY(box->tag().isEmpty());
        for (const QString &text : {QStringLiteral("  "), QString()}) {
            box->setText(text);
            // A colour that is neither the hint's nor the input's, so recolouring to either one
            // shows up.
            box->setForeColor(0x123456);
            focusField(f, field);
            // Proves that the focus really arrived. Without this the checks below would also pass
            // if the field had not been entered at all.
            QCOMPARE(QApplication::focusWidget(), box->widget());
            QCOMPARE(box->text(), text);
            QCOMPARE(box->foreColor(), quint32(0x123456));
            focusWindow(f);
            QCOMPARE(box->text(), text);
            QCOMPARE(box->foreColor(), quint32(0x123456));
        }
    }
}

// Needs a truly active window, because Qt reports a focus widget for the application only then.
// The long time limits are upper bounds; both waits end as soon as their condition holds.
void TestStartup::focusOrder()
{
    WizardFixture f;
    f.start();
    QApplication::setActiveWindow(&f.window());
    QVERIFY(QTest::qWaitForWindowActive(&f.window(), 30000));
    // No field holds the focus at start: the first page has none, and the sample report's arrow takes it.
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), f.window().previewArrows[Arrow::Down]->widget(),
                              30000);

    f.wizard->pageChange(Page::Introduction, Page::Setup);
    focusField(f, Field::Email);
    QTest::keyClick(f.window().fields[Field::Email]->widget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.window().fields[Field::Password]->widget());

    f.wizard->pageChange(Page::Setup, Page::Competitors);
    focusField(f, Field::Competitors);
    // In the competitor list, where several lines can be typed, Tab must move on to the check box
    // instead of going in as text.
    QTest::keyClick(f.window().fields[Field::Competitors]->widget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.window().checks[Check::TrayPopup]->widget());
}

// Reads the file while the store still exists, so a value held back until the store is destroyed
// would fail.
void TestStartup::settingsReachTheDisk()
{
    QtSettingsStore store;
    store.write(QStringLiteral("Tavik Wizard"), QStringLiteral("Menu"), QStringLiteral("Email"),
                QStringLiteral(" me@my-shop.example "));
    // An empty value must still be written as a key with nothing after it, "LastID=", which the
    // raw file shows and a read through the store could not tell from a missing key.
    store.write(QStringLiteral("Tavik Wizard"), QStringLiteral("Menu"), QStringLiteral("LastID"), QString());
    // A temporary QSettings with the store's format, scope and name is asked only for its path;
    // nothing is written through it.
    const QString path =
        QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tavik Wizard")).fileName();
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QByteArray onDisk = file.readAll();
    QVERIFY2(onDisk.contains("[Menu]"), onDisk.constData());
    // The INI format drops blanks around a bare value, so the quotes on disk are what carries the
    // leading and trailing space back to the read below.
    QVERIFY2(onDisk.contains("Email=\" me@my-shop.example \""), onDisk.constData());
    QVERIFY2(onDisk.contains("LastID="), onDisk.constData());
    QCOMPARE(store.read(QStringLiteral("Tavik Wizard"), QStringLiteral("Menu"), QStringLiteral("Email"),
                        QString()),
             QStringLiteral(" me@my-shop.example "));
    QCOMPARE(store.read(QStringLiteral("Tavik Wizard"), QStringLiteral("Menu"), QStringLiteral("Missing"),
                        QString()),
             QString());
}

// The store must answer each of these files with an empty e-mail and survive a write to it. Only
// the read-only row also checks what is left afterwards.
void TestStartup::brokenSettingsStore_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("readOnly");
    // A section line the parser cannot read makes the whole file unreadable, even the well-formed value
    // after it.
    QTest::newRow("garbage") << QByteArray("\x00\xff", 2) + "\n[[[Menu\n[Menu]\nEmail=left@garbage.example\n"
                             << false;
    // An unquoted comma makes QSettings read a list of two, "a" and "b", and a list of two has no
    // text form, so the e-mail comes back empty.
    QTest::newRow("a list where a text belongs") << QByteArray("[Menu]\nEmail=a, b\nLastID=X9\n") << false;
    // This file is well formed but has no e-mail, so the read is empty for want of the key; its
    // LastID serves to show that the old content outlives the write.
    QTest::newRow("read-only") << QByteArray("[Menu]\nLastID=R1\n") << true;
}

void TestStartup::brokenSettingsStore()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, readOnly);
    const QString path =
        QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tavik Wizard")).fileName();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(path);
    // The broken file goes when the row ends, failed or not: a read-only one left behind would break
    // every later run's settings tests in this user's test folder.
    const auto removeFile = qScopeGuard([&path] {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(path);
    });
    {
        // The inner block closes the file, and so flushes it, before the store opens it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // The write permission goes only after the content is in place, as the file could not be
    // opened for writing otherwise.
    if (readOnly)
        QFile::setPermissions(path, QFile::ReadOwner);
    QtSettingsStore store;
    const QString email = store.read(QStringLiteral("Tavik Wizard"), QStringLiteral("Menu"),
                                     QStringLiteral("Email"), QString());
    QVERIFY(email.isEmpty());
    store.write(QStringLiteral("Tavik Wizard"), QStringLiteral("Menu"), QStringLiteral("Email"),
                QStringLiteral("x@y.example"));
    // Root is not held back by permission bits, so the row says something about a refused write
    // only for an ordinary user.
    if (readOnly && geteuid() != 0)
        QCOMPARE(store.read(QStringLiteral("Tavik Wizard"), QStringLiteral("Menu"), QStringLiteral("LastID"),
                            QString()),
                 QStringLiteral("R1"));
}

void TestStartup::settingsFileIsTheUsersAlone_data()
{
    // The mode the file had before the write (none: no file yet), and the one it must have after.
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    // -1 stands for no file, as 0 would be a valid mode. The other values are octal: 0600 lets the
    // owner read and write and gives group and others nothing.
    QTest::newRow("new file") << -1 << 0600;
    QTest::newRow("readable by everyone") << 0644 << 0600;
    QTest::newRow("writable by its group") << 0664 << 0600;
    // Root writes it all the same, and the file that replaces it is then its owner's to write.
    QTest::newRow("read-only for everyone") << 0444 << (geteuid() == 0 ? 0600 : 0400);
}

// Goes through the system calls for modes, because the test is about exact permission bits.
void TestStartup::settingsFileIsTheUsersAlone()
{
    QFETCH(int, before);
    QFETCH(int, after);
    const QString path =
        QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tavik Wizard")).fileName();
    // The system calls take the path as encoded bytes. The array is captured by reference in the
    // clean-up below, so it has to be declared before the guard and outlive it.
    const QByteArray native = QFile::encodeName(path);
    const auto removeFile = [&native] {
        ::chmod(native.constData(), 0600);
        ::unlink(native.constData());
    };
    // Run now to clear what an earlier test left, and once more by the guard on every way out,
    // including a failed check. With no file there, both calls just fail and their results are
    // ignored.
    removeFile();
    const auto removeAtEnd = qScopeGuard(removeFile);
    if (before >= 0) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Menu]\nLastID=R1\n");
        file.close();
        // Set after the file is closed and by chmod, which the umask does not touch, so the file
        // has exactly the row's mode.
        QCOMPARE(::chmod(native.constData(), mode_t(before)), 0);
    }
    // A umask that lets everyone read what is made, as many desktops have.
    const mode_t umaskBefore = ::umask(022);
    // Under this umask a file created in the ordinary way with 0666 ends up as 0644, readable by
    // everyone. The expected 0600 therefore has to come from the store itself.
    QtSettingsStore store;
    store.write(QStringLiteral("Tavik Wizard"), QStringLiteral("Menu"), QStringLiteral("Email"),
                QStringLiteral("me@my-shop.example"));
    ::umask(umaskBefore);
    // The umask belongs to the whole process and a failed QCOMPARE returns at once, so it is put
    // back before the first check.
    struct stat info {};
    QCOMPARE(::stat(native.constData(), &info), 0);
    // The mask keeps the permission bits, the special ones included, and drops the file type that
    // st_mode also holds.
    QCOMPARE(int(info.st_mode & 07777), after);
    // Where the file ends as 0400 its owner may not write it, so the new e-mail is looked for only
    // in the rows that end with owner write permission.
    if (after & S_IWUSR)
        QCOMPARE(store.read(QStringLiteral("Tavik Wizard"), QStringLiteral("Menu"), QStringLiteral("Email"),
                            QString()),
                 QStringLiteral("me@my-shop.example"));
}

// Makes the main function that creates the application and runs the tests. The class is declared
// in a source file, so its generated moc code has to be included after it or the program would not
// link.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
