// The real wizard process on a desktop that lacks what it would like to use: no session bus at all,
// no bus address, a bus with neither tray nor notification server, a notification server that never
// answers. The wizard starts, captures copied addresses into the list and announces them as far as the
// desktop allows, and ends when asked, without waiting on the desktop. Also: clipboard text that is not
// valid UTF-8 is captured as text.
#include "support/privatebus.h"
#include "support/require.h"
#include "support/standinservice.h"
#include "wizardprocess.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using namespace tavik::test;

namespace {

// Another program that owns the clipboard.
class ClipboardOwner {
public:
    ~ClipboardOwner()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    bool copy(const QByteArray &data)
    {
        QFile file(m_dir.filePath(QStringLiteral("copied")));
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            return false;
        file.close();
        m_process.start(QStringLiteral("xclip"),
                        {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                         QStringLiteral("-i"), file.fileName()});
        return m_process.waitForStarted();
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
};

// A session bus of its own with nothing on it and nothing it could start.
class EmptyBus {
public:
    ~EmptyBus()
    {
        if (m_desktop.state() != QProcess::NotRunning) {
            m_desktop.kill();
            m_desktop.waitForFinished();
        }
    }
    bool start() { return m_bus.start(); }
    QString address() const { return m_bus.address(); }
    // A notification server on it that takes every call and never answers.
    bool startHungNotificationServer()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address());
        m_desktop.setProcessEnvironment(env);
        m_desktop.start(
            QStringLiteral("/usr/bin/python3"),
            {qEnvironmentVariable("TAVIK_TEST_SOURCE_DIR") + QStringLiteral("/tests/tray/fakedesktop.py"),
             QStringLiteral("--notifications"), QStringLiteral("--hang")});
        if (!m_desktop.waitForStarted(MachineWaitMs))
            return false;
        // The line may come in pieces.
        QByteArray said;
        const QDeadlineTimer deadline(MachineWaitMs);
        while (m_desktop.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) {
            said += m_desktop.readAll();
            if (said.contains("\"ready\""))
                return true;
        }
        return false;
    }

private:
    PrivateBus m_bus;
    QProcess m_desktop;
};

} // namespace

class TestNoDesktop : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void capturesWithout_data();
    void capturesWithout();
    void textThatIsNotUtf8();

private:
    StandInService m_service{QStringLiteral(TAVIK_ORDER_SERVICE_BINARY)};
};

void TestNoDesktop::initTestCase()
{
    TAVIK_REQUIRE(!qEnvironmentVariableIsEmpty("DISPLAY"), "the X server");
    QVERIFY(m_service.start());
}

void TestNoDesktop::capturesWithout_data()
{
    QTest::addColumn<QString>("desktop");
    QTest::newRow("no session bus") << "no bus";
    QTest::newRow("no bus address") << "no address";
    QTest::newRow("bus without tray or notification server") << "empty bus";
    QTest::newRow("notification server that never answers") << "hung server";
}

void TestNoDesktop::capturesWithout()
{
    QFETCH(QString, desktop);
    EmptyBus bus;
    QTemporaryDir dir;
    QHash<QString, QString> env;
    if (desktop == QLatin1String("no bus")) {
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + dir.filePath("no-bus"));
    } else if (desktop == QLatin1String("no address")) {
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString());
    } else {
        QVERIFY(bus.start());
        if (desktop == QLatin1String("hung server"))
            QVERIFY(bus.startHungNotificationServer());
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    }

    WizardProcess wizard;
    QVERIFY2(wizard.start(m_service.hostAndPort(), QStringLiteral("http"), env),
             qPrintable(wizard.transcript()));
    qInfo("on the screen %lld ms after the start",
          qint64(wizard.said().constFirst().value("ms").toInteger()));
    QVERIFY2(wizard.walkTo(2), qPrintable(wizard.transcript()));

    // Two copies, each captured and announced (the second modifies the icon the first added).
    ClipboardOwner first;
    ClipboardOwner second;
    for (auto [owner, address] :
         {std::pair{&first, "http://rival-a.example/"}, {&second, "http://rival-b.example/"}}) {
        QElapsedTimer took;
        took.start();
        QVERIFY(owner->copy(address));
        const std::optional<QJsonObject> capture = wizard.waitFor(QStringLiteral("capture"));
        QVERIFY2(capture, qPrintable(wizard.transcript()));
        QCOMPARE(capture->value("last").toString(), QString::fromLatin1(address));
        qInfo("captured %lld ms after the copy (the wizard looks every 500 ms)", took.elapsed());
    }
    QVERIFY(wizard.hasSaid(QStringLiteral("tray")));

    // Leaving removes the icon and ends at once, whatever the desktop does.
    QVERIFY(wizard.click(QStringLiteral("cancel")));
    const std::optional<QJsonObject> question = wizard.waitFor(QStringLiteral("message"));
    QVERIFY2(question, qPrintable(wizard.transcript()));
    QElapsedTimer ending;
    ending.start();
    QVERIFY(wizard.clickAt(question->value("buttons").toObject(), QStringLiteral("Yes")));
    QVERIFY2(wizard.waitForExit(), qPrintable(wizard.transcript()));
    qInfo("ended %lld ms after Yes", ending.elapsed());
    QCOMPARE(wizard.exitStatus(), QProcess::NormalExit);
    QVERIFY2(wizard.exitCode() == 0, qPrintable(wizard.transcript()));
    // Without an address the D-Bus library starts a bus for the X display (dbus-launch): it belongs to
    // the display, not to the wizard, and goes with this test.
    for (qint64 pid : wizard.leftovers()) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        cmdline.open(QIODevice::ReadOnly);
        qInfo("still running after the wizard: %s", cmdline.readAll().replace('\0', ' ').constData());
        ::kill(pid_t(pid), SIGTERM);
    }
}

void TestNoDesktop::textThatIsNotUtf8()
{
    // Bytes that are no UTF-8 under the UTF-8 type: the address is captured, each broken sequence shown
    // as the replacement character.
    WizardProcess wizard;
    QVERIFY2(wizard.start(m_service.hostAndPort()), qPrintable(wizard.transcript()));
    QVERIFY2(wizard.walkTo(2), qPrintable(wizard.transcript()));
    ClipboardOwner owner;
    QVERIFY(owner.copy(QByteArray("http://broken.example/\xff\xfe/caf\xc3(/\xed\xa0\x80")));
    const std::optional<QJsonObject> capture = wizard.waitFor(QStringLiteral("capture"));
    QVERIFY2(capture, qPrintable(wizard.transcript()));
    const QString last = capture->value("last").toString();
    QVERIFY2(last.startsWith(QStringLiteral("http://broken.example/\uFFFD")), qPrintable(last));
    QVERIFY2(last.contains(QStringLiteral("caf\uFFFD(")), qPrintable(last));
    wizard.sendSessionEnd();
    QVERIFY(wizard.waitForExit());
    QCOMPARE(wizard.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestNoDesktop)
#include "tst_nodesktop.moc"
