// The browser engine runs the service's page sandboxed. Every other engine test switches the sandbox off
// (it cannot run as root); here the wizard places one order as an ordinary user (nobody, through
// setpriv, when the tests run as root) with the sandbox on, and meanwhile the engine's renderer, the
// process that parses the service's page and runs its scripts, is looked at in /proc: a seccomp filter
// holds it, and it has user, PID and network namespaces of its own.
#include "support/require.h"
#include "support/standinservice.h"
#include "wizardprocess.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <csignal>
#include <unistd.h>

using namespace tavik::test;

namespace {

QByteArray procFile(qint64 pid, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A field of /proc/PID/status, such as "Seccomp", without its name.
QByteArray statusField(qint64 pid, const QByteArray &name)
{
    const QList<QByteArray> lines = procFile(pid, "status").split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith(QByteArray(name + ':')))
            return line.mid(name.size() + 1).simplified();
    }
    return {};
}

// Which namespace of a kind the process is in, such as "user:[4026531837]"; empty when unreadable.
QByteArray nameSpace(qint64 pid, const char *kind)
{
    const QByteArray path = "/proc/" + QByteArray::number(pid) + "/ns/" + kind;
    char target[128];
    const ssize_t size = ::readlink(path.constData(), target, sizeof target);
    return size > 0 ? QByteArray(target, int(size)) : QByteArray();
}

struct Process {
    qint64 pid = 0;
    qint64 parent = 0;
    QByteArray commandLine; // the arguments joined by blanks
    int threads = 0;
};

QList<Process> liveProcesses()
{
    QList<Process> all;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        Process p;
        bool number = false;
        p.pid = entry.toLongLong(&number);
        if (!number || statusField(p.pid, "State").startsWith('Z'))
            continue;
        p.parent = statusField(p.pid, "PPid").toLongLong();
        p.commandLine = procFile(p.pid, "cmdline").replace('\0', ' ').trimmed();
        p.threads = statusField(p.pid, "Threads").toInt();
        all.append(p);
    }
    return all;
}

// The processes below `root`, down the whole tree.
QList<Process> descendants(const QList<Process> &all, qint64 root)
{
    QSet<qint64> family{root};
    QList<Process> found;
    for (bool grew = true; grew;) {
        grew = false;
        for (const Process &p : all) {
            if (family.contains(p.parent) && !family.contains(p.pid)) {
                family.insert(p.pid);
                found.append(p);
                grew = true;
            }
        }
    }
    return found;
}

// The renderers among the engine's processes. Qt WebEngine 6.4 does not start them with a command line
// of their own: the zygote (the one without --no-zygote-sandbox) forks them and they keep its command
// line. A zygote, and the namespace's first process above it, stay single-threaded so that they can
// fork; a renderer runs many threads.
QList<Process> renderers(const QList<Process> &engine)
{
    QList<Process> found;
    QSet<qint64> zygotes;
    for (const Process &p : engine) {
        if (p.commandLine.contains("--type=renderer"))
            found.append(p);
        else if (p.commandLine.contains("--type=zygote") && !p.commandLine.contains("--no-zygote-sandbox"))
            zygotes.insert(p.pid);
    }
    for (const Process &p : engine) {
        if (zygotes.contains(p.pid) && !zygotes.contains(p.parent)) {
            for (const Process &child : descendants(engine, p.pid)) {
                if (child.threads > 1)
                    found.append(child);
            }
        }
    }
    return found;
}

// Tries to open `path` for reading and writing as the user the wizard runs as (nobody, when the tests
// run as root): true when that worked.
bool openableAsTheWizardsUser(const QString &path)
{
    QStringList command{QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("exec 3<>\"$1\""),
                        QStringLiteral("sh"), path};
    if (::geteuid() == 0)
        command = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                              QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                              QStringLiteral("--")} +
                  command;
    QProcess probe;
    probe.start(command.takeFirst(), command);
    return probe.waitForFinished(MachineWaitMs) && probe.exitStatus() == QProcess::NormalExit &&
           probe.exitCode() == 0;
}

QString describe(const QList<Process> &processes)
{
    QStringList lines;
    for (const Process &p : processes) {
        lines << QStringLiteral("%1 (parent %2, %3 threads, seccomp %4, %5 %6 %7) %8")
                     .arg(p.pid)
                     .arg(p.parent)
                     .arg(p.threads)
                     .arg(QString::fromLatin1(statusField(p.pid, "Seccomp")),
                          QString::fromLatin1(nameSpace(p.pid, "user")),
                          QString::fromLatin1(nameSpace(p.pid, "pid")),
                          QString::fromLatin1(nameSpace(p.pid, "net")),
                          QString::fromLocal8Bit(p.commandLine.left(160)));
    }
    return lines.join(QLatin1Char('\n'));
}

// Empty when the engine below the wizard runs a renderer and every renderer is sandboxed: under a
// seccomp filter, in user, PID and network namespaces other than the wizard's, and no engine process
// started with --no-sandbox; otherwise what is wrong, and the engine's processes.
QString unsandboxedRenderers(qint64 wizardPid)
{
    QList<Process> engine;
    for (const Process &p : descendants(liveProcesses(), wizardPid)) {
        if (p.commandLine.contains("QtWebEngineProcess"))
            engine.append(p);
    }
    const QString seen = QStringLiteral("\nthe wizard %1 (%2); its engine:\n")
                             .arg(wizardPid)
                             .arg(QString::fromLatin1(nameSpace(wizardPid, "user"))) +
                         describe(engine);
    for (const Process &p : engine) {
        if (p.commandLine.contains("--no-sandbox"))
            return QStringLiteral("started with --no-sandbox") + seen;
    }
    const QList<Process> found = renderers(engine);
    if (found.isEmpty())
        return QStringLiteral("no renderer") + seen;
    for (const Process &renderer : found) {
        if (statusField(renderer.pid, "Seccomp") != "2")
            return QStringLiteral("a renderer without a seccomp filter") + seen;
        for (const char *kind : {"user", "pid", "net"}) {
            const QByteArray own = nameSpace(renderer.pid, kind);
            if (own.isEmpty() || own == nameSpace(wizardPid, kind))
                return QStringLiteral("a renderer in the wizard's %1 namespace").arg(QLatin1String(kind)) +
                       seen;
        }
    }
    qInfo("%s", qPrintable(QStringLiteral("sandboxed") + seen));
    return {};
}

// Whether an ordinary user may make user namespaces, which the engine's sandbox needs.
bool userNamespacesAllowed()
{
    QFile clone(QStringLiteral("/proc/sys/kernel/unprivileged_userns_clone"));
    if (clone.open(QIODevice::ReadOnly) && clone.readAll().trimmed() != "1")
        return false;
    QFile most(QStringLiteral("/proc/sys/user/max_user_namespaces"));
    return !most.open(QIODevice::ReadOnly) || most.readAll().trimmed().toLongLong() > 0;
}

} // namespace

class TestSandbox : public QObject {
    Q_OBJECT

private slots:
    void rendererOfAnOrderIsSandboxed();
};

void TestSandbox::rendererOfAnOrderIsSandboxed()
{
    TAVIK_REQUIRE(!qEnvironmentVariableIsEmpty("DISPLAY"), "the X server");
    const bool root = ::geteuid() == 0;
    TAVIK_REQUIRE(!root || !QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty(), "setpriv");
    TAVIK_REQUIRE(
        userNamespacesAllowed(),
        "user namespaces for ordinary users (kernel.unprivileged_userns_clone, user.max_user_namespaces)");
    TAVIK_REQUIRE(WizardProcess::unprivilegedCanRun(), "a build folder that the user nobody can read");

    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QVERIFY(service.start());
    WizardProcess wizard;
    // Between the order's acceptance and its completion the page, and with it its renderer, is there.
    wizard.setHoldCompletion(true);
    // Nothing switches the sandbox off, whatever the tests around this one need.
    QHash<QString, QString> env{{QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QString()}};
    const QString flags = qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS")
                              .remove(QStringLiteral("--no-sandbox"))
                              .simplified();
    env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), flags.isEmpty() ? QString() : flags);
    QVERIFY2(wizard.start(service.hostAndPort(), QStringLiteral("http"), env, true),
             qPrintable(wizard.transcript()));

    const QString password = QStringLiteral("sandboxed-Pa55");
    QVERIFY2(wizard.walkTo(4, password), qPrintable(wizard.transcript()));
    // The wizard by its own process (setpriv runs it in its place), not by its program's name: other
    // tests run the same program side by side, with the sandbox off.
    const qint64 wizardPid = wizard.pid();
    bool found = false;
    for (const Process &p : liveProcesses())
        found |=
            p.pid == wizardPid && p.commandLine.startsWith(QByteArray(wizard.program().toLocal8Bit() + ' '));
    QVERIFY2(found, "the wizard's process was not found");
    if (root)
        QVERIFY2(statusField(wizardPid, "Uid").startsWith("65534 "),
                 statusField(wizardPid, "Uid").constData());

    // Once the form has loaded, its renderer holds the page the password is written into; it is still
    // there after the order's acceptance, with the service's answer.
    QVERIFY2(wizard.waitFor(QStringLiteral("browser"), MachineWaitMs,
                            [](const QJsonObject &l) {
                                return l.value(QStringLiteral("load")).toInt() >= 1 &&
                                       !l.value(QStringLiteral("busy")).toBool();
                            }),
             qPrintable(wizard.transcript()));
    const QString withTheForm = unsandboxedRenderers(wizardPid);
    QVERIFY2(withTheForm.isEmpty(), qPrintable(withTheForm));

    // Another process of the same user cannot open the engine host's channel through /proc, nor any of
    // its descriptors: the channel is a socket, and the host is not dumpable. (It could open a pipe of
    // a process of that user that is dumpable, as the host's channel was.)
    QProcess dumpable;
    const QStringList pipeline{QStringLiteral("sh"), QStringLiteral("-c"),
                               QStringLiteral("sleep 600 | sleep 601")};
    dumpable.start(::geteuid() == 0 ? QStringLiteral("setpriv") : pipeline[0],
                   ::geteuid() == 0
                       ? QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                     QStringLiteral("--clear-groups")} +
                             pipeline
                       : pipeline.mid(1));
    QVERIFY(dumpable.waitForStarted(MachineWaitMs));
    qint64 reader = 0;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const Process &p : liveProcesses()) {
                if (p.parent == dumpable.processId() && p.commandLine == "sleep 601")
                    reader = p.pid;
            }
            return reader != 0;
        }(),
        MachineWaitMs);
    const bool pipeOpened = openableAsTheWizardsUser(QStringLiteral("/proc/%1/fd/0").arg(reader));
    for (const Process &p : descendants(liveProcesses(), dumpable.processId()))
        ::kill(pid_t(p.pid), SIGKILL);
    dumpable.kill();
    dumpable.waitForFinished(MachineWaitMs);
    QVERIFY2(pipeOpened, "the probe could not open a pipe of a dumpable process of its own user");
    qint64 host = 0;
    QByteArray channel;
    for (const Process &p : liveProcesses()) {
        const QList<QByteArray> arguments = procFile(p.pid, "cmdline").split('\0');
        if (p.parent == wizardPid && arguments.size() > 1 && arguments[1].startsWith("--channel=")) {
            host = p.pid;
            channel = arguments[1].mid(10);
        }
    }
    QVERIFY2(host, "the engine host was not found");
    for (const QByteArray &fd : {channel, QByteArray("0"), QByteArray("1"), QByteArray("2")})
        QVERIFY2(!openableAsTheWizardsUser(QStringLiteral("/proc/%1/fd/%2").arg(host).arg(QLatin1String(fd))),
                 fd.constData());

    const bool accepted =
        wizard
            .waitFor(QStringLiteral("accepted"), MachineWaitMs,
                     [](const QJsonObject &l) { return l.value(QStringLiteral("accepted")).toBool(); })
            .has_value();
    if (!accepted) {
        // QtTest shortens a failure's message: what the wizard said, its engine's complaints and the
        // service's view in full.
        QStringList said;
        for (const QJsonObject &line : wizard.said())
            said << QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact));
        qInfo("the wizard said:\n%s\nits standard error:\n%s\nthe service's requests:\n%s",
              qPrintable(said.join(QLatin1Char('\n'))), qPrintable(wizard.errors()),
              qPrintable(service.requestLog()));
    }
    QVERIFY2(accepted, qPrintable(wizard.transcript()));
    // The order went through the sandboxed engine, password and all.
    const QList<QJsonObject> orders = service.orders();
    QCOMPARE(orders.size(), 1);
    QCOMPARE(orders[0].value(QStringLiteral("result")).toString(), QStringLiteral("accepted"));
    QCOMPARE(orders[0].value(QStringLiteral("passwordPbkdf2Sha256")).toString(),
             StandInService::passwordKey(orders[0], password));
    const QString withTheAnswer = unsandboxedRenderers(wizardPid);
    QVERIFY2(withTheAnswer.isEmpty(), qPrintable(withTheAnswer));

    // The session's end ends the wizard, and its engine with it.
    wizard.sendSessionEnd();
    QVERIFY2(wizard.waitForExit(), qPrintable(wizard.transcript()));
    QCOMPARE(wizard.exitStatus(), QProcess::NormalExit);
    QVERIFY2(wizard.exitCode() == 0, qPrintable(wizard.transcript()));
    QVERIFY2(wizard.waitForNoLeftovers(), qPrintable(wizard.describeLeftovers()));
}

QTEST_MAIN(TestSandbox)
#include "tst_sandbox.moc"
