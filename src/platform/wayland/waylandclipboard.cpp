#include "platform/wayland/waylandclipboard.h"

#include "ext-data-control-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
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

void destroyProxy(wl_proxy *proxy, std::uint32_t destroyOpcode)
{
    wl_proxy_marshal_flags(proxy, destroyOpcode, nullptr, wl_proxy_get_version(proxy),
                           WL_MARSHAL_FLAG_DESTROY);
}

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
// one. One read: the GUI thread posts a request number and waits. The worker sends a sync to the
// compositor, so that every selection event sent before it has arrived when the answer comes, then
// answers from the last text read while the selection is the same, or asks the source to write its text
// into a pipe and reads that as it comes. A transfer that outlives its request goes on: while the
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
        int fd = -1;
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

    // Shared with the GUI thread, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_answered;
    std::uint64_t m_requested = 0;
    std::uint64_t m_answeredRequest = 0;
    ClipboardRead m_answer;
    bool m_stop = false;

    // The worker's own from here on (connect() sets them up before the thread starts).
    std::thread m_thread;
    int m_wake[2] = {-1, -1};
    bool m_reuseUnchanged = true;
    wl_display *m_display = nullptr;
    wl_registry *m_registry = nullptr;
    wl_proxy *m_seat = nullptr;
    wl_proxy *m_manager = nullptr;
    wl_proxy *m_device = nullptr;
    const Protocol *m_protocol = nullptr;
    struct Global {
        std::uint32_t name = 0;
        std::uint32_t version = 0;
    } m_ext, m_wlr, m_seatGlobal;
    bool m_finished = false; // the device is gone: nothing can be read any more
    std::map<wl_proxy *, std::vector<std::string>> m_offers; // announced offers and their types as named
    wl_proxy *m_selection = nullptr;
    std::uint64_t m_generation = 0; // counts selection events
    std::uint64_t m_pending = 0;    // the request the GUI thread may still be waiting for, 0 when none
    wl_callback *m_sync = nullptr;
    std::uint64_t m_syncRequest = 0;
    Transfer m_transfer; // fd -1: none running
    struct {
        bool valid = false;
        std::uint64_t generation = 0;
        ClipboardRead read;
    } m_last;
};

std::unique_ptr<WaylandClipboard::Worker> WaylandClipboard::Worker::start(bool reuseUnchanged)
{
    std::unique_ptr<Worker> worker(new Worker);
    worker->m_reuseUnchanged = reuseUnchanged;
    if (!worker->connect())
        return nullptr;
    worker->m_thread = std::thread([w = worker.get()] { w->run(); });
    return worker;
}

bool WaylandClipboard::Worker::connect()
{
    // Only the display named by the session. A socket handed over in WAYLAND_SOCKET belongs to the
    // toolkit, and connecting would take it away.
    const char *name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name || std::getenv("WAYLAND_SOCKET"))
        return false;
    if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    m_display = wl_display_connect(name);
    if (!m_display)
        return false;
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &RegistryListener, this);
    if (wl_display_roundtrip(m_display) < 0)
        return false;
    const Global manager = m_ext.name ? m_ext : m_wlr;
    if (!manager.name || !m_seatGlobal.name)
        return false;
    m_protocol = m_ext.name ? &ExtProtocol : &WlrProtocol;
    m_seat = static_cast<wl_proxy *>(wl_registry_bind(m_registry, m_seatGlobal.name, &wl_seat_interface, 1));
    m_manager = static_cast<wl_proxy *>(wl_registry_bind(m_registry, manager.name, m_protocol->manager,
                                                         std::min(manager.version, m_protocol->maxVersion)));
    m_device =
        wl_proxy_marshal_flags(m_manager, ZWLR_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE, m_protocol->device,
                               wl_proxy_get_version(m_manager), 0, nullptr, m_seat);
    if (!m_seat || !m_manager || !m_device)
        return false;
    wl_proxy_add_listener(
        m_device, reinterpret_cast<void (**)(void)>(const_cast<DeviceListener *>(&DeviceEvents)), this);
    // The selection as it is now arrives with the device.
    return wl_display_roundtrip(m_display) >= 0 && !m_finished;
}

WaylandClipboard::Worker::~Worker()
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
    endTransfer();
    if (m_display) {
        // Disconnecting releases every object on the compositor's side; the proxies are freed here.
        for (auto &entry : m_offers)
            wl_proxy_destroy(entry.first);
        if (m_sync)
            wl_callback_destroy(m_sync);
        if (m_device)
            wl_proxy_destroy(m_device);
        if (m_manager)
            wl_proxy_destroy(m_manager);
        if (m_seat)
            wl_proxy_destroy(m_seat);
        if (m_registry)
            wl_registry_destroy(m_registry);
        wl_display_disconnect(m_display);
    }
    for (int fd : m_wake) {
        if (fd >= 0)
            close(fd);
    }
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
    self->m_offers[offer];
    wl_proxy_add_listener(offer, reinterpret_cast<void (**)(void)>(const_cast<OfferListener *>(&OfferEvents)),
                          self);
}

void WaylandClipboard::Worker::offerType(void *data, wl_proxy *offer, const char *mimeType)
{
    auto *self = static_cast<Worker *>(data);
    auto it = self->m_offers.find(offer);
    // A source may announce many types; a few text types are all that matter.
    if (it != self->m_offers.end() && it->second.size() < 64)
        it->second.push_back(mimeType);
}

void WaylandClipboard::Worker::selection(void *data, wl_proxy *, wl_proxy *offer)
{
    auto *self = static_cast<Worker *>(data);
    if (self->m_selection && self->m_selection != offer)
        self->forgetOffer(self->m_selection);
    self->m_selection = offer;
    ++self->m_generation;
    self->m_last.valid = false;
    if (self->m_transfer.fd >= 0) {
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
    auto it = m_offers.find(offer);
    if (it == m_offers.end())
        return;
    m_offers.erase(it);
    destroyProxy(offer, ZWLR_DATA_CONTROL_OFFER_V1_DESTROY);
}

ClipboardRead WaylandClipboard::Worker::read(std::chrono::milliseconds limit)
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

void WaylandClipboard::Worker::answer(const ClipboardRead &result)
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
        m_sync = wl_display_sync(m_display);
        wl_callback_add_listener(m_sync, &SyncListener, this);
    }
    m_syncRequest = request;
}

void WaylandClipboard::Worker::synced(void *data, wl_callback *callback, std::uint32_t)
{
    auto *self = static_cast<Worker *>(data);
    wl_callback_destroy(callback);
    self->m_sync = nullptr;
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
    if (m_transfer.fd >= 0 && m_transfer.generation == m_generation) {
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
    const std::vector<std::string> &types = m_offers[offer];
    for (const TextType &type : TextTypes) {
        // Sources differ in letter case and spaces ("text/plain; charset=UTF-8"); the type is asked for
        // under the name the source announced.
        const auto announced = std::find_if(types.begin(), types.end(), [&](const std::string &t) {
            return lowerWithoutSpaces(t.c_str()) == lowerWithoutSpaces(type.name);
        });
        if (announced == types.end())
            continue;
        int fds[2];
        if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
            answer({false, QString()});
            return;
        }
        wl_proxy_marshal_flags(offer, ZWLR_DATA_CONTROL_OFFER_V1_RECEIVE, nullptr,
                               wl_proxy_get_version(offer), 0, announced->c_str(), fds[1]);
        wl_display_flush(m_display);
        close(fds[1]); // the message holds a copy; the source gets the only writing end
        m_transfer = {fds[0], m_generation, m_pending, type.utf8, QByteArray()};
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
        const ssize_t n = ::read(m_transfer.fd, buffer, sizeof buffer);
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
    if (m_transfer.fd >= 0)
        close(m_transfer.fd);
    m_transfer = Transfer();
}

void WaylandClipboard::Worker::run()
{
    const int displayFd = wl_display_get_fd(m_display);
    std::uint64_t taken = 0;
    for (;;) {
        std::uint64_t request = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop)
                break;
            if (m_requested != taken)
                request = taken = m_requested;
        }
        const bool broken = wl_display_get_error(m_display) != 0;
        if (broken) {
            // The compositor is gone or refused us: every read fails at once from now on.
            if (request)
                m_pending = request;
            answer({false, QString()});
        } else if (request) {
            requested(request);
        }

        bool reading = !broken;
        while (reading && wl_display_prepare_read(m_display) != 0) {
            // A connection that failed meanwhile keeps its queue: the next turn answers as broken.
            if (wl_display_dispatch_pending(m_display) < 0)
                reading = false;
        }
        if (reading)
            wl_display_flush(m_display);
        pollfd fds[3] = {
            {m_wake[0], POLLIN, 0}, {reading ? displayFd : -1, POLLIN, 0}, {m_transfer.fd, POLLIN, 0}};
        const int ready = poll(fds, 3, -1);
        if (reading) {
            if (ready > 0 && (fds[1].revents & (POLLIN | POLLERR | POLLHUP)))
                wl_display_read_events(m_display);
            else
                wl_display_cancel_read(m_display);
            wl_display_dispatch_pending(m_display);
        }
        if (ready < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (::read(m_wake[0], drain, sizeof drain) > 0) {
            }
        }
        // The transfer polled may have ended while events were handled; a new one waits for the next turn.
        if (m_transfer.fd >= 0 && m_transfer.fd == fds[2].fd &&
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
