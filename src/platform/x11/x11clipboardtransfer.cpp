#include "platform/x11/x11clipboardworker.h"

#include <algorithm>
#include <cstring>

namespace tavik {

namespace {
// Read a property in pieces of this many 32-bit units.
constexpr std::uint32_t PropertyChunk = 1 << 20;
} // namespace

void X11Clipboard::Worker::startTransfer(xcb_window_t owner)
{
    const xcb_window_t window = xcb_generate_id(connection());
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection(), XCB_COPY_FROM_PARENT, window, m_root, -10, -10, 1, 1, 0,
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
    xcb_convert_selection(connection(), window, m_clipboard, m_targets[transfer.target], m_property,
                          XCB_CURRENT_TIME);
    xcb_flush(connection());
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
        // An empty chunk ends the transfer. Its window outlives it for a while: owners may still speak
        // to it after their last chunk (xsel stops watching it then), and a window already gone ends
        // such an owner with BadWindow, and the clipboard with it.
        settle(event->window, transfer,
               {true, isText(transfer.type) ? decode(transfer.type, transfer.data) : QString()});
        retireTransfer(event->window);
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
            connection(),
            xcb_get_property(connection(), 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, offset, units),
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
        xcb_delete_property(connection(), window, property);
        xcb_flush(connection());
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

void X11Clipboard::Worker::retireTransfer(xcb_window_t window)
{
    if (m_pendingTransfer == window) {
        m_pendingTransfer = XCB_NONE;
        m_reevaluate = m_pending != 0;
    }
    m_transfers.erase(window);
    // The windows of the last few finished transfers stay; an older one's owner is long done with it.
    m_finishedWindows.push_back(window);
    while (m_finishedWindows.size() > MaxFinishedWindows) {
        xcb_destroy_window(connection(), m_finishedWindows.front());
        m_finishedWindows.pop_front();
    }
    xcb_flush(connection());
}

void X11Clipboard::Worker::dropTransfer(xcb_window_t window)
{
    if (m_pendingTransfer == window) {
        // Its reader waits for nothing now; look again.
        m_pendingTransfer = XCB_NONE;
        m_reevaluate = m_pending != 0;
    }
    m_transfers.erase(window);
    xcb_destroy_window(connection(), window);
    xcb_flush(connection());
}

} // namespace tavik
