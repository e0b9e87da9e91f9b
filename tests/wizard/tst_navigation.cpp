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

// Drives the wizard by simulated clicks and timer ticks, with its message box, clipboard, tray,
// settings, launcher and browser scripted, and compares the page, the widgets and the recorded
// calls. Each test builds its own WizardFixture, so no state passes from one test to the next. A
// test that orders sets setUpBrowser before the order makes its browser, then calls start() and
// walks on: goTo() fills in valid values as far as Setup, and reach() goes on through an order.
// From there a test calls onTimerTick() itself, or waits on the event loop where the real timer or
// a deferred step matters.
const QString TenCompetitors = QStringLiteral(
    "http://a.example/\r\nhttp://b.example/\r\nhttp://c.example/\r\nhttp://d.example/\r\nhttp://e.example/"
    "\r\n"
    "http://f.example/\r\nhttp://g.example/\r\nhttp://h.example/\r\nhttp://i.example/\r\nhttp://j.example/");

// Sets the title and leaves the rest of the page at its defaults. The tests use it mainly for the
// answer after a submission, where the title decides whether the order counts as accepted.
ScriptedBrowser::Page titled(const QString &title)
{
    ScriptedBrowser::Page page;
    page.title = title;
    return page;
}

// The state of the buttons that each page must show.
struct ButtonState {
    // Applies to the button and to its caption alike; verifyPage() checks the two widgets against
    // the same flag.
    bool continueShown;
    // Compared even where the button is hidden, so a page without Continue still has a definite
    // caption to expect.
    QString continueCaption;
    // Separate from continueShown, because ANALYSE! and Finish are shown without the icon that
    // goes with Continue.
    bool continueIcon;
    bool previousShown;
};

// The expected values are written out per page instead of being read from the wizard, so that a
// change in its button logic shows up as a failure here.
ButtonState expectedButtons(Page page)
{
    // The trailing blanks belong to the caption: the comparison in verifyPage() is exact, so
    // trimming them here would fail on the first three pages.
    const QString cont = QStringLiteral("Continue       ");
    switch (page) {
    case Page::Introduction:
        return {true, cont, true, false};
    case Page::Website:
    case Page::Competitors:
        return {true, cont, true, true};
    case Page::Setup:
        return {true, QStringLiteral("ANALYSE!"), false, true};
    case Page::Analysing:
        // Both buttons are hidden while the order runs, but the caption is still the one that
        // Setup left behind; it changes to Finish on the page after this.
        return {false, QStringLiteral("ANALYSE!"), false, false};
    default:
        return {true, QStringLiteral("Finish"), false, false};
    }
}

// Checks the whole visible frame of a page, not just the step number. QCOMPARE and QVERIFY return
// from the function they stand in, so a mismatch here marks the test as failed but the caller
// carries on with its next statement.
void verifyPage(WizardFixture &f, Page page)
{
    WizardWindow &w = f.window();
    QCOMPARE(f.state().currentStep, page);
    // Looks at the other pages as well as the expected one: a page, marker or arrow left visible
    // after a transition fails here. The step titles are the exception and stay visible whichever
    // page is current.
    for (Page k : every<Page>()) {
        QCOMPARE(w.pages[k]->isVisible(), k == page);
        QCOMPARE(w.stepMarkers[k]->isVisible(), k == page);
        QCOMPARE(w.stepArrows[k]->isVisible(), k == page);
        QVERIFY(w.stepTitles[k]->isVisible());
    }
    const ButtonState b = expectedButtons(page);
    QCOMPARE(w.buttons[Button::Continue]->isVisible(), b.continueShown);
    QCOMPARE(w.buttonCaptions[Button::Continue]->isVisible(), b.continueShown);
    QCOMPARE(w.buttonCaptions[Button::Continue]->caption(), b.continueCaption);
    QCOMPARE(w.buttonIcons[Button::Continue]->isVisible(), b.continueIcon);
    QCOMPARE(w.buttons[Button::Previous]->isVisible(), b.previousShown);
    QCOMPARE(w.buttonCaptions[Button::Previous]->isVisible(), b.previousShown);
    QCOMPARE(w.buttonIcons[Button::Previous]->isVisible(), b.previousShown);
    // These three are available on all pages, so they are checked without consulting
    // expectedButtons().
    for (Button button : {Button::Logo, Button::Cancel, Button::Help}) {
        QVERIFY(w.buttons[button]->isVisible());
        QVERIFY(w.buttonCaptions[button]->isVisible());
    }
}

// Walks the wizard forward to `page` with valid input. Page 4 needs a browser that never completes.
void goTo(WizardFixture &f, Page page)
{
    // Expects the wizard on Introduction. The conditions build on one another instead of excluding
    // each other: for Setup all three blocks run, which gives three clicks, while for Website only
    // the first does. There is no step beyond Setup; reach() places the order.
    WizardWindow &w = f.window();
    if (page >= Page::Website)
        f.click(Button::Continue);
    if (page >= Page::Competitors) {
        // Has to be filled in before the click, since Continue refuses an empty address with a
        // message and stays on the page.
        w.fields[Field::Website]->setText(QStringLiteral("http://www.my-shop.example/"));
        f.click(Button::Continue);
    }
    if (page >= Page::Setup) {
        w.fields[Field::Competitors]->setText(TenCompetitors);
        f.click(Button::Continue);
    }
}

// What the tick work of any page would change: the preview's position (page 0), the clipboard reads,
// the captured list and the tray (page 2), the spinner and the completion count (page 4).
struct TickTraces {
    // The position is compared exactly. A preview that was not moved keeps the identical float, so
    // no tolerance is needed, and a tolerance could hide a small scroll step.
    float previewTop;
    float previewLeft;
    // The number of reads, not the text read: a tick that looks at the clipboard and finds nothing
    // new still counts as work.
    int clipboardReads;
    QString competitors;
    qsizetype trayCalls;
    // The cache key of the first waiting dot's picture. Qt gives different image data a different
    // key, so an exchanged picture shows without comparing pixels.
    qint64 spinner;
    std::int32_t completionTicks;
    Page step;

    // Has to name each field of the struct; one left out would let a tick change it unnoticed in
    // timerIntervals().
    bool operator==(const TickTraces &o) const
    {
        return previewTop == o.previewTop && previewLeft == o.previewLeft &&
               clipboardReads == o.clipboardReads && competitors == o.competitors &&
               trayCalls == o.trayCalls && spinner == o.spinner && completionTicks == o.completionTicks &&
               step == o.step;
    }
};

// Takes a snapshot by value, so one made before a tick can be compared with one made after it. The
// values are matched to the fields of TickTraces by position, so the two orders must be changed
// together.
TickTraces traces(WizardFixture &f)
{
    WizardWindow &w = f.window();
    return {w.previewPicture->top(),   w.previewPicture->left(),
            f.clipboard.reads,         w.fields[Field::Competitors]->text(),
            f.tray.calls.size(),       w.waitingDots[WaitingDot(0)]->picture().cacheKey(),
            f.state().completionTicks, f.state().currentStep};
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// _data fills the table for the slot of the same name without that ending, which then runs once
// per row, so the two must be renamed together.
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
    void exchangeRunsBesideTheClick();
};

// Fixes the state that the other tests start from: the timer is neither given an interval nor
// running, and no input field has taken the keyboard focus.
void TestNavigation::startsOnIntroduction()
{
    WizardFixture f;
    f.start();
    verifyPage(f, Page::Introduction);
    QCOMPARE(f.window().timer->interval(), 0);
    QVERIFY(!f.window().timer->isActive());
    QVERIFY(!f.window().buttonIcons[Button::Logo]->isVisible());
    QVERIFY(!f.window().waitingDots[WaitingDot::Spare]->isVisible());
    for (auto *field : f.window().fields)
        QVERIFY(!field->widget()->hasFocus());
}

// Goes 3, 2, 1, 0 and forward to 1 again. The second argument of click() sends the click to the
// caption instead of the button, so both widgets are shown to work in both directions. Going back
// runs no checks, hence no message.
void TestNavigation::walksForwardAndBack()
{
    WizardFixture f;
    f.start();
    goTo(f, Page::Setup);
    verifyPage(f, Page::Setup);
    f.click(Button::Previous);
    verifyPage(f, Page::Competitors);
    f.click(Button::Previous, true);
    verifyPage(f, Page::Website);
    f.click(Button::Previous);
    verifyPage(f, Page::Introduction);
    f.click(Button::Continue, true);
    verifyPage(f, Page::Website);
    QVERIFY(f.messageBox.asked.isEmpty());
}

// Each row gives a page, its input and the message expected from Continue. The fields are judged
// after blanks at both ends are dropped, and text equal to the example address shown as a hint
// counts as no input.
void TestNavigation::continueChecks_data()
{
    QTest::addColumn<Page>("page");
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

    QTest::newRow("website empty") << Page::Website << QString() << QString() << "Invalid Website?" << site;
    QTest::newRow("website spaces") << Page::Website << "    " << QString() << "Invalid Website?" << site;
    QTest::newRow("website hint") << Page::Website << hintSite << QString() << "Invalid Website?" << site;
    QTest::newRow("website hint with blanks")
        << Page::Website << " " + hintSite + "  " << QString() << "Invalid Website?" << site;
    // Dropping blanks does not drop a tab, so the text is not empty and the page moves on.
    QTest::newRow("website tab counts as text")
        << Page::Website << "\t" << QString() << QString() << QString();
    QTest::newRow("website ok") << Page::Website << "www.my-shop.example" << QString() << QString()
                                << QString();

    // Nine entries have eight breaks between them, one short of the nine that are needed.
    QTest::newRow("nine lines") << Page::Competitors << "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni"
                                << QString() << "Not Enough Competitors?" << few;
    QTest::newRow("ten lines") << Page::Competitors << "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni\r\nj"
                               << QString() << QString() << QString();
    // Still nine names, but the trailing break is the ninth, and the check goes by separators:
    // what follows the last break counts as a tenth, empty entry.
    QTest::newRow("nine lines and a trailing break")
        << Page::Competitors << "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni\r\n"
        << QString() << QString() << QString();
    // Eight leading breaks and the one between x and y make nine, which is enough although only
    // two lines hold text.
    QTest::newRow("empty lines count") << Page::Competitors << "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nx\r\ny"
                                       << QString() << QString() << QString();
    // A bar separates entries just as a line break does: a to j have nine bars between them and
    // pass, while a to i in the next row have eight and are refused.
    QTest::newRow("typed bars count")
        << Page::Competitors << "a|b|c|d|e|f|g|h|i|j" << QString() << QString() << QString();
    QTest::newRow("eight bars") << Page::Competitors << "a|b|c|d|e|f|g|h|i" << QString()
                                << "Not Enough Competitors?" << few;
    // The blanks at both ends go, the nine breaks between them stay. Trimming all white space
    // would leave an empty list and turn this row into a refusal.
    QTest::newRow("breaks trimmed? no: only spaces")
        << Page::Competitors << "  \r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n  " << QString() << QString()
        << QString();

    QTest::newRow("email empty") << Page::Setup << QString() << "secret1"
                                 << "Invalid Email Address?" << mail;
    QTest::newRow("email hint") << Page::Setup << hintMail << "secret1"
                                << "Invalid Email Address?" << mail;
    // Nine characters as typed, five once the blanks are dropped. The length is taken after
    // trimming, so this is refused, while the six letters of the next row are the shortest
    // password that passes.
    QTest::newRow("password five in blanks") << Page::Setup << "me@my-shop.example"
                                             << "  abcde  "
                                             << "Invalid Password?" << pass;
    QTest::newRow("password six") << Page::Setup << "me@my-shop.example"
                                  << "abcdef" << QString() << QString();
}

// Walks to the page with valid values, replaces them with the row's values and presses Continue
// once. An empty title in the row means that the page accepts the input.
void TestNavigation::continueChecks()
{
    QFETCH(Page, page);
    QFETCH(QString, field);
    QFETCH(QString, password);
    QFETCH(QString, title);
    QFETCH(QString, text);

    WizardFixture f;
    // An order that never gets an answer keeps the wizard on the analysing page.
    f.setUpBrowser = [](ScriptedBrowser &b) {
        // Matters for the one Setup row that passes its checks: that click starts a real exchange,
        // which must not finish and carry the wizard past Analysing before the page is compared.
        b.formPage = [](int) {
            ScriptedBrowser::Page p;
            p.loads = false;
            return p;
        };
    };
    // With a page that does not load, the order would wait on. Ending the application from within
    // a pump lets the click return; the test for ending() keeps later pumps from ending it again.
    f.app.onPump = [&] {
        if (f.state().currentStep == Page::Analysing && !f.app.ending())
            f.app.endNow();
    };
    f.start();
    goTo(f, page);
    QCOMPARE(f.state().currentStep, page);
    WizardWindow &w = f.window();
    // Setup has two inputs. The row's field column goes to the e-mail, and the password has a
    // column of its own.
    const Field fieldIndex = page == Page::Website       ? Field::Website
                             : page == Page::Competitors ? Field::Competitors
                                                         : Field::Email;
    w.fields[fieldIndex]->setText(field);
    w.fields[Field::Password]->setText(password);
    // Read back from the widget instead of taken from the row, so the later comparison asks
    // whether Continue changed the text, not whether the widget stores it just as it was given.
    const QString before = w.fields[fieldIndex]->text();
    f.click(Button::Continue);
    if (title.isEmpty()) {
        QVERIFY(f.messageBox.asked.isEmpty());
        // An accepted input moves on by exactly one page, for example from Setup (3) to Analysing
        // (4).
        QCOMPARE(f.state().currentStep, Page(indexNumber(page) + 1));
    } else {
        QCOMPARE(f.messageBox.asked.size(), 1);
        QCOMPARE(f.messageBox.asked[0].title, title);
        QCOMPARE(f.messageBox.asked[0].text, text);
        QCOMPARE(f.messageBox.asked[0].buttons, MessageButtons::Ok);
        // A refusal leaves everything as it was: the same page and buttons, and the user's text
        // untouched, including the blanks that the check ignored.
        verifyPage(f, page);
        QCOMPARE(w.fields[fieldIndex]->text(), before);
    }
}

// The checks run in order and stop at the first that fails. The password abc is too short as well,
// but the user hears about it only after the e-mail has been put right.
void TestNavigation::onlyTheEmailMessageWhenBothAreWrong()
{
    WizardFixture f;
    f.start();
    goTo(f, Page::Setup);
    f.window().fields[Field::Email]->setText(QString());
    f.window().fields[Field::Password]->setText(QStringLiteral("abc"));
    f.click(Button::Continue);
    QCOMPARE(f.messageBox.asked.size(), 1);
    QCOMPARE(f.messageBox.asked[0].title, QStringLiteral("Invalid Email Address?"));
}

// A double click acts as two clicks, and the second one meets whatever page the first has brought
// up. On Introduction the first click leads to Website and the second is refused there for the
// empty address. The exception, Continue on the competitors page, has a test of its own below.
void TestNavigation::doubleClicks_data()
{
    QTest::addColumn<Page>("startPage");
    QTest::addColumn<Button>("button");
    QTest::addColumn<bool>("caption");
    QTest::addColumn<Page>("endPage");
    QTest::addColumn<QStringList>("titles");

    QTest::newRow("continue on page 0") << Page::Introduction << Button::Continue << false << Page::Website
                                        << QStringList{"Invalid Website?"};
    QTest::newRow("continue caption on page 0")
        << Page::Introduction << Button::Continue << true << Page::Website << QStringList{"Invalid Website?"};
    // Two steps back: 2 to 1 to 0. The caption row after it goes from 3 to 1 in the same way.
    QTest::newRow("previous on page 2")
        << Page::Competitors << Button::Previous << false << Page::Introduction << QStringList{};
    QTest::newRow("previous caption on page 3")
        << Page::Setup << Button::Previous << true << Page::Website << QStringList{};
    QTest::newRow("cancel asks twice") << Page::Website << Button::Cancel << false << Page::Website
                                       << QStringList{"Cancel Tavik?", "Cancel Tavik?"};
    QTest::newRow("analyse without an e-mail asks twice")
        << Page::Setup << Button::Continue << false << Page::Setup
        << QStringList{"Invalid Email Address?", "Invalid Email Address?"};
}

// Compares the complete list of titles, so a message that is missing, repeated or out of order
// fails, not just a wrong final page.
void TestNavigation::doubleClicks()
{
    QFETCH(Page, startPage);
    QFETCH(Button, button);
    QFETCH(bool, caption);
    QFETCH(Page, endPage);
    QFETCH(QStringList, titles);

    WizardFixture f;
    f.start();
    goTo(f, startPage);
    f.doubleClick(button, caption);
    QCOMPARE(f.state().currentStep, endPage);
    QStringList asked;
    for (const auto &q : f.messageBox.asked)
        asked << q.title;
    QCOMPARE(asked, titles);
}

void TestNavigation::cancel_data()
{
    QTest::addColumn<Page>("page");
    QTest::addColumn<bool>("yes");
    for (Page page : every<Page>()) {
        QTest::addRow("page %d, yes", indexNumber(page)) << page << true;
        QTest::addRow("page %d, no", indexNumber(page)) << page << false;
    }
}

// Drives the wizard to any page, the analysing and complete pages through the scripted service.
// `onAnalysing` runs while the order waits on page 4.
static void reach(WizardFixture &f, Page page, const std::function<void()> &onAnalysing = {})
{
    // The pages up to Setup need no order, so the browser script and onAnalysing play no part in
    // them.
    if (page <= Page::Setup) {
        goTo(f, page);
        return;
    }
    // Replaces whatever script the test had set. For Complete the form loads and the answer's
    // title confirms the order; for Analysing the form does not load, which holds the wizard on
    // that page.
    f.setUpBrowser = [page](ScriptedBrowser &b) {
        b.formPage = [page](int) {
            ScriptedBrowser::Page p = ScriptedBrowser::orderForm();
            p.loads = page == Page::Complete;
            return p;
        };
        b.answerPage = [](int, const std::map<QString, QString> &) {
            return titled(QStringLiteral("TVK-1"));
        };
    };
    // Shared, not a plain local: onPump keeps the lambda in the fixture after reach() has
    // returned, when a local captured by reference would be gone.
    auto ran = std::make_shared<bool>(false);
    f.app.onPump = [&f, ran, onAnalysing] {
        // Runs the callback from inside a pump, because the click below does not return while the
        // order is undecided.
        if (f.state().currentStep == Page::Analysing && !*ran && onAnalysing) {
            *ran = true;
            // The flag is set before this call. The callback may press Cancel, which pumps again,
            // and without the flag those pumps would start the callback a second time inside the
            // first.
            onAnalysing();
        }
    };
    goTo(f, Page::Setup);
    f.window().fields[Field::Email]->setText(QStringLiteral("me@my-shop.example"));
    f.window().fields[Field::Password]->setText(QStringLiteral("secret1"));
    f.click(Button::Continue);
    // The order has been accepted by now, but the page changes on the fiftieth tick, so the ticks
    // are supplied here directly.
    if (page == Page::Complete) {
        for (int i = 0; i < 50; ++i)
            f.wizard->onTimerTick();
    }
}

// Yes pumps the event loop six times and ends the application once; No does neither and leaves
// page and timer as they were. The page does not change in either case.
void TestNavigation::cancel()
{
    QFETCH(Page, page);
    QFETCH(bool, yes);

    WizardFixture f;
    f.start();
    const QString question = QStringLiteral("Are you sure you want to cancel your tavik content "
                                            "analysis?\r\n\r\nAny unsaved progress will be lost?");
    auto pressCancel = [&] {
        f.messageBox.setNextAnswer(yes ? MessageAnswer::Yes : MessageAnswer::No);
        // Taken as a difference, because the walk to the page may have pumped already.
        const int pumpsBefore = f.app.pumps;
        f.click(Button::Cancel);
        QCOMPARE(f.messageBox.asked.last().title, QStringLiteral("Cancel Tavik?"));
        QCOMPARE(f.messageBox.asked.last().text, question);
        QCOMPARE(f.messageBox.asked.last().buttons, MessageButtons::YesNo);
        QCOMPARE(f.app.pumps - pumpsBefore, yes ? 6 : 0);
        QCOMPARE(f.app.endCount, yes ? 1 : 0);
    };
    // On this page Cancel has to be pressed while the order is waiting, so the check is handed to
    // reach() as its callback. After No the order would wait on, so the test ends the application
    // itself.
    if (page == Page::Analysing) {
        bool pressed = false;
        reach(f, Page::Analysing, [&] {
            pressed = true;
            pressCancel();
            if (!yes)
                f.app.endNow(); // lets the never-ending order go
        });
        // The checks sit in a callback. Without this line a callback that was not run would let
        // the test pass with nothing checked.
        QVERIFY(pressed);
        QCOMPARE(f.state().currentStep, Page::Analysing);
        return;
    }
    reach(f, page);
    const int interval = f.window().timer->interval();
    pressCancel();
    QCOMPARE(f.state().currentStep, page);
    if (!yes) {
        verifyPage(f, page);
        QCOMPARE(f.window().timer->interval(), interval);
    }
}

// The question is asked when the user closes the wizard before it is complete. A finished wizard
// closes without it, and so does a session that ends, whatever the page. Closing during an order
// is left to closeDuringWait().
void TestNavigation::closeRequest_data()
{
    QTest::addColumn<Page>("page");
    QTest::addColumn<bool>("sessionEnd");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("asks");
    for (Page page : {Page::Introduction, Page::Website, Page::Competitors, Page::Setup, Page::Complete}) {
        const int n = indexNumber(page);
        QTest::addRow("page %d, yes", n) << page << false << true << (page != Page::Complete);
        QTest::addRow("page %d, no", n) << page << false << false << (page != Page::Complete);
        QTest::addRow("page %d, session end", n) << page << true << false << false;
    }
}

// On refusal the window must stay visible on the same page; otherwise the application ends exactly
// once. A prepared answer has no effect in the rows where no question is asked.
void TestNavigation::closeRequest()
{
    QFETCH(Page, page);
    QFETCH(bool, sessionEnd);
    QFETCH(bool, yes);
    QFETCH(bool, asks);

    WizardFixture f;
    f.start();
    reach(f, page);
    // A shown tray icon: the close removes it when the user confirms, not when the session ends.
    f.wizard->tray().showIcon(QStringLiteral("Tavik Wizard"), QString(), QString());
    f.messageBox.setNextAnswer(yes ? MessageAnswer::Yes : MessageAnswer::No);
    const bool closed = f.window().requestClose(sessionEnd ? CloseReason::SessionEnd : CloseReason::User);
    QCOMPARE(f.messageBox.asked.size(), asks ? 1 : 0);
    if (asks)
        QCOMPARE(f.messageBox.asked[0].title, QStringLiteral("Cancel Tavik?"));
    // For instance, Complete with No: nothing is asked, so the prepared No is not used and the
    // close goes ahead.
    const bool goesAhead = !asks || yes;
    QCOMPARE(closed, goesAhead);
    QCOMPARE(f.app.endCount, goesAhead ? 1 : 0);
    // Removing the icon belongs to the confirmed question, not to closing as such. On Complete the
    // wizard ends although the icon is still recorded as shown; after Yes on Setup it is gone.
    QCOMPARE(f.state().trayShown, !(asks && yes));
    if (!goesAhead) {
        QVERIFY(f.window().isVisible());
        verifyPage(f, page);
    }
}

void TestNavigation::logoAndHelp()
{
    WizardFixture f;
    f.start();
    f.click(Button::Logo);
    f.click(Button::Logo, true);
    // Two entries for two clicks: the button and its caption open the same address, and neither
    // changes the page.
    QCOMPARE(f.launcher.opened, (QList<QString>{"https://www.tavik.example/", "https://www.tavik.example/"}));
    verifyPage(f, Page::Introduction);
    QCOMPARE(f.window().buttonCaptions[Button::Logo]->widget()->toolTip(),
             QStringLiteral("Visit www.tavik.example"));

    f.click(Button::Help);
    f.click(Button::Help, true);
    // Counts the visible windows with the help title among all top-level widgets. The second click
    // must reuse the first window, so the result is one and not two.
    int helps = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->windowTitle() == QStringLiteral("Tavik Help") && top->isVisible())
            ++helps;
    QCOMPARE(helps, 1);
}

// Entering the competitors page from Website marks the clipboard's present text as already seen,
// so the user's own address, likely still there, is not taken for a competitor. Coming back from
// Setup takes no such snapshot, so a copy made on Setup is still captured.
void TestNavigation::snapshotOnlyFromTheWebsitePage()
{
    WizardFixture f;
    f.start();
    f.clipboard.current = QStringLiteral("http://www.my-shop.example/");
    goTo(f, Page::Competitors);
    QCOMPARE(f.state().clipboard.seenText, QStringLiteral("http://www.my-shop.example/"));
    f.wizard->onTimerTick();
    QCOMPARE(f.window().fields[Field::Competitors]->text(), QString());

    f.window().fields[Field::Competitors]->setText(TenCompetitors);
    f.click(Button::Continue);
    f.clipboard.current = QStringLiteral("http://copied-on-setup.example/");
    f.click(Button::Previous);
    // Still the old text: had going back refreshed the snapshot, the tick below would find nothing
    // new and the address copied on Setup would be lost.
    QCOMPARE(f.state().clipboard.seenText, QStringLiteral("http://www.my-shop.example/"));
    f.wizard->onTimerTick();
    // The capture is added as an eleventh line after the ten that were there, with a line break in
    // front of it.
    QVERIFY(f.window().fields[Field::Competitors]->text().endsWith(
        QStringLiteral("\r\nhttp://copied-on-setup.example/")));
}

// Follows the one shared timer through the pages. Only some transitions set an interval and the
// others keep what runs, so the same page is met at different rates, and the order of the steps
// below matters.
void TestNavigation::timerIntervals()
{
    WizardFixture f;
    // The first order meets an outdated service (back to Setup), the second one is accepted. Each order
    // gets a browser of its own.
    int orders = 0;
    f.setUpBrowser = [&orders](ScriptedBrowser &b) {
        // The capture is evaluated when the browser is set up, not when a page is requested. A
        // browser therefore keeps its order's number for all its loads: the first gets version
        // 1.0.1, the second 1.0.0.
        b.formPage = [order = ++orders](int) {
            return ScriptedBrowser::orderForm(order == 1 ? QStringLiteral("1.0.1") : QStringLiteral("1.0.0"));
        };
        b.answerPage = [](int, const std::map<QString, QString> &) {
            return titled(QStringLiteral("TVK-1"));
        };
    };
    f.start();
    WizardWindow &w = f.window();
    TimerControl *timer = w.timer;
    // An interval of 0 stands for a stopped timer, so it must be inactive then and active at any
    // other value.
    auto on = [&](Page page, int interval) {
        QCOMPARE(f.state().currentStep, page);
        QCOMPARE(timer->interval(), interval);
        QCOMPARE(timer->isActive(), interval > 0);
    };
    // Work waits for every kind of tick: a scroll arrow held, an address on the clipboard.
    f.state().scrollDirection = 2;
    // Here before Website is left, so it goes into the snapshot taken on the way to the
    // competitors page and is not added to the list there.
    f.clipboard.current = QStringLiteral("http://rival.example/before");
    // Calls one tick by hand and requires that nothing in TickTraces changes. The timer may well
    // be running on such a page; the tick itself has to do nothing there.
    auto idleTick = [&] {
        const TickTraces before = traces(f);
        f.wizard->onTimerTick();
        QVERIFY2(
            traces(f) == before,
            qPrintable(QStringLiteral("a tick did work on page %1").arg(indexNumber(f.state().currentStep))));
    };
    on(Page::Introduction, 0);
    {
        // The probe sees work: a tick on page 0 scrolls the preview.
        const TickTraces before = traces(f);
        f.wizard->onTimerTick();
        // Guards idleTick() against passing for the wrong reason: if the traces could not show a
        // change here, its comparisons would prove nothing.
        QVERIFY(!(traces(f) == before));
    }

    f.click(Button::Continue); // Forward 0
    on(Page::Website, 0);
    idleTick();
    w.fields[Field::Website]->setText(QStringLiteral("http://www.my-shop.example/"));
    f.click(Button::Continue); // Forward 1
    // The first transition that starts the timer. From here on it runs until the wizard is
    // complete.
    on(Page::Competitors, 500);
    w.fields[Field::Competitors]->setText(TenCompetitors);
    f.click(Button::Continue); // Forward 2
    on(Page::Setup, 500);
    idleTick();
    f.click(Button::Previous); // Back 3
    on(Page::Competitors, 500);
    f.click(Button::Previous); // Back 2
    on(Page::Website, 500);
    f.click(Button::Previous); // Back 1: the timer runs on page 0 too
    on(Page::Introduction, 500);
    // The address and the ten competitors are still in their fields, so three clicks lead from
    // Introduction to Setup without a message.
    f.click(Button::Continue);
    f.click(Button::Continue);
    f.click(Button::Continue);
    on(Page::Setup, 500);

    w.fields[Field::Email]->setText(QStringLiteral("me@my-shop.example"));
    w.fields[Field::Password]->setText(QStringLiteral("secret1"));
    f.click(Button::Continue); // Forward 3, outdated, Return to Setup
    QCOMPARE(f.messageBox.asked.size(), 1);
    // The order switched the timer to 50 ms, and the return to Setup does not put the earlier 500
    // ms back.
    on(Page::Setup, 50);
    idleTick();
    f.click(Button::Previous); // Back 3 keeps 50 ms: the watcher looks at the clipboard every 50 ms
    on(Page::Competitors, 50);
    f.clipboard.current = QStringLiteral("http://rival.example/after-setup");
    // No tick is called by hand here. The text can arrive only through the running timer, which
    // shows that it is really connected to the watcher and not merely set to an interval.
    QTRY_VERIFY_WITH_TIMEOUT(
        w.fields[Field::Competitors]->text().endsWith(QStringLiteral("http://rival.example/after-setup")),
        30000);
    f.click(Button::Continue); // Forward 2 keeps whatever interval runs
    on(Page::Setup, 50);
    f.click(Button::Previous);
    f.click(Button::Previous);
    on(Page::Website, 50);
    f.click(Button::Continue); // Forward 1 sets 500 ms again
    on(Page::Competitors, 500);
    f.click(Button::Continue);
    on(Page::Setup, 500);

    // The e-mail and password typed for the first order are still there. This order gets the
    // second browser, whose form carries the matching version.
    f.click(Button::Continue); // Forward 3, accepted
    on(Page::Analysing, 50);
    QVERIFY(f.state().orderAccepted);
    // Fifty is an upper limit. The loop stops once Complete is reached, so that no further tick
    // falls on that page before its interval is checked.
    for (int i = 0; i < 50 && f.state().currentStep == Page::Analysing; ++i)
        f.wizard->onTimerTick();
    on(Page::Complete, 0);
    idleTick();
}

void TestNavigation::trayRemovedWhenCompetitorPageIsLeft_data()
{
    QTest::addColumn<Button>("button");
    QTest::newRow("continue") << Button::Continue;
    QTest::newRow("previous") << Button::Previous;
}

// Both ways off the competitors page must take the icon along, since it announces captures that
// happen only there.
void TestNavigation::trayRemovedWhenCompetitorPageIsLeft()
{
    QFETCH(Button, button);
    WizardFixture f;
    f.start();
    goTo(f, Page::Competitors);
    f.clipboard.current = QStringLiteral("http://rival.example/page");
    f.wizard->onTimerTick();
    QVERIFY(f.state().trayShown);
    // Continue needs ten entries to leave the page, and the one captured address would be refused.
    // Previous would leave without this.
    f.window().fields[Field::Competitors]->setText(TenCompetitors);
    f.click(button);
    QVERIFY(!f.state().trayShown);
    QCOMPARE(f.tray.calls.last().message, TrayMessage::Delete);
}

// Cancel pumps events before it ends the application, and a timer tick can slip in there and show
// the icon anew. Removing it only before the pumps would leave it behind, so it is removed again
// afterwards.
void TestNavigation::noTrayIconSurvivesCancelPumps()
{
    WizardFixture f;
    f.start();
    goTo(f, Page::Competitors);
    f.clipboard.current = QStringLiteral("http://rival.example/one");
    f.wizard->onTimerTick();
    QVERIFY(f.state().trayShown);
    // A tick arrives between the pumps and announces one more capture.
    QList<bool> shownAtPump;
    f.app.onPump = [&] {
        // Recorded before the tick below. The third pump therefore still notes false although it
        // brings the icon back, and pumps four to six note true.
        shownAtPump.append(f.state().trayShown);
        if (shownAtPump.size() == 3) {
            f.clipboard.current = QStringLiteral("http://rival.example/two");
            f.wizard->onTimerTick();
        }
    };
    f.messageBox.setNextAnswer(MessageAnswer::Yes);
    f.click(Button::Cancel);
    QCOMPARE(f.app.endCount, 1);
    // The icon goes before the first of the six pumps, and once more after them.
    QCOMPARE(shownAtPump, (QList<bool>{false, false, false, true, true, true}));
    QVERIFY(!f.state().trayShown);
    QCOMPARE(f.tray.calls.last().message, TrayMessage::Delete);
}

// The first two rows start one page before Setup and the last two on Setup itself, each with the
// button and with its caption.
void TestNavigation::doubleClickOrdersOnlyFromTheSetupPage_data()
{
    QTest::addColumn<bool>("fromCompetitors");
    QTest::addColumn<bool>("caption");
    QTest::newRow("continue on the competitors page") << true << false;
    QTest::newRow("continue caption on the competitors page") << true << true;
    QTest::newRow("analyse on the setup page") << false << false;
    QTest::newRow("analyse caption on the setup page") << false << true;
}

// Continue on the competitors page and ANALYSE! on Setup are the same button. The second half of a
// double click on the former must not place an order, even when Setup is already filled in with
// valid values.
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
    goTo(f, Page::Setup);
    f.window().fields[Field::Email]->setText(QStringLiteral("me@my-shop.example"));
    f.window().fields[Field::Password]->setText(QStringLiteral("secret1"));
    if (fromCompetitors)
        f.click(Button::Previous);

    f.doubleClick(Button::Continue, caption);
    QVERIFY(f.messageBox.asked.isEmpty());
    if (fromCompetitors) {
        // The setup page, filled in earlier, comes to the front; its ANALYSE! was never pressed.
        verifyPage(f, Page::Setup);
        // A browser is made when an order starts and the e-mail is saved at the same step, so both
        // being absent shows that ANALYSE! was not triggered.
        QCOMPARE(f.browsersMade, 0);
        QCOMPARE(f.settings.value(QStringLiteral("Email")), QString());
        f.click(Button::Continue, caption);
    }
    // One order, from ANALYSE! on the setup page.
    verifyPage(f, Page::Analysing);
    QVERIFY(f.state().orderAccepted);
    // One submission from Setup as well: the second half of the double click must not send the
    // order again.
    QCOMPARE(f.browser->submissions.size(), 1);
}

// The setup page filled in, before a service that accepts every order as "TVK-1".
static void onSetupBeforeAcceptingService(WizardFixture &f, const QString &email)
{
    // Set before the walk, so that it is in place when the order makes the browser. Pressing
    // ANALYSE! is left to the caller.
    f.setUpBrowser = [](ScriptedBrowser &b) {
        b.formPage = [](int) { return ScriptedBrowser::orderForm(); };
        b.answerPage = [](int, const std::map<QString, QString> &) {
            return titled(QStringLiteral("TVK-1"));
        };
    };
    f.start();
    goTo(f, Page::Setup);
    f.window().fields[Field::Email]->setText(email);
    f.window().fields[Field::Password]->setText(QStringLiteral("secret1"));
}

// Follows one accepted order from the click to Finish. The blanks around the e-mail tell the two
// uses of it apart: the settings keep it as typed, the order sends it trimmed.
void TestNavigation::acceptedOrderCompletesOnFiftiethTick()
{
    WizardFixture f;
    onSetupBeforeAcceptingService(f, QStringLiteral(" me@my-shop.example "));
    f.click(Button::Continue);
    verifyPage(f, Page::Analysing);
    QVERIFY(f.state().orderAccepted);
    QCOMPARE(f.settings.value(QStringLiteral("Email")), QStringLiteral(" me@my-shop.example "));
    QCOMPARE(f.window().timer->interval(), 50);
    QCOMPARE(f.browser->submissions.size(), 1);
    QCOMPARE(f.browser->submissions[0].at(QStringLiteral("Item4")), QStringLiteral("me@my-shop.example"));
    QCOMPARE(f.browser->submissions[0].at(QStringLiteral("Item6")), TenCompetitors);
    // The whole list is compared, so the order of the four writes counts, and so does the absence
    // of any other write into the form.
    QCOMPARE(f.browser->writes, (QList<std::pair<QString, QString>>{
                                    {QStringLiteral("Item4"), QStringLiteral("me@my-shop.example")},
                                    {QStringLiteral("Item5"), QStringLiteral("http://www.my-shop.example/")},
                                    {QStringLiteral("Item6"), TenCompetitors},
                                    {QStringLiteral("Item7"), QStringLiteral("secret1")}}));

    // The fifty ticks are called directly; at the 50 ms interval they would take 2.5 seconds.
    // Checking after 49 and again after one more pins the change to the fiftieth.
    for (int i = 0; i < 49; ++i)
        f.wizard->onTimerTick();
    QCOMPARE(f.state().currentStep, Page::Analysing);
    f.wizard->onTimerTick();
    verifyPage(f, Page::Complete);
    QCOMPARE(f.window().fields[Field::OrderId]->text(), QStringLiteral("TVK-1"));
    QCOMPARE(f.settings.value(QStringLiteral("LastID")), QStringLiteral("TVK-1"));
    QVERIFY(f.window().labels[Label::CompleteText]->caption().contains(
        QStringLiteral("your report in 3 days. During")));
    // Nothing is left for a tick to do on the last page, so the timer is stopped.
    QCOMPARE(f.window().timer->interval(), 0);
    // Nothing needs the engine after completion.
    QTRY_VERIFY_WITH_TIMEOUT(f.browser.isNull(), 30000);
    // The wizard must drop its own hold on the browser too, not merely see the object destroyed.
    QVERIFY(!f.wizard->hasBrowser());

    // The same button as Continue, now ending the application. There is nothing left to lose, so
    // no question is asked.
    f.click(Button::Continue); // Finish
    QCOMPARE(f.app.endCount, 1);
    QVERIFY(f.messageBox.asked.isEmpty());
}

void TestNavigation::acceptedOrderKeptWhateverTheEnding_data()
{
    // "close" (the close box), "cancel" (the Cancel button), "session" (the session ends).
    QTest::addColumn<QString>("how");
    // The prepared answer. It has no effect in the session row, where no question is asked.
    QTest::addColumn<bool>("yes");
    QTest::newRow("close, yes") << "close" << true;
    QTest::newRow("close, no") << "close" << false;
    QTest::newRow("cancel, yes") << "cancel" << true;
    QTest::newRow("cancel, no") << "cancel" << false;
    QTest::newRow("session end") << "session" << false;
}

// Between acceptance and the fiftieth tick the order exists at the service but its number is not
// saved yet. Any ending in that span must save it, or the user would lose the number of a placed
// order.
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
    // An older number to begin with, so that "not saved yet" can be told from "saved": the setting
    // reads OLD-1 until TVK-1 replaces it.
    f.settings.setValue(QStringLiteral("LastID"), QStringLiteral("OLD-1"));
    f.start();
    goTo(f, Page::Setup);
    f.window().fields[Field::Email]->setText(QStringLiteral("me@my-shop.example"));
    f.window().fields[Field::Password]->setText(QStringLiteral("secret1"));
    f.click(Button::Continue);
    QVERIFY(f.state().orderAccepted);
    // Some of the fifty ticks have passed, not all.
    for (int i = 0; i < 20; ++i)
        f.wizard->onTimerTick();
    QCOMPARE(f.state().currentStep, Page::Analysing);
    QCOMPARE(f.settings.value(QStringLiteral("LastID")), QStringLiteral("OLD-1"));

    f.messageBox.setNextAnswer(yes ? MessageAnswer::Yes : MessageAnswer::No);
    if (how == QLatin1String("cancel"))
        f.click(Button::Cancel);
    else
        f.window().requestClose(how == QLatin1String("session") ? CloseReason::SessionEnd
                                                                : CloseReason::User);
    // A session end asks nothing and goes ahead, so it counts as an ending although its row says
    // no.
    const bool ends = yes || how == QLatin1String("session");
    QCOMPARE(f.app.endCount, ends ? 1 : 0);
    // Saved the moment the wizard ends; a wizard that goes on saves it at completion, as ever.
    QCOMPARE(f.settings.value(QStringLiteral("LastID")),
             ends ? QStringLiteral("TVK-1") : QStringLiteral("OLD-1"));
    if (!ends) {
        // The 20 ticks from before and these 30 make the fifty. A refused ending must neither
        // restart the count nor stop it.
        for (int i = 0; i < 30; ++i)
            f.wizard->onTimerTick();
        verifyPage(f, Page::Complete);
        QCOMPARE(f.settings.value(QStringLiteral("LastID")), QStringLiteral("TVK-1"));
    }
}

// Any difference from the wizard's own 1.0.0 counts as outdated, not just a higher number: a
// trailing blank is enough, and so is an empty version.
void TestNavigation::outdatedVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("yes");
    QTest::newRow("newer, yes opens the downloads page") << "1.0.1" << true;
    QTest::newRow("newer, no") << "1.0.1" << false;
    QTest::newRow("trailing blank") << "1.0.0 " << false;
    QTest::newRow("empty") << QString() << false;
}

// The version is read from the form before anything is written into it, so an outdated wizard
// returns to Setup with one question and no data given away. The answer decides only whether the
// downloads page is opened.
void TestNavigation::outdatedVersion()
{
    QFETCH(QString, version);
    QFETCH(bool, yes);
    WizardFixture f;
    // No answer page is scripted, because the exchange must stop before it submits anything.
    f.setUpBrowser = [version](ScriptedBrowser &b) {
        b.formPage = [version](int) { return ScriptedBrowser::orderForm(version); };
    };
    f.start();
    goTo(f, Page::Setup);
    f.window().fields[Field::Email]->setText(QStringLiteral("me@my-shop.example"));
    f.window().fields[Field::Password]->setText(QStringLiteral("secret1"));
    f.messageBox.setNextAnswer(yes ? MessageAnswer::Yes : MessageAnswer::No);
    f.click(Button::Continue);
    QCOMPARE(f.messageBox.asked.size(), 1);
    QCOMPARE(f.messageBox.asked[0].title, QStringLiteral("Version Outdated?"));
    QCOMPARE(
        f.messageBox.asked[0].text,
        QStringLiteral("This version of Tavik Wizard is out of date and a newer version (") + version +
            QStringLiteral(") is availible?\r\nWould you like visit www.tavik.example and download it now?"));
    QCOMPARE(f.launcher.opened,
             yes ? QList<QString>{"https://www.tavik.example/downloads/"} : QList<QString>{});
    // Not one of the user's values reaches the page, submitted or not.
    QCOMPARE(f.browser->writes, (QList<std::pair<QString, QString>>{}));
    QVERIFY(f.browser->submissions.isEmpty());
    verifyPage(f, Page::Setup);
    QCOMPARE(f.window().timer->interval(), 50);
    QVERIFY(!f.state().orderAccepted);
}

void TestNavigation::emailSavedWhateverTheOutcome_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<Page>("endPage");
    QTest::newRow("accepted") << "1.0.0"
                              << "TVK-1" << Page::Analysing;
    QTest::newRow("outdated") << "1.0.1"
                              << "TVK-1" << Page::Setup;
    // The version matches and the order is sent, but the title of the answer does not confirm it.
    // No answer is prepared for the question that follows, and the wizard ends up on Setup.
    QTest::newRow("not confirmed, given up") << "1.0.0"
                                             << "Server Error" << Page::Setup;
}

// Three different ends of the exchange, one expectation: the e-mail is stored as typed, with its
// blanks, so that a failed order does not cost the user the input.
void TestNavigation::emailSavedWhateverTheOutcome()
{
    QFETCH(QString, version);
    QFETCH(QString, confirmation);
    QFETCH(Page, endPage);
    WizardFixture f;
    QList<QString> savedAtNavigation;
    f.setUpBrowser = [&](ScriptedBrowser &b) {
        b.formPage = [&](int) {
            // Reads the setting at the moment the form is requested. The single entry expected
            // later shows both that the e-mail was already stored by then and that there was one
            // request.
            savedAtNavigation.append(f.settings.value(QStringLiteral("Email")));
            return ScriptedBrowser::orderForm(version);
        };
        b.answerPage = [confirmation](int, const std::map<QString, QString> &) {
            return titled(confirmation);
        };
    };
    f.start();
    goTo(f, Page::Setup);
    f.window().fields[Field::Email]->setText(QStringLiteral("  me@my-shop.example "));
    f.window().fields[Field::Password]->setText(QStringLiteral("secret1"));
    f.click(Button::Continue);
    QCOMPARE(f.state().currentStep, endPage);
    // Saved as typed, before the exchange starts, and kept whatever its end.
    QCOMPARE(savedAtNavigation, QList<QString>{QStringLiteral("  me@my-shop.example ")});
    QCOMPARE(f.settings.value(QStringLiteral("Email")), QStringLiteral("  me@my-shop.example "));
}

// One order that fails twice. The form is unreachable at first, and Retry loads it. The order then
// goes out, but the answer does not confirm it, and Cancel leads back to Setup. The two messages
// differ because in the second case an order may exist.
void TestNavigation::connectivityRetryThenCancel()
{
    WizardFixture f;
    f.setUpBrowser = [](ScriptedBrowser &b) {
        b.formPage = [](int pass) {
            // The argument numbers the loads from 1, so the first attempt gets the error page and
            // the retry gets the form.
            return pass == 1 ? titled(QStringLiteral("Can't reach this page")) : ScriptedBrowser::orderForm();
        };
        b.answerPage = [](int, const std::map<QString, QString> &) {
            return titled(QStringLiteral("tvk-1"));
        };
    };
    f.start();
    goTo(f, Page::Setup);
    f.window().fields[Field::Email]->setText(QStringLiteral("me@my-shop.example"));
    f.window().fields[Field::Password]->setText(QStringLiteral("secret1"));
    // The answers are used in the order in which they are queued: Retry for the first question,
    // Cancel for the second.
    f.messageBox.setNextAnswer(MessageAnswer::Retry);
    f.messageBox.setNextAnswer(MessageAnswer::Cancel);
    f.click(Button::Continue);
    QCOMPARE(f.messageBox.asked.size(), 2);
    for (const auto &q : f.messageBox.asked) {
        QCOMPARE(q.title, QStringLiteral("Connectivity Issues?"));
        QCOMPARE(q.buttons, MessageButtons::RetryCancel);
    }
    QCOMPARE(f.messageBox.asked[0].text,
             QStringLiteral("Failed to connect to www.tavik.example? Please check your internet connection "
                            "settings?\r\n\r\nWould you like us to retry the connection?"));
    // After the order went out the user learns that it may have been placed, and as which.
    QCOMPARE(
        f.messageBox.asked[1].text,
        QStringLiteral("Failed to connect to www.tavik.example? Please check your internet connection "
                       "settings?\r\n\r\nYour order may already have been placed, as order TVK-1\r\n"
                       "Retrying places it once more?\r\n\r\nWould you like us to retry the connection?"));
    // Two requests for the same address: the first attempt and the retry. Cancel after the second
    // failure starts no third.
    QCOMPARE(f.browser->navigations, (QList<QString>{"https://api.tavik.example/version1.0.0/api.php",
                                                     "https://api.tavik.example/version1.0.0/api.php"}));
    // The title differed only in case: not accepted.
    QCOMPARE(f.browser->submissions.size(), 1);
    verifyPage(f, Page::Setup);
    // The retry reuses the browser of the first attempt, unlike a new order, which gets one of its
    // own.
    QCOMPARE(f.browsersMade, 1);
}

// Cancel pressed while the form is still loading, on a wizard that has captured an address before.
// The confirmed Cancel ends the wait by itself, so the callback needs no endNow() for the click to
// return.
void TestNavigation::cancelDuringWaitEndsTheExchange()
{
    WizardFixture f;
    f.start();
    goTo(f, Page::Competitors);
    f.clipboard.current = QStringLiteral("http://rival.example/x");
    f.wizard->onTimerTick();
    f.window().fields[Field::Competitors]->setText(TenCompetitors);
    f.click(Button::Continue);
    bool asked = false;
    reach(f, Page::Analysing, [&] {
        asked = true;
        f.messageBox.setNextAnswer(MessageAnswer::Yes);
        f.click(Button::Cancel);
    });
    // Shows that the callback ran at all; the checks below say little if Cancel was not pressed
    // during the wait.
    QVERIFY(asked);
    QCOMPARE(f.app.endCount, 1);
    QCOMPARE(f.state().currentStep, Page::Analysing);
    QVERIFY(!f.state().orderAccepted);
}

// The same wait, ended through the close box. The flag starts as false and is set inside the
// callback, so it also fails the test if the wizard did not reach the waiting page.
void TestNavigation::closeDuringWait()
{
    WizardFixture f;
    f.start();
    bool closed = false;
    reach(f, Page::Analysing, [&] {
        f.messageBox.setNextAnswer(MessageAnswer::Yes);
        closed = f.window().requestClose(CloseReason::User);
    });
    QVERIFY(closed);
    QCOMPARE(f.app.endCount, 1);
    QVERIFY(!f.window().isVisible());
}

// ANALYSE! starts the exchange and returns: each step runs from the event loop as the browser answers,
// never inside the click, and the end of the program stops it where it stands.
void TestNavigation::exchangeRunsBesideTheClick()
{
    WizardFixture f;
    onSetupBeforeAcceptingService(f, QStringLiteral("me@my-shop.example"));
    // Calls the handler directly. After f.click() the other tests find the order already decided,
    // which would hide the intermediate states that are checked here.
    f.wizard->onButtonClicked(Button::Continue);
    OrderExchange &exchange = f.wizard->exchange();
    // The handler has returned with the first request made and nothing written: the rest depends
    // on the event loop, which has not run since.
    QCOMPARE(exchange.state(), OrderExchange::State::Navigating);
    QCOMPARE(f.browser->navigations.size(), 1);
    QVERIFY(f.browser->writes.isEmpty());
    // The session ends as the first value is written, before the exchange has seen that result:
    // nothing more is written or sent.
    qsizetype written = -1;
    QObject::connect(f.browser, &Browser::valueWritten, f.browser, [&] {
        // Lets the slot act on the first write only. A later write would otherwise replace the
        // recorded count and hide the very thing the test looks for.
        if (written >= 0)
            return;
        written = f.browser->writes.size();
        QCOMPARE(exchange.state(), OrderExchange::State::Writing);
        f.window().requestClose(CloseReason::SessionEnd);
    });
    QTRY_VERIFY_WITH_TIMEOUT(written >= 0, 60000);
    QCOMPARE(f.app.endCount, 1);
    // The end of the session stops the exchange, not just the window.
    QVERIFY(!exchange.running());
    // Gives steps that were already queued in the event loop the time to run. Comparing at once
    // would pass even if another write were about to follow.
    QTest::qWait(200);
    QCOMPARE(f.browser->writes.size(), written);
    QVERIFY(f.browser->submissions.isEmpty());
    QVERIFY(!f.state().orderAccepted);
}

// Creates the application object before the first test runs, which the widgets need, and then runs
// the slots of the class.
QTEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
