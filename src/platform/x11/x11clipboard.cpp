#include "platform/x11/x11clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tavik {

namespace {

ClipboardRead qtClipboardText()
{
    return {true, QGuiApplication::clipboard()->text(QClipboard::Clipboard)};
}

template <typename T> struct FreeDeleter {
    void operator()(T *p) const { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter<T>>;

} // namespace

// The worker thread and its X connection.
//
// One read: the GUI thread posts a request number and waits. The worker asks the server who owns
// CLIPBOARD (one round trip, which also brings in every selection event sent before it), then answers
// from the last text read when XFixes reported no change of owner since, or starts a transfer: a
// ConvertSelection to a window made for this transfer alone, so that an answer is always known by the
// window it arrives at, however late. Answers carry the request number; the GUI thread takes only its
// own. A transfer that outlives its request goes on: while the clipboard stays the same its text is kept
// for the next read, and once the clipboard has changed it is finished quietly (an incremental transfer
// is drained so that its owner is not left waiting).
//
// No transfer keeps more than MaxTextBytes: a longer text reads as tooLong at once, kept as that until
// the clipboard changes (the owner is not asked again), and the rest of its incremental transfer is
// drained without keeping it, so that the owner finishes as it expects (simple owners serve nobody else
// meanwhile). No transfer is drained beyond MaxDrainBytes either: it is then dropped by destroying its
// window, which takes the property with it and tells an owner that watches the window (or gets
// BadWindow for its next chunk) that nobody listens any more. An owner that never ends its transfer is
// stopped so, and the worker does not go on reading it.
class X11Clipboard::Worker {
public:
    static std::unique_ptr<Worker> start(bool reuseUnchanged);
    ~Worker();

    // From the GUI thread: the answer to a new request, or ok = false when none came within `limit`.
    ClipboardRead read(std::chrono::milliseconds limit);

private:
    struct Transfer {
        std::uint64_t request = 0;
        std::uint64_t generation = 0;
        xcb_window_t owner = XCB_NONE;
        std::size_t target = 0;   // index into m_targets
        bool wanted = true;       // false once the clipboard changed: finish quietly
        bool incremental = false; // INCR: chunks arrive as new values of the property
        xcb_atom_t type = XCB_NONE;
        QByteArray data;
        std::size_t received = 0;  // bytes brought in so far, kept or not
        std::uint64_t started = 0; // order of creation, to drop the oldest abandoned ones first
    };

    Worker() = default;
    bool connect();
    void run();
    void processEvents();
    void handle(xcb_generic_event_t *event);
    void evaluate();
    void startTransfer(xcb_window_t owner);
    void convert(xcb_window_t window, const Transfer &transfer);
    void selectionNotify(const xcb_selection_notify_event_t *event);
    void propertyNotify(const xcb_property_notify_event_t *event);
    enum class PropertyRead { Failed, Read, TooLong };
    PropertyRead readProperty(xcb_window_t window, xcb_atom_t property, bool keep, std::size_t budget,
                              xcb_atom_t *type, QByteArray *data, std::size_t *length);
    void markTooLong(xcb_window_t window, Transfer &transfer);
    void settle(xcb_window_t window, const Transfer &transfer, const ClipboardRead &result);
    void finish(xcb_window_t window, const ClipboardRead &result);
    void dropTransfer(xcb_window_t window);
    void abandonTransfers();
    void limitAbandoned();
    void answer(const ClipboardRead &result);
    bool isText(xcb_atom_t type) const;
    QString decode(xcb_atom_t type, const QByteArray &data) const;
    xcb_atom_t atom(const char *name);

    // Shared with the GUI thread, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_answered;
    std::uint64_t m_requested = 0;
    std::uint64_t m_answeredRequest = 0;
    ClipboardRead m_answer;
    bool m_stop = false;

    // The worker's own from here on (the constructor sets them up before the thread starts).
    std::thread m_thread;
    int m_wake[2] = {-1, -1};
    bool m_reuseUnchanged = true;
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    xcb_window_t m_watchWindow = XCB_NONE;
    xcb_atom_t m_clipboard = XCB_NONE;
    xcb_atom_t m_utf8 = XCB_NONE;
    xcb_atom_t m_textPlainUtf8 = XCB_NONE;
    std::vector<xcb_atom_t> m_latin1Types;
    xcb_atom_t m_incr = XCB_NONE;
    xcb_atom_t m_property = XCB_NONE;
    std::vector<xcb_atom_t> m_targets;
    std::uint8_t m_xfixesEvent = 0; // 0: no XFixes, so no change is ever known and nothing is reused
    std::uint64_t m_generation = 0; // counts XFixes selection events: a new owner, or the owner gone
    xcb_window_t m_knownOwner = XCB_NONE;
    std::uint64_t m_pending = 0; // the request the GUI thread may still be waiting for, 0 when none
    xcb_window_t m_pendingTransfer = XCB_NONE;
    bool m_reevaluate = false;
    std::map<xcb_window_t, Transfer> m_transfers;
    std::uint64_t m_transfersStarted = 0;
    struct {
        bool valid = false;
        std::uint64_t generation = 0;
        xcb_window_t owner = XCB_NONE;
        ClipboardRead read;
    } m_last;
};

namespace {
// Transfers nobody waits for any more, kept for owners that may still answer; beyond this the oldest
// window is destroyed (a late owner then gets an error from the server instead of an answer).
constexpr std::size_t MaxAbandoned = 8;
// Read a property in pieces of this many 32-bit units.
constexpr std::uint32_t PropertyChunk = 1 << 20;
} // namespace

std::unique_ptr<X11Clipboard::Worker> X11Clipboard::Worker::start(bool reuseUnchanged)
{
    std::unique_ptr<Worker> worker(new Worker);
    worker->m_reuseUnchanged = reuseUnchanged;
    if (!worker->connect())
        return nullptr;
    worker->m_thread = std::thread([w = worker.get()] { w->run(); });
    return worker;
}

bool X11Clipboard::Worker::connect()
{
    if (pipe(m_wake) != 0)
        return false;
    fcntl(m_wake[0], F_SETFL, O_NONBLOCK);
    fcntl(m_wake[1], F_SETFL, O_NONBLOCK);
    fcntl(m_wake[0], F_SETFD, FD_CLOEXEC);
    fcntl(m_wake[1], F_SETFD, FD_CLOEXEC);

    // The same display as the application's (the program takes no -display argument).
    int screenNumber = 0;
    m_connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(m_connection))
        return false;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return false;
    m_root = screens.data->root;

    m_clipboard = atom("CLIPBOARD");
    m_utf8 = atom("UTF8_STRING");
    m_textPlainUtf8 = atom("text/plain;charset=utf-8");
    m_incr = atom("INCR");
    m_property = atom("TAVIK_SELECTION");
    const xcb_atom_t text = atom("TEXT");
    m_targets = {m_utf8, XCB_ATOM_STRING, text};
    m_latin1Types = {XCB_ATOM_STRING, text, atom("COMPOUND_TEXT"), atom("text/plain")};
    if (m_clipboard == XCB_NONE || m_utf8 == XCB_NONE || m_incr == XCB_NONE || m_property == XCB_NONE)
        return false;

    m_watchWindow = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_watchWindow, m_root, -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);

    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(m_connection, &xcb_xfixes_id);
    if (xfixes && xfixes->present) {
        XcbReply<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
            m_connection, xcb_xfixes_query_version(m_connection, XCB_XFIXES_MAJOR_VERSION, 0), nullptr));
        if (version && version->major_version >= 1) {
            xcb_xfixes_select_selection_input(m_connection, m_watchWindow, m_clipboard,
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
            m_xfixesEvent = xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;
        }
    }
    xcb_flush(m_connection);
    return !xcb_connection_has_error(m_connection);
}

X11Clipboard::Worker::~Worker()
{
    if (m_thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        const char wake = 0;
        (void)!write(m_wake[1], &wake, 1);
        m_thread.join();
    }
    if (m_connection)
        xcb_disconnect(m_connection); // the server destroys the windows with the connection
    for (int fd : m_wake) {
        if (fd >= 0)
            close(fd);
    }
}

xcb_atom_t X11Clipboard::Worker::atom(const char *name)
{
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, std::uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

ClipboardRead X11Clipboard::Worker::read(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock<std::mutex> lock(m_mutex);
    const std::uint64_t request = ++m_requested;
    const char wake = 1;
    (void)!write(m_wake[1], &wake, 1);
    if (!m_answered.wait_until(lock, deadline, [&] { return m_answeredRequest == request; }))
        return {false, QString()};
    return m_answer;
}

void X11Clipboard::Worker::answer(const ClipboardRead &result)
{
    if (!m_pending)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answeredRequest = m_pending;
        m_answer = result;
    }
    m_answered.notify_all();
    m_pending = 0;
    m_pendingTransfer = XCB_NONE;
}

void X11Clipboard::Worker::run()
{
    const int xfd = xcb_get_file_descriptor(m_connection);
    std::uint64_t taken = 0;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop)
                break;
            if (m_requested != taken) {
                // A newer request supersedes one still pending: its reader has given up on it.
                taken = m_requested;
                m_pending = taken;
                m_pendingTransfer = XCB_NONE;
                m_reevaluate = true;
            }
        }
        const bool broken = xcb_connection_has_error(m_connection);
        if (broken) {
            // The display is gone: every read fails at once from now on.
            answer({false, QString()});
        } else {
            processEvents();
            if (m_reevaluate && m_pending)
                evaluate();
            xcb_flush(m_connection);
            // Replies waited for above may have queued events; handle them before sleeping.
            processEvents();
            xcb_flush(m_connection);
        }

        pollfd fds[2] = {{m_wake[0], POLLIN, 0}, {broken ? -1 : xfd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (::read(m_wake[0], drain, sizeof drain) > 0) {
            }
        }
    }
}

void X11Clipboard::Worker::processEvents()
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        handle(event);
        std::free(event);
    }
}

void X11Clipboard::Worker::handle(xcb_generic_event_t *event)
{
    const std::uint8_t type = event->response_type & 0x7f;
    if (m_xfixesEvent && type == m_xfixesEvent) {
        const auto *notify = reinterpret_cast<xcb_xfixes_selection_notify_event_t *>(event);
        if (notify->selection != m_clipboard)
            return;
        ++m_generation;
        const xcb_window_t previousOwner = m_knownOwner;
        m_knownOwner =
            notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER ? notify->owner : XCB_NONE;
        abandonTransfers();
        if (notify->subtype != XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER) {
            // The owner is gone: its transfers will never be answered.
            std::vector<xcb_window_t> dead;
            for (const auto &entry : m_transfers) {
                if (entry.second.owner == previousOwner)
                    dead.push_back(entry.first);
            }
            for (xcb_window_t window : dead)
                dropTransfer(window);
        }
        if (m_pending)
            m_reevaluate = true;
        return;
    }
    switch (type) {
    case XCB_SELECTION_NOTIFY:
        selectionNotify(reinterpret_cast<xcb_selection_notify_event_t *>(event));
        break;
    case XCB_PROPERTY_NOTIFY:
        propertyNotify(reinterpret_cast<xcb_property_notify_event_t *>(event));
        break;
    default:
        break; // errors of requests on windows already gone, and nothing else is selected
    }
}

void X11Clipboard::Worker::evaluate()
{
    m_reevaluate = false;
    XcbReply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_clipboard), nullptr));
    if (!reply) {
        answer({false, QString()});
        return;
    }
    // Every selection event the server sent before this reply is queued now: after this, the
    // generation tells whether the clipboard changed since the last text was read.
    processEvents();
    m_reevaluate = false;
    if (!m_pending)
        return; // answered by a transfer that ended meanwhile
    const xcb_window_t owner = reply->owner;
    m_knownOwner = owner;
    if (owner == XCB_NONE) {
        answer({true, QString()});
        return;
    }
    if (m_xfixesEvent && m_reuseUnchanged && m_last.valid && m_last.generation == m_generation &&
        m_last.owner == owner) {
        answer(m_last.read);
        return;
    }
    if (m_xfixesEvent) {
        for (const auto &entry : m_transfers) {
            const Transfer &t = entry.second;
            if (!t.wanted || t.generation != m_generation || t.owner != owner)
                continue;
            if (t.request == m_pending) {
                m_pendingTransfer = entry.first;
                return; // already asked for this request
            }
            // An earlier read already waited for this very transfer in vain: the owner is slow or
            // stopped. Do not wait again; its text is kept once it comes.
            answer({false, QString()});
            return;
        }
    } else {
        // Without selection events an earlier transfer may belong to an older clipboard.
        abandonTransfers();
    }
    startTransfer(owner);
}

void X11Clipboard::Worker::startTransfer(xcb_window_t owner)
{
    const xcb_window_t window = xcb_generate_id(m_connection);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    Transfer &transfer = m_transfers[window];
    transfer.request = m_pending;
    transfer.generation = m_generation;
    transfer.owner = owner;
    transfer.started = ++m_transfersStarted;
    m_pendingTransfer = window;
    convert(window, transfer);
    limitAbandoned();
}

void X11Clipboard::Worker::convert(xcb_window_t window, const Transfer &transfer)
{
    xcb_convert_selection(m_connection, window, m_clipboard, m_targets[transfer.target], m_property,
                          XCB_CURRENT_TIME);
    xcb_flush(m_connection);
}

void X11Clipboard::Worker::selectionNotify(const xcb_selection_notify_event_t *event)
{
    auto it = m_transfers.find(event->requestor);
    if (it == m_transfers.end() || it->second.incremental)
        return;
    Transfer &transfer = it->second;
    if (event->property == XCB_NONE) {
        // The owner has no such form of its data; try the next text target.
        if (transfer.wanted && ++transfer.target < m_targets.size()) {
            convert(event->requestor, transfer);
            return;
        }
        finish(event->requestor, {true, QString()}); // no text on the clipboard
        return;
    }
    xcb_atom_t type = XCB_NONE;
    QByteArray data;
    std::size_t length = 0;
    switch (readProperty(event->requestor, event->property, transfer.wanted, MaxTextBytes, &type, &data,
                         &length)) {
    case PropertyRead::Failed:
        finish(event->requestor, {false, QString()});
        return;
    case PropertyRead::TooLong:
        // One property: nothing more comes, the window's end takes it.
        finish(event->requestor, {true, QString(), true});
        return;
    case PropertyRead::Read:
        break;
    }
    if (type == m_incr) {
        // Deleting the property (done by readProperty) asks the owner for the first chunk. Its value
        // is at least the size of the whole text.
        transfer.incremental = true;
        transfer.type = XCB_NONE;
        std::uint32_t size = 0;
        if (data.size() >= 4)
            std::memcpy(&size, data.constData(), 4);
        if (size > MaxDrainBytes) {
            finish(event->requestor, {true, QString(), true});
            return;
        }
        if (size > MaxTextBytes && transfer.wanted)
            markTooLong(event->requestor, transfer);
        if (transfer.wanted)
            transfer.data.reserve(qsizetype(size));
        return;
    }
    if (!isText(type)) {
        // Some owners answer every target with what they hold, a picture for instance.
        if (transfer.wanted && ++transfer.target < m_targets.size()) {
            convert(event->requestor, transfer);
            return;
        }
        finish(event->requestor, {true, QString()});
        return;
    }
    finish(event->requestor, {true, decode(type, data)});
}

void X11Clipboard::Worker::propertyNotify(const xcb_property_notify_event_t *event)
{
    if (event->state != XCB_PROPERTY_NEW_VALUE || event->atom != m_property)
        return;
    auto it = m_transfers.find(event->window);
    if (it == m_transfers.end() || !it->second.incremental)
        return;
    Transfer &transfer = it->second;
    xcb_atom_t type = XCB_NONE;
    std::size_t length = 0;
    // The chunk goes straight behind the ones before; abandoned transfers are drained without keeping
    // their data.
    for (bool read = false; !read;) {
        const std::size_t bound = transfer.wanted ? MaxTextBytes : MaxDrainBytes;
        switch (readProperty(event->window, m_property, transfer.wanted, bound - transfer.received, &type,
                             &transfer.data, &length)) {
        case PropertyRead::Failed:
            finish(event->window, {false, QString()});
            return;
        case PropertyRead::TooLong:
            if (!transfer.wanted) {
                dropTransfer(event->window);
                return;
            }
            markTooLong(event->window, transfer); // and read the chunk again, drained
            break;
        case PropertyRead::Read:
            read = true;
            break;
        }
    }
    transfer.received += length;
    if (length == 0) {
        // An empty chunk ends the transfer.
        finish(event->window,
               {true, isText(transfer.type) ? decode(transfer.type, transfer.data) : QString()});
        return;
    }
    transfer.type = type;
}

// Reads and deletes a property: its type, its bytes appended to `data` when `keep`, and its length in
// bytes. A property longer than `budget` bytes is left unread (TooLong): its size is known from the
// first reply, which asks for no more than the budget allows.
X11Clipboard::Worker::PropertyRead X11Clipboard::Worker::readProperty(xcb_window_t window,
                                                                      xcb_atom_t property, bool keep,
                                                                      std::size_t budget, xcb_atom_t *type,
                                                                      QByteArray *data, std::size_t *length)
{
    std::uint32_t offset = 0;
    PropertyRead result = PropertyRead::Failed;
    *length = 0;
    for (;;) {
        // In 32-bit units, as the request counts: enough to see past the budget.
        const std::uint32_t units = std::uint32_t(std::min<std::size_t>(PropertyChunk, budget / 4 + 1));
        XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, offset, units),
            nullptr));
        if (!reply)
            break;
        const int bytes = xcb_get_property_value_length(reply.get());
        if (*length + std::size_t(bytes) + reply->bytes_after > budget) {
            result = PropertyRead::TooLong;
            break;
        }
        result = PropertyRead::Read;
        *type = reply->type;
        *length += std::size_t(bytes);
        if (keep)
            data->append(static_cast<const char *>(xcb_get_property_value(reply.get())), bytes);
        if (reply->bytes_after == 0 || bytes == 0)
            break;
        offset += std::uint32_t(bytes) / 4;
    }
    // A property too long is left for the window's end, which the caller brings about: deleting it
    // would ask the owner for more.
    if (result == PropertyRead::Read) {
        xcb_delete_property(m_connection, window, property);
        xcb_flush(m_connection);
    }
    return result;
}

// The owner offers more than any address: answered as too long now, and the rest drained.
void X11Clipboard::Worker::markTooLong(xcb_window_t window, Transfer &transfer)
{
    settle(window, transfer, {true, QString(), true});
    transfer.wanted = false;
    transfer.data = QByteArray();
}

bool X11Clipboard::Worker::isText(xcb_atom_t type) const
{
    return type == m_utf8 || type == m_textPlainUtf8 ||
           std::find(m_latin1Types.begin(), m_latin1Types.end(), type) != m_latin1Types.end();
}

QString X11Clipboard::Worker::decode(xcb_atom_t type, const QByteArray &data) const
{
    if (type == m_utf8 || type == m_textPlainUtf8)
        return QString::fromUtf8(data); // invalid sequences become replacement characters
    // STRING is Latin-1; TEXT may come as COMPOUND_TEXT, whose plain-text part is Latin-1 as well.
    return QString::fromLatin1(data);
}

void X11Clipboard::Worker::finish(xcb_window_t window, const ClipboardRead &result)
{
    auto it = m_transfers.find(window);
    if (it == m_transfers.end())
        return;
    settle(window, it->second, result);
    dropTransfer(window);
}

// A wanted transfer's result: kept for the next reads while the clipboard stays the same, and the answer
// to the read waiting for it.
void X11Clipboard::Worker::settle(xcb_window_t window, const Transfer &transfer, const ClipboardRead &result)
{
    if (transfer.wanted) {
        if (result.ok && m_xfixesEvent && transfer.generation == m_generation) {
            m_last.valid = true;
            m_last.generation = transfer.generation;
            m_last.owner = transfer.owner;
            m_last.read = result;
        }
        if (m_pending && m_pendingTransfer == window)
            answer(result);
    }
}

void X11Clipboard::Worker::dropTransfer(xcb_window_t window)
{
    if (m_pendingTransfer == window) {
        // Its reader waits for nothing now; look again.
        m_pendingTransfer = XCB_NONE;
        m_reevaluate = m_pending != 0;
    }
    m_transfers.erase(window);
    xcb_destroy_window(m_connection, window);
    xcb_flush(m_connection);
}

void X11Clipboard::Worker::abandonTransfers()
{
    for (auto &entry : m_transfers) {
        if (!entry.second.wanted)
            continue;
        entry.second.wanted = false;
        entry.second.data.clear();
    }
    m_pendingTransfer = XCB_NONE;
    m_last.valid = false;
}

void X11Clipboard::Worker::limitAbandoned()
{
    for (;;) {
        std::size_t abandoned = 0;
        auto oldest = m_transfers.end();
        for (auto it = m_transfers.begin(); it != m_transfers.end(); ++it) {
            if (it->second.wanted)
                continue;
            ++abandoned;
            if (oldest == m_transfers.end() || it->second.started < oldest->second.started)
                oldest = it;
        }
        if (abandoned <= MaxAbandoned)
            return;
        dropTransfer(oldest->first);
    }
}

X11Clipboard::X11Clipboard() : X11Clipboard(Options()) {}

X11Clipboard::X11Clipboard(Options options) : m_options(options)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        m_worker = Worker::start(m_options.reuseUnchanged);
}

X11Clipboard::~X11Clipboard() = default;

ClipboardRead X11Clipboard::text()
{
    // The wizard's own copy is answered by this very thread: asking over another connection would
    // wait for the thread that is waiting.
    if (!m_worker || QGuiApplication::clipboard()->ownsClipboard())
        return qtClipboardText();
    return m_worker->read(std::chrono::milliseconds(m_options.timeoutMs));
}

} // namespace tavik
