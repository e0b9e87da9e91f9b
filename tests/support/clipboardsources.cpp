#include "support/clipboardsources.h"
#include "support/patience.h"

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

QProcess *ClipboardSources::keep(std::unique_ptr<QProcess> process)
{
    m_processes.push_back(std::move(process));
    return m_processes.back().get();
}

void ClipboardSources::endAll()
{
    for (auto &process : m_processes)
        endSource(process.get());
    m_processes.clear();
}

} // namespace tavik::test
