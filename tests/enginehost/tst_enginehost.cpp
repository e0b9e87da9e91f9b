// The engine in a host process of its own, as the program runs it: an order goes through the host, the
// host ends after it, a host killed in the middle of an order costs a retry and nothing the user typed,
// and a host that cannot start says so without taking the wizard with it.
#include "engine/client/hostedbrowser.h"
#include "engine/moduleloader.h"
#include "order/orderexchange.h"
#include "support/fakes.h"
#include "support/patience.h"
#include "support/require.h"
#include "support/standinservice.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

using namespace tavik;
using namespace tavik::test;

namespace {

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
    QTRY_COMPARE_WITH_TIMEOUT(browser->readyState(), 4, MachineWaitMs);
    QVERIFY(!browser->busy());
    QTest::qWait(500);
    QVERIFY2(!service.requestLog().contains(QLatin1String("GET ")), qPrintable(service.requestLog()));
    // The order's load that follows is the service's form, untitled.
    browser->navigate2(address, 0);
    QCOMPARE(browser->readyState(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(browser->readyState() == 4 && !browser->busy(), MachineWaitMs);
    QCOMPARE(browser->documentTitle(), std::optional<QString>(QString()));
    QVERIFY(browser->elementValue(QStringLiteral("Item3")).value_or(QString()).size() > 0);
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

QTEST_MAIN(TestEngineHost)
#include "tst_enginehost.moc"
