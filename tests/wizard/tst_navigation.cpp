// The page sequence: every transition, every check and its message, the buttons, Cancel and the close
// confirmation, the clipboard snapshot, the timer and the order's outcomes, on real widgets.
#include "capture/clipboardwatcher.h"
#include "notify/traynotifier.h"
#include "support/fakes.h"

#include <QApplication>
#include <QTest>

using namespace tavik;
using namespace tavik::test;

namespace {

const QString TenCompetitors = QStringLiteral(
    "http://a.example/\r\nhttp://b.example/\r\nhttp://c.example/\r\nhttp://d.example/\r\nhttp://e.example/"
    "\r\n"
    "http://f.example/\r\nhttp://g.example/\r\nhttp://h.example/\r\nhttp://i.example/\r\nhttp://j.example/");

ScriptedBrowser::Page titled(const QString &title)
{
    ScriptedBrowser::Page page;
    page.title = title;
    return page;
}

// The state of the buttons that each page must show.
struct ButtonState {
    bool continueShown;
    QString continueCaption;
    bool continueIcon;
    bool previousShown;
};

ButtonState expectedButtons(int page)
{
    const QString cont = QStringLiteral("Continue       ");
    switch (page) {
    case 0:
        return {true, cont, true, false};
    case 1:
    case 2:
        return {true, cont, true, true};
    case 3:
        return {true, QStringLiteral("ANALYSE!"), false, true};
    case 4:
        return {false, QStringLiteral("ANALYSE!"), false, false};
    default:
        return {true, QStringLiteral("Finish"), false, false};
    }
}

void verifyPage(WizardFixture &f, int page)
{
    WizardWindow &w = f.window();
    QCOMPARE(int(f.state().CurrentStep), page);
    for (int k = 0; k < 6; ++k) {
        QCOMPARE(w.FormFrame[k]->isVisible(), k == page);
        QCOMPARE(w.FormShape[k]->isVisible(), k == page);
        QCOMPARE(w.FormShapeArrow[k]->isVisible(), k == page);
        QVERIFY(w.FormShapeTxt[k]->isVisible());
    }
    const ButtonState b = expectedButtons(page);
    QCOMPARE(w.FormImage[1]->isVisible(), b.continueShown);
    QCOMPARE(w.FormImageTxt[1]->isVisible(), b.continueShown);
    QCOMPARE(w.FormImageTxt[1]->caption(), b.continueCaption);
    QCOMPARE(w.FormImageIco[1]->isVisible(), b.continueIcon);
    QCOMPARE(w.FormImage[2]->isVisible(), b.previousShown);
    QCOMPARE(w.FormImageTxt[2]->isVisible(), b.previousShown);
    QCOMPARE(w.FormImageIco[2]->isVisible(), b.previousShown);
    for (int i : {0, 3, 4}) {
        QVERIFY(w.FormImage[i]->isVisible());
        QVERIFY(w.FormImageTxt[i]->isVisible());
    }
}

// Walks the wizard forward to `page` with valid input. Page 4 needs a browser that never completes.
void goTo(WizardFixture &f, int page)
{
    WizardWindow &w = f.window();
    if (page >= 1)
        f.click(1);
    if (page >= 2) {
        w.FrameText[1]->setText(QStringLiteral("http://www.my-shop.example/"));
        f.click(1);
    }
    if (page >= 3) {
        w.FrameText[2]->setText(TenCompetitors);
        f.click(1);
    }
}

// What the tick work of any page would change: the preview's position (page 0), the clipboard reads,
// the captured list and the tray (page 2), the spinner and the completion count (page 4).
struct TickTraces {
    float previewTop;
    float previewLeft;
    int clipboardReads;
    QString competitors;
    qsizetype trayCalls;
    qint64 spinner;
    std::int32_t completionTicks;
    std::int16_t step;

    bool operator==(const TickTraces &o) const
    {
        return previewTop == o.previewTop && previewLeft == o.previewLeft &&
               clipboardReads == o.clipboardReads && competitors == o.competitors &&
               trayCalls == o.trayCalls && spinner == o.spinner && completionTicks == o.completionTicks &&
               step == o.step;
    }
};

TickTraces traces(WizardFixture &f)
{
    WizardWindow &w = f.window();
    return {w.DragImage->top(),        w.DragImage->left(),  f.clipboard.reads,
            w.FrameText[2]->text(),    f.tray.calls.size(),  w.FrameWaiting[0]->picture().cacheKey(),
            f.state().CompletionTicks, f.state().CurrentStep};
}

} // namespace

class TestNavigation : public QObject {
    Q_OBJECT

private slots:
    void startsOnIntroduction();
    void walksForwardAndBack();
    void continueChecks_data();
    void continueChecks();
    void onlyTheEmailMessageWhenBothAreWrong();
    void doubleClicks_data();
    void doubleClicks();
    void doubleClickOrdersOnlyFromTheSetupPage_data();
    void doubleClickOrdersOnlyFromTheSetupPage();
    void cancel_data();
    void cancel();
    void closeRequest_data();
    void closeRequest();
    void logoAndHelp();
    void snapshotOnlyFromTheWebsitePage();
    void timerIntervals();
    void trayRemovedWhenCompetitorPageIsLeft_data();
    void trayRemovedWhenCompetitorPageIsLeft();
    void noTrayIconSurvivesCancelPumps();
    void acceptedOrderCompletesOnFiftiethTick();
    void acceptedOrderKeptWhateverTheEnding_data();
    void acceptedOrderKeptWhateverTheEnding();
    void outdatedVersion_data();
    void outdatedVersion();
    void emailSavedWhateverTheOutcome_data();
    void emailSavedWhateverTheOutcome();
    void connectivityRetryThenCancel();
    void cancelDuringWaitEndsTheExchange();
    void closeDuringWait();
};

void TestNavigation::startsOnIntroduction()
{
    WizardFixture f;
    f.start();
    verifyPage(f, 0);
    QCOMPARE(f.window().FormScroller->interval(), 0);
    QVERIFY(!f.window().FormScroller->isActive());
    QVERIFY(!f.window().FormImageIco[0]->isVisible());
    QVERIFY(!f.window().FrameWaiting[12]->isVisible());
    for (auto *field : f.window().FrameText)
        QVERIFY(!field->widget()->hasFocus());
}

void TestNavigation::walksForwardAndBack()
{
    WizardFixture f;
    f.start();
    goTo(f, 3);
    verifyPage(f, 3);
    f.click(2);
    verifyPage(f, 2);
    f.click(2, true);
    verifyPage(f, 1);
    f.click(2);
    verifyPage(f, 0);
    f.click(1, true);
    verifyPage(f, 1);
    QVERIFY(f.messageBox.asked.isEmpty());
}

void TestNavigation::continueChecks_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("field"); // the text put in the page's field(s)
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("title"); // empty: the page moves on
    QTest::addColumn<QString>("text");

    const QString site = QStringLiteral("Please paste your websites address in the box provided...");
    const QString few =
        QStringLiteral("We recommend you have at least 10 competing sites to compare with your web page...");
    const QString mail = QStringLiteral("Please enter your email address in the box provided...");
    const QString pass = QStringLiteral("Please choose a password longer than 5 characters long...");
    const QString hintSite = QStringLiteral("http://www.your-website.example/optional-sub-page.html");
    const QString hintMail = QStringLiteral("your.name@your-website.example");

    QTest::newRow("website empty") << 1 << QString() << QString() << "Invalid Website?" << site;
    QTest::newRow("website spaces") << 1 << "    " << QString() << "Invalid Website?" << site;
    QTest::newRow("website hint") << 1 << hintSite << QString() << "Invalid Website?" << site;
    QTest::newRow("website hint with blanks")
        << 1 << " " + hintSite + "  " << QString() << "Invalid Website?" << site;
    QTest::newRow("website tab counts as text") << 1 << "\t" << QString() << QString() << QString();
    QTest::newRow("website ok") << 1 << "www.my-shop.example" << QString() << QString() << QString();

    QTest::newRow("nine lines") << 2 << "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni" << QString()
                                << "Not Enough Competitors?" << few;
    QTest::newRow("ten lines") << 2 << "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni\r\nj" << QString()
                               << QString() << QString();
    QTest::newRow("nine lines and a trailing break") << 2 << "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni\r\n"
                                                     << QString() << QString() << QString();
    QTest::newRow("empty lines count")
        << 2 << "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nx\r\ny" << QString() << QString() << QString();
    QTest::newRow("typed bars count") << 2 << "a|b|c|d|e|f|g|h|i|j" << QString() << QString() << QString();
    QTest::newRow("eight bars") << 2 << "a|b|c|d|e|f|g|h|i" << QString() << "Not Enough Competitors?" << few;
    QTest::newRow("breaks trimmed? no: only spaces")
        << 2 << "  \r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n  " << QString() << QString() << QString();

    QTest::newRow("email empty") << 3 << QString() << "secret1"
                                 << "Invalid Email Address?" << mail;
    QTest::newRow("email hint") << 3 << hintMail << "secret1"
                                << "Invalid Email Address?" << mail;
    QTest::newRow("password five in blanks") << 3 << "me@my-shop.example"
                                             << "  abcde  "
                                             << "Invalid Password?" << pass;
    QTest::newRow("password six") << 3 << "me@my-shop.example"
                                  << "abcdef" << QString() << QString();
}

void TestNavigation::continueChecks()
{
    QFETCH(int, page);
    QFETCH(QString, field);
    QFETCH(QString, password);
    QFETCH(QString, title);
    QFETCH(QString, text);

    WizardFixture f;
    // An order that never gets an answer keeps the wizard on the analysing page.
    f.setUpBrowser = [](ScriptedBrowser &b) {
        b.formPage = [](int) {
            ScriptedBrowser::Page p;
            p.loads = false;
            return p;
        };
    };
    f.app.onPump = [&] {
        if (f.state().CurrentStep == 4 && !f.app.ending())
            f.app.endNow();
    };
    f.start();
    goTo(f, page);
    QCOMPARE(int(f.state().CurrentStep), page);
    WizardWindow &w = f.window();
    const int fieldIndex = page == 1 ? 1 : page == 2 ? 2 : 0;
    w.FrameText[fieldIndex]->setText(field);
    w.FrameText[4]->setText(password);
    const QString before = w.FrameText[fieldIndex]->text();
    f.click(1);
    if (title.isEmpty()) {
        QVERIFY(f.messageBox.asked.isEmpty());
        QCOMPARE(int(f.state().CurrentStep), page + 1);
    } else {
        QCOMPARE(f.messageBox.asked.size(), 1);
        QCOMPARE(f.messageBox.asked[0].title, title);
        QCOMPARE(f.messageBox.asked[0].text, text);
        QCOMPARE(f.messageBox.asked[0].buttons, MessageButtons::Ok);
        verifyPage(f, page);
        QCOMPARE(w.FrameText[fieldIndex]->text(), before);
    }
}

void TestNavigation::onlyTheEmailMessageWhenBothAreWrong()
{
    WizardFixture f;
    f.start();
    goTo(f, 3);
    f.window().FrameText[0]->setText(QString());
    f.window().FrameText[4]->setText(QStringLiteral("abc"));
    f.click(1);
    QCOMPARE(f.messageBox.asked.size(), 1);
    QCOMPARE(f.messageBox.asked[0].title, QStringLiteral("Invalid Email Address?"));
}

void TestNavigation::doubleClicks_data()
{
    QTest::addColumn<int>("startPage");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("caption");
    QTest::addColumn<int>("endPage");
    QTest::addColumn<QStringList>("titles");

    QTest::newRow("continue on page 0") << 0 << 1 << false << 1 << QStringList{"Invalid Website?"};
    QTest::newRow("continue caption on page 0") << 0 << 1 << true << 1 << QStringList{"Invalid Website?"};
    QTest::newRow("previous on page 2") << 2 << 2 << false << 0 << QStringList{};
    QTest::newRow("previous caption on page 3") << 3 << 2 << true << 1 << QStringList{};
    QTest::newRow("cancel asks twice")
        << 1 << 3 << false << 1 << QStringList{"Cancel Tavik?", "Cancel Tavik?"};
    QTest::newRow("analyse without an e-mail asks twice")
        << 3 << 1 << false << 3 << QStringList{"Invalid Email Address?", "Invalid Email Address?"};
}

void TestNavigation::doubleClicks()
{
    QFETCH(int, startPage);
    QFETCH(int, button);
    QFETCH(bool, caption);
    QFETCH(int, endPage);
    QFETCH(QStringList, titles);

    WizardFixture f;
    f.start();
    goTo(f, startPage);
    f.doubleClick(button, caption);
    QCOMPARE(int(f.state().CurrentStep), endPage);
    QStringList asked;
    for (const auto &q : f.messageBox.asked)
        asked << q.title;
    QCOMPARE(asked, titles);
}

void TestNavigation::cancel_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("yes");
    for (int page : {0, 1, 2, 3, 4, 5}) {
        QTest::addRow("page %d, yes", page) << page << true;
        QTest::addRow("page %d, no", page) << page << false;
    }
}

// Drives the wizard to any page, the analysing and complete pages through the scripted service.
// `onAnalysing` runs while the order waits on page 4.
static void reach(WizardFixture &f, int page, const std::function<void()> &onAnalysing = {})
{
    if (page <= 3) {
        goTo(f, page);
        return;
    }
    f.setUpBrowser = [page](ScriptedBrowser &b) {
        b.formPage = [page](int) {
            ScriptedBrowser::Page p = ScriptedBrowser::orderForm();
            p.loads = page == 5;
            return p;
        };
        b.answerPage = [](int, const std::map<QString, QString> &) {
            return titled(QStringLiteral("TVK-1"));
        };
    };
    auto ran = std::make_shared<bool>(false);
    f.app.onPump = [&f, ran, onAnalysing] {
        if (f.state().CurrentStep == 4 && !*ran && onAnalysing) {
            *ran = true;
            onAnalysing();
        }
    };
    goTo(f, 3);
    f.window().FrameText[0]->setText(QStringLiteral("me@my-shop.example"));
    f.window().FrameText[4]->setText(QStringLiteral("secret1"));
    f.click(1);
    if (page == 5) {
        for (int i = 0; i < 50; ++i)
            f.wizard->FormScroller_Timer();
    }
}

void TestNavigation::cancel()
{
    QFETCH(int, page);
    QFETCH(bool, yes);

    WizardFixture f;
    f.start();
    const QString question = QStringLiteral("Are you sure you want to cancel your tavik content "
                                            "analysis?\r\n\r\nAny unsaved progress will be lost?");
    auto pressCancel = [&] {
        f.messageBox.setNextAnswer(yes ? MessageAnswer::Yes : MessageAnswer::No);
        const int pumpsBefore = f.app.pumps;
        f.click(3);
        QCOMPARE(f.messageBox.asked.last().title, QStringLiteral("Cancel Tavik?"));
        QCOMPARE(f.messageBox.asked.last().text, question);
        QCOMPARE(f.messageBox.asked.last().buttons, MessageButtons::YesNo);
        QCOMPARE(f.app.pumps - pumpsBefore, yes ? 6 : 0);
        QCOMPARE(f.app.endCount, yes ? 1 : 0);
    };
    if (page == 4) {
        bool pressed = false;
        reach(f, 4, [&] {
            pressed = true;
            pressCancel();
            if (!yes)
                f.app.endNow(); // lets the never-ending order go
        });
        QVERIFY(pressed);
        QCOMPARE(int(f.state().CurrentStep), 4);
        return;
    }
    reach(f, page);
    const int interval = f.window().FormScroller->interval();
    pressCancel();
    QCOMPARE(int(f.state().CurrentStep), page);
    if (!yes) {
        verifyPage(f, page);
        QCOMPARE(f.window().FormScroller->interval(), interval);
    }
}

void TestNavigation::closeRequest_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("sessionEnd");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("asks");
    for (int page : {0, 1, 2, 3, 5}) {
        QTest::addRow("page %d, yes", page) << page << false << true << (page != 5);
        QTest::addRow("page %d, no", page) << page << false << false << (page != 5);
        QTest::addRow("page %d, session end", page) << page << true << false << false;
    }
}

void TestNavigation::closeRequest()
{
    QFETCH(int, page);
    QFETCH(bool, sessionEnd);
    QFETCH(bool, yes);
    QFETCH(bool, asks);

    WizardFixture f;
    f.start();
    reach(f, page);
    // A shown tray icon: the close removes it when the user confirms, not when the session ends.
    f.wizard->tray().Form_ShowTrayIcon(QStringLiteral("Tavik Wizard"), QString(), QString());
    f.messageBox.setNextAnswer(yes ? MessageAnswer::Yes : MessageAnswer::No);
    const bool closed = f.window().requestClose(sessionEnd ? CloseReason::SessionEnd : CloseReason::User);
    QCOMPARE(f.messageBox.asked.size(), asks ? 1 : 0);
    if (asks)
        QCOMPARE(f.messageBox.asked[0].title, QStringLiteral("Cancel Tavik?"));
    const bool goesAhead = !asks || yes;
    QCOMPARE(closed, goesAhead);
    QCOMPARE(f.app.endCount, goesAhead ? 1 : 0);
    QCOMPARE(f.state().TrayShown, !(asks && yes));
    if (!goesAhead) {
        QVERIFY(f.window().isVisible());
        verifyPage(f, page);
    }
}

void TestNavigation::logoAndHelp()
{
    WizardFixture f;
    f.start();
    f.click(0);
    f.click(0, true);
    QCOMPARE(f.launcher.opened, (QList<QString>{"http://www.tavik.example/", "http://www.tavik.example/"}));
    verifyPage(f, 0);
    QCOMPARE(f.window().FormImageTxt[0]->widget()->toolTip(), QStringLiteral("Visit www.tavik.example"));

    f.click(4);
    f.click(4, true);
    int helps = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->windowTitle() == QStringLiteral("Tavik Help") && top->isVisible())
            ++helps;
    QCOMPARE(helps, 1);
}

void TestNavigation::snapshotOnlyFromTheWebsitePage()
{
    WizardFixture f;
    f.start();
    f.clipboard.current = QStringLiteral("http://www.my-shop.example/");
    goTo(f, 2);
    QCOMPARE(f.state().ClipboardText[0], QStringLiteral("http://www.my-shop.example/"));
    f.wizard->FormScroller_Timer();
    QCOMPARE(f.window().FrameText[2]->text(), QString());

    f.window().FrameText[2]->setText(TenCompetitors);
    f.click(1);
    f.clipboard.current = QStringLiteral("http://copied-on-setup.example/");
    f.click(2);
    QCOMPARE(f.state().ClipboardText[0], QStringLiteral("http://www.my-shop.example/"));
    f.wizard->FormScroller_Timer();
    QVERIFY(f.window().FrameText[2]->text().endsWith(QStringLiteral("\r\nhttp://copied-on-setup.example/")));
}

void TestNavigation::timerIntervals()
{
    WizardFixture f;
    // The first order meets an outdated service (back to Setup), the second one is accepted. Each order
    // gets a browser of its own.
    int orders = 0;
    f.setUpBrowser = [&orders](ScriptedBrowser &b) {
        b.formPage = [order = ++orders](int) {
            return ScriptedBrowser::orderForm(order == 1 ? QStringLiteral("1.0.1") : QStringLiteral("1.0.0"));
        };
        b.answerPage = [](int, const std::map<QString, QString> &) {
            return titled(QStringLiteral("TVK-1"));
        };
    };
    f.start();
    WizardWindow &w = f.window();
    TimerControl *timer = w.FormScroller;
    auto on = [&](int page, int interval) {
        QCOMPARE(int(f.state().CurrentStep), page);
        QCOMPARE(timer->interval(), interval);
        QCOMPARE(timer->isActive(), interval > 0);
    };
    // Work waits for every kind of tick: a scroll arrow held, an address on the clipboard.
    f.state().ScrollDirection = 2;
    f.clipboard.current = QStringLiteral("http://rival.example/before");
    auto idleTick = [&] {
        const TickTraces before = traces(f);
        f.wizard->FormScroller_Timer();
        QVERIFY2(traces(f) == before,
                 qPrintable(QStringLiteral("a tick did work on page %1").arg(f.state().CurrentStep)));
    };
    on(0, 0);
    {
        // The probe sees work: a tick on page 0 scrolls the preview.
        const TickTraces before = traces(f);
        f.wizard->FormScroller_Timer();
        QVERIFY(!(traces(f) == before));
    }

    f.click(1); // Forward 0
    on(1, 0);
    idleTick();
    w.FrameText[1]->setText(QStringLiteral("http://www.my-shop.example/"));
    f.click(1); // Forward 1
    on(2, 500);
    w.FrameText[2]->setText(TenCompetitors);
    f.click(1); // Forward 2
    on(3, 500);
    idleTick();
    f.click(2); // Back 3
    on(2, 500);
    f.click(2); // Back 2
    on(1, 500);
    f.click(2); // Back 1: the timer runs on page 0 too
    on(0, 500);
    f.click(1);
    f.click(1);
    f.click(1);
    on(3, 500);

    w.FrameText[0]->setText(QStringLiteral("me@my-shop.example"));
    w.FrameText[4]->setText(QStringLiteral("secret1"));
    f.click(1); // Forward 3, outdated, Return to Setup
    QCOMPARE(f.messageBox.asked.size(), 1);
    on(3, 50);
    idleTick();
    f.click(2); // Back 3 keeps 50 ms: the watcher looks at the clipboard every 50 ms
    on(2, 50);
    f.clipboard.current = QStringLiteral("http://rival.example/after-setup");
    QTRY_VERIFY_WITH_TIMEOUT(
        w.FrameText[2]->text().endsWith(QStringLiteral("http://rival.example/after-setup")), 30000);
    f.click(1); // Forward 2 keeps whatever interval runs
    on(3, 50);
    f.click(2);
    f.click(2);
    on(1, 50);
    f.click(1); // Forward 1 sets 500 ms again
    on(2, 500);
    f.click(1);
    on(3, 500);

    f.click(1); // Forward 3, accepted
    on(4, 50);
    QVERIFY(f.state().OrderAccepted);
    for (int i = 0; i < 50 && f.state().CurrentStep == 4; ++i)
        f.wizard->FormScroller_Timer();
    on(5, 0);
    idleTick();
}

void TestNavigation::trayRemovedWhenCompetitorPageIsLeft_data()
{
    QTest::addColumn<int>("button");
    QTest::newRow("continue") << 1;
    QTest::newRow("previous") << 2;
}

void TestNavigation::trayRemovedWhenCompetitorPageIsLeft()
{
    QFETCH(int, button);
    WizardFixture f;
    f.start();
    goTo(f, 2);
    f.clipboard.current = QStringLiteral("http://rival.example/page");
    f.wizard->FormScroller_Timer();
    QVERIFY(f.state().TrayShown);
    f.window().FrameText[2]->setText(TenCompetitors);
    f.click(button);
    QVERIFY(!f.state().TrayShown);
    QCOMPARE(f.tray.calls.last().message, TrayMessage::Delete);
}

void TestNavigation::noTrayIconSurvivesCancelPumps()
{
    WizardFixture f;
    f.start();
    goTo(f, 2);
    f.clipboard.current = QStringLiteral("http://rival.example/one");
    f.wizard->FormScroller_Timer();
    QVERIFY(f.state().TrayShown);
    // A tick arrives between the pumps and announces one more capture.
    QList<bool> shownAtPump;
    f.app.onPump = [&] {
        shownAtPump.append(f.state().TrayShown);
        if (shownAtPump.size() == 3) {
            f.clipboard.current = QStringLiteral("http://rival.example/two");
            f.wizard->FormScroller_Timer();
        }
    };
    f.messageBox.setNextAnswer(MessageAnswer::Yes);
    f.click(3);
    QCOMPARE(f.app.endCount, 1);
    // The icon goes before the first of the six pumps, and once more after them.
    QCOMPARE(shownAtPump, (QList<bool>{false, false, false, true, true, true}));
    QVERIFY(!f.state().TrayShown);
    QCOMPARE(f.tray.calls.last().message, TrayMessage::Delete);
}

void TestNavigation::doubleClickOrdersOnlyFromTheSetupPage_data()
{
    QTest::addColumn<bool>("fromCompetitors");
    QTest::addColumn<bool>("caption");
    QTest::newRow("continue on the competitors page") << true << false;
    QTest::newRow("continue caption on the competitors page") << true << true;
    QTest::newRow("analyse on the setup page") << false << false;
    QTest::newRow("analyse caption on the setup page") << false << true;
}

void TestNavigation::doubleClickOrdersOnlyFromTheSetupPage()
{
    QFETCH(bool, fromCompetitors);
    QFETCH(bool, caption);

    WizardFixture f;
    f.setUpBrowser = [](ScriptedBrowser &b) {
        b.formPage = [](int) { return ScriptedBrowser::orderForm(); };
        b.answerPage = [](int, const std::map<QString, QString> &) {
            return titled(QStringLiteral("TVK-1"));
        };
    };
    f.start();
    goTo(f, 3);
    f.window().FrameText[0]->setText(QStringLiteral("me@my-shop.example"));
    f.window().FrameText[4]->setText(QStringLiteral("secret1"));
    if (fromCompetitors)
        f.click(2);

    f.doubleClick(1, caption);
    QVERIFY(f.messageBox.asked.isEmpty());
    if (fromCompetitors) {
        // The setup page, filled in earlier, comes to the front; its ANALYSE! was never pressed.
        verifyPage(f, 3);
        QCOMPARE(f.browsersMade, 0);
        QCOMPARE(f.settings.value(QStringLiteral("Email")), QString());
        f.click(1, caption);
    }
    // One order, from ANALYSE! on the setup page.
    verifyPage(f, 4);
    QVERIFY(f.state().OrderAccepted);
    QCOMPARE(f.browser->submissions.size(), 1);
}

void TestNavigation::acceptedOrderCompletesOnFiftiethTick()
{
    WizardFixture f;
    f.setUpBrowser = [](ScriptedBrowser &b) {
        b.formPage = [](int) { return ScriptedBrowser::orderForm(); };
        b.answerPage = [](int, const std::map<QString, QString> &) {
            return titled(QStringLiteral("TVK-1"));
        };
    };
    f.start();
    goTo(f, 3);
    f.window().FrameText[0]->setText(QStringLiteral(" me@my-shop.example "));
    f.window().FrameText[4]->setText(QStringLiteral("secret1"));
    f.click(1);
    verifyPage(f, 4);
    QVERIFY(f.state().OrderAccepted);
    QCOMPARE(f.settings.value(QStringLiteral("Email")), QStringLiteral(" me@my-shop.example "));
    QCOMPARE(f.window().FormScroller->interval(), 50);
    QCOMPARE(f.browser->submissions.size(), 1);
    QCOMPARE(f.browser->submissions[0].at(QStringLiteral("Item4")), QStringLiteral("me@my-shop.example"));
    QCOMPARE(f.browser->submissions[0].at(QStringLiteral("Item6")), TenCompetitors);
    QCOMPARE(f.browser->writes, (QList<std::pair<QString, QString>>{
                                    {QStringLiteral("Item4"), QStringLiteral("me@my-shop.example")},
                                    {QStringLiteral("Item5"), QStringLiteral("http://www.my-shop.example/")},
                                    {QStringLiteral("Item6"), TenCompetitors},
                                    {QStringLiteral("Item7"), QStringLiteral("secret1")}}));

    for (int i = 0; i < 49; ++i)
        f.wizard->FormScroller_Timer();
    QCOMPARE(int(f.state().CurrentStep), 4);
    f.wizard->FormScroller_Timer();
    verifyPage(f, 5);
    QCOMPARE(f.window().FrameText[3]->text(), QStringLiteral("TVK-1"));
    QCOMPARE(f.settings.value(QStringLiteral("LastID")), QStringLiteral("TVK-1"));
    QVERIFY(f.window().FormLabel[17]->caption().contains(QStringLiteral("your report in 3 days. During")));
    QCOMPARE(f.window().FormScroller->interval(), 0);
    // Nothing needs the engine after completion.
    QTRY_VERIFY_WITH_TIMEOUT(f.browser.isNull(), 30000);
    QVERIFY(!f.wizard->hasBrowser());

    f.click(1); // Finish
    QCOMPARE(f.app.endCount, 1);
    QVERIFY(f.messageBox.asked.isEmpty());
}

void TestNavigation::acceptedOrderKeptWhateverTheEnding_data()
{
    // "close" (the close box), "cancel" (the Cancel button), "session" (the session ends).
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("yes");
    QTest::newRow("close, yes") << "close" << true;
    QTest::newRow("close, no") << "close" << false;
    QTest::newRow("cancel, yes") << "cancel" << true;
    QTest::newRow("cancel, no") << "cancel" << false;
    QTest::newRow("session end") << "session" << false;
}

void TestNavigation::acceptedOrderKeptWhateverTheEnding()
{
    QFETCH(QString, how);
    QFETCH(bool, yes);

    WizardFixture f;
    f.setUpBrowser = [](ScriptedBrowser &b) {
        b.formPage = [](int) { return ScriptedBrowser::orderForm(); };
        b.answerPage = [](int, const std::map<QString, QString> &) {
            return titled(QStringLiteral("TVK-1"));
        };
    };
    f.settings.setValue(QStringLiteral("LastID"), QStringLiteral("OLD-1"));
    f.start();
    goTo(f, 3);
    f.window().FrameText[0]->setText(QStringLiteral("me@my-shop.example"));
    f.window().FrameText[4]->setText(QStringLiteral("secret1"));
    f.click(1);
    QVERIFY(f.state().OrderAccepted);
    // Some of the fifty ticks have passed, not all.
    for (int i = 0; i < 20; ++i)
        f.wizard->FormScroller_Timer();
    QCOMPARE(int(f.state().CurrentStep), 4);
    QCOMPARE(f.settings.value(QStringLiteral("LastID")), QStringLiteral("OLD-1"));

    f.messageBox.setNextAnswer(yes ? MessageAnswer::Yes : MessageAnswer::No);
    if (how == QLatin1String("cancel"))
        f.click(3);
    else
        f.window().requestClose(how == QLatin1String("session") ? CloseReason::SessionEnd
                                                                : CloseReason::User);
    const bool ends = yes || how == QLatin1String("session");
    QCOMPARE(f.app.endCount, ends ? 1 : 0);
    // Saved the moment the wizard ends; a wizard that goes on saves it at completion, as ever.
    QCOMPARE(f.settings.value(QStringLiteral("LastID")),
             ends ? QStringLiteral("TVK-1") : QStringLiteral("OLD-1"));
    if (!ends) {
        for (int i = 0; i < 30; ++i)
            f.wizard->FormScroller_Timer();
        verifyPage(f, 5);
        QCOMPARE(f.settings.value(QStringLiteral("LastID")), QStringLiteral("TVK-1"));
    }
}

void TestNavigation::outdatedVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("yes");
    QTest::newRow("newer, yes opens the downloads page") << "1.0.1" << true;
    QTest::newRow("newer, no") << "1.0.1" << false;
    QTest::newRow("trailing blank") << "1.0.0 " << false;
    QTest::newRow("empty") << QString() << false;
}

void TestNavigation::outdatedVersion()
{
    QFETCH(QString, version);
    QFETCH(bool, yes);
    WizardFixture f;
    f.setUpBrowser = [version](ScriptedBrowser &b) {
        b.formPage = [version](int) { return ScriptedBrowser::orderForm(version); };
    };
    f.start();
    goTo(f, 3);
    f.window().FrameText[0]->setText(QStringLiteral("me@my-shop.example"));
    f.window().FrameText[4]->setText(QStringLiteral("secret1"));
    f.messageBox.setNextAnswer(yes ? MessageAnswer::Yes : MessageAnswer::No);
    f.click(1);
    QCOMPARE(f.messageBox.asked.size(), 1);
    QCOMPARE(f.messageBox.asked[0].title, QStringLiteral("Version Outdated?"));
    QCOMPARE(
        f.messageBox.asked[0].text,
        QStringLiteral("This version of Tavik Wizard is out of date and a newer version (") + version +
            QStringLiteral(") is availible?\r\nWould you like visit www.tavik.example and download it now?"));
    QCOMPARE(f.launcher.opened,
             yes ? QList<QString>{"http://www.tavik.example/downloads/"} : QList<QString>{});
    // Not one of the user's values reaches the page, submitted or not.
    QCOMPARE(f.browser->writes, (QList<std::pair<QString, QString>>{}));
    QVERIFY(f.browser->submissions.isEmpty());
    verifyPage(f, 3);
    QCOMPARE(f.window().FormScroller->interval(), 50);
    QVERIFY(!f.state().OrderAccepted);
}

void TestNavigation::emailSavedWhateverTheOutcome_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<int>("endPage");
    QTest::newRow("accepted") << "1.0.0"
                              << "TVK-1" << 4;
    QTest::newRow("outdated") << "1.0.1"
                              << "TVK-1" << 3;
    QTest::newRow("not confirmed, given up") << "1.0.0"
                                             << "Server Error" << 3;
}

void TestNavigation::emailSavedWhateverTheOutcome()
{
    QFETCH(QString, version);
    QFETCH(QString, confirmation);
    QFETCH(int, endPage);
    WizardFixture f;
    QList<QString> savedAtNavigation;
    f.setUpBrowser = [&](ScriptedBrowser &b) {
        b.formPage = [&](int) {
            savedAtNavigation.append(f.settings.value(QStringLiteral("Email")));
            return ScriptedBrowser::orderForm(version);
        };
        b.answerPage = [confirmation](int, const std::map<QString, QString> &) {
            return titled(confirmation);
        };
    };
    f.start();
    goTo(f, 3);
    f.window().FrameText[0]->setText(QStringLiteral("  me@my-shop.example "));
    f.window().FrameText[4]->setText(QStringLiteral("secret1"));
    f.click(1);
    QCOMPARE(int(f.state().CurrentStep), endPage);
    // Saved as typed, before the exchange starts, and kept whatever its end.
    QCOMPARE(savedAtNavigation, QList<QString>{QStringLiteral("  me@my-shop.example ")});
    QCOMPARE(f.settings.value(QStringLiteral("Email")), QStringLiteral("  me@my-shop.example "));
}

void TestNavigation::connectivityRetryThenCancel()
{
    WizardFixture f;
    f.setUpBrowser = [](ScriptedBrowser &b) {
        b.formPage = [](int pass) {
            return pass == 1 ? titled(QStringLiteral("Can't reach this page")) : ScriptedBrowser::orderForm();
        };
        b.answerPage = [](int, const std::map<QString, QString> &) {
            return titled(QStringLiteral("tvk-1"));
        };
    };
    f.start();
    goTo(f, 3);
    f.window().FrameText[0]->setText(QStringLiteral("me@my-shop.example"));
    f.window().FrameText[4]->setText(QStringLiteral("secret1"));
    f.messageBox.setNextAnswer(MessageAnswer::Retry);
    f.messageBox.setNextAnswer(MessageAnswer::Cancel);
    f.click(1);
    QCOMPARE(f.messageBox.asked.size(), 2);
    for (const auto &q : f.messageBox.asked) {
        QCOMPARE(q.title, QStringLiteral("Connectivity Issues?"));
        QCOMPARE(q.text, QStringLiteral(
                             "Failed to connect to www.tavik.example? Please check your internet connection "
                             "settings?\r\n\r\nWould you like us to retry the connection?"));
        QCOMPARE(q.buttons, MessageButtons::RetryCancel);
    }
    QCOMPARE(f.browser->navigations, (QList<QString>{"https://api.tavik.example/version1.0.0/api.php",
                                                     "https://api.tavik.example/version1.0.0/api.php"}));
    // The title differed only in case: not accepted.
    QCOMPARE(f.browser->submissions.size(), 1);
    verifyPage(f, 3);
    QCOMPARE(f.browsersMade, 1);
}

void TestNavigation::cancelDuringWaitEndsTheExchange()
{
    WizardFixture f;
    f.start();
    goTo(f, 2);
    f.clipboard.current = QStringLiteral("http://rival.example/x");
    f.wizard->FormScroller_Timer();
    f.window().FrameText[2]->setText(TenCompetitors);
    f.click(1);
    bool asked = false;
    reach(f, 4, [&] {
        asked = true;
        f.messageBox.setNextAnswer(MessageAnswer::Yes);
        f.click(3);
    });
    QVERIFY(asked);
    QCOMPARE(f.app.endCount, 1);
    QCOMPARE(int(f.state().CurrentStep), 4);
    QVERIFY(!f.state().OrderAccepted);
}

void TestNavigation::closeDuringWait()
{
    WizardFixture f;
    f.start();
    bool closed = false;
    reach(f, 4, [&] {
        f.messageBox.setNextAnswer(MessageAnswer::Yes);
        closed = f.window().requestClose(CloseReason::User);
    });
    QVERIFY(closed);
    QCOMPARE(f.app.endCount, 1);
    QVERIFY(!f.window().isVisible());
}

QTEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
