// Input as the X server delivers it: real clicks and a real double click on the wizard's buttons, on
// their pictures and on the captions in front of them, and a scroll arrow held and let go.
#include "support/fakes.h"
#include "support/patience.h"
#include "support/require.h"
#ifdef TAVIK_ORDER_SERVICE_BINARY
#include "support/standinservice.h"
#endif
#include "ui/previewviewer.h"

#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QStyleHints>
#include <QTest>
#include <QTimer>

using namespace tavik;
using namespace tavik::test;

namespace {

// A point of `target`, in global coordinates, where the pointer is over `target` itself and not over a
// control in front of it (a button's caption covers most of its picture). Null when there is none.
QPoint uncoveredPoint(QWidget *target)
{
    QWidget *top = target->window();
    const int centreX = target->width() / 2;
    for (int y = 0; y < target->height(); ++y) {
        for (int dx = 0; dx <= centreX; ++dx) {
            for (const int x : {centreX - dx, centreX + dx}) {
                if (x >= 0 && x < target->width() && top->childAt(target->mapTo(top, QPoint(x, y))) == target)
                    return target->mapToGlobal(QPoint(x, y));
            }
        }
    }
    return {};
}

// Clicks with the real pointer at a global point, `count` times in quick succession.
void xdotoolClick(const QPoint &at, int count)
{
    const QStringList args = {
        QStringLiteral("mousemove"), QString::number(at.x()),    QString::number(at.y()),
        QStringLiteral("click"),     QStringLiteral("--repeat"), QString::number(count),
        QStringLiteral("--delay"),   QStringLiteral("60"),       QStringLiteral("1")};
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), args), 0);
}

// Runs xdotool with `args` (a press or a release of the left button, a move of the pointer).
void xdotool(const QStringList &args)
{
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), args), 0);
}

// What the X server shows of a widget right now.
QImage screenshot(QWidget *widget)
{
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    return widget->screen()->grabWindow(0, at.x(), at.y(), widget->width(), widget->height()).toImage();
}

// Lets the event loop serve `ticks` periods of the classic desktop timer, the pace a held arrow scrolls
// at: a scroll timer still running would have ticked in them too.
void letTicksPass(int ticks)
{
    int seen = 0;
    QTimer pace;
    QObject::connect(&pace, &QTimer::timeout, [&seen] { ++seen; });
    pace.start(int(TimerControl::ClassicGranularityMs) + 1);
    QTRY_VERIFY_WITH_TIMEOUT(seen >= ticks, PatienceMs);
}

// Counts the left-button releases the X server delivers to one widget.
class ReleaseCounter : public QObject {
public:
    explicit ReleaseCounter(QWidget *widget) { widget->installEventFilter(this); }
    int releases = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            ++releases;
        return false;
    }
};

} // namespace

class TestRealInput : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void doubleClickOnContinue_data();
    void doubleClickOnContinue();
    void clickOnCaptionAndPicture();
    void clickIntoTheWebsiteFieldClearsTheHint();
    void arrowHiddenWhileHeldStopsOnRelease_data();
    void arrowHiddenWhileHeldStopsOnRelease();
    void doubleClickOnContinueBeforeSetupPlacesNoOrder_data();
    void doubleClickOnContinueBeforeSetupPlacesNoOrder();

private:
    void startWizard(WizardFixture &f);
    // Where a real click reaches a button's picture, or its caption.
    QPoint buttonPoint(WizardFixture &f, Button button, bool caption);
    // Lets the next click not join the last one into a double click.
    void pauseBetweenClicks();
};

void TestRealInput::initTestCase()
{
    TAVIK_REQUIRE(QGuiApplication::platformName() == QLatin1String("xcb"), "the X server");
}

void TestRealInput::startWizard(WizardFixture &f)
{
    f.start();
    f.window().move(0, 0);
    f.window().activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window(), PatienceMs));
    // Clicks are aimed where the window is known to be: wait until the server has placed it.
    QTRY_COMPARE_WITH_TIMEOUT(f.window().mapToGlobal(QPoint(0, 0)), QPoint(0, 0), PatienceMs);
}

QPoint TestRealInput::buttonPoint(WizardFixture &f, Button button, bool caption)
{
    QWidget *target =
        caption ? f.window().buttonCaptions[button]->widget() : f.window().buttons[button]->widget();
    return caption ? target->mapToGlobal(target->rect().center()) : uncoveredPoint(target);
}

void TestRealInput::pauseBetweenClicks()
{
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
}

void TestRealInput::doubleClickOnContinue_data()
{
    QTest::addColumn<bool>("caption");
    QTest::newRow("picture") << false;
    QTest::newRow("caption") << true;
}

void TestRealInput::doubleClickOnContinue()
{
    QFETCH(bool, caption);
    // Two clicks of one double click stay one however slowly a busy machine delivers them.
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(5000);
    WizardFixture f;
    startWizard(f);
    QWidget *target = caption ? f.window().buttonCaptions[Button::Continue]->widget()
                              : f.window().buttons[Button::Continue]->widget();
    ReleaseCounter counter(target);
    const QPoint at = buttonPoint(f, Button::Continue, caption);
    QVERIFY(!at.isNull());
    xdotoolClick(at, 2);
    // The first click moves on; the double click runs Continue on the website page, whose hint
    // counts as empty.
    QTRY_COMPARE_WITH_TIMEOUT(f.messageBox.asked.size(), 1, PatienceMs);
    QCOMPARE(f.messageBox.asked[0].title, QStringLiteral("Invalid Website?"));
    QCOMPARE(f.state().currentStep, Page::Website);
    QTRY_COMPARE_WITH_TIMEOUT(counter.releases, 2, PatienceMs);
    QTest::qWait(300);
    QCOMPARE(f.messageBox.asked.size(), 1);
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(-1);
}

void TestRealInput::clickOnCaptionAndPicture()
{
    WizardFixture f;
    startWizard(f);
    // Continue's picture, Previous's caption, Cancel's picture: each click reaches the control aimed at.
    ReleaseCounter continuePicture(f.window().buttons[Button::Continue]->widget());
    QPoint at = buttonPoint(f, Button::Continue, false);
    QVERIFY(!at.isNull());
    xdotoolClick(at, 1);
    QTRY_COMPARE_WITH_TIMEOUT(f.state().currentStep, Page::Website, PatienceMs);
    QCOMPARE(continuePicture.releases, 1);
    pauseBetweenClicks();

    ReleaseCounter previousCaption(f.window().buttonCaptions[Button::Previous]->widget());
    xdotoolClick(buttonPoint(f, Button::Previous, true), 1);
    QTRY_COMPARE_WITH_TIMEOUT(f.state().currentStep, Page::Introduction, PatienceMs);
    QCOMPARE(previousCaption.releases, 1);
    pauseBetweenClicks();

    ReleaseCounter cancelPicture(f.window().buttons[Button::Cancel]->widget());
    f.messageBox.setNextAnswer(MessageAnswer::No);
    at = buttonPoint(f, Button::Cancel, false);
    QVERIFY(!at.isNull());
    xdotoolClick(at, 1);
    QTRY_COMPARE_WITH_TIMEOUT(f.messageBox.asked.size(), 1, PatienceMs);
    QCOMPARE(cancelPicture.releases, 1);
    QCOMPARE(f.messageBox.asked[0].title, QStringLiteral("Cancel Tavik?"));
    QCOMPARE(f.app.endCount, 0);
}

void TestRealInput::clickIntoTheWebsiteFieldClearsTheHint()
{
    WizardFixture f;
    startWizard(f);
    f.click(Button::Continue);
    TextBoxControl *site = f.window().fields[Field::Website];
    QVERIFY(!site->text().isEmpty());
    xdotoolClick(site->widget()->mapToGlobal(site->widget()->rect().center()), 1);
    QTRY_COMPARE_WITH_TIMEOUT(site->text(), QString(), PatienceMs);
    QCOMPARE(site->foreColor(), quint32(0x404040));
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                               {QStringLiteral("type"), QStringLiteral("my-shop.example")}),
             0);
    QTRY_COMPARE_WITH_TIMEOUT(site->text(), QStringLiteral("my-shop.example"), PatienceMs);
}

void TestRealInput::arrowHiddenWhileHeldStopsOnRelease_data()
{
    // Where the picture starts: `away` twips from the edge the arrow scrolls towards, and the drag
    // origin X the ticks read (0 takes 15 twips off the left at every tick, so a scroll that goes on
    // after the release keeps moving the picture; -15 leaves the left alone).
    QTest::addColumn<Arrow>("arrow");
    QTest::addColumn<int>("away");
    QTest::addColumn<int>("originX");
    QTest::newRow("up") << Arrow::Up << 450 << 0;
    QTest::newRow("down") << Arrow::Down << 450 << 0;
    QTest::newRow("left") << Arrow::Left << 450 << -15;
    QTest::newRow("right") << Arrow::Right << 450 << 0;
}

void TestRealInput::arrowHiddenWhileHeldStopsOnRelease()
{
    QFETCH(Arrow, arrow);
    QFETCH(int, away);
    QFETCH(int, originX);
    WizardFixture f;
    startWizard(f);
    WizardWindow &w = f.window();
    WizardState &s = f.state();
    ImageControl *pic = w.previewPicture;
    const float d = w.previewBox->width() - pic->width();
    const float e = w.previewBox->height() - pic->height();
    // Half way across, `away` from the edge the arrow leads to.
    float left = std::round(d / 2 / 15) * 15, top = std::round(e / 2 / 15) * 15;
    switch (arrow) {
    case Arrow::Up:
        top = -float(away);
        break;
    case Arrow::Down:
        top = e + float(away);
        break;
    case Arrow::Left:
        left = -float(away);
        break;
    default:
        left = d + float(away);
        break;
    }
    pic->move(left, top);
    s.drag.grabX = originX;
    const float x = float(s.drag.grabX), y = float(s.drag.grabY);
    movePreview(w, s, x, y); // the arrows as the place asks
    QCOMPARE(pic->left(), left);
    QCOMPARE(pic->top(), top);
    ImageControl *held = w.previewArrows[arrow];
    QVERIFY(held->isVisible());
    QWidget *heldWidget = held->widget();
    QTRY_VERIFY_WITH_TIMEOUT(heldWidget->isVisible() && !heldWidget->visibleRegion().isEmpty(), PatienceMs);

    const QPoint at = heldWidget->mapToGlobal(heldWidget->rect().center());
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    QTRY_COMPARE_WITH_TIMEOUT(QCursor::pos(), at, PatienceMs);
    s.drag.grabX = originX; // however the pointer came here
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    QTRY_COMPARE_WITH_TIMEOUT(int(s.scrollDirection), indexNumber(arrow) + 1, PatienceMs);
    // Held until the picture reaches its edge and the arrow hides itself under the pointer.
    QTRY_VERIFY_WITH_TIMEOUT(!held->isVisible(), PatienceMs);
    QVERIFY(!heldWidget->isVisible());
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});

    QTRY_COMPARE_WITH_TIMEOUT(int(s.scrollDirection), 0, PatienceMs);
    QCOMPARE(w.timer->interval(), 0);
    QVERIFY(!w.timer->isActive());
    // Nothing moves once the arrow is let go: the picture and what the screen shows of it stay the same
    // while a running scroll would have ticked many times.
    letTicksPass(5);
    const float leftAfter = pic->left(), topAfter = pic->top();
    const QImage first = screenshot(w.previewBox->widget());
    letTicksPass(20);
    QCOMPARE(pic->left(), leftAfter);
    QCOMPARE(pic->top(), topAfter);
    QCOMPARE(screenshot(w.previewBox->widget()), first);
    QVERIFY(!held->isVisible());
}

void TestRealInput::doubleClickOnContinueBeforeSetupPlacesNoOrder_data()
{
    QTest::addColumn<bool>("caption");
    QTest::newRow("picture") << false;
    QTest::newRow("caption") << true;
}

void TestRealInput::doubleClickOnContinueBeforeSetupPlacesNoOrder()
{
#ifndef TAVIK_ORDER_SERVICE_BINARY
    TAVIK_REQUIRE(false, "the browser engine's module and the stand-in order service");
#else
    QFETCH(bool, caption);
    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QVERIFY(service.start());
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(5000);
    WizardFixture f({QStringLiteral("tavik.example"), QStringLiteral("www.tavik.example"),
                     service.hostAndPort(), QStringLiteral("http")});
    f.useEngineModule(QStringLiteral(TAVIK_TEST_ENGINE_MODULE));
    startWizard(f);
    // The setup page filled in, then back to the competitors.
    f.click(Button::Continue);
    f.window().fields[Field::Website]->setText(QStringLiteral("http://www.my-shop.example/"));
    f.click(Button::Continue);
    f.window().fields[Field::Competitors]->setText(
        QStringLiteral("http://a.example/\r\nhttp://b.example/\r\nhttp://c.example/"
                       "\r\nhttp://d.example/\r\nhttp://e.example/\r\nhttp://f.example/"
                       "\r\nhttp://g.example/\r\nhttp://h.example/\r\nhttp://i.example/"
                       "\r\nhttp://j.example/"));
    f.click(Button::Continue);
    f.window().fields[Field::Email]->setText(QStringLiteral("me@my-shop.example"));
    f.window().fields[Field::Password]->setText(QStringLiteral("secret-password"));
    f.click(Button::Previous);
    QCOMPARE(f.state().currentStep, Page::Competitors);

    QWidget *target = caption ? f.window().buttonCaptions[Button::Continue]->widget()
                              : f.window().buttons[Button::Continue]->widget();
    ReleaseCounter counter(target);
    const QPoint at = buttonPoint(f, Button::Continue, caption);
    QVERIFY(!at.isNull());
    xdotoolClick(at, 2);
    // Both clicks are in (or an order went out, hiding the button before its second release): the first
    // moved on to the setup page; the second did not press ANALYSE!.
    QTRY_VERIFY_WITH_TIMEOUT(counter.releases == 2 || f.state().currentStep > Page::Setup, PatienceMs);
    QCOMPARE(f.state().currentStep, Page::Setup);
    QCOMPARE(counter.releases, 2);
    QCOMPARE(f.window().buttonCaptions[Button::Continue]->caption(), QStringLiteral("ANALYSE!"));
    QVERIFY(f.window().buttons[Button::Continue]->isVisible());
    QVERIFY(f.messageBox.asked.isEmpty());
    QCOMPARE(f.browsersMade, 0);
    QCOMPARE(f.settings.value(QStringLiteral("Email")), QString());
    QVERIFY(service.orders().isEmpty());
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(-1);
#endif
}

QTEST_MAIN(TestRealInput)
#include "tst_realinput.moc"
