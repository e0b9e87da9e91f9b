/*
 * Runs the wizard as a child process, reads its standard output as one JSON object per line, and
 * drives it with real mouse clicks and key strokes sent by xdotool. start() builds the environment
 * and the command line and returns once the "shown" line arrives. readLines() feeds the shared
 * list of lines and keeps the control positions of the newest "step" line, which click() then
 * uses, so a page's step must have been read before its controls are clicked. Waits move a cursor
 * through that list, while said() and hasSaid() look at the whole of it. What outlives the wizard
 * is found through /proc, by descendants noted while it still ran and by a marker in the
 * environment.
 */
#include "wizardprocess.h"

#include "engine/protocol.h"
#include "support/x11atoms.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

#include <QUuid>
#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace tavik::test {

namespace {

// Serves as both user and group id, for setpriv and for chown.
constexpr uid_t Nobody = 65534;

// walkTo() types these one by one and presses Return after each.
const QStringList Competitors = {"http://rival-1.example/", "http://rival-2.example/",
                                 "http://rival-3.example/", "http://rival-4.example/",
                                 "http://rival-5.example/", "http://rival-6.example/",
                                 "http://rival-7.example/", "http://rival-8.example/",
                                 "http://rival-9.example/", "http://rival-10.example/"};

// The files an unprivileged wizard runs from. The build may sit in a folder only its owner can enter (a
// clone under /root or a private home, a folder from mktemp -d), where nobody cannot reach it: the
// wizard, its engine's module and host, and the sanitizers' suppression lists are copied once into a
// temporary folder everyone can read, removed when the test program ends.
struct UnprivilegedFiles {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/tavik-unprivileged-XXXXXX")};
    QString wizard;
    QString module;
    // Its size also numbers a copy whose file name is already taken.
    QHash<QString, QString> copied; // original path -> copy
    // Stays false unless the wizard, the module and the host were all copied; checked before any
    // path here is used.
    bool ok = false;

    UnprivilegedFiles()
    {
        // QTemporaryDir creates its folder for the owner alone, so it has to be opened to others
        // before nobody can reach the copies.
        if (!dir.isValid() ||
            !QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                   QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                   QFile::ExeOther))
            return;
        const QString moduleFolder = QFileInfo(QStringLiteral(TAVIK_TEST_ENGINE_MODULE)).path();
        // These three are copied before any suppression list, so a list of the same name gets the
        // numbered name and the host keeps the one it is looked up by.
        wizard = copy(QStringLiteral(TAVIK_WIZARD_PROCESS));
        module = copy(QStringLiteral(TAVIK_TEST_ENGINE_MODULE));
        const QString host =
            copy(moduleFolder + QLatin1Char('/') + QLatin1String(tavik::engine::HostProgramName));
        ok = !wizard.isEmpty() && !module.isEmpty() && !host.isEmpty();
    }

    // A copy readable by everyone (and runnable where the original is), under the original's name so
    // that the engine's host sits beside its module; empty when it cannot be made.
    QString copy(const QString &path)
    {
        // A suppression list named in several sanitizer variables is copied once, and each
        // variable gets the same path.
        if (copied.contains(path))
            return copied.value(path);
        const QFileInfo original(path);
        QString file = dir.filePath(original.fileName());
        // QFile::copy() refuses to overwrite, so a second file of the same name needs another one.
        // With the three programs and one list "a.supp" copied, an "a.supp" from another folder
        // becomes "4-a.supp".
        if (QFileInfo::exists(file))
            file = dir.filePath(QStringLiteral("%1-%2").arg(copied.size()).arg(original.fileName()));
        // Set outright, because QFile::copy() hands on the original's permissions, which may shut
        // others out.
        QFile::Permissions permissions =
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        if (original.isExecutable())
            permissions |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
        if (!QFile::copy(path, file) || !QFile::setPermissions(file, permissions))
            return QString();
        copied.insert(path, file);
        return file;
    }

    // Sanitizer options whose suppression lists point at the copies.
    QString options(const QString &value)
    {
        // For example "halt_on_error=1:suppressions=/src/a.supp" keeps its first part, and the
        // second then names the copy of a.supp in the temporary folder.
        QStringList parts = value.split(QLatin1Char(':'));
        for (QString &part : parts) {
            if (part.startsWith(QLatin1String("suppressions=")))
                part = QStringLiteral("suppressions=") + copy(part.mid(int(qstrlen("suppressions="))));
        }
        return parts.join(QLatin1Char(':'));
    }
};

// Built on the first call, so a test program that never needs the wizard to run as nobody copies
// nothing.
UnprivilegedFiles &unprivilegedFiles()
{
    static UnprivilegedFiles files;
    return files;
}

// Blocks until xdotool has ended. A program that cannot be started gives a negative result, so a
// missing xdotool is reported as false too.
bool xdotool(const QStringList &args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

} // namespace

// The configuration folder exists from here on, so a test can put a settings file in it, or spoil
// the folder, before start(). The marker is unique to this object, which keeps leftovers() from
// counting another wizard's processes.
WizardProcess::WizardProcess()
    : m_configHome(m_dir.filePath(QStringLiteral("config"))),
      m_marker(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    QDir().mkpath(m_configHome);
}

// Reached with the wizard still running when a test returns early on a failed check; it is killed
// and collected before the members go.
WizardProcess::~WizardProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(MachineWaitMs);
    }
}

QString WizardProcess::settingsFile() const
{
    return m_configHome + QStringLiteral("/Tavik Wizard.ini");
}

// Whoever is not root runs the wizard as themselves, so there is nothing to try. As root the
// copies are made and then tested as nobody, because root's own access would prove nothing.
bool WizardProcess::unprivilegedCanRun()
{
    if (::geteuid() != 0)
        return true;
    const UnprivilegedFiles &files = unprivilegedFiles();
    if (!files.ok)
        return false;
    const QString check = QStringLiteral("test -x \"$0\" && test -r \"$1\" && test -x \"${1%/*}/%1\"")
                              .arg(QLatin1String(tavik::engine::HostProgramName));
    return QProcess::execute(QStringLiteral("setpriv"),
                             {QStringLiteral("--reuid=%1").arg(Nobody),
                              QStringLiteral("--regid=%1").arg(Nobody), QStringLiteral("--clear-groups"),
                              QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), check,
                              files.wizard, files.module}) == 0;
}

// Returns false when the files for nobody are not ready, when the process does not start, or when
// it ends or stays silent before its "shown" line. Anything a test does to the settings has to be
// done before this call.
bool WizardProcess::start(const QString &apiHost, const QString &scheme, const QHash<QString, QString> &env,
                          bool unprivileged)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_configHome);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("TAVIK_TEST_PROCESS"), m_marker);
    // Only root has privileges to drop; for any other user the flag changes nothing.
    const bool asNobody = unprivileged && ::geteuid() == 0;
    if (asNobody && !unprivilegedFiles().ok)
        return false;
    m_program = asNobody ? unprivilegedFiles().wizard : QStringLiteral(TAVIK_WIZARD_PROCESS);
    QString program = m_program;
    QStringList args = {QStringLiteral("--api"),
                        apiHost,
                        QStringLiteral("--scheme"),
                        scheme,
                        QStringLiteral("--module"),
                        asNobody ? unprivilegedFiles().module : QStringLiteral(TAVIK_TEST_ENGINE_MODULE)};
    if (m_holdCompletion)
        args << QStringLiteral("--hold-completion") << QStringLiteral("1");
    if (m_waitLimitMs > 0)
        args << QStringLiteral("--wait-limit") << QString::number(m_waitLimitMs);
    if (asNobody) {
        // A home and a runtime folder of its own; no session bus (the one here admits root only).
        for (const char *name : {"home", "runtime"}) {
            const QString folder = m_dir.filePath(QLatin1String(name));
            QDir().mkpath(folder);
            if (::chown(QFile::encodeName(folder).constData(), Nobody, Nobody) != 0)
                return false;
            ::chmod(QFile::encodeName(folder).constData(), 0700);
        }
        // The settings belong to that user, with the permissions the test gave them.
        QStringList owned = {m_configHome};
        // When the configuration path is itself a file this list is empty, and only the path
        // changes owner.
        for (const QString &name : QDir(m_configHome).entryList(QDir::Files | QDir::Hidden))
            owned << QDir(m_configHome).filePath(name);
        // Changing the owner leaves the read and write bits alone, so a file with mode 0444 stays
        // read-only for its new owner.
        for (const QString &path : owned) {
            if (::chown(QFile::encodeName(path).constData(), Nobody, Nobody) != 0)
                return false;
        }
        environment.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("runtime")));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("no-bus")));
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
        // The lists named in these variables may lie where nobody cannot read them.
        for (const char *name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
            const QString key = QLatin1String(name);
            if (environment.contains(key))
                environment.insert(key, unprivilegedFiles().options(environment.value(key)));
        }
        // Where it starts, it can enter (the test's own folder may be closed to it).
        m_process.setWorkingDirectory(m_dir.path());
        // The command becomes "setpriv --reuid=65534 --regid=65534 --clear-groups -- <wizard>
        // --api ...". setpriv replaces itself with the wizard, so processId() is still the
        // wizard's own, which signals and the search for descendants rely on.
        args.prepend(program);
        args = QStringList{QStringLiteral("--reuid=%1").arg(Nobody), QStringLiteral("--regid=%1").arg(Nobody),
                           QStringLiteral("--clear-groups"), QStringLiteral("--")} +
               args;
        program = QStringLiteral("setpriv");
    }
    if (!m_coreFolder.isEmpty()) {
        // Comes after the block above, so the core folder wins over the working directory set
        // there.
        m_process.setWorkingDirectory(m_coreFolder);
        // Runs in the child between fork and exec, so the test program's own limit is not touched.
        m_process.setChildProcessModifier([] {
            const rlimit unlimited = {RLIM_INFINITY, RLIM_INFINITY};
            ::setrlimit(RLIMIT_CORE, &unlimited);
        });
        // A sanitizer build would otherwise write none.
        const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
        // Appended last so that it overrides an earlier setting: "a=1" becomes
        // "a=1:disable_coredump=0", and an empty value gets no leading colon.
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("disable_coredump=0"));
    }
    // Applied last, so the caller's values beat everything set above. A null string removes the
    // variable, while an empty one sets it to nothing.
    for (auto it = env.begin(); it != env.end(); ++it) {
        if (it.value().isNull())
            environment.remove(it.key());
        else
            environment.insert(it.key(), it.value());
    }
    m_process.setProcessEnvironment(environment);
    m_process.start(program, args);
    if (!m_process.waitForStarted(MachineWaitMs))
        return false;
    const std::optional<QJsonObject> shown = waitFor(QStringLiteral("shown"));
    if (!shown)
        return false;
    // Kept for sendCloseRequest(), which addresses its event to this window.
    m_window = shown->value(QStringLiteral("window")).toInteger();
    return true;
}

// Takes what has arrived without waiting for more. An unfinished line stays in m_buffer until its
// newline comes, so a JSON object split over two reads is parsed once, whole.
void WizardProcess::readLines()
{
    m_stderr += m_process.readAllStandardError();
    const QByteArray output = m_process.readAllStandardOutput();
    m_output += output;
    m_buffer += output;
    qsizetype end;
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        // A line that is not a JSON object becomes an empty one. It is still added to the list but
        // has no event name to match.
        const QJsonObject line = QJsonDocument::fromJson(m_buffer.left(end)).object();
        m_buffer.remove(0, end + 1);
        // Noted as the line is read, whether or not anyone waits for it, so the step and the
        // positions belong to the newest page read.
        if (line.value(QStringLiteral("event")) == QLatin1String("step")) {
            m_step = line.value(QStringLiteral("step")).toInt();
            m_at = line.value(QStringLiteral("at")).toObject();
        }
        m_lines.append(line);
    }
}

// Leaves the cursor of the waits where it is, so looking here takes no line away from a later
// waitFor().
const QList<QJsonObject> &WizardProcess::said()
{
    readLines();
    return m_lines;
}

// Also finds lines that a wait has already passed over.
bool WizardProcess::hasSaid(const QString &event)
{
    for (const QJsonObject &line : said()) {
        if (line.value(QStringLiteral("event")).toString() == event)
            return true;
    }
    return false;
}

// Without a match function the first unread line with this event name will do.
std::optional<QJsonObject> WizardProcess::waitFor(const QString &event, int timeoutMs,
                                                  const std::function<bool(const QJsonObject &)> &match)
{
    return waitForLine(
        [&](const QJsonObject &line) {
            return line.value(QStringLiteral("event")).toString() == event && (!match || match(line));
        },
        timeoutMs);
}

// Each line is offered to one wait only, and those that do not match are passed over for good. If
// "step 1", "message" and "step 2" are unread, waiting for step 2 uses up all three, and a later
// wait for "message" needs a new one; hasSaid() still finds the old one.
std::optional<QJsonObject> WizardProcess::waitForLine(const std::function<bool(const QJsonObject &)> &match,
                                                      int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Reading comes before the checks for time and exit, so the last lines of a wizard that
        // has just ended are still examined.
        readLines();
        while (m_taken < m_lines.size()) {
            const QJsonObject &line = m_lines[m_taken++];
            if (match(line))
                return line;
        }
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return std::nullopt;
        // Waits in slices of 1 to 200 ms: with 5000 ms left it waits at most 200, and near the end
        // never less than 1, so the loop does not spin.
        m_process.waitForReadyRead(int(std::clamp<qint64>(deadline.remainingTime(), 1, 200)));
    }
}

// The line holds a control's position as [x, y] on the screen. A key it does not have gives an
// empty array and so false, without a click.
bool WizardProcess::clickAt(const QJsonObject &line, const QString &key)
{
    const QJsonArray at = line.value(key).toArray();
    if (at.size() != 2)
        return false;
    // Two clicks at one place within the double-click time make a double click; a user's separate
    // clicks are further apart.
    QThread::msleep(450);
    return xdotool({QStringLiteral("mousemove"), QString::number(at[0].toInt()),
                    QString::number(at[1].toInt()), QStringLiteral("click"), QStringLiteral("1")});
}

// Reads first, so that a page that has just appeared supplies the positions.
bool WizardProcess::click(const QString &control)
{
    readLines();
    return clickAt(m_at, control);
}

// The keys go to whatever has the focus, so click the field first. The "--" lets a text begin with
// a dash.
bool WizardProcess::type(const QString &text)
{
    return xdotool(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("2"), QStringLiteral("--"), text});
}

// Expects the wizard on its first page and goes forward up to the given one, waiting for each new
// step before clicking there. walkTo(2) presses continue, waits for step 1, enters the website,
// presses continue and waits for step 2. The page it arrives at is left unfilled.
bool WizardProcess::walkTo(int page, const QString &password, const QString &website)
{
    auto step = [this](int n) {
        return waitFor(QStringLiteral("step"), MachineWaitMs,
                       [n](const QJsonObject &l) { return l.value(QStringLiteral("step")).toInt() == n; })
            .has_value();
    };
    readLines();
    // The line for step 0 may already have been read and passed over, and waiting for it again
    // would run into the timeout.
    if (m_step != 0 && !step(0))
        return false;
    if (page >= 1 && !(click(QStringLiteral("continue")) && step(1)))
        return false;
    if (page >= 2) {
        if (!click(QStringLiteral("website")) || !type(website) || !click(QStringLiteral("continue")) ||
            !step(2))
            return false;
    }
    if (page >= 3) {
        if (!click(QStringLiteral("competitors")))
            return false;
        for (const QString &line : Competitors) {
            if (!type(line) || !xdotool({QStringLiteral("key"), QStringLiteral("Return")}))
                return false;
        }
        if (!click(QStringLiteral("continue")) || !step(3))
            return false;
    }
    // The address is fixed here; killedRightAfter() stops at page 3 to type one of its own.
    if (page >= 4) {
        // A saved address may be in the field already: replace it.
        if (!click(QStringLiteral("email")) || !xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")}) ||
            !type(QStringLiteral("me@my-shop.example")) || !click(QStringLiteral("password")) ||
            !type(password) || !click(QStringLiteral("continue")) || !step(4))
            return false;
    }
    return true;
}

// Sends the wizard's window the message a window manager sends when the user closes it. True means
// that the X server accepted the event, not that the wizard has closed.
bool WizardProcess::sendCloseRequest()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    // xcb_connect() returns an object even on failure, and that one has to be disconnected as
    // well.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(m_window);
    event.type = internAtom(connection, "WM_PROTOCOLS");
    event.data.data32[0] = internAtom(connection, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // Checked, so the server has taken the request before the connection closes: a server may drop
    // what a client sent just before it hung up.
    xcb_generic_error_t *error = xcb_request_check(
        connection, xcb_send_event_checked(connection, 0, xcb_window_t(m_window), XCB_EVENT_MASK_NO_EVENT,
                                           reinterpret_cast<const char *>(&event)));
    // No error object means success; otherwise it belongs to the caller and is freed here.
    const bool ok = !error;
    free(error);
    xcb_disconnect(connection);
    return ok;
}

void WizardProcess::sendSessionEnd()
{
    m_process.write("session-end\n");
    // QProcess only buffers what is written; with no event loop running, this wait is what sends
    // it.
    m_process.waitForBytesWritten(MachineWaitMs);
}

// The descendants are noted first: once the wizard is dead they get another parent, and the chain
// leading to it is gone. It does not wait for the end; waitForExit() does.
void WizardProcess::kill9()
{
    rememberFamily();
    sendSignal(SIGKILL);
}

// Call it only while the wizard runs, since processId() is 0 afterwards.
void WizardProcess::sendSignal(int signal)
{
    ::kill(pid_t(m_process.processId()), signal);
}

// Empty when the wizard ends or gives no answer in time, which a caller can tell from an answer of
// 0.
std::optional<int> WizardProcess::dumpable()
{
    m_process.write("dumpable\n");
    m_process.waitForBytesWritten(MachineWaitMs);
    const std::optional<QJsonObject> answer = waitFor(QStringLiteral("dumpable"));
    return answer ? std::optional<int>(answer->value(QStringLiteral("dumpable")).toInt()) : std::nullopt;
}

// Gives the milliseconds from before the write until the answer is read. The limit applies to the
// write and to the answer separately.
std::optional<qint64> WizardProcess::ping(int timeoutMs)
{
    QElapsedTimer took;
    took.start();
    m_process.write("ping\n");
    m_process.waitForBytesWritten(timeoutMs);
    if (!waitFor(QStringLiteral("pong"), timeoutMs))
        return std::nullopt;
    return took.elapsed();
}

// Notes the descendants while the wizard may still be there. After kill9() this can only add to
// those already noted.
bool WizardProcess::waitForExit(int timeoutMs)
{
    rememberFamily();
    const QDeadlineTimer deadline(timeoutMs);
    while (m_process.state() != QProcess::NotRunning) {
        // Output is taken in while waiting, and once more after the end for what came last.
        readLines();
        if (deadline.hasExpired())
            return false;
        m_process.waitForFinished(int(std::clamp<qint64>(deadline.remainingTime(), 1, 200)));
    }
    readLines();
    return true;
}

QString WizardProcess::errors()
{
    readLines();
    return QString::fromLocal8Bit(m_stderr);
}

QByteArray WizardProcess::output()
{
    readLines();
    return m_output;
}

QString WizardProcess::transcript()
{
    QStringList lines;
    for (const QJsonObject &line : said())
        lines << QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact));
    // QtTest cuts long messages: the end matters most.
    const QString text = lines.join(QLatin1Char('\n')) + QStringLiteral("\n--- standard error:\n") + errors();
    return text.right(4000);
}

namespace {

// A process's parent and start time from /proc/<pid>/stat (fields 4 and 22, counted after the name,
// which may hold anything but ends at the last ')'), and whether it is a zombie.
struct ProcessStat {
    qint64 parent = 0;
    // Only ever compared for equality, so it stays as text.
    QByteArray started;
    bool zombie = false;
};

std::optional<ProcessStat> processStat(qint64 pid)
{
    // A process can end between being listed and being read; it then counts as absent.
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = file.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // Skipping ") " makes index 0 field 3, the state. The parent, field 4, is then at index 1 and
    // the start time, field 22, at index 19, hence the 20 entries needed.
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() < 20)
        return std::nullopt;
    return ProcessStat{fields.at(1).toLongLong(), fields.at(19), fields.at(0) == "Z"};
}

QList<qint64> processIds()
{
    QList<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        // /proc also has folders that are not processes, such as "sys"; their names do not convert
        // to a number.
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number)
            pids.append(pid);
    }
    return pids;
}

} // namespace

// Adds to m_family and removes nothing, so repeated calls gather processes that came and went.
void WizardProcess::rememberFamily() const
{
    const qint64 wizard = m_process.processId();
    if (wizard <= 0)
        return;
    // Everything is read first, so that the climb from child to parent works on one table instead
    // of a changing /proc.
    QHash<qint64, ProcessStat> stats;
    for (const qint64 pid : processIds()) {
        if (const std::optional<ProcessStat> stat = processStat(pid))
            stats.insert(pid, *stat);
    }
    for (auto it = stats.cbegin(); it != stats.cend(); ++it) {
        // Below the wizard, however deep (the host, its zygotes, their renderers).
        for (qint64 up = it->parent; up > 1 && stats.contains(up); up = stats.value(up).parent) {
            // With wizard 100, host 101, zygote 102 and renderer 103, the climb from 103 goes 102,
            // 101, 100 and 103 is noted. It starts at the parent, so the wizard itself is not
            // noted.
            if (up == wizard) {
                m_family.insert(it.key(), it->started);
                break;
            }
        }
    }
}

// Uses two signs, as either can miss a process: the noted family lacks those started after the
// last look, and the marker fails where an environment cannot be read or no longer holds it. A
// running wizard carries the marker too, so ask after waitForExit().
QList<qint64> WizardProcess::leftovers() const
{
    QList<qint64> alive;
    const QByteArray tag = "TAVIK_TEST_PROCESS=" + m_marker.toLatin1();
    for (const qint64 pid : processIds()) {
        const std::optional<ProcessStat> stat = processStat(pid);
        // A zombie has ended; only its parent has not collected it yet.
        if (!stat || stat->zombie)
            continue;
        // A process number can be used again; only the same start time shows that it is the same
        // process.
        const bool remembered = m_family.contains(pid) && m_family.value(pid) == stat->started;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        // The entries are separated by NUL bytes and compared whole.
        const bool marked = environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(tag);
        if (remembered || marked)
            alive.append(pid);
    }
    return alive;
}

// Descendants may need a moment to end after the wizard, so this asks repeatedly until none is
// left.
bool WizardProcess::waitForNoLeftovers(int timeoutMs) const
{
    return waitByClock([this] { return leftovers().isEmpty(); }, timeoutMs);
}

// Looks at /proc afresh, so it can come back empty if the last process ended after the wait gave
// up.
QString WizardProcess::describeLeftovers() const
{
    QStringList left;
    for (const qint64 pid : leftovers()) {
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
        commandLine.open(QIODevice::ReadOnly);
        // The arguments in cmdline are separated by NUL bytes, which would cut the printed message
        // short.
        left << QStringLiteral("%1 %2").arg(pid).arg(
            QString::fromLocal8Bit(commandLine.readAll().replace('\0', ' ')));
    }
    return left.join(QLatin1String("; "));
}

// Tests the condition before looking at the clock, so one that already holds succeeds even with a
// limit of 0. The thread sleeps between tests and runs no event loop, so the condition has to
// fetch any new state itself.
bool waitByClock(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QThread::msleep(20);
    }
    return true;
}

} // namespace tavik::test
