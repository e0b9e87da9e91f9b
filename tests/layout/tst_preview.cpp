// The sample report on the introduction page: drag, clamp, centring, arrows and the timer's pace.
#include "support/fakes.h"
#include "ui/previewviewer.h"

#include <QMouseEvent>
#include <QTest>

using namespace tavik;
using namespace tavik::test;

namespace {

// The design: box 7536 x 4970 after the first relayout, picture 10800 x 31530.
constexpr float D = 7536 - 10800; // -3264
// D and E are the picture's furthest left and top. At D its right edge meets the right edge of the
// box, and at E the bottoms meet. A drag is clamped between these and 0.
constexpr float E = 4970 - 31530; // -26560

// The event is delivered synchronously, so its handlers have run when this returns. A move passes
// NoButton as button and the held ones in buttons; a release names its button but no longer lists
// it as held.
void sendMouse(QWidget *w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPointF pos)
{
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

// Qt Test runs init, one slot and cleanup for each data row, so no drag state or picture position
// carries over between rows.
class TestPreview : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void drag_data();
    void drag();
    void otherButtonsChangeNothing();
    void realMouseEventsDrag();
    void centredWhenTheBoxIsWider();
    void equalWidthsGiveLeftZero();
    void arrowsScroll_data();
    void arrowsScroll();
    void arrowSetsTheTimerPeriod();
    void ticksWithNoArrowHeld();
    void relayoutNudgeAfterButtonlessMove();

private:
    std::unique_ptr<WizardFixture> m_f;
};

void TestPreview::init()
{
    // The window must have its size and one relayout before a test starts: the relayout gives the
    // box the 7536 x 4970 that D and E are worked out from.
    m_f = std::make_unique<WizardFixture>();
    m_f->start();
    m_f->window().setClientSizeOverride(QSizeF(15120, 10950));
    m_f->wizard->onWindowResized();
}

void TestPreview::cleanup()
{
    m_f.reset();
}

void TestPreview::drag_data()
{
    QTest::addColumn<QPointF>("grab");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QPointF>("place");
    // An arrow shows while the picture can still travel its way: up while top < 0, down while top
    // > E, left while left < 0, right while left > D.
    QTest::addColumn<QList<bool>>("arrows"); // up, down, left, right shown

    QTest::newRow("inside") << QPointF(3000, 3000) << QPointF(2000, 1000) << QPointF(-1000, -2000)
                            << QList<bool>{true, true, true, true};
    // The pointer travels +2000, +3000, but neither left nor top may rise above 0, so the picture
    // stays where it began.
    QTest::newRow("down and right past the corner") << QPointF(3000, 3000) << QPointF(5000, 6000)
                                                    << QPointF(0, 0) << QList<bool>{false, true, false, true};
    // A travel of -12000, -43000 passes both limits and is held at D, E.
    QTest::newRow("up and left as far as it goes") << QPointF(3000, 3000) << QPointF(-9000, -40000)
                                                   << QPointF(D, E) << QList<bool>{true, false, true, false};
    // 100.5 rounds to the even 100 and not to 101, which makes the place -100.
    QTest::newRow("rounding halves to even") << QPointF(100.5, 100.5) << QPointF(0, 0) << QPointF(-100, -100)
                                             << QList<bool>{true, true, true, true};
}

void TestPreview::drag()
{
    QFETCH(QPointF, grab);
    QFETCH(QPointF, to);
    QFETCH(QPointF, place);
    QFETCH(QList<bool>, arrows);
    WizardWindow &w = m_f->window();
    WizardState &s = m_f->state();
    for (int button : {1, 2}) {
        // A move adds the pointer's travel to the picture's present place, so the second button
        // must begin from 0, 0 again to reach the same figures.
        w.previewPicture->move(0, 0);
        onPreviewPressed(w, s, button, float(grab.x()), float(grab.y()));
        onPreviewMoved(w, s, button, float(to.x()), float(to.y()));
        QCOMPARE(w.previewPicture->left(), float(place.x()));
        QCOMPARE(w.previewPicture->top(), float(place.y()));
        QCOMPARE(w.previewArrows[Arrow::Up]->isVisible(), arrows[0]);
        QCOMPARE(w.previewArrows[Arrow::Down]->isVisible(), arrows[1]);
        QCOMPARE(w.previewArrows[Arrow::Left]->isVisible(), arrows[2]);
        QCOMPARE(w.previewArrows[Arrow::Right]->isVisible(), arrows[3]);
        onPreviewReleased(w, s, button, 0, 0);
        // Release must clear the grab point. A value left in it would be subtracted from the
        // pointer at each later timer tick or relayout.
        QCOMPARE(s.drag.grabX, 0);
        QCOMPARE(s.drag.grabY, 0);
    }
}

void TestPreview::otherButtonsChangeNothing()
{
    WizardWindow &w = m_f->window();
    WizardState &s = m_f->state();
    // The numbers agree with Qt's button flags: 4 is the middle button, and 3 is left and right
    // together, which counts as neither of them.
    for (int button : {4, 3}) {
        onPreviewPressed(w, s, button, 500, 500);
        onPreviewMoved(w, s, button, 100, 100);
        onPreviewReleased(w, s, button, 100, 100);
        QCOMPARE(s.drag.grabX, 0);
        QCOMPARE(w.previewPicture->left(), 0.0f);
        QCOMPARE(w.previewPicture->top(), 0.0f);
    }
}

void TestPreview::realMouseEventsDrag()
{
    QWidget *pic = m_f->window().previewPicture->widget();
    // Checked separately because sendEvent delivers a move whether or not tracking is on. From a
    // real pointer, Qt sends no moves to an untracked widget while no button is held.
    QVERIFY(pic->hasMouseTracking());
    sendMouse(pic, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, QPointF(200, 200));
    sendMouse(pic, QEvent::MouseMove, Qt::NoButton, Qt::RightButton, QPointF(150, 120));
    // The pointer goes 50 pixels left and 80 up; at 15 twips a pixel that is -750 and -1200.
    QCOMPARE(m_f->window().previewPicture->left(), -750.0f);
    QCOMPARE(m_f->window().previewPicture->top(), -1200.0f);
    QCOMPARE(pic->pos(), QPoint(-50, -80));
    sendMouse(pic, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, QPointF(150, 120));
    QCOMPARE(m_f->state().drag.grabX, 0);
    // A move with no button pressed marks the pointer as having crossed the picture.
    sendMouse(pic, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, QPointF(10, 10));
    QCOMPARE(m_f->state().drag.grabX, -15);
}

void TestPreview::centredWhenTheBoxIsWider()
{
    WizardWindow &w = m_f->window();
    WizardState &s = m_f->state();
    // The box is now wider than the 10800 of the picture, so the sideways drag of -5000 is ignored
    // and the picture is centred instead.
    w.previewBox->setWidth(12001);
    onPreviewPressed(w, s, 1, 0, 0);
    onPreviewMoved(w, s, 1, -5000, 0);
    // 6000.5 - 5400 = 600.5 rounds to the even 600.
    QCOMPARE(w.previewPicture->left(), 600.0f);
    QVERIFY(!w.previewArrows[Arrow::Left]->isVisible());
    QVERIFY(!w.previewArrows[Arrow::Right]->isVisible());
}

void TestPreview::equalWidthsGiveLeftZero()
{
    WizardWindow &w = m_f->window();
    WizardState &s = m_f->state();
    // The boundary between clamping and centring. The room left over is 0, so the -700 is clamped
    // back to 0 and neither side arrow has anywhere to go.
    w.previewBox->setWidth(10800);
    onPreviewPressed(w, s, 1, 0, 0);
    onPreviewMoved(w, s, 1, -700, 0);
    QCOMPARE(w.previewPicture->left(), 0.0f);
    QVERIFY(!w.previewArrows[Arrow::Left]->isVisible());
    QVERIFY(!w.previewArrows[Arrow::Right]->isVisible());
}

void TestPreview::arrowsScroll_data()
{
    QTest::addColumn<Arrow>("arrow");
    QTest::addColumn<float>("startLeft");
    QTest::addColumn<float>("startTop");
    QTest::addColumn<int>("dragOriginX");
    QTest::addColumn<float>("left");
    QTest::addColumn<float>("top");

    // Each tick nudges by 15 and then re-clamps with the pointer at (-15, 0).
    QTest::newRow("up, after a buttonless move")
        << Arrow::Up << -1500.0f << -100.0f << -15 << -1500.0f << -85.0f;
    QTest::newRow("up stops at the top") << Arrow::Up << -1500.0f << -10.0f << -15 << -1500.0f << 0.0f;
    QTest::newRow("down") << Arrow::Down << 0.0f << -100.0f << -15 << 0.0f << -115.0f;
    // The nudge gives -115, then the re-clamp adds pointer minus origin, -15 - 0, and reaches
    // -130.
    QTest::newRow("right moves 30 with the origin at 0")
        << Arrow::Right << -100.0f << 0.0f << 0 << -130.0f << 0.0f;
    // Here the nudge of +15 and the re-clamp's -15 cancel out.
    QTest::newRow("left stays with the origin at 0")
        << Arrow::Left << -100.0f << 0.0f << 0 << -100.0f << 0.0f;
    // With the origin at -15 the re-clamp adds -15 - (-15) = 0, so the nudge alone remains: -100 +
    // 15 = -85.
    QTest::newRow("left moves 15 after a buttonless move")
        << Arrow::Left << -100.0f << 0.0f << -15 << -85.0f << 0.0f;
    // D + 10 - 15 would be 5 past the limit, so the picture stops at D.
    QTest::newRow("right stops at the edge") << Arrow::Right << D + 10 << 0.0f << -15 << D << 0.0f;
}

void TestPreview::arrowsScroll()
{
    QFETCH(Arrow, arrow);
    QFETCH(float, startLeft);
    QFETCH(float, startTop);
    QFETCH(int, dragOriginX);
    QFETCH(float, left);
    QFETCH(float, top);
    WizardWindow &w = m_f->window();
    WizardState &s = m_f->state();
    w.previewPicture->move(startLeft, startTop);
    // Written directly to stand for the two cases: 0 as after a release, -15 as after a buttonless
    // move.
    s.drag.grabX = dragOriginX;
    onArrowPressed(w, s, arrow);
    // The direction is the arrow's index plus one, because 0 is kept for no arrow held.
    QCOMPARE(int(s.scrollDirection), indexNumber(arrow) + 1);
    // Called by hand, once, so that the figures are those of exactly one tick.
    m_f->wizard->onTimerTick();
    QCOMPARE(w.previewPicture->left(), left);
    QCOMPARE(w.previewPicture->top(), top);
    onArrowReleased(w, s, arrow);
    QCOMPARE(int(s.scrollDirection), 0);
}

void TestPreview::arrowSetsTheTimerPeriod()
{
    WizardWindow &w = m_f->window();
    QWidget *down = w.previewArrows[Arrow::Down]->widget();
    // The middle button works an arrow although it does not drag the picture.
    sendMouse(down, QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, QPointF(5, 5));
    QCOMPARE(w.timer->interval(), 1);
    // Served at the classic desktop timer's pace: 64 ticks a second, not a thousand.
    QCOMPARE(w.timer->period(), 15.625);
    QVERIFY(w.timer->isActive());
    const float before = w.previewPicture->top();
    // This wait runs the event loop, so here the timer itself has to do the scrolling.
    QTRY_VERIFY_WITH_TIMEOUT(w.previewPicture->top() < before, 30000);
    sendMouse(down, QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, QPointF(5, 5));
    QCOMPARE(w.timer->interval(), 0);
    QCOMPARE(w.timer->period(), 0.0);
    QVERIFY(!w.timer->isActive());
    // Other intervals run as given.
    w.timer->setInterval(50);
    QCOMPARE(w.timer->period(), 50.0);
    w.timer->setInterval(0);
}

void TestPreview::ticksWithNoArrowHeld()
{
    WizardWindow &w = m_f->window();
    WizardState &s = m_f->state();
    // Origin 0: every tick takes 15 more off the left, down to the edge.
    w.previewPicture->move(D + 20, 0);
    m_f->wizard->onTimerTick();
    // The pointer at -15 less the origin 0 gives -15, so D + 20 becomes D + 5; the next tick would
    // reach D - 10 and is held at D.
    QCOMPARE(w.previewPicture->left(), D + 5);
    m_f->wizard->onTimerTick();
    QCOMPARE(w.previewPicture->left(), D);
    // Origin -15: ticks change nothing.
    s.drag.grabX = -15;
    w.previewPicture->move(-300, -300);
    m_f->wizard->onTimerTick();
    QCOMPARE(w.previewPicture->left(), -300.0f);
    QCOMPARE(w.previewPicture->top(), -300.0f);
}

void TestPreview::relayoutNudgeAfterButtonlessMove()
{
    WizardWindow &w = m_f->window();
    // Each relayout places the picture again and subtracts the -15 left in grabX, moving it 15 to
    // the right: -40, -25, -10, then 5, which is clamped to 0. grabY is 0, so the top stays at
    // -500.
    w.previewPicture->move(-40, -500);
    sendMouse(w.previewPicture->widget(), QEvent::MouseMove, Qt::NoButton, Qt::NoButton, QPointF(3, 3));
    QCOMPARE(m_f->state().drag.grabX, -15);
    m_f->wizard->onWindowResized();
    QCOMPARE(w.previewPicture->left(), -25.0f);
    m_f->wizard->onWindowResized();
    QCOMPARE(w.previewPicture->left(), -10.0f);
    m_f->wizard->onWindowResized();
    QCOMPARE(w.previewPicture->left(), 0.0f);
    QCOMPARE(w.previewPicture->top(), -500.0f);
}

// The class is declared in this source file, so its .moc has to be included here; Qt Test finds
// the slots through the meta-object defined there.
QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
