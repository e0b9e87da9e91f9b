// Orders through a company's proxy (tinyproxy, on loopback) to the service at an address the engine
// does not take for loopback (10.29.0.2, in a network of the test's own): the proxy named by the
// environment, by GNOME's settings and by KDE's, a service the desktop's settings exempt, a proxy that is
// not running, and one that asks for a login: the user gives it, gives a wrong one first, or cancels.
#include "order/orderexchange.h"
#include "support/fakes.h"
#include "support/patience.h"
#include "support/require.h"
#include "support/standinservice.h"
#include "support/testauthority.h"
#include "ui/proxylogindialog.h"

#include <QApplication>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

using namespace tavik;
using namespace tavik::test;

namespace {

const QString ServiceAddress = QStringLiteral("10.29.0.2");

// A port nothing listens on right now.
quint16 freePort()
{
    // Port 0 lets the system pick. The listener closes on return, which leaves the number free for
    // tinyproxy to bind, or with nobody behind it for the "gone" row. A result of 0 means that
    // listening failed.
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

// tinyproxy on loopback, in the foreground, logging every connection it makes.
class TinyProxy {
public:
    // Asks tinyproxy to end and kills it only when it has not gone within MachineWaitMs. A proxy
    // that was never started is left alone, as in the "gone" row.
    ~TinyProxy()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(MachineWaitMs))
                m_process.kill();
            // Waits out the kill; when terminate() was enough, the process is already finished and
            // this returns at once.
            m_process.waitForFinished();
        }
    }
    // Writes the configuration, starts tinyproxy and returns true only once a connection to its
    // port succeeds. extraLines are added to the configuration as they stand, one directive each,
    // such as the BasicAuth line that makes the proxy ask for a login.
    bool start(const QStringList &extraLines = {})
    {
        m_port = freePort();
        const QString config = m_dir.filePath(QStringLiteral("tinyproxy.conf"));
        QFile file(config);
        if (!m_dir.isValid() || m_port == 0 || !file.open(QIODevice::WriteOnly))
            return false;
        // carried() and the CONNECT check in login() read the file named by LogFile, and LogLevel
        // Connect is what puts the connection lines into it. Changing either line breaks those
        // checks.
        const QStringList lines = QStringList{QStringLiteral("Port %1").arg(m_port),
                                              QStringLiteral("Listen 127.0.0.1"),
                                              QStringLiteral("Timeout 60"),
                                              QStringLiteral("LogLevel Connect"),
                                              QStringLiteral("LogFile \"%1\"").arg(logPath()),
                                              QStringLiteral("MaxClients 20"),
                                              QStringLiteral("Allow 127.0.0.1")} +
                                  extraLines;
        file.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
        // Closed before the start, so that the whole configuration is on disk when tinyproxy reads
        // it.
        file.close();
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        // With -d the started process stays the proxy itself. Were it to go to the background, the
        // loop below would see the process end, and the destructor would have nothing to stop.
        m_process.start(QStringLiteral("tinyproxy"), {QStringLiteral("-d"), QStringLiteral("-c"), config});
        if (!m_process.waitForStarted(MachineWaitMs))
            return false;
        // Listening once it takes a connection.
        QDeadlineTimer deadline(MachineWaitMs);
        // Ends early when tinyproxy exits, for example over a directive it does not take, instead
        // of waiting out the deadline. The probe sends no request, so it leaves no line that
        // carried() could mistake for an order.
        while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, m_port);
            if (probe.waitForConnected(1000))
                return true;
            QThread::msleep(20);
        }
        return false;
    }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    quint16 port() const { return m_port; }
    // Empty when there is no log file to open. That is how carried() answers false for a proxy
    // that never ran.
    QString log() const
    {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Looks for tinyproxy's own wording, written once it has reached the host. The port is not
    // compared, and a request turned away for want of a login does not count.
    bool carried(const QString &host) const
    {
        return log().contains(QStringLiteral("Established connection to host \"%1\"").arg(host));
    }

private:
    QString logPath() const { return m_dir.filePath(QStringLiteral("tinyproxy.log")); }
    // Declared before m_process and so destroyed after it: the configuration and log outlast the
    // process that uses them.
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};

// Where the engine is to learn of the proxy. Nowhere leaves the environment as init() cleared it.
enum class ProxyFrom { Nowhere, Environment, Gnome, Kde };

} // namespace

// For the QList<ProxyLogin> column that login_data() fills and login() fetches. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(tavik::ProxyLogin)

class TestProxy : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void order_data();
    void order();
    void login_data();
    void login();

private:
    void nameProxy(ProxyFrom from, const QString &address, quint16 port, const QStringList &exempt);

    TestAuthority m_authority;
    QString m_home;
    QTemporaryDir m_config;
};

void TestProxy::initTestCase()
{
    // Without this address on an interface the service has nothing to listen on, so the need is
    // stated before any certificate is made.
    TAVIK_REQUIRE(QNetworkInterface::allAddresses().contains(QHostAddress(ServiceAddress)),
                  "a network of the test's own with 10.29.0.2 (tests/network/own-network, as root)");
    TAVIK_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("tinyproxy")).isEmpty(), "tinyproxy");
    TAVIK_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty(),
                  "gsettings (libglib2.0-bin)");
    QString why;
    QVERIFY2(m_authority.make(ServiceAddress, &why), qPrintable(why));
    m_home = m_authority.makeTrustingHome(&why);
    QVERIFY2(!m_home.isEmpty(), qPrintable(why));
    // Set once for the whole run: each row trusts the authority, so a refused order comes from the
    // proxy and not from the certificate.
    qputenv("HOME", m_home.toUtf8());
    // GNOME's settings in a file of the test's own, instead of the user's settings database.
    qputenv("GSETTINGS_BACKEND", "keyfile");
    // Both desktops' settings end up below this directory: the keyfile backend writes under
    // glib-2.0, and nameProxy() writes kioslaverc beside it. init() removes both by these paths.
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
}

// Qt Test calls this before each data row, so no row inherits the proxy named by the one before.
void TestProxy::init()
{
    // The machine that runs the tests may have a proxy or exemptions of its own, in either
    // spelling. Clearing the desktop's name as well keeps desktop settings out of the rows that do
    // not ask for them.
    for (const char *variable : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy",
                                 "ALL_PROXY", "no_proxy", "NO_PROXY", "XDG_CURRENT_DESKTOP"})
        qunsetenv(variable);
    QFile::remove(m_config.filePath(QStringLiteral("kioslaverc")));
    QDir(m_config.filePath(QStringLiteral("glib-2.0"))).removeRecursively();
}

void TestProxy::nameProxy(ProxyFrom from, const QString &address, quint16 port, const QStringList &exempt)
{
    switch (from) {
    case ProxyFrom::Nowhere:
        return;
    case ProxyFrom::Environment:
        qputenv("https_proxy", address.toUtf8());
        return;
    case ProxyFrom::Gnome: {
        // The variable is a colon-separated list, and GNOME is its second entry here.
        qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
        QStringList ignored;
        for (const QString &host : exempt)
            ignored << QLatin1Char('\'') + host + QLatin1Char('\'');
        const QList<QStringList> settings = {
            {QStringLiteral("org.gnome.system.proxy"), QStringLiteral("mode"), QStringLiteral("manual")},
            {QStringLiteral("org.gnome.system.proxy.https"), QStringLiteral("host"),
             QStringLiteral("127.0.0.1")},
            {QStringLiteral("org.gnome.system.proxy.https"), QStringLiteral("port"), QString::number(port)},
            {QStringLiteral("org.gnome.system.proxy"), QStringLiteral("ignore-hosts"),
             QLatin1Char('[') + ignored.join(QStringLiteral(", ")) + QLatin1Char(']')}};
        // Each entry is schema, key and value, the three arguments that follow "gsettings set".
        for (const QStringList &setting : settings) {
            QString why;
            QVERIFY2(TestAuthority::run(QStringLiteral("gsettings"),
                                        QStringList{QStringLiteral("set")} + setting, &why),
                     qPrintable(why));
        }
        return;
    }
    case ProxyFrom::Kde: {
        qputenv("XDG_CURRENT_DESKTOP", "KDE");
        QFile file(m_config.filePath(QStringLiteral("kioslaverc")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            QStringLiteral("[Proxy Settings]\nProxyType=1\nhttpsProxy=http://127.0.0.1 %1\nNoProxyFor=%2\n")
                .arg(port)
                .arg(exempt.join(QLatin1Char(',')))
                .toUtf8());
        return;
    }
    }
}

void TestProxy::order_data()
{
    QTest::addColumn<ProxyFrom>("from");
    QTest::addColumn<bool>("exempt");   // the settings exempt the service's address
    QTest::addColumn<QString>("proxy"); // "running", "login" (asks for one), "gone" (nothing listens)
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("carried");  // the order went through the proxy
    // Holds a %1 for the service's host and port, filled in by order() because the port is known
    // only then. Accepted rows leave it empty.
    QTest::addColumn<QString>("cause"); // the refusal's details start with this

    // The proxy runs here too, so that "not carried" means the engine went straight to the service
    // and not that there was no proxy to use.
    QTest::newRow("no proxy named") << ProxyFrom::Nowhere << false << "running" << true << false << QString();
    QTest::newRow("environment") << ProxyFrom::Environment << false << "running" << true << true << QString();
    QTest::newRow("GNOME's settings") << ProxyFrom::Gnome << false << "running" << true << true << QString();
    QTest::newRow("KDE's settings") << ProxyFrom::Kde << false << "running" << true << true << QString();
    // Proxy running and named, yet not used: only the exemption can account for an accepted order
    // that was not carried.
    QTest::newRow("GNOME's settings exempt the service")
        << ProxyFrom::Gnome << true << "running" << true << false << QString();
    QTest::newRow("KDE's settings exempt the service")
        << ProxyFrom::Kde << true << "running" << true << false << QString();
    QTest::newRow("GNOME's proxy not running")
        << ProxyFrom::Gnome << false << "gone" << false << false
        << QStringLiteral("The proxy server could not be reached on the way to %1");
    QTest::newRow("proxy asks for a login, the user cancels")
        << ProxyFrom::Environment << false << "login" << false << false
        << QStringLiteral("The proxy server 127.0.0.1 asked for a user name and password to reach %1");
}

void TestProxy::order()
{
    QFETCH(ProxyFrom, from);
    QFETCH(bool, exempt);
    QFETCH(QString, proxy);
    QFETCH(bool, accepted);
    QFETCH(bool, carried);
    QFETCH(QString, cause);

    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY), ServiceAddress);
    QVERIFY(service.start(m_authority.serviceSwitches(TestAuthority::Served::Trusted)));
    // Built in every row, even when it is not started, so that carried() can be asked below in all
    // of them.
    TinyProxy tinyproxy;
    quint16 proxyPort = 0;
    if (proxy == QLatin1String("gone")) {
        proxyPort = freePort();
    } else {
        // The same user and password as "right" in login_data(). No login is queued in this test,
        // which stands for the user cancelling.
        const QStringList login = {QStringLiteral("BasicAuth tavik only-for-the-proxy")};
        QVERIFY(tinyproxy.start(proxy == QLatin1String("login") ? login : QStringList()));
        proxyPort = tinyproxy.port();
    }
    nameProxy(from, QStringLiteral("http://127.0.0.1:%1").arg(proxyPort), proxyPort,
              exempt ? QStringList{ServiceAddress} : QStringList());

    WizardFixture f(WizardConfig{QStringLiteral("tavik.example"), QStringLiteral("www.tavik.example"),
                                 service.hostAndPort(), QStringLiteral("https")});
    f.useEngineModule(QStringLiteral(TAVIK_TEST_ENGINE_MODULE));
    f.start();
    f.fillUpTo(Page::Setup, WizardFixture::sampleAnswers());
    f.wizard->exchange().setWaitLimitMs(HonestWaitLimitMs);
    f.click(Button::Continue);

    QCOMPARE(f.state().orderAccepted, accepted);
    // Acceptance alone would also pass if the engine ignored the proxy and connected directly; the
    // proxy's log tells the two apart.
    QCOMPARE(tinyproxy.carried(ServiceAddress), carried);
    // The user was asked for the login, and cancelled: the order failed as a lost connection does.
    QCOMPARE(f.proxyLogin.asked.size(), proxy == QLatin1String("login") ? 1 : 0);
    if (accepted) {
        QVERIFY2(f.messageBox.asked.isEmpty(), qPrintable(f.messageBox.asked.value(0).details));
        QCOMPARE(service.orders().size(), 1);
        return;
    }
    QCOMPARE(f.messageBox.asked.size(), 1);
    QVERIFY2(f.messageBox.asked[0].details.startsWith(cause.arg(service.hostAndPort())),
             qPrintable(f.messageBox.asked[0].details));
    QVERIFY(service.orders().isEmpty());
}

void TestProxy::login_data()
{
    QTest::addColumn<QList<ProxyLogin>>("given"); // what the user types, ask after ask
    // One entry for each ask, so as long as "given". The first is false because nothing has been
    // refused yet; after a wrong login the next is true, hence {false, true} for wrong, right.
    QTest::addColumn<QList<bool>>("refusals");    // whether each ask said the last login was refused
    QTest::addColumn<bool>("typed"); // typed into the wizard's own dialog, not answered by a script

    const ProxyLogin right{QStringLiteral("tavik"), QStringLiteral("only-for-the-proxy")};
    const ProxyLogin wrong{QStringLiteral("tavik"), QStringLiteral("mistyped-for-the-proxy")};
    QTest::newRow("the right login") << QList<ProxyLogin>{right} << QList<bool>{false} << false;
    QTest::newRow("a wrong login, then the right one")
        << QList<ProxyLogin>{wrong, right} << QList<bool>{false, true} << false;
    QTest::newRow("a wrong login, then the right one, typed into the wizard's dialog")
        << QList<ProxyLogin>{wrong, right} << QList<bool>{false, true} << true;
}

void TestProxy::login()
{
    QFETCH(QList<ProxyLogin>, given);
    QFETCH(QList<bool>, refusals);
    QFETCH(bool, typed);

    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY), ServiceAddress);
    QVERIFY(service.start(m_authority.serviceSwitches(TestAuthority::Served::Trusted)));
    TinyProxy tinyproxy;
    QVERIFY(tinyproxy.start({QStringLiteral("BasicAuth tavik only-for-the-proxy")}));
    nameProxy(ProxyFrom::Environment, tinyproxy.address(), tinyproxy.port(), {});

    // Declared before the fixture, which is handed its address, so that it is destroyed after it.
    DialogProxyLogin dialogs;
    WizardFixture f(WizardConfig{QStringLiteral("tavik.example"), QStringLiteral("www.tavik.example"),
                                 service.hostAndPort(), QStringLiteral("https")},
                    nullptr, nullptr, typed ? &dialogs : nullptr);
    f.useEngineModule(QStringLiteral(TAVIK_TEST_ENGINE_MODULE));
    for (const ProxyLogin &login : given)
        f.proxyLogin.answers.enqueue(login);
    // The user at the wizard's dialog: each time it opens, the next login typed, then Enter.
    QList<bool> dialogRefusals;
    // The dialog is modal and opens while click() below is still running, so the typing has to
    // come from a timer that fires inside the dialog's own event loop.
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        // Most ticks find no login dialog, or one already answered and still closing, and do
        // nothing.
        auto *dialog = qobject_cast<ProxyLoginDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || dialog->property("answered").toBool())
            return;
        // Marked before the typing, so that a tick arriving meanwhile does not type a second time.
        // The mark stays on the dialog, so each ask needs a new one.
        dialog->setProperty("answered", true);
        // The number of dialogs seen so far is the index: 0 picks the wrong login, 1 the right
        // one. It is read before the next line adds to the list. One ask too many gets an empty
        // login instead of an index out of range.
        const ProxyLogin login = given.value(dialogRefusals.size());
        dialogRefusals << dialog->message()->text().contains(QLatin1String("refused"));
        // Keys are added to what the field holds, so a name already there would run together with
        // the typed one.
        dialog->userField()->clear();
        QTest::keyClicks(dialog->userField(), login.user);
        QTest::keyClicks(dialog->passwordField(), login.password);
        QTest::keyClick(dialog->passwordField(), Qt::Key_Return);
    });
    if (typed)
        user.start(50);
    f.start();
    f.fillUpTo(Page::Setup, WizardFixture::sampleAnswers());
    f.wizard->exchange().setWaitLimitMs(HonestWaitLimitMs);
    f.click(Button::Continue);

    QVERIFY2(f.state().orderAccepted, qPrintable(f.messageBox.asked.value(0).details));
    QVERIFY(f.messageBox.asked.isEmpty());
    if (typed) {
        // Compares number and order at once: a missing or an extra dialog fails as well as a wrong
        // message.
        QCOMPARE(dialogRefusals, refusals);
    } else {
        // Checked first, so that the indexes below stay within the list.
        QCOMPARE(f.proxyLogin.asked.size(), refusals.size());
        for (qsizetype i = 0; i < refusals.size(); ++i) {
            QCOMPARE(f.proxyLogin.asked[i].proxyHost, QStringLiteral("127.0.0.1"));
            QCOMPARE(f.proxyLogin.asked[i].refused, refusals[i]);
        }
    }
    // One order even when the proxy asked twice: the refused login did not cause a second one.
    QCOMPARE(service.orders().size(), 1);
    // The order went through the proxy's tunnel, opened with the login.
    const QString log = tinyproxy.log();
    // CONNECT shows that the engine asked the proxy for a tunnel to host and port; the check after
    // it shows that the proxy reached the host.
    QVERIFY2(log.contains(QStringLiteral("CONNECT %1").arg(service.hostAndPort())), qPrintable(log));
    QVERIFY2(tinyproxy.carried(ServiceAddress), qPrintable(log));
}

QTEST_MAIN(TestProxy)
#include "tst_proxy.moc"
