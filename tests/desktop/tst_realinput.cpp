// Input as the X server delivers it: real clicks and a real double click on the wizard's buttons, on
// their pictures and on the captions in front of them.
#include "support/fakes.h"
#include "support/patience.h"
#include "support/require.h"

#include <QProcess>
#include <QStyleHints>
#include <QTest>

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

private:
    void startWizard(WizardFixture &f);
    // Where a real click reaches a button's picture, or its caption.
    QPoint buttonPoint(WizardFixture &f, int button, bool caption);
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

QPoint TestRealInput::buttonPoint(WizardFixture &f, int button, bool caption)
{
    QWidget *target = caption ? f.window().FormImageTxt[size_t(button)]->widget()
                              : f.window().FormImage[size_t(button)]->widget();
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
    QWidget *target = caption ? f.window().FormImageTxt[1]->widget() : f.window().FormImage[1]->widget();
    ReleaseCounter counter(target);
    const QPoint at = buttonPoint(f, 1, caption);
    QVERIFY(!at.isNull());
    xdotoolClick(at, 2);
    // The first click moves on; the double click runs Continue on the website page, whose hint
    // counts as empty.
    QTRY_COMPARE_WITH_TIMEOUT(f.messageBox.asked.size(), 1, PatienceMs);
    QCOMPARE(f.messageBox.asked[0].title, QStringLiteral("Invalid Website?"));
    QCOMPARE(int(f.state().CurrentStep), 1);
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
    ReleaseCounter continuePicture(f.window().FormImage[1]->widget());
    QPoint at = buttonPoint(f, 1, false);
    QVERIFY(!at.isNull());
    xdotoolClick(at, 1);
    QTRY_COMPARE_WITH_TIMEOUT(int(f.state().CurrentStep), 1, PatienceMs);
    QCOMPARE(continuePicture.releases, 1);
    pauseBetweenClicks();

    ReleaseCounter previousCaption(f.window().FormImageTxt[2]->widget());
    xdotoolClick(buttonPoint(f, 2, true), 1);
    QTRY_COMPARE_WITH_TIMEOUT(int(f.state().CurrentStep), 0, PatienceMs);
    QCOMPARE(previousCaption.releases, 1);
    pauseBetweenClicks();

    ReleaseCounter cancelPicture(f.window().FormImage[3]->widget());
    f.messageBox.setNextAnswer(MessageAnswer::No);
    at = buttonPoint(f, 3, false);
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
    f.click(1);
    TextBoxControl *site = f.window().FrameText[1];
    QVERIFY(!site->text().isEmpty());
    xdotoolClick(site->widget()->mapToGlobal(site->widget()->rect().center()), 1);
    QTRY_COMPARE_WITH_TIMEOUT(site->text(), QString(), PatienceMs);
    QCOMPARE(site->foreColor(), quint32(0x404040));
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                               {QStringLiteral("type"), QStringLiteral("my-shop.example")}),
             0);
    QTRY_COMPARE_WITH_TIMEOUT(site->text(), QStringLiteral("my-shop.example"), PatienceMs);
}

QTEST_MAIN(TestRealInput)
#include "tst_realinput.moc"
