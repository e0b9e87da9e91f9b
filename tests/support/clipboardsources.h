// The programs a test starts to put something on the clipboard. A test may stop one (SIGSTOP) to play a
// source that never answers; ending it continues it first, so that it can end.
#pragma once

#include <QProcess>

#include <memory>
#include <vector>

namespace tavik::test {

// Ends `process` if it runs, stopped or not, and waits until it has.
void endSource(QProcess *process);

// Stops `process` (SIGSTOP) and returns true once the system shows it stopped (state T): a stopped source
// answers nothing asked from then on.
bool stopSource(QProcess *process);

class ClipboardSources {
public:
    ClipboardSources() = default;
    ClipboardSources(const ClipboardSources &) = delete;
    ClipboardSources &operator=(const ClipboardSources &) = delete;
    ~ClipboardSources() { endAll(); }

    // Keeps a started source until endAll(); returns it.
    QProcess *keep(std::unique_ptr<QProcess> process);
    // Ends every source kept so far.
    void endAll();

private:
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

} // namespace tavik::test
