// The password leaves no trace: the real wizard process places an order that the service accepts, one
// that it refuses and one whose answer fails, and after each the password is nowhere but in the
// service's record, as the key it derives: not on the wizard's standard output or error, not in its
// settings, not in the environment or command line of the wizard or of any of its engine's helpers, and
// no renderer that held the filled form is left. From the setup page on the wizard is not dumpable, so a
// crash writes no core file; before it, on a machine that writes core files, a crash does write one, and
// it holds what the user typed; after a normal end, once its engine's hosts are gone too, the wizard is
// dumpable again.
#include "support/require.h"
#include "support/standinservice.h"
#include "wizardprocess.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <unistd.h>

using namespace tavik::test;

namespace {

// Easy to find wherever it might turn up.
const QString Password = QStringLiteral("Zq8-trace-me-NOT");
const QString Website = QStringLiteral("http://www.my-shop.example/");
const QString Connectivity = QStringLiteral("Connectivity Issues?");

// A text as the wizard's memory, its files and its pipes may hold it: UTF-8 and UTF-16.
QList<QByteArray> encodings(const QString &text)
{
    return {text.toUtf8(), QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2)};
}

bool holds(const QByteArray &data, const QString &text)
{
    for (const QByteArray &encoded : encodings(text)) {
        if (data.contains(encoded))
            return true;
    }
    return false;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether a file holds the text, read in pieces (a core file may be large).
bool fileHolds(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> wanted = encodings(text);
    const qsizetype overlap = wanted[1].size();
    QByteArray window;
    for (;;) {
        const QByteArray piece = file.read(16 * 1024 * 1024);
        if (piece.isEmpty())
            return false;
        window = window.right(overlap) + piece;
        for (const QByteArray &encoded : wanted) {
            if (window.contains(encoded))
                return true;
        }
    }
}

// The core files in a folder (kernel.core_pattern "core", with or without the pid).
QStringList coreFiles(const QString &folder)
{
    QStringList files;
    for (const QString &name : QDir(folder).entryList({QStringLiteral("core*")}, QDir::Files))
        files << QDir(folder).filePath(name);
    return files;
}

// Where the kernel puts a crashing process's core file: beside it, or somewhere a test cannot look.
bool coresLandBesideTheProcess()
{
    const QByteArray pattern = contentOf(QStringLiteral("/proc/sys/kernel/core_pattern")).trimmed();
    return !pattern.isEmpty() && !pattern.startsWith('|') && !pattern.contains('/');
}

QString commandLineOf(qint64 pid)
{
    return QString::fromLocal8Bit(contentOf(QStringLiteral("/proc/%1/cmdline").arg(pid)).replace('\0', ' '));
}

} // namespace

class TestPasswordTrace : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void leavesNoTrace_data();
    void leavesNoTrace();
    void dumpableBeforeTheSetupPage();
};

void TestPasswordTrace::initTestCase()
{
    TAVIK_REQUIRE(!qEnvironmentVariableIsEmpty("DISPLAY"), "the X server");
}

void TestPasswordTrace::leavesNoTrace_data()
{
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<QString>("website");
    QTest::addColumn<QString>("outcome"); // "accepted", "refused", "failed"
    QTest::addColumn<QString>("ending");  // "crash" (SIGABRT), "finish", "cancel"

    // The service refuses an address with a blank in its host, which the wizard itself takes.
    const QString refusedSite = QStringLiteral("http://my shop.example/");
    // The order goes out, with the password, and its answer fails.
    const QStringList failing = {"--http500", "--fault-on", "answer"};
    QTest::newRow("accepted, crash") << QStringList() << Website << "accepted"
                                     << "crash";
    QTest::newRow("refused, crash") << QStringList() << refusedSite << "refused"
                                    << "crash";
    QTest::newRow("answer failed, crash") << failing << Website << "failed"
                                          << "crash";
    QTest::newRow("accepted, Finish") << QStringList() << Website << "accepted"
                                      << "finish";
    QTest::newRow("answer failed, Cancel") << failing << Website << "failed"
                                           << "cancel";
}

void TestPasswordTrace::leavesNoTrace()
{
    QFETCH(QStringList, switches);
    QFETCH(QString, website);
    QFETCH(QString, outcome);
    QFETCH(QString, ending);
    // While it holds the password the wizard is not dumpable, and its files in /proc belong to root:
    // only root can look into it. scripts/test run by an ordinary user leaves this to the runs as
    // root (CI, containers).
    if (::geteuid() != 0)
        QSKIP("root, to look into a process that is not dumpable");

    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QVERIFY(service.start(switches));
    QTemporaryDir cores;
    QVERIFY(cores.isValid());
    WizardProcess wizard;
    wizard.setCoreFolder(cores.path());
    wizard.setWaitLimitMs(HonestWaitLimitMs);
    QVERIFY2(wizard.start(service.hostAndPort()), qPrintable(wizard.transcript()));
    QCOMPARE(wizard.dumpable(), std::optional<int>(1));
    QVERIFY2(wizard.walkTo(4, Password, website), qPrintable(wizard.transcript()));

    // The outcome: the completion page, or the setup page once the connectivity question is answered.
    auto page = [&](int n) {
        return wizard.waitFor(QStringLiteral("step"), 3 * HonestWaitLimitMs,
                              [n](const QJsonObject &l) { return l.value("step").toInt() == n; });
    };
    if (outcome == QLatin1String("accepted")) {
        QVERIFY2(page(5), qPrintable(wizard.transcript()));
    } else {
        const std::optional<QJsonObject> question =
            wizard.waitFor(QStringLiteral("message"), 3 * HonestWaitLimitMs,
                           [](const QJsonObject &l) { return l.value("title").toString() == Connectivity; });
        QVERIFY2(question, qPrintable(wizard.transcript()));
        QVERIFY(
            wizard.clickAt(question->value(QStringLiteral("buttons")).toObject(), QStringLiteral("Cancel")));
        QVERIFY2(page(3), qPrintable(wizard.transcript()));
    }
    // Whatever the outcome, the page with the filled form goes, and its renderer with it.
    QVERIFY2(wizard.waitFor(QStringLiteral("released")), qPrintable(wizard.transcript()));
    auto renderers = [&] {
        QStringList found;
        for (qint64 pid : wizard.leftovers()) {
            const QString line = commandLineOf(pid);
            if (line.contains(QLatin1String("--type=renderer")))
                found << line;
        }
        return found;
    };
    QVERIFY2(waitByClock([&] { return renderers().isEmpty(); }), qPrintable(renderers().join('\n')));
    QCOMPARE(wizard.dumpable(), std::optional<int>(0));

    // Where the service has it: only as its key, and only for an accepted order.
    QTRY_VERIFY_WITH_TIMEOUT(service.requestLog().contains(QLatin1String("POST /")), MachineWaitMs);
    const QList<QJsonObject> orders = service.orders();
    if (outcome == QLatin1String("failed")) {
        QVERIFY(orders.isEmpty());
        QVERIFY2(service.requestLog().contains(QLatin1String(" 500")), qPrintable(service.requestLog()));
    } else {
        QCOMPARE(orders.size(), 1);
        QCOMPARE(orders[0].value("result").toString(), outcome);
        const QString key = StandInService::passwordKey(orders[0], Password);
        QCOMPARE(orders[0].value("passwordPbkdf2Sha256").toString(), key);
        QCOMPARE(key.isEmpty(), outcome == QLatin1String("refused"));
    }
    for (const QJsonObject &order : orders)
        QVERIFY(!holds(QJsonDocument(order).toJson(), Password));
    QVERIFY2(!holds(service.requestLog().toUtf8(), Password), qPrintable(service.requestLog()));

    // Nowhere at the wizard: its output, its files, the environment and command line of every process
    // of its own (the engine's helpers too).
    QVERIFY2(!holds(wizard.output(), Password), wizard.output().right(2000).constData());
    QVERIFY2(!holds(wizard.errors().toUtf8(), Password), qPrintable(wizard.errors().right(2000)));
    QDirIterator files(wizard.configHome(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int fileCount = 0;
    while (files.hasNext()) {
        const QString file = files.next();
        ++fileCount;
        QVERIFY2(!fileHolds(file, Password), qPrintable(file));
    }
    QVERIFY2(fileCount > 0, "the wizard saved nothing");
    const QList<qint64> processes = wizard.leftovers();
    QVERIFY(processes.contains(wizard.pid()));
    for (qint64 pid : processes) {
        for (const char *part : {"environ", "cmdline"}) {
            const QString path = QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(part));
            QVERIFY2(!holds(contentOf(path), Password), qPrintable(path));
        }
    }

    // The end: a crash writes no core file; a normal end makes the process dumpable again once
    // everything, the engine's hosts last, is gone.
    if (ending == QLatin1String("crash")) {
        wizard.sendSignal(SIGABRT);
        QVERIFY(wizard.waitForExit());
        QCOMPARE(wizard.exitStatus(), QProcess::CrashExit);
        for (const QString &core : coreFiles(cores.path()))
            QVERIFY2(!fileHolds(core, Password), qPrintable(core + QStringLiteral(" holds the password")));
        QVERIFY2(coreFiles(cores.path()).isEmpty(), "a core file was written");
    } else {
        if (ending == QLatin1String("finish")) {
            QVERIFY(wizard.click(QStringLiteral("continue")));
        } else {
            QVERIFY(wizard.click(QStringLiteral("cancel")));
            const std::optional<QJsonObject> question =
                wizard.waitFor(QStringLiteral("message"), MachineWaitMs, [](const QJsonObject &l) {
                    return l.value("title").toString() == QLatin1String("Cancel Tavik?");
                });
            QVERIFY2(question, qPrintable(wizard.transcript()));
            QVERIFY(
                wizard.clickAt(question->value(QStringLiteral("buttons")).toObject(), QStringLiteral("Yes")));
        }
        QVERIFY2(wizard.waitForExit(), qPrintable(wizard.transcript()));
        QCOMPARE(wizard.exitStatus(), QProcess::NormalExit);
        QVERIFY2(wizard.exitCode() == 0, qPrintable(wizard.transcript()));
        const std::optional<QJsonObject> exited = wizard.waitFor(QStringLiteral("exited"), 0);
        QVERIFY2(exited, qPrintable(wizard.transcript()));
        QCOMPARE(exited->value("dumpable").toInt(), 1);
        const QString errors = wizard.errors();
        for (const char *report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
            QVERIFY2(!errors.contains(QLatin1String(report)), qPrintable(errors.right(4000)));
        QVERIFY2(!holds(wizard.output(), Password), wizard.output().right(2000).constData());
        QVERIFY2(!holds(errors.toUtf8(), Password), qPrintable(errors.right(2000)));
    }
    // The engine's helpers end with the wizard.
    QVERIFY2(wizard.waitForNoLeftovers(), qPrintable(wizard.describeLeftovers()));
}

void TestPasswordTrace::dumpableBeforeTheSetupPage()
{
    // Before the setup page nothing needs guarding: a crash there writes a core file where the machine
    // writes any, and that file holds what the user typed. This shows that the rows above would find
    // the password in a core file if one were written.
    TAVIK_REQUIRE(coresLandBesideTheProcess(), "core files written beside the crashing process "
                                               "(kernel.core_pattern without a pipe or a folder)");
    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QVERIFY(service.start());
    QTemporaryDir cores;
    QVERIFY(cores.isValid());
    WizardProcess wizard;
    wizard.setCoreFolder(cores.path());
    QVERIFY2(wizard.start(service.hostAndPort()), qPrintable(wizard.transcript()));
    const QString typed =
        QStringLiteral("http://www.typed-%1.example/").arg(QCoreApplication::applicationPid());
    QVERIFY2(wizard.walkTo(2, Password, typed), qPrintable(wizard.transcript()));
    QCOMPARE(wizard.dumpable(), std::optional<int>(1));
    wizard.sendSignal(SIGABRT);
    QVERIFY(wizard.waitForExit());
    QCOMPARE(wizard.exitStatus(), QProcess::CrashExit);
    const QStringList written = coreFiles(cores.path());
    TAVIK_REQUIRE(!written.isEmpty(), "a core file from a crashing dumpable process (RLIMIT_CORE, "
                                      "kernel.core_pattern)");
    QVERIFY2(fileHolds(written[0], typed), "the core file does not hold the typed address");
}

QTEST_GUILESS_MAIN(TestPasswordTrace)
#include "tst_passwordtrace.moc"
