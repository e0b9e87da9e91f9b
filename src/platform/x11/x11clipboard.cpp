#include "platform/x11/x11clipboard.h"
#include "platform/x11/x11clipboardworker.h"

#include <QClipboard>
#include <QGuiApplication>

#include <xcb/xfixes.h>

#include <cerrno>
#include <poll.h>

namespace tavik {

namespace {

ClipboardRead qtClipboardText()
{
    return {true, QGuiApplication::clipboard()->text(QClipboard::Clipboard)};
}

// Transfers nobody waits for any more, kept for owners that may still answer; beyond this the oldest
// window is destroyed (a late owner then gets an error from the server instead of an answer).
constexpr std::size_t MaxAbandoned = 8;

} // namespace

std::unique_ptr<X11Clipboard::Worker> X11Clipboard::Worker::start(bool reuseUnchanged)
{
    std::unique_ptr<Worker> worker(new Worker);
    worker->m_reuseUnchanged = reuseUnchanged;
    if (!worker->connect())
        return nullptr;
    worker->m_handshake.start([w = worker.get()] { w->run(); });
    return worker;
}

bool X11Clipboard::Worker::connect()
{
    if (!m_handshake.open())
        return false;

    // The same display as the application's (the program takes no -display argument).
    int screenNumber = 0;
    m_connection.reset(xcb_connect(nullptr, &screenNumber));
    if (xcb_connection_has_error(connection()))
        return false;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection()));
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

    m_watchWindow = xcb_generate_id(connection());
    xcb_create_window(connection(), XCB_COPY_FROM_PARENT, m_watchWindow, m_root, -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);

    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(connection(), &xcb_xfixes_id);
    if (xfixes && xfixes->present) {
        XcbReply<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
            connection(), xcb_xfixes_query_version(connection(), XCB_XFIXES_MAJOR_VERSION, 0), nullptr));
        if (version && version->major_version >= 1) {
            xcb_xfixes_select_selection_input(connection(), m_watchWindow, m_clipboard,
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
            m_xfixesEvent = xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;
        }
    }
    xcb_flush(connection());
    return !xcb_connection_has_error(connection());
}

X11Clipboard::Worker::~Worker()
{
    // The thread ends before the connection does; the server destroys the windows with the connection.
    m_handshake.stop();
}

xcb_atom_t X11Clipboard::Worker::atom(const char *name)
{
    return internAtom(connection(), name);
}

ClipboardRead X11Clipboard::Worker::read(std::chrono::milliseconds limit)
{
    return m_handshake.ask(limit);
}

void X11Clipboard::Worker::answer(const ClipboardRead &result)
{
    if (m_handshake.answer(&m_pending, result))
        m_pendingTransfer = XCB_NONE;
}

void X11Clipboard::Worker::run()
{
    const int xfd = xcb_get_file_descriptor(connection());
    for (;;) {
        std::uint64_t request = 0;
        if (!m_handshake.nextTurn(&request))
            break;
        if (request) {
            // A newer request supersedes one still pending: its reader has given up on it.
            m_pending = request;
            m_pendingTransfer = XCB_NONE;
            m_reevaluate = true;
        }
        const bool broken = xcb_connection_has_error(connection());
        if (broken) {
            // The display is gone: every read fails at once from now on.
            answer({false, QString()});
        } else {
            processEvents();
            if (m_reevaluate && m_pending)
                evaluate();
            xcb_flush(connection());
            // Replies waited for above may have queued events; handle them before sleeping.
            processEvents();
            xcb_flush(connection());
        }

        pollfd fds[2] = {{m_handshake.wakeDescriptor(), POLLIN, 0}, {broken ? -1 : xfd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN)
            m_handshake.drainWake();
    }
}

void X11Clipboard::Worker::processEvents()
{
    while (XcbEvent event{xcb_poll_for_event(connection())})
        handle(event.get());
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
        connection(), xcb_get_selection_owner(connection(), m_clipboard), nullptr));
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
