#include "platform/wayland/waylandclipboard.h"
#include "platform/posix/clipboardhandshake.h"
#include "platform/posix/filedescriptor.h"

#include "ext-data-control-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace tavik {

namespace {

// The two protocols have the same requests and events in the same order; one code path serves both,
// through the generic proxy calls with the interfaces of the protocol in use.
struct Protocol {
    const wl_interface *manager;
    const wl_interface *device;
    const wl_interface *offer;
    std::uint32_t maxVersion; // the newest version this reader knows
};
const Protocol ExtProtocol{&ext_data_control_manager_v1_interface, &ext_data_control_device_v1_interface,
                           &ext_data_control_offer_v1_interface, 1};
const Protocol WlrProtocol{&zwlr_data_control_manager_v1_interface, &zwlr_data_control_device_v1_interface,
                           &zwlr_data_control_offer_v1_interface, 1};
static_assert(EXT_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE == ZWLR_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE &&
              EXT_DATA_CONTROL_MANAGER_V1_DESTROY == ZWLR_DATA_CONTROL_MANAGER_V1_DESTROY &&
              EXT_DATA_CONTROL_DEVICE_V1_DESTROY == ZWLR_DATA_CONTROL_DEVICE_V1_DESTROY &&
              EXT_DATA_CONTROL_OFFER_V1_RECEIVE == ZWLR_DATA_CONTROL_OFFER_V1_RECEIVE &&
              EXT_DATA_CONTROL_OFFER_V1_DESTROY == ZWLR_DATA_CONTROL_OFFER_V1_DESTROY);

// The events, in the protocols' order.
struct DeviceListener {
    void (*dataOffer)(void *data, wl_proxy *device, wl_proxy *offer);
    void (*selection)(void *data, wl_proxy *device, wl_proxy *offer);
    void (*finished)(void *data, wl_proxy *device);
    void (*primarySelection)(void *data, wl_proxy *device, wl_proxy *offer);
};
struct OfferListener {
    void (*offer)(void *data, wl_proxy *offer, const char *mimeType);
};

// Each proxy type frees itself as it must. Disconnecting releases every object on the compositor's
// side, so the connection's own objects are freed on this side only; an offer is released on the
// compositor's side too, since a new selection replaces it while the connection goes on.
struct DisplayDisconnect {
    void operator()(wl_display *display) const { wl_display_disconnect(display); }
};
struct RegistryDestroy {
    void operator()(wl_registry *registry) const { wl_registry_destroy(registry); }
};
struct CallbackDestroy {
    void operator()(wl_callback *callback) const { wl_callback_destroy(callback); }
};
struct ProxyDestroy {
    void operator()(wl_proxy *proxy) const { wl_proxy_destroy(proxy); }
};
struct OfferDestroy {
    void operator()(wl_proxy *offer) const
    {
        wl_proxy_marshal_flags(offer, ZWLR_DATA_CONTROL_OFFER_V1_DESTROY, nullptr,
                               wl_proxy_get_version(offer), WL_MARSHAL_FLAG_DESTROY);
    }
};
using Display = std::unique_ptr<wl_display, DisplayDisconnect>;
using Registry = std::unique_ptr<wl_registry, RegistryDestroy>;
using Callback = std::unique_ptr<wl_callback, CallbackDestroy>;
using Proxy = std::unique_ptr<wl_proxy, ProxyDestroy>;
using Offer = std::unique_ptr<wl_proxy, OfferDestroy>;

// The text types asked for, best first. Wayland programs write text/plain as UTF-8; the X11 names come
// from programs behind Xwayland, STRING and TEXT in Latin-1 as on X11.
struct TextType {
    const char *name;
    bool utf8;
};
const TextType TextTypes[] = {
    {"text/plain;charset=utf-8", true},
    {"UTF8_STRING", true},
    {"text/plain", true},
    {"STRING", false},
    {"TEXT", false},
};

std::string lowerWithoutSpaces(const char *text)
{
    std::string result;
    for (const char *c = text; *c; ++c) {
        if (*c != ' ')
            result += char(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
    }
    return result;
}

} // namespace

// The worker thread and its Wayland connection.
//
// The device reports each new selection as an offer with its types; the worker keeps only the current
// one. One read (through ClipboardHandshake): the GUI thread posts a request number and waits. The worker
// sends a sync to the compositor, so that every selection event sent before it has arrived when the answer
// comes, then answers from the last text read while the selection is the same, or asks the source to write
// its text into a pipe and reads that as it comes. A transfer that outlives its request goes on: while the
// selection stays the same its text is kept for the next read; a read that finds an earlier request's
// transfer still running answers "could not be read" at once, so that a source that never writes costs
// one tick, not one per tick. A new selection closes the old transfer's pipe.
class WaylandClipboard::Worker {
public:
    static std::unique_ptr<Worker> start(bool reuseUnchanged);
    ~Worker();

    ClipboardRead read(std::chrono::milliseconds limit);
    const char *protocolName() const { return m_protocol->manager->name; }

private:
    struct Transfer {
        FileDescriptor fd;
        std::uint64_t generation = 0;
        std::uint64_t request = 0;
        bool utf8 = true;
        QByteArray data;
    };

    Worker() = default;
    bool connect();
    void run();
    void requested(std::uint64_t request);
    void evaluate();
    void startTransfer(wl_proxy *offer);
    void readTransfer();
    void endTransfer();
    void answer(const ClipboardRead &result);
    void forgetOffer(wl_proxy *offer);

    static void global(void *data, wl_registry *registry, std::uint32_t name, const char *interface,
                       std::uint32_t version);
    static void globalRemove(void *, wl_registry *, std::uint32_t) {}
    static void dataOffer(void *data, wl_proxy *device, wl_proxy *offer);
    static void selection(void *data, wl_proxy *device, wl_proxy *offer);
    static void finished(void *data, wl_proxy *device);
    static void primarySelection(void *data, wl_proxy *device, wl_proxy *offer);
    static void offerType(void *data, wl_proxy *offer, const char *mimeType);
    static void synced(void *data, wl_callback *callback, std::uint32_t);

    static constexpr wl_registry_listener RegistryListener{&Worker::global, &Worker::globalRemove};
    static constexpr DeviceListener DeviceEvents{&Worker::dataOffer, &Worker::selection, &Worker::finished,
                                                 &Worker::primarySelection};
    static constexpr OfferListener OfferEvents{&Worker::offerType};
    static constexpr wl_callback_listener SyncListener{&Worker::synced};

    wl_display *display() const { return m_display.get(); }

    // The worker's own (connect() sets them up before the thread starts). The display comes first, so
    // that it goes last, after every proxy on it.
    bool m_reuseUnchanged = true;
    Display m_display;
    Registry m_registry;
    Proxy m_seat;
    Proxy m_manager;
    Proxy m_device;
    const Protocol *m_protocol = nullptr;
    struct Global {
        std::uint32_t name = 0;
        std::uint32_t version = 0;
    } m_ext, m_wlr, m_seatGlobal;
    bool m_finished = false; // the device is gone: nothing can be read any more
    struct AnnouncedOffer {
        Offer proxy;
        std::vector<std::string> types; // as named
    };
    std::map<wl_proxy *, AnnouncedOffer> m_offers;
    wl_proxy *m_selection = nullptr; // one of m_offers
    std::uint64_t m_generation = 0;  // counts selection events
    std::uint64_t m_pending = 0;     // the request the GUI thread may still be waiting for, 0 when none
    Callback m_sync;
    std::uint64_t m_syncRequest = 0;
    Transfer m_transfer; // no fd: none running
    struct {
        bool valid = false;
        std::uint64_t generation = 0;
        ClipboardRead read;
    } m_last;

    // The request, the answer and the thread; stopped first when the worker goes.
    ClipboardHandshake m_handshake;
};

std::unique_ptr<WaylandClipboard::Worker> WaylandClipboard::Worker::start(bool reuseUnchanged)
{
    std::unique_ptr<Worker> worker(new Worker);
    worker->m_reuseUnchanged = reuseUnchanged;
    if (!worker->connect())
        return nullptr;
    worker->m_handshake.start([w = worker.get()] { w->run(); });
    return worker;
}

bool WaylandClipboard::Worker::connect()
{
    // Only the display named by the session. A socket handed over in WAYLAND_SOCKET belongs to the
    // toolkit, and connecting would take it away.
    const char *name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name || std::getenv("WAYLAND_SOCKET"))
        return false;
    if (!m_handshake.open())
        return false;
    m_display.reset(wl_display_connect(name));
    if (!m_display)
        return false;
    m_registry.reset(wl_display_get_registry(display()));
    wl_registry_add_listener(m_registry.get(), &RegistryListener, this);
    if (wl_display_roundtrip(display()) < 0)
        return false;
    const Global manager = m_ext.name ? m_ext : m_wlr;
    if (!manager.name || !m_seatGlobal.name)
        return false;
    m_protocol = m_ext.name ? &ExtProtocol : &WlrProtocol;
    m_seat.reset(static_cast<wl_proxy *>(
        wl_registry_bind(m_registry.get(), m_seatGlobal.name, &wl_seat_interface, 1)));
    m_manager.reset(
        static_cast<wl_proxy *>(wl_registry_bind(m_registry.get(), manager.name, m_protocol->manager,
                                                 std::min(manager.version, m_protocol->maxVersion))));
    if (!m_seat || !m_manager)
        return false;
    m_device.reset(wl_proxy_marshal_flags(m_manager.get(), ZWLR_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE,
                                          m_protocol->device, wl_proxy_get_version(m_manager.get()), 0,
                                          nullptr, m_seat.get()));
    if (!m_device)
        return false;
    wl_proxy_add_listener(
        m_device.get(), reinterpret_cast<void (**)(void)>(const_cast<DeviceListener *>(&DeviceEvents)), this);
    // The selection as it is now arrives with the device.
    return wl_display_roundtrip(display()) >= 0 && !m_finished;
}

WaylandClipboard::Worker::~Worker()
{
    // The thread ends before anything it uses goes; the members free themselves, the display last.
    m_handshake.stop();
}

void WaylandClipboard::Worker::global(void *data, wl_registry *, std::uint32_t name, const char *interface,
                                      std::uint32_t version)
{
    auto *self = static_cast<Worker *>(data);
    const std::string offered(interface);
    if (offered == ext_data_control_manager_v1_interface.name)
        self->m_ext = {name, version};
    else if (offered == zwlr_data_control_manager_v1_interface.name)
        self->m_wlr = {name, version};
    else if (offered == wl_seat_interface.name && !self->m_seatGlobal.name)
        self->m_seatGlobal = {name, version};
}

void WaylandClipboard::Worker::dataOffer(void *data, wl_proxy *, wl_proxy *offer)
{
    auto *self = static_cast<Worker *>(data);
    self->m_offers[offer].proxy.reset(offer);
    wl_proxy_add_listener(offer, reinterpret_cast<void (**)(void)>(const_cast<OfferListener *>(&OfferEvents)),
                          self);
}

void WaylandClipboard::Worker::offerType(void *data, wl_proxy *offer, const char *mimeType)
{
    auto *self = static_cast<Worker *>(data);
    auto it = self->m_offers.find(offer);
    // A source may announce many types; a few text types are all that matter.
    if (it != self->m_offers.end() && it->second.types.size() < 64)
        it->second.types.push_back(mimeType);
}

void WaylandClipboard::Worker::selection(void *data, wl_proxy *, wl_proxy *offer)
{
    auto *self = static_cast<Worker *>(data);
    if (self->m_selection && self->m_selection != offer)
        self->forgetOffer(self->m_selection);
    self->m_selection = offer;
    ++self->m_generation;
    self->m_last.valid = false;
    if (self->m_transfer.fd) {
        const bool waitedFor = self->m_transfer.request == self->m_pending;
        self->endTransfer();
        // The reader waits for a clipboard that is gone: the new one answers it.
        if (waitedFor && self->m_pending && !self->m_sync)
            self->evaluate();
    }
}

void WaylandClipboard::Worker::primarySelection(void *data, wl_proxy *, wl_proxy *offer)
{
    // Only the clipboard is read; the primary selection's offers are released at once.
    auto *self = static_cast<Worker *>(data);
    if (offer && offer != self->m_selection)
        self->forgetOffer(offer);
}

void WaylandClipboard::Worker::finished(void *data, wl_proxy *)
{
    auto *self = static_cast<Worker *>(data);
    self->m_finished = true;
    self->endTransfer();
    if (self->m_pending)
        self->answer({false, QString()});
}

void WaylandClipboard::Worker::forgetOffer(wl_proxy *offer)
{
    m_offers.erase(offer); // released on both sides
}

ClipboardRead WaylandClipboard::Worker::read(std::chrono::milliseconds limit)
{
    return m_handshake.ask(limit);
}

void WaylandClipboard::Worker::answer(const ClipboardRead &result)
{
    m_handshake.answer(&m_pending, result);
}

void WaylandClipboard::Worker::requested(std::uint64_t request)
{
    // A newer request supersedes one still pending: its reader has given up on it.
    m_pending = request;
    if (m_finished) {
        answer({false, QString()});
        return;
    }
    if (!m_sync) {
        m_sync.reset(wl_display_sync(display()));
        wl_callback_add_listener(m_sync.get(), &SyncListener, this);
    }
    m_syncRequest = request;
}

void WaylandClipboard::Worker::synced(void *data, wl_callback *, std::uint32_t)
{
    auto *self = static_cast<Worker *>(data);
    self->m_sync.reset(); // the callback that fired: one sync runs at a time
    // Every selection event sent before the sync has been handled: the selection is as new as it gets.
    if (self->m_pending && self->m_pending == self->m_syncRequest)
        self->evaluate();
    else if (self->m_pending)
        self->requested(self->m_pending);
}

void WaylandClipboard::Worker::evaluate()
{
    if (!m_selection) {
        answer({true, QString()});
        return;
    }
    if (m_reuseUnchanged && m_last.valid && m_last.generation == m_generation) {
        answer(m_last.read);
        return;
    }
    if (m_transfer.fd && m_transfer.generation == m_generation) {
        if (m_transfer.request == m_pending)
            return;
        // An earlier read already waited for this very transfer in vain: the source is slow or stopped.
        // Do not wait again; its text is kept once it comes.
        answer({false, QString()});
        return;
    }
    endTransfer();
    startTransfer(m_selection);
}

void WaylandClipboard::Worker::startTransfer(wl_proxy *offer)
{
    const std::vector<std::string> &types = m_offers[offer].types;
    for (const TextType &type : TextTypes) {
        // Sources differ in letter case and spaces ("text/plain; charset=UTF-8"); the type is asked for
        // under the name the source announced.
        const auto announced = std::find_if(types.begin(), types.end(), [&](const std::string &t) {
            return lowerWithoutSpaces(t.c_str()) == lowerWithoutSpaces(type.name);
        });
        if (announced == types.end())
            continue;
        Pipe pipe;
        if (!openPipe(&pipe, O_CLOEXEC | O_NONBLOCK)) {
            answer({false, QString()});
            return;
        }
        wl_proxy_marshal_flags(offer, ZWLR_DATA_CONTROL_OFFER_V1_RECEIVE, nullptr,
                               wl_proxy_get_version(offer), 0, announced->c_str(), pipe.write.get());
        wl_display_flush(display());
        pipe.write.reset(); // the message holds a copy; the source gets the only writing end
        m_transfer = {std::move(pipe.read), m_generation, m_pending, type.utf8, QByteArray()};
        return;
    }
    // Offered, but not as text (a picture, files).
    m_last = {true, m_generation, {true, QString()}};
    answer(m_last.read);
}

void WaylandClipboard::Worker::readTransfer()
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(m_transfer.fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return; // more to come
        ClipboardRead result;
        if (n < 0) {
            result = {false, QString()};
        } else if (n > 0) {
            if (std::size_t(m_transfer.data.size()) + std::size_t(n) <= MaxTextBytes) {
                m_transfer.data.append(buffer, n);
                continue;
            }
            // Too long to be read whole: the source sees its pipe closed.
            result = {true, QString(), true};
        } else {
            result = {true, m_transfer.utf8 ? QString::fromUtf8(m_transfer.data)
                                            : QString::fromLatin1(m_transfer.data)};
        }
        if (result.ok)
            m_last = {true, m_transfer.generation, result};
        if (m_transfer.request == m_pending)
            answer(result);
        endTransfer();
        return;
    }
}

void WaylandClipboard::Worker::endTransfer()
{
    m_transfer = Transfer(); // closes its pipe
}

void WaylandClipboard::Worker::run()
{
    const int displayFd = wl_display_get_fd(display());
    for (;;) {
        std::uint64_t request = 0;
        if (!m_handshake.nextTurn(&request))
            break;
        const bool broken = wl_display_get_error(display()) != 0;
        if (broken) {
            // The compositor is gone or refused us: every read fails at once from now on.
            if (request)
                m_pending = request;
            answer({false, QString()});
        } else if (request) {
            requested(request);
        }

        bool reading = !broken;
        while (reading && wl_display_prepare_read(display()) != 0) {
            // A connection that failed meanwhile keeps its queue: the next turn answers as broken.
            if (wl_display_dispatch_pending(display()) < 0)
                reading = false;
        }
        if (reading)
            wl_display_flush(display());
        pollfd fds[3] = {{m_handshake.wakeDescriptor(), POLLIN, 0},
                         {reading ? displayFd : -1, POLLIN, 0},
                         {m_transfer.fd.get(), POLLIN, 0}};
        const int ready = poll(fds, 3, -1);
        if (reading) {
            if (ready > 0 && (fds[1].revents & (POLLIN | POLLERR | POLLHUP)))
                wl_display_read_events(display());
            else
                wl_display_cancel_read(display());
            wl_display_dispatch_pending(display());
        }
        if (ready < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN)
            m_handshake.drainWake();
        // The transfer polled may have ended while events were handled; a new one waits for the next turn.
        if (m_transfer.fd && m_transfer.fd.get() == fds[2].fd &&
            (fds[2].revents & (POLLIN | POLLHUP | POLLERR)))
            readTransfer();
    }
}

WaylandClipboard::WaylandClipboard(Options options, std::unique_ptr<Worker> worker)
    : m_options(options), m_worker(std::move(worker))
{
}

WaylandClipboard::~WaylandClipboard() = default;

std::unique_ptr<WaylandClipboard> WaylandClipboard::connect()
{
    return connect(Options());
}

std::unique_ptr<WaylandClipboard> WaylandClipboard::connect(Options options)
{
    std::unique_ptr<Worker> worker = Worker::start(options.reuseUnchanged);
    if (!worker)
        return nullptr;
    return std::unique_ptr<WaylandClipboard>(new WaylandClipboard(options, std::move(worker)));
}

const char *WaylandClipboard::protocol() const
{
    return m_worker->protocolName();
}

ClipboardRead WaylandClipboard::text()
{
    // The wizard's own copy is answered by this very thread (through the toolkit's connection, or
    // through Xwayland asking the X11 owner): asking the compositor would wait for the thread that is
    // waiting.
    if (QGuiApplication::clipboard()->ownsClipboard())
        return {true, QGuiApplication::clipboard()->text(QClipboard::Clipboard)};
    return m_worker->read(std::chrono::milliseconds(m_options.timeoutMs));
}

} // namespace tavik
