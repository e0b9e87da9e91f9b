// Drives the wizard as a process of its own (wizardprocess) on the real X server: real clicks and keys
// through xdotool, the window's close box as a window manager sends it, the session's end, kill -9, and
// what the wizard says on its standard output.
#pragma once

#include "support/patience.h"

#include <QHash>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <functional>
#include <optional>

namespace tavik::test {

// Waits by the clock, handling no events, until `condition` holds; false when the time passed first.
// What it waits for happens in other processes, and QTRY's count of its own steps ran out within
// seconds in a sanitizer run by an ordinary user, with the engine's host still ending.
bool waitByClock(const std::function<bool()> &condition, int timeoutMs = MachineWaitMs);

class WizardProcess {
public:
    WizardProcess();
    ~WizardProcess();

    // The folder the child's settings file lives in (XDG_CONFIG_HOME), and the file itself.
    QString configHome() const { return m_configHome; }
    void setConfigHome(const QString &folder) { m_configHome = folder; }
    QString settingsFile() const;

    // Starts the wizard against `apiHost`, with `env` changed as given (a null value removes a
    // variable). When `unprivileged` and the tests run as root, the wizard runs as nobody, so that
    // file permissions apply to it.
    bool start(const QString &apiHost, const QString &scheme = QStringLiteral("http"),
               const QHash<QString, QString> &env = {}, bool unprivileged = false);
    // Whether an unprivileged start can work here: when the tests run as root, nobody must be able to
    // run the wizard and its engine's host and read the engine's module, from copies in a folder it can
    // enter (the build itself may sit in a folder closed to it).
    static bool unprivilegedCanRun();
    // The program the last start ran (for an unprivileged start as root, the copy).
    QString program() const { return m_program; }
    // From the next start on: the order, once accepted, is never completed (see wizardprocess_main.cpp).
    void setHoldCompletion(bool hold) { m_holdCompletion = hold; }
    // From the next start on: the wizard runs in `folder` and may write a core file of any size there
    // (whether it does is the kernel's decision: kernel.core_pattern, fs.suid_dumpable, dumpable).
    void setCoreFolder(const QString &folder) { m_coreFolder = folder; }
    // From the next start on: the order exchange's limit for one browser wait (0: the program's own).
    void setWaitLimitMs(int ms) { m_waitLimitMs = ms; }

    // Waits for the next line with this event (and a match), skipping others; nullopt after the time.
    std::optional<QJsonObject> waitFor(const QString &event, int timeoutMs = MachineWaitMs,
                                       const std::function<bool(const QJsonObject &)> &match = nullptr);
    // Waits for the next line that matches, whatever its event.
    std::optional<QJsonObject> waitForLine(const std::function<bool(const QJsonObject &)> &match,
                                           int timeoutMs = MachineWaitMs);
    // Every line said so far.
    const QList<QJsonObject> &said();
    // True when a line with this event has been said so far.
    bool hasSaid(const QString &event);

    // Real input at the position the wizard reported for a control on the current page.
    bool click(const QString &control);
    bool clickAt(const QJsonObject &line, const QString &key);
    bool type(const QString &text);
    // Walks to `page` (1, 2, 3, or 4 by pressing ANALYSE!) with input the wizard takes, as a user would.
    bool walkTo(int page, const QString &password = QStringLiteral("secret-word"),
                const QString &website = QStringLiteral("http://www.my-shop.example/"));

    // The window manager's close box: WM_DELETE_WINDOW to the wizard's window.
    bool sendCloseRequest();
    // The session manager asks the application to save its data (the desktop is logging out).
    void sendSessionEnd();
    void kill9();
    void sendSignal(int signal);
    // Asks through standard input; nullopt when no answer came in time.
    std::optional<int> dumpable();
    // How long the wizard's event loop took to answer; nullopt when it never did.
    std::optional<qint64> ping(int timeoutMs = MachineWaitMs);
    qint64 pid() const { return m_process.processId(); }

    // Waits for the process to end; false when it is still running after the time.
    bool waitForExit(int timeoutMs = MachineWaitMs);
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    QString errors();
    // Its standard output so far, byte for byte.
    QByteArray output();
    // What the wizard said, then its standard error: for the message of a failed check.
    QString transcript();

    // Processes started for this wizard (browser-engine helpers included) that are still alive.
    QList<qint64> leftovers() const;
    // Waits by the clock until none of them is left; false when some still run after the time.
    bool waitForNoLeftovers(int timeoutMs = MachineWaitMs) const;
    // Those still alive, each with its command line: for the message of a failed check.
    QString describeLeftovers() const;

    int currentStep() const { return m_step; }

private:
    void readLines();
    // Notes the processes below the wizard as it is killed or waited for (its engine's host and
    // helpers), which leftovers() then follows by process: a helper that is not dumpable hides its
    // environment from other users' processes, and from the test when it is not root.
    void rememberFamily() const;

    QTemporaryDir m_dir;
    QString m_configHome;
    QString m_marker;
    // Process ID -> its start time (in /proc/<pid>/stat), of each process rememberFamily() saw.
    mutable QHash<qint64, QByteArray> m_family;
    QString m_program;
    QProcess m_process;
    QByteArray m_buffer;
    QByteArray m_output;
    QString m_coreFolder;
    QList<QJsonObject> m_lines;
    qsizetype m_taken = 0;
    QByteArray m_stderr;
    QJsonObject m_at;
    qint64 m_window = 0;
    int m_step = -1;
    bool m_holdCompletion = false;
    int m_waitLimitMs = 0;
};

} // namespace tavik::test
