/*
 * Requests and answers pass through fields under the mutex, while the pipe only wakes the worker
 * and the condition variable only wakes the asker. Each side therefore rechecks the numbers after
 * waking, and a spare wake-up does no harm.
 */
#include "platform/posix/clipboardhandshake.h"

#include <fcntl.h>
#include <unistd.h>

namespace tavik {

ClipboardHandshake::~ClipboardHandshake()
{
    stop();
}

bool ClipboardHandshake::open()
{
    return openPipe(&m_wake, O_CLOEXEC | O_NONBLOCK);
}

void ClipboardHandshake::start(std::function<void()> work)
{
    m_thread = std::thread(std::move(work));
}

void ClipboardHandshake::stop()
{
    // Also ends the destructor's call when stop() already ran or no thread was started.
    if (!m_thread.joinable())
        return;
    {
        // Released before join(): the worker needs this mutex in nextTurn() to see m_stop.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    wake(0);
    m_thread.join();
}

void ClipboardHandshake::wake(char byte)
{
    // The pipe never blocks; when it is full the worker is woken already.
    (void)!::write(m_wake.write.get(), &byte, 1);
}

ClipboardRead ClipboardHandshake::ask(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock<std::mutex> lock(m_mutex);
    const std::uint64_t request = ++m_requested;
    wake(1);
    // Waiting releases the mutex so that answer() can take it. While request 5 waits, a late
    // answer to 4 leaves the predicate false.
    if (!m_answered.wait_until(lock, deadline, [&] { return m_answeredRequest == request; }))
        return {false, QString()};
    return m_answer;
}

bool ClipboardHandshake::nextTurn(std::uint64_t *request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    *request = 0;
    if (m_stop)
        return false;
    // Requests 3 and 4 made since the last turn yield only 4.
    if (m_requested != m_taken)
        *request = m_taken = m_requested;
    return true;
}

void ClipboardHandshake::drainWake()
{
    char drain[64];
    // Ends only because the read end is non-blocking: an empty pipe gives -1.
    while (::read(m_wake.read.get(), drain, sizeof drain) > 0) {
    }
}

bool ClipboardHandshake::answer(std::uint64_t *pending, const ClipboardRead &result)
{
    if (!*pending)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answeredRequest = *pending;
        m_answer = result;
    }
    m_answered.notify_all();
    *pending = 0;
    return true;
}

} // namespace tavik
