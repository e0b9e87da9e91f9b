/*
 * Holds test child processes and controls them by signals. Processes handed to the keeper stay
 * alive until endAll(), which ends each one the same way as a single source.
 */
#include "support/clipboardsources.h"
#include "support/patience.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTest>

#include <csignal>

namespace tavik::test {

void endSource(QProcess *process)
{
    if (!process || process->state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(process->processId()), SIGCONT);
    process->kill();
    process->waitForFinished(PatienceMs);
}

bool stopSource(QProcess *process)
{
    if (!process || process->state() != QProcess::Running)
        return false;
    const pid_t pid = pid_t(process->processId());
    // The signal takes effect some time after kill() returns, so the state is polled below.
    if (::kill(pid, SIGSTOP) != 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    QDeadlineTimer deadline(PatienceMs);
    while (!deadline.hasExpired()) {
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        // The state follows the program's name, which ends at the last ')'.
        const QByteArray line = stat.readAll();
        stat.close();
        const qsizetype name = line.lastIndexOf(')');
        // In "42 (app) T 1" the last ')' is at 7 and the state at 9.
        if (name >= 0 && line.mid(name + 2, 1) == "T")
            return true;
        QTest::qWait(5);
    }
    return false;
}

QProcess *ClipboardSources::keep(std::unique_ptr<QProcess> process)
{
    m_processes.push_back(std::move(process));
    // The pointer stays valid as the vector grows, because only the owning pointers move.
    return m_processes.back().get();
}

void ClipboardSources::endAll()
{
    for (auto &process : m_processes)
        endSource(process.get());
    m_processes.clear();
}

} // namespace tavik::test
