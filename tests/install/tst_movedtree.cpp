// An installed tree finds its engine's host and module wherever it was moved as a whole: they are looked
// for relative to the program before the folder compiled in from the install prefix.
//
// The test installs this build into a scratch prefix, moves the tree, copies itself into the moved
// bin/ and runs that copy, which makes a browser the way the program does and says which host it
// started and which module that loaded.
#include "engine/client/hostedbrowser.h"
#include "engine/moduleloader.h"
#include "support/patience.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace tavik;
using namespace tavik::test;

namespace {

// In the moved tree: the program's own search, from the folder it runs in, for the engine's host and
// the module the host loads.
int probe()
{
    const QStringList modules = engineModuleFiles(QCoreApplication::applicationDirPath());
    const QString host = engineHostProgram(modules);
    std::printf("host=%s\n", qPrintable(host));
    EngineHostStarter starter(host, modules);
    const MadeBrowser made = starter.make(nullptr);
    if (!made.browser) {
        std::printf("problem=%s\n", qPrintable(made.detail));
        return 1;
    }
    auto *hosted = qobject_cast<HostedBrowser *>(made.browser);
    // The browser comes at once; its host says which module it loaded once its engine runs.
    if (hosted)
        (void)QTest::qWaitFor([hosted] { return hosted->phase() != HostedBrowser::Phase::Starting; },
                              HostedBrowser::StartDeadlineMs);
    std::printf("module=%s\n", hosted ? qPrintable(hosted->module()) : "");
    delete made.browser;
    // The wizard itself never loads the engine.
    return loadedEngineModule().isEmpty() ? 0 : 1;
}

} // namespace

class TestMovedTree : public QObject {
    Q_OBJECT
private slots:
    void movedTreeFindsItsModule();
};

void TestMovedTree::movedTreeFindsItsModule()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString first = scratch.filePath(QStringLiteral("first"));
    const QString moved = scratch.filePath(QStringLiteral("elsewhere/moved"));

    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(TAVIK_CMAKE_COMMAND),
                  {QStringLiteral("--install"), qEnvironmentVariable("TAVIK_TEST_BINARY_DIR"),
                   QStringLiteral("--prefix"), first});
    QVERIFY(install.waitForFinished(PatienceMs));
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
             install.readAll().constData());

    QVERIFY(QDir().mkpath(QFileInfo(moved).path()));
    QVERIFY(QDir().rename(first, moved));
    QVERIFY(!QFileInfo::exists(first));
    QVERIFY(QFileInfo::exists(moved + QStringLiteral("/bin/tavik-wizard")));
    const QString program = moved + QStringLiteral("/bin/tavik-probe");
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));

    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(program, {QStringLiteral("--probe")});
    QVERIFY(run.waitForFinished(PatienceMs));
    const QString out = QString::fromLocal8Bit(run.readAll());
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, qPrintable(out));
    const QString module = out.section(QStringLiteral("module="), 1).section(QLatin1Char('\n'), 0, 0);
    QVERIFY2(module.startsWith(moved + QStringLiteral("/lib/")), qPrintable(out));
    QVERIFY2(module.endsWith(QStringLiteral("/tavik-wizard/libtavik-engine.so")), qPrintable(out));
    const QString host = out.section(QStringLiteral("host="), 1).section(QLatin1Char('\n'), 0, 0);
    QCOMPARE(host, QFileInfo(module).path() + QStringLiteral("/tavik-engine-host"));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc == 2 && qstrcmp(argv[1], "--probe") == 0)
        return probe();
    TestMovedTree test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_movedtree.moc"
