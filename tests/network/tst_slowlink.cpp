// An order over a slow, lossy link: the stand-in service over https in a network of its own, behind
// tavik-test-link, which delays every packet and loses some (this kernel has no netem). The order goes
// through, once, however long the link takes.
#include "order/orderexchange.h"
#include "support/fakes.h"
#include "support/patience.h"
#include "support/require.h"
#include "support/testauthority.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QThread>

using namespace tavik;
using namespace tavik::test;

namespace {

// The service listens here, its certificate names it and the wizard orders from it, so the three
// change together.
const QString FarAddress = QStringLiteral("10.31.0.2");

} // namespace

// The link program starts the service itself, so the test holds only the link's process and learns
// the rest from files: the port from the ready file, the orders from the log.
class TestSlowLink : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void orderOverTheLink_data();
    void orderOverTheLink();

private:
    TestAuthority m_authority;
};

void TestSlowLink::initTestCase()
{
    TAVIK_REQUIRE(QFile::exists(QStringLiteral("/dev/net/tun")), "/dev/net/tun");
    // An unset or non-numeric variable reads as 0 and does not meet the requirement.
    TAVIK_REQUIRE(qEnvironmentVariableIntValue("TAVIK_OWN_NETWORK") == 1,
                  "a network of the test's own (tests/network/own-network, as root)");
    QString why;
    QVERIFY2(m_authority.makeTrustedAtHome(FarAddress, &why), qPrintable(why));
}

void TestSlowLink::orderOverTheLink_data()
{
    // The delay applies each way, so 100 here makes the 200 ms round trip of the row names. The
    // row without loss shows whether a failure comes from delay alone.
    QTest::addColumn<int>("oneWayMs");
    QTest::addColumn<int>("lossPercent");
    QTest::newRow("200 ms round trips") << 100 << 0;
    QTest::newRow("200 ms round trips, 5 % loss") << 100 << 5;
}

void TestSlowLink::orderOverTheLink()
{
    QFETCH(int, oneWayMs);
    QFETCH(int, lossPercent);
    // Declared before the process, so the directory is removed only after the link has been
    // stopped.
    QTemporaryDir dir;
    const QString portFile = dir.filePath(QStringLiteral("port"));
    const QString log = dir.filePath(QStringLiteral("orders.jsonl"));
    QProcess link;
    link.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // What precedes "--" is for the link; what follows is the service's command line. Port 0 lets
    // the system choose, and the ready file reports the choice.
    link.start(QStringLiteral(TAVIK_TEST_LINK),
               QStringList{QStringLiteral("--delay-ms"), QString::number(oneWayMs), QStringLiteral("--loss"),
                           QString::number(lossPercent), QStringLiteral("--seed"), QStringLiteral("29"),
                           QStringLiteral("--"), QStringLiteral(TAVIK_ORDER_SERVICE_BINARY),
                           QStringLiteral("--host"), FarAddress, QStringLiteral("--allow-remote"),
                           QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--ready-file"),
                           portFile, QStringLiteral("--log"), log} +
                   m_authority.serviceSwitches(TestAuthority::Served::Trusted));
    QVERIFY(link.waitForStarted(MachineWaitMs));
    int port = 0;
    const QDeadlineTimer deadline(MachineWaitMs);
    // A file that is missing, empty or not yet a number leaves port at 0 and the loop goes on. It
    // gives up when the link exits or the deadline passes.
    while (port == 0 && !deadline.hasExpired() && link.state() == QProcess::Running) {
        QFile file(portFile);
        if (file.open(QIODevice::ReadOnly))
            port = file.readAll().trimmed().toInt();
        QThread::msleep(20);
    }
    QVERIFY2(port > 0, "the service behind the link did not come up");

    {
        // The inner block destroys the wizard while the link is still up, before the service is
        // stopped.
        WizardFixture f(WizardConfig{QStringLiteral("tavik.example"), QStringLiteral("www.tavik.example"),
                                     FarAddress + QStringLiteral(":%1").arg(port), QStringLiteral("https")});
        f.useEngineModule(QStringLiteral(TAVIK_TEST_ENGINE_MODULE));
        f.start();
        f.fillUpTo(Page::Setup, WizardFixture::sampleAnswers());
        f.wizard->exchange().setWaitLimitMs(HonestWaitLimitMs);
        QElapsedTimer took;
        took.start();
        f.click(Button::Continue);
        // For the reader of the output only; no limit on the time is checked.
        qInfo("the order took %lld ms", took.elapsed());
        QVERIFY2(f.messageBox.asked.isEmpty(), qPrintable(f.messageBox.asked.value(0).details));
        QVERIFY(f.state().orderAccepted);
    }
    link.terminate();
    // The log is read only after the link has ended.
    QVERIFY(link.waitForFinished(MachineWaitMs));
    QFile orders(log);
    QVERIFY(orders.open(QIODevice::ReadOnly));
    // The log has one line for each order, so a single newline means that the order arrived and
    // that lost packets did not lead to a second one.
    QCOMPARE(orders.readAll().count('\n'), 1);
}

QTEST_MAIN(TestSlowLink)
#include "tst_slowlink.moc"
