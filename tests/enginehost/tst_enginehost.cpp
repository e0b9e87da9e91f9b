// The engine in a host process of its own, as the program runs it: an order goes through the host, the
// host ends after it, a host killed in the middle of an order costs a retry and nothing the user typed,
// and a host that cannot start says so without taking the wizard with it.
#include "engine/client/hostchannel.h"
#include "engine/client/hostedbrowser.h"
#include "engine/moduleloader.h"
#include "order/orderexchange.h"
#include "support/browsercalls.h"
#include "support/fakes.h"
#include "support/patience.h"
#include "support/require.h"
#include "support/standinservice.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using namespace tavik;
using namespace tavik::test;

namespace {

// Handles events until the host is no longer starting; false when it still is at the engine's limit.
bool waitWhileStarting(HostedBrowser &browser)
{
    return QTest::qWaitFor([&browser] { return browser.phase() != HostedBrowser::Phase::Starting; },
                           HostedBrowser::StartDeadlineMs);
}

const QString HostProgram = QStringLiteral(TAVIK_TEST_ENGINE_HOST);
const QString ModuleFile = QStringLiteral(TAVIK_TEST_ENGINE_MODULE);
const WizardFixture::Answers Sample = WizardFixture::sampleAnswers();
// Nothing listens there; getting ready for it requests nothing.
const QString Nowhere = QStringLiteral("http://127.0.0.1:9/version1.0.0/api.php");

EngineUser ordinaryUser()
{
    return EngineUser{1000, 1000, QProcessEnvironment()};
}

bool processExists(qint64 pid)
{
    return pid > 0 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)) && ::kill(pid_t(pid), 0) == 0;
}

// The hosts this test process started that are still running.
QList<qint64> runningHosts()
{
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray data = stat.readAll();
        const qsizetype close = data.lastIndexOf(')');
        const QList<QByteArray> fields = data.mid(close + 2).split(' ');
        // A zombie is a host that ended and was not reaped yet.
        if (fields.size() > 1 && fields[1].toLongLong() == ::getpid() && fields[0] != "Z" &&
            data.contains("(tavik-engine-h"))
            found << pid;
    }
    return found;
}

// The host's end of the channel, as its command line names it; -1 before the host program runs.
int channelOf(qint64 pid)
{
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> arguments = cmdline.readAll().split('\0');
    if (arguments.size() < 2 || !arguments[1].startsWith(engine::ChannelArgument))
        return -1;
    return arguments[1].mid(int(qstrlen(engine::ChannelArgument))).toInt();
}

QByteArray linkTarget(const QString &path)
{
    char target[256] = {};
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target, sizeof target - 1);
    return length > 0 ? QByteArray(target, int(length)) : QByteArray();
}

// The host and every process below it.
QList<qint64> familyOf(qint64 pid)
{
    QList<qint64> family{pid};
    for (qsizetype i = 0; i < family.size(); ++i) {
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(family[i]));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &child : children.readAll().split(' ')) {
            if (!child.trimmed().isEmpty())
                family << child.trimmed().toLongLong();
        }
    }
    return family;
}

// Counts the holds of every guard of its kind, as the process's dumpable setting counts them.
class CountingGuard : public SecretGuard {
public:
    void setHoldingSecret(bool holding) override
    {
        if (holding != m_holding)
            s_held += holding ? 1 : -1;
        m_holding = holding;
    }
    static inline int s_held = 0;

private:
    bool m_holding = false;
};

// WebRTC sends through links other than loopback only.
bool linkBesidesLoopback()
{
    const QList<QNetworkInterface> links = QNetworkInterface::allInterfaces();
    return std::any_of(links.begin(), links.end(), [](const QNetworkInterface &link) {
        return link.flags().testFlag(QNetworkInterface::IsUp) &&
               !link.flags().testFlag(QNetworkInterface::IsLoopBack) && !link.addressEntries().isEmpty();
    });
}

// A port of 127.0.0.1 that nobody listens on.
quint16 freePort()
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

bool somebodyListens(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(3000);
}

// Another host, on another loopback address, on TCP and on UDP at the same port: it records whatever
// reaches it.
class OtherHost {
public:
    bool start()
    {
        const QHostAddress address(QStringLiteral("127.0.0.2"));
        if (!m_tcp.listen(address, 0) || !m_udp.bind(address, m_tcp.serverPort()))
            return false;
        QObject::connect(&m_tcp, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_tcp.nextPendingConnection()) {
                seen << QStringLiteral("a TCP connection");
                QObject::connect(socket, &QIODevice::readyRead, [this, socket] {
                    seen << QString::fromLatin1(socket->readAll().left(200));
                });
            }
        });
        QObject::connect(&m_udp, &QUdpSocket::readyRead, [this] {
            while (m_udp.hasPendingDatagrams())
                seen << QStringLiteral("a UDP datagram of %1 bytes")
                            .arg(m_udp.receiveDatagram().data().size());
        });
        return true;
    }
    QString hostAndPort() const { return QStringLiteral("127.0.0.2:%1").arg(m_tcp.serverPort()); }

    QStringList seen;

private:
    QTcpServer m_tcp;
    QUdpSocket m_udp;
};

} // namespace

class TestEngineHost : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void orderThroughHostThenHostEnds();
    void warmHostIsTheOneHandedOut();
    void hostKilledMidOrderThenRetrySucceeds_data();
    void hostKilledMidOrderThenRetrySucceeds();
    void hostCannotStart_data();
    void hostCannotStart();
    void pageReachesNothingButTheService();
    void channelCannotBeOpenedAgain();
    void environmentIsAnAllowlist_data();
    void environmentIsAnAllowlist();
    void environmentKeepsTheEngineClosed();
    void oversizedMessages();
    void heldUntilTheHostHasEnded();

private:
    std::unique_ptr<WizardFixture> wizardOnSetup(const QString &hostAndPort, EngineHostStarter &starter);
    void checkOrder(const QJsonObject &order);

    QTemporaryDir m_dir;
};

void TestEngineHost::initTestCase()
{
    QVERIFY(m_dir.isValid());
    TAVIK_REQUIRE(engineStartProblem(EngineUser::current()).isEmpty(),
                  "QTWEBENGINE_DISABLE_SANDBOX=1 when the test runs as root");
}

std::unique_ptr<WizardFixture> TestEngineHost::wizardOnSetup(const QString &hostAndPort,
                                                             EngineHostStarter &starter)
{
    return WizardFixture::onSetupPage(
        hostAndPort, [&starter](QObject *parent) { return starter.make(parent, ordinaryUser()); });
}

void TestEngineHost::checkOrder(const QJsonObject &order)
{
    QCOMPARE(order.value("website").toString(), Sample.website);
    QCOMPARE(order.value("competitors").toString(), Sample.competitors);
    QCOMPARE(order.value("email").toString(), Sample.email);
    QCOMPARE(order.value("passwordPbkdf2Sha256").toString(),
             StandInService::passwordKey(order, Sample.password));
}

void TestEngineHost::orderThroughHostThenHostEnds()
{
    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QVERIFY(service.start());
    EngineHostStarter starter(HostProgram, {ModuleFile});
    auto f = wizardOnSetup(service.hostAndPort(), starter);

    qint64 host = 0;
    f->app.onPump = [&] {
        if (auto *b = f->wizard->findChild<HostedBrowser *>())
            host = b->processId();
    };
    f->click(Button::Continue);
    QVERIFY2(f->messageBox.asked.isEmpty(), qPrintable(f->messageBox.asked.value(0).title));
    QVERIFY(f->state().orderAccepted);
    const QList<QJsonObject> orders = service.orders();
    QCOMPARE(orders.size(), 1);
    checkOrder(orders[0]);
    // The engine ran in the host, never in the wizard.
    QVERIFY(processExists(host));
    QVERIFY(loadedEngineModule().isEmpty());

    // Once the order is complete the host ends, and every process of the engine with it.
    QTRY_COMPARE_WITH_TIMEOUT(f->state().currentStep, Page::Complete, MachineWaitMs);
    QVERIFY(!f->wizard->hasBrowser());
    QTRY_VERIFY_WITH_TIMEOUT(!processExists(host), MachineWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(runningHosts().isEmpty(), MachineWaitMs);
}

void TestEngineHost::warmHostIsTheOneHandedOut()
{
    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QVERIFY(service.start());
    const QString address = QStringLiteral("http://%1/version1.0.0/api.php").arg(service.hostAndPort());
    EngineHostStarter starter(HostProgram, {ModuleFile});
    // A user the engine refuses gets no host at all.
    starter.warm(address, EngineUser{0, 0, QProcessEnvironment()});
    QTest::qWait(200);
    QVERIFY(runningHosts().isEmpty());
    const MadeBrowser refused = starter.make(nullptr, EngineUser{0, 0, QProcessEnvironment()});
    QVERIFY(!refused.browser);
    QCOMPARE(refused.problem, BrowserProblem::RunsAsRoot);
    QVERIFY(runningHosts().isEmpty());

    starter.warm(address, ordinaryUser());
    QTRY_COMPARE_WITH_TIMEOUT(runningHosts().size(), 1, MachineWaitMs);
    const qint64 warmed = runningHosts().constFirst();
    // Warming twice starts no second host.
    starter.warm(address, ordinaryUser());
    const MadeBrowser made = starter.make(nullptr, ordinaryUser());
    std::unique_ptr<Browser> browser(made.browser);
    QVERIFY2(browser, qPrintable(made.detail));
    auto *hosted = qobject_cast<HostedBrowser *>(browser.get());
    QVERIFY(hosted);
    QCOMPARE(hosted->processId(), warmed);
    QCOMPARE(runningHosts(), QList<qint64>{warmed});
    QVERIFY(browser->usable());

    // Getting ready loads an empty page of the engine's own and asks the service for nothing.
    QTRY_COMPARE_WITH_TIMEOUT(browser->readyState(), Browser::ReadyState::Complete, MachineWaitMs);
    QVERIFY(!browser->busy());
    QTest::qWait(500);
    QVERIFY2(!service.requestLog().contains(QLatin1String("GET ")), qPrintable(service.requestLog()));
    // The order's load that follows is the service's form, untitled.
    browser->navigate(address);
    QCOMPARE(browser->readyState(), Browser::ReadyState::Loading);
    QTRY_VERIFY_WITH_TIMEOUT(browser->readyState() == Browser::ReadyState::Complete && !browser->busy(),
                             MachineWaitMs);
    QCOMPARE(titleOf(*browser), std::optional<QString>(QString()));
    QVERIFY(valueOf(*browser, QStringLiteral("Item3")).value_or(QString()).size() > 0);
    QVERIFY(service.requestLog().contains(QLatin1String("GET /version1.0.0/api.php")));

    browser.reset();
    QTRY_VERIFY_WITH_TIMEOUT(runningHosts().isEmpty(), MachineWaitMs);
}

void TestEngineHost::hostKilledMidOrderThenRetrySucceeds_data()
{
    QTest::addColumn<bool>("formLoaded");
    QTest::newRow("while the form loads") << false;
    QTest::newRow("while the answer is awaited") << true;
}

void TestEngineHost::hostKilledMidOrderThenRetrySucceeds()
{
    QFETCH(bool, formLoaded);
    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    // Every answer is held back, so the wizard is waiting when the host is killed.
    QVERIFY(service.start({QStringLiteral("--delay-ms"), QStringLiteral("1500")}));
    EngineHostStarter starter(HostProgram, {ModuleFile});
    auto f = wizardOnSetup(service.hostAndPort(), starter);

    qint64 killed = 0;
    // The order's identification is read once the form has loaded, before the values are written.
    f->app.onPump = [&] {
        auto *b = f->wizard->findChild<HostedBrowser *>();
        if (killed || !b || b->phase() != HostedBrowser::Phase::Ready ||
            f->state().orderId.isEmpty() == formLoaded)
            return;
        killed = b->processId();
        ::kill(pid_t(killed), SIGKILL);
    };
    f->messageBox.setNextAnswer(MessageAnswer::Retry);
    f->click(Button::Continue);
    QVERIFY(killed);
    // One connection failure, retried, and the order goes through a new host with what was typed.
    QCOMPARE(f->messageBox.asked.size(), 1);
    QCOMPARE(f->messageBox.asked[0].title, QStringLiteral("Connectivity Issues?"));
    QCOMPARE(f->messageBox.asked[0].buttons, MessageButtons::RetryCancel);
    QVERIFY(f->state().orderAccepted);
    const QList<QJsonObject> orders = service.orders();
    QVERIFY(!orders.isEmpty());
    checkOrder(orders.last());
    QCOMPARE(f->browsersMade, 2);
    QVERIFY(!processExists(killed));
}

void TestEngineHost::hostCannotStart_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("title");

    const QString junk = m_dir.filePath(QStringLiteral("libtavik-engine.so"));
    QFile text(junk);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a module\n");
    text.close();
    // A host that ends before its engine runs, as one that crashes while starting would.
    const QString crashing = m_dir.filePath(QStringLiteral("crashing-host"));
    QFile script(crashing);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nkill -SEGV $$\n");
    script.close();
    QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));

    const QString incomplete = QStringLiteral("Installation Incomplete?");
    QTest::newRow("no host beside the module") << QString() << ModuleFile << incomplete;
    QTest::newRow("host cannot be run")
        << m_dir.filePath(QStringLiteral("nowhere/tavik-engine-host")) << ModuleFile << incomplete;
    QTest::newRow("module missing") << HostProgram
                                    << m_dir.filePath(QStringLiteral("nowhere/libtavik-engine.so"))
                                    << incomplete;
    QTest::newRow("module damaged") << HostProgram << junk << incomplete;
    QTest::newRow("host crashes while starting")
        << crashing << ModuleFile << QStringLiteral("Connectivity Issues?");
}

void TestEngineHost::hostCannotStart()
{
    QFETCH(QString, program);
    QFETCH(QString, module);
    QFETCH(QString, title);
    // Nothing listens there: had an engine started after all, the order would fail as a network problem.
    EngineHostStarter starter(program, {module});
    auto f = wizardOnSetup(QStringLiteral("127.0.0.1:9"), starter);

    // Twice: the second ANALYSE! tries a new host and meets the same.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        f->messageBox.setNextAnswer(MessageAnswer::Cancel);
        f->click(Button::Continue);
        QCOMPARE(f->messageBox.asked.size(), attempt);
        QCOMPARE(f->messageBox.asked.last().title, title);
        f->checkBackOnSetup(Sample);
    }
    QCOMPARE(f->browsersMade, 2);
    QTRY_VERIFY_WITH_TIMEOUT(runningHosts().isEmpty(), MachineWaitMs);
    QVERIFY(loadedEngineModule().isEmpty());
}

void TestEngineHost::pageReachesNothingButTheService()
{
    // The service's own form page carries a hostile script: once the password is in, it sends it to
    // another host by every route a page has (see the stand-in's --leak-to). Nothing reaches that host,
    // on TCP or UDP, and the order goes through. (WebRTC is tried for real only where the machine has a
    // link besides loopback: tests/support/with-network-link makes one for tst_enginehost.link.)
    if (qEnvironmentVariableIntValue("TAVIK_NETWORK_LINK") == 1)
        QVERIFY2(linkBesidesLoopback(), "with-network-link made no link");
    else if (!linkBesidesLoopback())
        qInfo("no link besides loopback: WebRTC has nothing to send through here");
    OtherHost other;
    QVERIFY(other.start());
    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QVERIFY(service.start({QStringLiteral("--leak-to"), other.hostAndPort()}));
    EngineHostStarter starter(HostProgram, {ModuleFile});
    auto f = wizardOnSetup(service.hostAndPort(), starter);
    f->click(Button::Continue);
    QVERIFY2(f->messageBox.asked.isEmpty(), qPrintable(f->messageBox.asked.value(0).title));
    QVERIFY(f->state().orderAccepted);
    const QList<QJsonObject> orders = service.orders();
    QCOMPARE(orders.size(), 1);
    checkOrder(orders[0]);

    // The script ran, with the password filled in, and tried every route; WebRTC is not there to try.
    const QString log = service.requestLog();
    QVERIFY2(
        log.contains(QLatin1String("GET /version1.0.0/leak-tried/img+fetch+script+style+prefetch+"
                                   "preconnect+eventsource+websocket+worker+serviceworker+webrtc-threw ")),
        qPrintable(log));
    // No service worker was even fetched from the site.
    QVERIFY2(!log.contains(QLatin1String("leak-worker.js")), qPrintable(log));
    // Routes that would act late (a worker's fetch, WebRTC's gathering) get time to act.
    QTest::qWait(3000);
    QVERIFY2(other.seen.isEmpty(), qPrintable(other.seen.join(QLatin1String(" | "))));
}

void TestEngineHost::channelCannotBeOpenedAgain()
{
    // Another process of the user (this test is one) cannot open the host's end of the channel through
    // /proc: not while the host starts, not once its engine runs. Its input is empty, its output is not
    // the channel.
    HostedBrowser browser(HostProgram, {ModuleFile});
    const qint64 host = browser.processId();
    QVERIFY(host > 0);
    int channel = -1;
    QTRY_VERIFY_WITH_TIMEOUT((channel = channelOf(host)) >= 3, MachineWaitMs);
    for (const char *when : {"while starting", "once running"}) {
        if (qstrcmp(when, "once running") == 0) {
            QVERIFY(waitWhileStarting(browser));
            QCOMPARE(browser.phase(), HostedBrowser::Phase::Ready);
        }
        const QString fd = QStringLiteral("/proc/%1/fd/").arg(host);
        const QByteArray path = QFile::encodeName(fd + QString::number(channel));
        // Root may look at the descriptors of a process that is not dumpable; others may not even look.
        if (::geteuid() == 0) {
            QCOMPARE(linkTarget(fd + QString::number(channel)).left(7), QByteArray("socket:"));
            QCOMPARE(linkTarget(fd + QStringLiteral("0")), QByteArray("/dev/null"));
        }
        for (const int flags : {O_RDONLY, O_WRONLY, O_RDWR}) {
            const int opened = ::open(path.constData(), flags | O_CLOEXEC);
            if (opened >= 0)
                ::close(opened);
            QVERIFY2(opened < 0, when);
            QVERIFY2(errno == ENXIO || errno == EACCES, qPrintable(qt_error_string(errno)));
        }
    }
}

void TestEngineHost::environmentIsAnAllowlist_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value");
    // What the host's environment holds of it: the same value, another one, or nothing (a null text).
    QTest::addColumn<QString>("passed");
    for (const char *kept : {"DISPLAY", "XDG_RUNTIME_DIR", "LANG", "LC_ALL", "https_proxy", "NO_PROXY",
                             "SSL_CERT_FILE", "QTWEBENGINE_DISABLE_SANDBOX", "ASAN_OPTIONS"})
        QTest::newRow(kept) << kept << "v"
                            << "v";
    for (const char *dropped : {"QTWEBENGINE_REMOTE_DEBUGGING", "QTWEBENGINE_CHROMIUM_FLAGS", "LD_PRELOAD",
                                "LD_LIBRARY_PATH", "QT_PLUGIN_PATH", "QTWEBENGINEPROCESS_PATH", "BROWSER"})
        QTest::newRow(dropped) << dropped << "v" << QString();
    QTest::newRow("the engine's switches, without the sandbox's")
        << "QTWEBENGINE_CHROMIUM_FLAGS"
        << "--ignore-certificate-errors --remote-debugging-port=9333" << QString();
    QTest::newRow("the sandbox switched off among the engine's switches")
        << "QTWEBENGINE_CHROMIUM_FLAGS"
        << "--disable-gpu --no-sandbox" << QString();
    QTest::newRow("the platform is the host's own") << "QT_QPA_PLATFORM"
                                                    << "xcb"
                                                    << "offscreen";
}

void TestEngineHost::environmentIsAnAllowlist()
{
    QFETCH(QString, variable);
    QFETCH(QString, value);
    QFETCH(QString, passed);
    QProcessEnvironment wizard;
    wizard.insert(variable, value);
    const QProcessEnvironment host = HostChannel::hostEnvironment(wizard);
    QCOMPARE(host.value(variable, QString()), passed);
    QCOMPARE(host.contains(variable), !passed.isNull());
    // The user's decision to run the engine without its sandbox reaches it, in the host's own words.
    const bool noSandbox = value.contains(QLatin1String("--no-sandbox"));
    if (variable != QLatin1String("QTWEBENGINE_DISABLE_SANDBOX"))
        QCOMPARE(host.contains(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX")), noSandbox);
}

void TestEngineHost::environmentKeepsTheEngineClosed()
{
    // The user's environment asks the engine for debugging ports and to take any certificate: the host
    // never sees either, and no port opens.
    const quint16 debugging = freePort();
    const quint16 flagged = freePort();
    QVERIFY(debugging && flagged && debugging != flagged);
    const QByteArray flagsBefore = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const auto restore = qScopeGuard([&flagsBefore] {
        qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
        if (flagsBefore.isNull())
            qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        else
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flagsBefore);
    });
    qputenv("QTWEBENGINE_REMOTE_DEBUGGING", QByteArray::number(debugging));
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--remote-debugging-port=" + QByteArray::number(flagged) +
                                              " --ignore-certificate-errors " + flagsBefore);
    HostedBrowser browser(HostProgram, {ModuleFile});
    QVERIFY(waitWhileStarting(browser));
    QCOMPARE(browser.phase(), HostedBrowser::Phase::Ready);
    // A page loaded, so that every helper the engine starts for one runs.
    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QVERIFY(service.start());
    browser.navigate(QStringLiteral("http://%1/version1.0.0/api.php").arg(service.hostAndPort()));
    QTRY_VERIFY_WITH_TIMEOUT(browser.readyState() == Browser::ReadyState::Complete && !browser.busy(),
                             MachineWaitMs);
    QVERIFY(valueOf(browser, QStringLiteral("Item3")).value_or(QString()).size() > 0);

    QVERIFY(!somebodyListens(debugging));
    QVERIFY(!somebodyListens(flagged));
    for (const qint64 pid : familyOf(browser.processId())) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly)) {
            const QByteArray line = cmdline.readAll();
            QVERIFY2(!line.contains("remote-debugging") && !line.contains("ignore-certificate"),
                     line.constData());
        }
        // Only root reads the environment of a process that is not dumpable.
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environ.open(QIODevice::ReadOnly)) {
            const QByteArray variables = environ.readAll();
            QVERIFY2(!variables.contains("QTWEBENGINE_REMOTE_DEBUGGING") &&
                         !variables.contains("ignore-certificate"),
                     qPrintable(QStringLiteral("process %1").arg(pid)));
        }
    }
}

void TestEngineHost::oversizedMessages()
{
    // A value whose message would be longer than a line may be is refused by the host, which goes on
    // serving.
    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QVERIFY(service.start({QStringLiteral("--huge-item1=%1").arg(engine::MaxLineBytes + 1024)}));
    {
        HostedBrowser browser(HostProgram, {ModuleFile});
        QVERIFY(waitWhileStarting(browser));
        browser.navigate(QStringLiteral("http://%1/version1.0.0/api.php").arg(service.hostAndPort()));
        QTRY_VERIFY_WITH_TIMEOUT(browser.readyState() == Browser::ReadyState::Complete && !browser.busy(),
                                 MachineWaitMs);
        QElapsedTimer took;
        took.start();
        QCOMPARE(valueOf(browser, QStringLiteral("Item1")), std::nullopt);
        qInfo("the read of a value too long for a line was refused after %lld ms", took.elapsed());
        QCOMPARE(browser.phase(), HostedBrowser::Phase::Ready);
        QVERIFY(
            valueOf(browser, QStringLiteral("Item3")).value_or(QString()).startsWith(QLatin1String("TVK-")));
    }

    // A host that sends a line without end, longer than any line may be, is taken for lost and ended.
    const QString flooding = m_dir.filePath(QStringLiteral("flooding-host"));
    QFile script(flooding);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(
        "#!/bin/bash\nhead -c 40000000 /dev/zero | tr '\\0' x >&\"${1#--channel=}\"\nexec sleep 600\n");
    script.close();
    QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    QElapsedTimer took;
    took.start();
    HostedBrowser browser(flooding, {ModuleFile});
    const qint64 pid = browser.processId();
    QTRY_COMPARE_WITH_TIMEOUT(browser.phase(), HostedBrowser::Phase::Lost, MachineWaitMs);
    qInfo("a host sending a line without end was lost after %lld ms", took.elapsed());
    QVERIFY2(browser.detail().contains(QLatin1String("16 MiB")), qPrintable(browser.detail()));
    QTRY_VERIFY_WITH_TIMEOUT(!processExists(pid), MachineWaitMs);
}

void TestEngineHost::heldUntilTheHostHasEnded()
{
    // The program's guard is held from a host's start until that host has ended, not merely until the
    // wizard let it go: the wizard holds the channel to it until then.
    HostChannel::setHoldWhileRunning([] { return std::make_unique<CountingGuard>(); });
    const auto noHold = qScopeGuard([] { HostChannel::setHoldWhileRunning({}); });
    auto *browser = new HostedBrowser(HostProgram, {ModuleFile});
    QCOMPARE(CountingGuard::s_held, 1);
    QVERIFY(waitWhileStarting(*browser));
    QCOMPARE(browser->phase(), HostedBrowser::Phase::Ready);
    const qint64 host = browser->processId();
    delete browser;
    // Let go, the host is still there (no event has been handled since, so nobody has collected it).
    QVERIFY(processExists(host));
    QCOMPARE(CountingGuard::s_held, 1);
    QTRY_COMPARE_WITH_TIMEOUT(CountingGuard::s_held, 0, MachineWaitMs);
    QVERIFY(!processExists(host));

    // A host that never starts holds nothing afterwards.
    HostedBrowser nowhere(m_dir.filePath(QStringLiteral("nowhere/tavik-engine-host")), {ModuleFile});
    QTRY_COMPARE_WITH_TIMEOUT(nowhere.phase(), HostedBrowser::Phase::Lost, MachineWaitMs);
    QCOMPARE(CountingGuard::s_held, 0);
}

QTEST_MAIN(TestEngineHost)
#include "tst_enginehost.moc"
