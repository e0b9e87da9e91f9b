// The worker behind X11Clipboard: a thread with an X connection of its own that asks the clipboard's
// owner for its text. x11clipboard.cpp runs the thread and its requests; x11clipboardtransfer.cpp runs
// the transfers, from the request to the owner to the text read (incremental transfers included).
#pragma once

#include "platform/posix/clipboardhandshake.h"
#include "platform/x11/x11clipboard.h"
#include "platform/x11/xcbpointers.h"

#include <QByteArray>
#include <QString>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace tavik {

// The worker thread and its X connection.
//
// One read (through ClipboardHandshake): the GUI thread posts a request number and waits. The worker asks the
// server who owns CLIPBOARD (one round trip, which also brings in every selection event sent before it), then
// answers from the last text read when XFixes reported no change of owner since, or starts a transfer: a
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
    // A transfer that ended as its owner meant it to: forgotten, its window kept a while.
    void retireTransfer(xcb_window_t window);
    void abandonTransfers();
    void limitAbandoned();
    void answer(const ClipboardRead &result);
    bool isText(xcb_atom_t type) const;
    QString decode(xcb_atom_t type, const QByteArray &data) const;
    xcb_atom_t atom(const char *name);
    xcb_connection_t *connection() const { return m_connection.get(); }

    // The worker's own from here on (connect() sets them up before the thread starts).
    bool m_reuseUnchanged = true;
    XcbConnection m_connection;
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
    // Windows of the last transfers that ended, oldest first (retireTransfer).
    static constexpr std::size_t MaxFinishedWindows = 4;
    std::deque<xcb_window_t> m_finishedWindows;
    std::uint64_t m_transfersStarted = 0;
    struct {
        bool valid = false;
        std::uint64_t generation = 0;
        xcb_window_t owner = XCB_NONE;
        ClipboardRead read;
    } m_last;

    // The request, the answer and the thread; stopped first when the worker goes.
    ClipboardHandshake m_handshake;
};

} // namespace tavik
