// A broken install, or a user the engine refuses, is no network problem: ANALYSE! says what is missing
// and what to do, goes back to the setup page with everything kept, and never offers to retry.
#include "engine/client/hostedbrowser.h"
#include "order/orderexchange.h"
#include "support/fakes.h"
#include "support/patience.h"
#include "support/require.h"
#include "support/standinservice.h"

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace tavik;
using namespace tavik::test;

namespace {

// The engine as the program runs it: in its host program, here given the module to try.
const QString HostProgram = QStringLiteral(TAVIK_TEST_ENGINE_HOST);
const WizardFixture::Answers Sample = WizardFixture::sampleAnswers();

// An ordinary user: only the module can be the reason.
EngineUser ordinaryUser()
{
    return EngineUser{1000, 1000, QProcessEnvironment()};
}

} // namespace

class TestBrokenInstall : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // These never load a usable module, so they run before the one that does.
    void unusableModule_data();
    void unusableModule();
    void engineRefusesRoot_data();
    void engineRefusesRoot();
    void rootWithSandboxOnThenOrderPlaced();

private:
    // The setup page again with every input as the user left it, and the e-mail address saved.
    void checkBackOnSetup(WizardFixture &f);

    QTemporaryDir m_dir;
};

void TestBrokenInstall::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(loadedEngineModule().isEmpty());
}

void TestBrokenInstall::checkBackOnSetup(WizardFixture &f)
{
    f.checkBackOnSetup(Sample);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(f.window().buttons[Button::Previous]->isVisible());
    QCOMPARE(f.settings.value(QStringLiteral("Email")), Sample.email);
}

void TestBrokenInstall::unusableModule_data()
{
    QTest::addColumn<QString>("module");

    const QString junk = m_dir.filePath(QStringLiteral("junk/libtavik-engine.so"));
    QVERIFY(QDir().mkpath(QFileInfo(junk).path()));
    QFile text(junk);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a module\n");
    text.close();

    // The real module cut short, as a broken download or a full disk leaves it: its header only. (A
    // file cut further on may still load, and would fail later where no program can tell why.)
    QFile real(QStringLiteral(TAVIK_TEST_ENGINE_MODULE));
    QVERIFY(real.open(QIODevice::ReadOnly));
    const QString cut = m_dir.filePath(QStringLiteral("cut/libtavik-engine.so"));
    QVERIFY(QDir().mkpath(QFileInfo(cut).path()));
    QFile half(cut);
    QVERIFY(half.open(QIODevice::WriteOnly));
    half.write(real.read(256));
    half.close();

    QTest::newRow("missing") << m_dir.filePath(QStringLiteral("nowhere/libtavik-engine.so"));
    QTest::newRow("not a module") << junk;
    QTest::newRow("cut short") << cut;
    QTest::newRow("no entry point") << QStringLiteral(TAVIK_TEST_MODULE_NOENTRY);
    QTest::newRow("from another version") << QStringLiteral(TAVIK_TEST_MODULE_FOREIGN);
}

void TestBrokenInstall::unusableModule()
{
    QFETCH(QString, module);
    // Nothing listens there: were the engine made after all, the order would fail as a network problem.
    EngineHostStarter starter(HostProgram, {module});
    auto f = WizardFixture::onSetupPage(QStringLiteral("127.0.0.1:9"), [&starter](QObject *parent) {
        return starter.make(parent, ordinaryUser());
    });

    // Twice: a second ANALYSE! tries the module again and says the same.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        f->click(Button::Continue);
        QCOMPARE(f->messageBox.asked.size(), attempt);
        const FakeMessageBox::Question &said = f->messageBox.asked.last();
        QCOMPARE(said.title, QStringLiteral("Installation Incomplete?"));
        QCOMPARE(said.buttons, MessageButtons::Ok);
        QVERIFY2(said.text.contains(QLatin1String("libtavik-engine.so")), qPrintable(said.text));
        QVERIFY2(said.text.contains(QLatin1String("reinstall Tavik Wizard")), qPrintable(said.text));
        checkBackOnSetup(*f);
    }
    QVERIFY(loadedEngineModule().isEmpty());
}

void TestBrokenInstall::engineRefusesRoot_data()
{
    QTest::addColumn<uint>("uid");
    QTest::addColumn<uint>("euid");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<bool>("refused");

    const QStringList none;
    QTest::newRow("ordinary user") << 1000u << 1000u << none << false;
    QTest::newRow("root") << 0u << 0u << QStringList{"HOME=/root", "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu"}
                          << true;
    QTest::newRow("root, effective only") << 1000u << 0u << none << true;
    QTest::newRow("root, real only") << 0u << 1000u << none << true;
    QTest::newRow("root, sandbox switched off")
        << 0u << 0u << QStringList{"QTWEBENGINE_DISABLE_SANDBOX=1"} << false;
    // The engine only asks whether the variable is there.
    QTest::newRow("root, switch set empty")
        << 0u << 0u << QStringList{"QTWEBENGINE_DISABLE_SANDBOX="} << false;
    QTest::newRow("root, --no-sandbox among the flags")
        << 0u << 0u << QStringList{"QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu  --no-sandbox"} << false;
    QTest::newRow("root, a longer flag")
        << 0u << 0u << QStringList{"QTWEBENGINE_CHROMIUM_FLAGS=--no-sandboxing"} << true;
    QTest::newRow("root, the switch under another name")
        << 0u << 0u << QStringList{"QTWEBENGINE_DISABLE_SANDBOXING=1", "NO_SANDBOX=1"} << true;
}

void TestBrokenInstall::engineRefusesRoot()
{
    QFETCH(uint, uid);
    QFETCH(uint, euid);
    QFETCH(QStringList, environment);
    QFETCH(bool, refused);
    QProcessEnvironment env;
    for (const QString &pair : std::as_const(environment))
        env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    QCOMPARE(!engineStartProblem(EngineUser{uid, euid, env}).isEmpty(), refused);
}

void TestBrokenInstall::rootWithSandboxOnThenOrderPlaced()
{
    // The engine's host inherits this process's environment, and its engine must start for the second half.
    TAVIK_REQUIRE(engineStartProblem(EngineUser::current()).isEmpty(),
                  "QTWEBENGINE_DISABLE_SANDBOX=1 when the test runs as root");
    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QVERIFY(service.start());
    // Root with nothing switched off, whoever runs the test.
    EngineUser root{0, 0, QProcessEnvironment()};
    EngineHostStarter starter(HostProgram, {QStringLiteral(TAVIK_TEST_ENGINE_MODULE)});
    auto f = WizardFixture::onSetupPage(
        service.hostAndPort(), [&starter, &root](QObject *parent) { return starter.make(parent, root); });

    // Were the engine started, it would end its host at once (as root) or place the order.
    f->click(Button::Continue);
    QCOMPARE(f->messageBox.asked.size(), 1);
    const FakeMessageBox::Question &said = f->messageBox.asked.last();
    QCOMPARE(said.title, QStringLiteral("Running As Root?"));
    QCOMPARE(said.buttons, MessageButtons::Ok);
    QVERIFY2(said.text.contains(QLatin1String("ordinary user")), qPrintable(said.text));
    checkBackOnSetup(*f);
    QVERIFY(service.orders().isEmpty());

    // Started as the engine allows, the same wizard places the order with everything it kept.
    root.environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    f->click(Button::Continue);
    QVERIFY2(f->messageBox.asked.size() == 1, qPrintable(f->messageBox.asked.last().title));
    QVERIFY(f->state().orderAccepted);
    const QList<QJsonObject> orders = service.orders();
    QCOMPARE(orders.size(), 1);
    QCOMPARE(orders[0].value("website").toString(), Sample.website);
    QCOMPARE(orders[0].value("competitors").toString(), Sample.competitors);
    QCOMPARE(orders[0].value("email").toString(), Sample.email);
}

QTEST_MAIN(TestBrokenInstall)
#include "tst_brokeninstall.moc"
