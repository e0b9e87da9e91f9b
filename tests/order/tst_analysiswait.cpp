// The analysing page: the spinner's turns and the completion.
#include "order/analysiswait.h"
#include "support/fakes.h"

#include <QTest>

using namespace tavik;
using namespace tavik::test;

namespace {

// Drives the analysing page by calling its tick by hand and checks what the ticks leave in the
// window, the state and the settings. The spinner is followed through the cache keys of the dots'
// pictures: equal keys mean that the same picture now stands on another dot, so a snapshot taken
// before the first tick is the design that later snapshots are measured against. Completion is
// prepared by marking the order accepted in the state and giving fifty ticks; then the page, the
// buttons and the saved identification are compared.
QList<qint64> ring(WizardWindow &w)
{
    QList<qint64> keys;
    for (auto *dot : w.waitingDots)
        keys << dot->picture().cacheKey();
    return keys;
}

} // namespace

class TestAnalysisWait : public QObject {
    Q_OBJECT

private slots:
    void spinnerTurnsOnePlacePerTick();
    void spinnerResumesAfterReturnToSetup();
    void completionWritesAndShows_data();
    void completionWritesAndShows();
    void emptyLastIdMeansNoSuffixNextTime();
};

// One tick moves the pictures one place: dot 0 takes what dot 1 showed and dot 11 takes what dot 0
// showed, so twelve ticks bring the design back. The dot at index 12 is outside that circle and
// must end up with the same picture as dot 11.
void TestAnalysisWait::spinnerTurnsOnePlacePerTick()
{
    WizardFixture f;
    f.start();
    WizardWindow &w = f.window();
    const QList<qint64> design = ring(w);
    analysisTick(w, f.state(), f.settings, {});
    const QList<qint64> once = ring(w);
    for (int k = 0; k < 11; ++k)
        QCOMPARE(once[k], design[k + 1]);
    QCOMPARE(once[11], design[0]);
    QCOMPARE(once[12], once[11]);
    for (int i = 1; i < 12; ++i)
        analysisTick(w, f.state(), f.settings, {});
    const QList<qint64> full = ring(w);
    for (int k = 0; k < 12; ++k)
        QCOMPARE(full[k], design[k]);
    QCOMPARE(full[12], full[11]);
    QVERIFY(!w.waitingDots[WaitingDot::Spare]->isVisible());
    QCOMPARE(f.state().completionTicks, 0); // nothing counted before acceptance
}

void TestAnalysisWait::spinnerResumesAfterReturnToSetup()
{
    WizardFixture f;
    // A form page with a foreign title makes the order fail, which opens the message box while the
    // analysing page is still shown.
    f.setUpBrowser = [](ScriptedBrowser &b) {
        b.formPage = [](int) {
            ScriptedBrowser::Page p;
            p.title = QStringLiteral("Not the form");
            return p;
        };
    };
    f.start();
    f.wizard->pageChange(Page::Introduction, Page::Setup);
    f.window().fields[Field::Email]->setText(QStringLiteral("me@my-shop.example"));
    f.window().fields[Field::Password]->setText(QStringLiteral("secret1"));
    const QList<qint64> design = ring(f.window());
    // Three ticks while the first order waits, then the user gives up.
    int ticks = 0;
    // Ticks are given only while the question is open. The counter lives outside the callback, so
    // its value decides how many ticks a click yields: from 0 it gives three, and from 2, set
    // before the second click, just one. That is why the first dot shows design[3] and then
    // design[4].
    f.messageBox.whileOpen = [&](const FakeMessageBox::Question &) {
        for (; ticks < 3; ++ticks)
            f.wizard->onTimerTick();
    };
    f.click(Button::Continue);
    QCOMPARE(f.state().currentStep, Page::Setup);
    QCOMPARE(f.window().timer->interval(), 50);
    const QList<qint64> paused = ring(f.window());
    QCOMPARE(paused[0], design[3]);
    // The next order's spinner goes on from there.
    ticks = 2;
    f.click(Button::Continue);
    QCOMPARE(ring(f.window())[0], design[4]);
    QCOMPARE(f.state().completionTicks, 0);
}

void TestAnalysisWait::completionWritesAndShows_data()
{
    QTest::addColumn<QString>("estimate");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("3 days") << "3 days"
                            << "TVK-9"
                            << "with your report in 3 days. During";
    QTest::newRow("empty estimate") << QString() << "TVK-9"
                                    << "with your report in . During";
    QTest::newRow("markup stays text") << "<b>2</b> days"
                                       << "<i>x</i>"
                                       << "with your report in <b>2</b> days. During";
}

void TestAnalysisWait::completionWritesAndShows()
{
    QFETCH(QString, estimate);
    QFETCH(QString, id);
    QFETCH(QString, sentence);
    WizardFixture f;
    f.start();
    f.wizard->pageChange(Page::Introduction, Page::Analysing);
    // Hidden by hand, as the page change alone is not what is tested here: the checks for the
    // button at the end then show that completion itself brought it back.
    f.window().buttons[Button::Continue]->setVisible(false);
    f.window().buttonCaptions[Button::Continue]->setVisible(false);
    f.window().buttonIcons[Button::Continue]->setVisible(false);
    f.window().timer->setInterval(50);
    f.state().orderAccepted = true;
    f.state().estimatedTime = estimate;
    f.state().orderId = id;
    // Forty-nine ticks must change neither the page nor the settings. The fiftieth goes through
    // the wizard's own timer handler, so that path is covered too.
    for (int i = 1; i < 50; ++i) {
        analysisTick(f.window(), f.state(), f.settings, {});
        QCOMPARE(f.state().currentStep, Page::Analysing);
    }
    QVERIFY(f.settings.writes.isEmpty());
    const qint64 before = f.window().waitingDots[WaitingDot(0)]->picture().cacheKey();
    f.wizard->onTimerTick();
    // The completing tick turns the spinner once more, then shows page 5.
    QVERIFY(f.window().waitingDots[WaitingDot(0)]->picture().cacheKey() != before);
    QCOMPARE(f.state().currentStep, Page::Complete);
    QCOMPARE(f.state().completionTicks, 50);
    QVERIFY(f.window().pages[Page::Complete]->isVisible());
    QVERIFY(!f.window().pages[Page::Analysing]->isVisible());
    QVERIFY(f.window().stepMarkers[Page::Complete]->isVisible());
    QVERIFY(!f.window().stepMarkers[Page::Analysing]->isVisible());
    QCOMPARE(f.window().fields[Field::OrderId]->text(), id);
    QCOMPARE(f.settings.value(QStringLiteral("LastID")), id);
    QVERIFY2(f.window().labels[Label::CompleteText]->caption().contains(sentence),
             qPrintable(f.window().labels[Label::CompleteText]->caption()));
    QVERIFY(f.window().buttons[Button::Continue]->isVisible());
    QCOMPARE(f.window().buttonCaptions[Button::Continue]->caption(), QStringLiteral("Finish"));
    QVERIFY(!f.window().buttonIcons[Button::Continue]->isVisible());
    QVERIFY(!f.window().buttons[Button::Previous]->isVisible());
    QVERIFY(!f.window().timer->isActive());
    QCOMPARE(f.window().fieldFrames[Field::OrderId]->top(), 3555.0f); // laid out at completion
}

void TestAnalysisWait::emptyLastIdMeansNoSuffixNextTime()
{
    // Only the stored values pass from the first wizard to the second. The inner block ends the
    // first one before the next starts, as two runs of the program would. No identification is set
    // in the state, so an empty LastID is written, and the next title must carry nothing after the
    // usual text.
    MemorySettings stored;
    {
        WizardFixture f;
        f.start();
        f.wizard->pageChange(Page::Introduction, Page::Analysing);
        f.state().orderAccepted = true;
        for (int i = 0; i < 50; ++i)
            f.wizard->onTimerTick();
        QCOMPARE(f.settings.value(QStringLiteral("LastID")), QString());
        stored.values = f.settings.values;
    }
    WizardFixture next;
    next.settings.values = stored.values;
    next.start();
    QCOMPARE(next.window().windowTitle(), QStringLiteral("Tavik Wizard - powered by tavik.example"));
}

QTEST_MAIN(TestAnalysisWait)
#include "tst_analysiswait.moc"
