// The wizard as a native Wayland window on a compositor that offers no background clipboard access
// (headless weston, as GNOME's compositor): a copy made elsewhere reaches it only while its window is in
// front, and it tells the user so once, in a desktop notification, the first time the competitor page
// looks at the clipboard. (The headless weston has no keyboard, so no window is ever in front there.) Runs on
// a session bus of its own, so that the notifications it records are the wizard's alone.
#include "headlesscompositor.h"
#include "platform/qt/qtplatform.h"
#include "support/fakes.h"
#include "support/patience.h"
#include "support/require.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QVariantMap>

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

using namespace tavik;
using namespace tavik::test;

namespace {

HeadlessCompositor *weston = nullptr;

// Starts a session bus for this test alone (ended with the test, however it ends) and names it in the
// environment before anything connects. False when dbus-daemon cannot run.
bool privateSessionBus()
{
    int out[2];
    if (pipe(out) != 0)
        return false;
    const pid_t test = getpid();
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        close(out[0]);
        dup2(out[1], 1);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != test)
            _exit(125);
        execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr);
        _exit(127);
    }
    close(out[1]);
    FILE *reader = fdopen(out[0], "r");
    char line[1024] = {};
    const bool named = reader && fgets(line, sizeof line, reader) != nullptr;
    if (reader)
        fclose(reader);
    if (!named)
        return false;
    QByteArray address(line);
    setenv("DBUS_SESSION_BUS_ADDRESS", address.trimmed().constData(), 1);
    return true;
}

} // namespace

// The desktop's notification server, as far as the wizard speaks to it.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList bodies;

public slots:
    // The methods are named by the notification interface.
    // NOLINTNEXTLINE(readability-identifier-naming)
    uint Notify(const QString &, uint, const QString &, const QString &, const QString &body,
                const QStringList &, const QVariantMap &, int)
    {
        bodies << body;
        return uint(bodies.size());
    }
    // NOLINTNEXTLINE(readability-identifier-naming)
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
    // NOLINTNEXTLINE(readability-identifier-naming)
    QString GetServerInformation(QString &vendor, QString &version, QString &spec)
    {
        vendor = version = spec = QStringLiteral("test");
        return QStringLiteral("test");
    }
};

class TestWaylandNotice : public QObject {
    Q_OBJECT

    NotificationServer m_server;

private slots:
    void initTestCase()
    {
        TAVIK_REQUIRE(weston && weston->running(), "headless weston");
        QDBusConnection bus = QDBusConnection::sessionBus();
        TAVIK_REQUIRE(bus.isConnected(), "a session bus of the test's own");
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &m_server,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    }

    void toldOnceThatCopiesArriveOnlyInFront()
    {
        QtPlatform platform;
        WizardFixture f(WizardFixture::testConfig(), platform.platform().clipboard);
        f.start();
        f.click(Button::Continue);
        QCOMPARE(f.state().currentStep, Page::Website);
        QVERIFY(m_server.bodies.isEmpty()); // nothing is said before the competitor page looks
        f.window().fields[Field::Website]->setText(QStringLiteral("http://www.my-shop.example/"));
        f.click(Button::Continue);
        QCOMPARE(f.state().currentStep, Page::Competitors);

        QTRY_COMPARE_WITH_TIMEOUT(m_server.bodies.size(), 1, PatienceMs);
        QVERIFY2(m_server.bodies[0].contains(QStringLiteral("only while its window is in front")),
                 qPrintable(m_server.bodies[0]));

        // Many ticks later, and on the page again after leaving it, the user has still been told once.
        QTest::qWait(1500);
        QStringList ten;
        for (int i = 1; i <= 10; ++i)
            ten << QStringLiteral("https://rival-%1.example/").arg(i);
        f.window().fields[Field::Competitors]->setText(ten.join(QStringLiteral("\r\n")));
        f.click(Button::Continue);
        QCOMPARE(f.state().currentStep, Page::Setup);
        f.click(Button::Previous);
        QCOMPARE(f.state().currentStep, Page::Competitors);
        QTest::qWait(1500);
        QCOMPARE(m_server.bodies.size(), 1);
    }
};

int main(int argc, char *argv[])
{
    if (!privateSessionBus())
        qWarning("dbus-daemon could not start a session bus for the test");
    HeadlessCompositor compositor(HeadlessCompositor::Weston);
    if (compositor.start())
        weston = &compositor;
    else
        qWarning("headless weston: %s", compositor.why().c_str());
    qputenv("QT_QPA_PLATFORM", weston ? QByteArray("wayland") : QByteArray("offscreen"));
    QApplication app(argc, argv);
    TestWaylandNotice test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_waylandnotice.moc"
