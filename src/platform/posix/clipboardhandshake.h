// The handshake between the GUI thread and a clipboard reader's worker thread.
//
// The GUI thread asks for the clipboard's text and waits only a short while; the worker, which sleeps in
// poll() on its display connection, is woken through a pipe, takes the newest request and answers it
// when it can. Requests are numbered, and the GUI thread takes only the answer to its own: an answer that
// comes after its reader gave up is never mistaken for the next one's. The X11 and the Wayland readers
// both work so.
#pragma once

#include "platform/posix/filedescriptor.h"
#include "platform/services.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace tavik {

class ClipboardHandshake {
public:
    ClipboardHandshake() = default;
    ClipboardHandshake(const ClipboardHandshake &) = delete;
    ClipboardHandshake &operator=(const ClipboardHandshake &) = delete;
    ~ClipboardHandshake();

    // Makes the wake pipe; false when it cannot be made.
    bool open();
    // Runs `work` on the worker thread.
    void start(std::function<void()> work);
    // Ends the worker's loop at its next turn and waits for the thread. The worker calls it before it
    // frees what the thread uses; later calls do nothing.
    void stop();

    // From the GUI thread: the answer to a new request, or ok = false when none came within `limit`.
    ClipboardRead ask(std::chrono::milliseconds limit);

    // From the worker thread. The descriptor to poll for requests:
    int wakeDescriptor() const { return m_wake.read.get(); }
    // At the start of each turn: false once stop() was called; otherwise true, with `request` the newest
    // request not taken before, 0 when none came since.
    bool nextTurn(std::uint64_t *request);
    // Empties the wake pipe once poll() found it readable.
    void drainWake();
    // The answer to the request `*pending` names, which the GUI thread takes if it still waits for it;
    // `*pending` becomes 0. False, and nothing answered, when it was 0 already.
    bool answer(std::uint64_t *pending, const ClipboardRead &result);

private:
    void wake(char byte);

    // Shared between the threads, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_answered;
    std::uint64_t m_requested = 0;
    std::uint64_t m_answeredRequest = 0;
    ClipboardRead m_answer;
    bool m_stop = false;

    Pipe m_wake;
    std::uint64_t m_taken = 0; // the worker's: the last request nextTurn() gave
    std::thread m_thread;
};

} // namespace tavik
