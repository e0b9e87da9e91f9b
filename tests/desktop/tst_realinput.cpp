// Input as the X server delivers it: real clicks and a real double click on the wizard's buttons.
#include "support/fakes.h"
#include "support/require.h"

#include <QProcess>
#include <QTest>

using namespace tavik;
using namespace tavik::test;

namespace {

// Clicks with the real pointer at a widget's centre, `count` times in quick succession.
void xdotoolClick(QWidget *target, int count)
{
    const QPoint centre = target->mapToGlobal(target->rect().center());
    const QStringList args = {
        QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
        QStringLiteral("click"),     QStringLiteral("--repeat"),  QString::number(count),
        QStringLiteral("--delay"),   QStringLiteral("60"),        QStringLiteral("1")};
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), args), 0);
}

} // namespace

class TestRealInput : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void doubleClickOnContinue();
    void clickOnCaptionAndPicture();
    void clickIntoTheWebsiteFieldClearsTheHint();

private:
    void startWizard(WizardFixture &f);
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
    QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
    QTest::qWait(100);
}

void TestRealInput::doubleClickOnContinue()
{
    WizardFixture f;
    startWizard(f);
    xdotoolClick(f.window().FormImage[1]->widget(), 2);
    // The first click moves on; the double click runs Continue on the website page, whose hint
    // counts as empty.
    QTRY_COMPARE(f.messageBox.asked.size(), 1);
    QCOMPARE(f.messageBox.asked[0].title, QStringLiteral("Invalid Website?"));
    QCOMPARE(int(f.state().CurrentStep), 1);
    QTest::qWait(300);
    QCOMPARE(f.messageBox.asked.size(), 1);
}

void TestRealInput::clickOnCaptionAndPicture()
{
    WizardFixture f;
    startWizard(f);
    xdotoolClick(f.window().FormImageTxt[1]->widget(), 1);
    QTRY_COMPARE(int(f.state().CurrentStep), 1);
    QTest::qWait(400); // let the next click not join the last one
    xdotoolClick(f.window().FormImage[2]->widget(), 1);
    QTRY_COMPARE(int(f.state().CurrentStep), 0);
    QTest::qWait(400);
    f.messageBox.setNextAnswer(MessageAnswer::No);
    xdotoolClick(f.window().FormImageTxt[3]->widget(), 1);
    QTRY_COMPARE(f.messageBox.asked.size(), 1);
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
    xdotoolClick(site->widget(), 1);
    QTRY_COMPARE(site->text(), QString());
    QCOMPARE(site->foreColor(), quint32(0x404040));
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                               {QStringLiteral("type"), QStringLiteral("my-shop.example")}),
             0);
    QTRY_COMPARE(site->text(), QStringLiteral("my-shop.example"));
}

QTEST_MAIN(TestRealInput)
#include "tst_realinput.moc"
