#include "server.h"

#include "pages.h"

#include <QRandomGenerator>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <functional>
#include <netdb.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace tavik::orderservice {

namespace {

constexpr std::size_t MaxOrderBytes = 4 * 1024 * 1024;
constexpr int EndlessTickMs = 250;

// Set while a handler has taken the connection over and written its own log line.
thread_local bool t_loggedByHandler = false;

const char *statusText(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Payload Too Large";
    case 415:
        return "Unsupported Media Type";
    case 500:
        return "Internal Server Error";
    default:
        return status >= 500 ? "Server Error" : status >= 400 ? "Client Error" : "";
    }
}

// Paths come from the client: keep each log entry on one line and printable.
std::string printable(const std::string &text)
{
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

bool startsWithNoCase(const std::string &text, const std::string &prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

std::string addressOf(const sockaddr_storage &address, socklen_t length, int &port)
{
    char host[NI_MAXHOST];
    char service[NI_MAXSERV];
    if (getnameinfo(reinterpret_cast<const sockaddr *>(&address), length, host, sizeof host, service,
                    sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return {};
    port = std::atoi(service);
    return host;
}

struct Connection {
    int fd;
    int localPort;
    std::string peerAddress;
    int peerPort;
};

// The library keeps its connections' sockets to itself; the process's open sockets are found here.
// Stops at the first connection for which visit returns true, and gives its socket, or -1.
int findConnection(const std::function<bool(const Connection &)> &visit)
{
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int found = -1;
    while (dirent *entry = readdir(dir)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (*end != '\0' || fd < 0 || fd == dirfd(dir))
            continue;
        sockaddr_storage local{}, peer{};
        socklen_t localLength = sizeof local, peerLength = sizeof peer;
        if (getsockname(int(fd), reinterpret_cast<sockaddr *>(&local), &localLength) != 0 ||
            getpeername(int(fd), reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0)
            continue;
        Connection connection{int(fd), -1, {}, -1};
        addressOf(local, localLength, connection.localPort);
        connection.peerAddress = addressOf(peer, peerLength, connection.peerPort);
        if (visit(connection)) {
            found = int(fd);
            break;
        }
    }
    closedir(dir);
    return found;
}

// A request's connection is the one with its addresses, which are unique while the handler runs.
int connectionSocket(const httplib::Request &req)
{
    return findConnection([&req](const Connection &c) {
        return c.localPort == req.local_port && c.peerPort == req.remote_port &&
               c.peerAddress == req.remote_addr;
    });
}

bool sendAll(int fd, const std::string &data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

std::string chunk(const std::string &data)
{
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return size + data + "\r\n";
}

std::string swapCase(std::string text)
{
    for (char &c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isupper(u))
            c = char(std::tolower(u));
        else if (std::islower(u))
            c = char(std::toupper(u));
    }
    return text;
}

std::string hugeValue(const std::string &start, std::size_t bytes)
{
    const std::string unit = start + " ";
    std::string value;
    value.reserve(bytes + unit.size());
    while (value.size() < bytes)
        value += unit;
    value.resize(bytes);
    // Never end inside a UTF-8 sequence: drop a cut one and pad with dots to the exact size.
    std::size_t lead = value.size();
    while (lead > 0 && (static_cast<unsigned char>(value[lead - 1]) & 0xc0) == 0x80)
        --lead;
    if (lead > 0) {
        const auto c = static_cast<unsigned char>(value[lead - 1]);
        const std::size_t length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
        if (value.size() - (lead - 1) < length)
            value.replace(lead - 1, std::string::npos, value.size() - (lead - 1), '.');
    }
    return value;
}

void setPage(httplib::Response &res, int status, const std::string &page)
{
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(page, HtmlType);
}

} // namespace

OrderService::OrderService(const Options &options, OrderLog *log) : m_options(options), m_log(log)
{
    if (m_options.tlsCertificate.empty())
        m_server = std::make_unique<httplib::Server>();
    else
        m_server =
            std::make_unique<httplib::SSLServer>(m_options.tlsCertificate.c_str(), m_options.tlsKey.c_str());
    m_server->set_payload_max_length(maxOrderBytes());
    if (m_options.logHandshakes && m_server->is_valid()) {
        // Said as the handshake ends, before any request: a client that warms its connection ahead of
        // need shows here and nowhere in the request lines.
        SSL_CTX *context = static_cast<httplib::SSLServer &>(*m_server).ssl_context();
        SSL_CTX_set_info_callback(context, [](const SSL *ssl, int where, int) {
            if (!(where & SSL_CB_HANDSHAKE_DONE))
                return;
            sockaddr_storage peer{};
            socklen_t length = sizeof peer;
            int port = -1;
            std::string address;
            if (getpeername(SSL_get_fd(ssl), reinterpret_cast<sockaddr *>(&peer), &length) == 0)
                address = addressOf(peer, length, port);
            std::fprintf(stderr, "tavik-order-service: handshake with %s:%d\n", address.c_str(), port);
            std::fflush(stderr);
        });
    }

    m_server->set_pre_routing_handler([this](const httplib::Request &, httplib::Response &) {
        t_loggedByHandler = false;
        if (m_options.delayMs > 0)
            pause(m_options.delayMs);
        return httplib::Server::HandlerResponse::Unhandled;
    });

    m_server->Get(FormPath,
                  [this](const httplib::Request &req, httplib::Response &res) { serveForm(req, res); });
    m_server->Post(FormPath, [this](const httplib::Request &req, httplib::Response &res,
                                    const httplib::ContentReader &reader) { serveOrder(req, res, reader); });

    if (m_options.popups) {
        m_server->Get(PopupPath, [](const httplib::Request &, httplib::Response &res) {
            setPage(res, 200, popupPage());
        });
        m_server->Get(DownloadPath, [](const httplib::Request &, httplib::Response &res) {
            res.set_header("Content-Disposition", "attachment; filename=\"report.bin\"");
            res.set_content(std::string(4096, '\x5a'), "application/octet-stream");
        });
    }

    if (!m_options.leakTo.empty()) {
        m_server->Get(LeakWorkerPath, [](const httplib::Request &, httplib::Response &res) {
            res.set_content(leakWorkerScript(), "text/javascript");
        });
    }

    m_server->set_error_handler([](const httplib::Request &, httplib::Response &res) {
        if (res.body.empty())
            setPage(res, res.status, errorPage(res.status, statusText(res.status)));
    });

    m_server->set_logger([this](const httplib::Request &req, const httplib::Response &res) {
        if (!t_loggedByHandler)
            logRequest(req, std::to_string(res.status));
    });
}

int OrderService::bind()
{
    if (m_options.port == 0)
        m_port = m_server->bind_to_any_port(m_options.host);
    else
        m_port = m_server->bind_to_port(m_options.host, m_options.port) ? m_options.port : -1;
    return m_port;
}

bool OrderService::run()
{
    const bool served = m_stopping || m_server->listen_after_bind();
    m_runEnded = true;
    return served;
}

void OrderService::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_stopping = true;
    }
    m_stopWake.notify_all();
    // The library ignores a stop that comes before it serves (a script may stop the service as soon as
    // the port is announced): wait until it serves, or until run() has seen the flag and given up.
    while (!m_server->is_running() && !m_runEnded)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_server->stop();
    // A browser keeps its connection open between requests, and the library would wait out that idle
    // time before it ends: end them now, the listening socket is already closed.
    findConnection([this](const Connection &c) {
        if (c.localPort == m_port)
            ::shutdown(c.fd, SHUT_RDWR);
        return false;
    });
}

bool OrderService::pause(int ms)
{
    std::unique_lock<std::mutex> lock(m_stopMutex);
    return !m_stopWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping.load(); });
}

void OrderService::logRequest(const httplib::Request &req, const std::string &status)
{
    // Method, path and outcome only: form values never reach this log.
    std::fprintf(stderr, "%s %s %s\n", printable(req.method).c_str(), printable(req.path).c_str(),
                 status.c_str());
    std::fflush(stderr);
}

std::string OrderService::newOrderId() const
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string id = "TVK-";
    for (int i = 0; i < 12; ++i)
        id += alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet - 1))];
    return id;
}

std::size_t OrderService::maxOrderBytes() const
{
    // The form posts its order id back: a huge one makes the order that much larger, up to three bytes
    // a character once percent-encoded.
    return MaxOrderBytes + 3 * m_options.hugeItem3;
}

std::string OrderService::answerTitle(const std::string &orderId) const
{
    if (m_options.wrongTitle)
        return orderId.empty() ? "Order received" : "Order " + orderId + " received";
    if (m_options.caseTitle)
        return swapCase(orderId);
    return orderId;
}

void OrderService::serveForm(const httplib::Request &req, httplib::Response &res)
{
    FormValues values{m_options.estimate, m_options.version, m_options.emptyId ? "" : newOrderId()};
    if (m_options.markupValues) {
        // Values that break naive markup, script and template handling, yet carry no white space, which
        // a document title would collapse.
        values.estimate =
            "<b>" + values.estimate + "</b> & \"soon\" <script>alert('Item1')</script> $TIME$ \xe2\x89\x88";
        if (!values.orderId.empty())
            values.orderId = values.orderId.substr(0, 4) + "<i>" + values.orderId.substr(4) +
                             "</i>\"'&amp;</title><script>alert(3)</script>\xce\xa9";
    }
    // Blanks a document title collapses: two, then one.
    if (m_options.spacedId)
        values.orderId = values.orderId.substr(0, 8) + "  " + values.orderId.substr(8, 4) + " " +
                         values.orderId.substr(12);
    if (m_options.hugeItem1 > 0)
        values.estimate = hugeValue(values.estimate, m_options.hugeItem1);
    if (m_options.hugeItem2 > 0)
        values.version = hugeValue(values.version, m_options.hugeItem2);
    if (m_options.hugeItem3 > 0)
        values.orderId = hugeValue(values.orderId, m_options.hugeItem3);

    if (m_options.lateFirstFormMs > 0 && m_formRequests++ == 0)
        pause(m_options.lateFirstFormMs);
    const bool faultHere = m_options.hits(true);
    const std::string page = formPage(m_options, values, m_options.popups && faultHere);
    if (faultHere && applyFault(req, res, true, page, values.orderId))
        return;
    setPage(res, 200, page);
}

void OrderService::serveOrder(const httplib::Request &req, httplib::Response &res,
                              const httplib::ContentReader &reader)
{
    std::string body;
    const std::size_t limit = maxOrderBytes();
    reader([&body, limit](const char *data, size_t length) {
        body.append(data, length);
        return body.size() <= limit;
    });
    std::map<std::string, std::string> fields;
    const bool formEncoded =
        startsWithNoCase(req.get_header_value("Content-Type"), "application/x-www-form-urlencoded");
    const bool wellFormed = formEncoded && decodeForm(body, fields);
    Order order = Order::fromFields(fields);
    const Origin origin{req.remote_addr, req.get_header_value("Host")};

    // A fault on the answer replaces it: the order is neither checked nor recorded. A cut answer is the
    // exception: it is lost on the way, after the service has taken the order.
    const bool faultHere = m_options.hits(false);
    const bool cutHere = faultHere && m_options.httpFault == HttpFault::Cut;
    const std::string title = answerTitle(order.orderId);
    if (faultHere && !cutHere &&
        applyFault(req, res, false,
                   acceptedPage(title, order.orderId, order.email, false, m_options.titleLines),
                   order.orderId))
        return;

    std::vector<std::string> reasons;
    if (!formEncoded)
        reasons.push_back("the order is not form-encoded");
    else if (!wellFormed)
        reasons.push_back("the form data is malformed");
    else
        reasons = checkOrder(order, m_options.emptyId);

    if (!reasons.empty()) {
        if (m_log && !m_log->append(refusedRecord(order, origin, reasons)))
            std::fprintf(stderr, "tavik-order-service: could not record a refused order\n");
        setPage(res, formEncoded ? 400 : 415, refusedPage(reasons));
        return;
    }
    // An order is confirmed only once it is safely on disk.
    if (m_log && !m_log->append(acceptedRecord(order, origin))) {
        std::fprintf(stderr, "tavik-order-service: could not record an order\n");
        setPage(res, 500, errorPage(500, statusText(500)));
        return;
    }
    // Placed, and answered late: a client that gives up before the answer has still ordered.
    if (m_options.lateAnswerMs > 0)
        pause(m_options.lateAnswerMs);
    if (m_options.closeAfterOrder) {
        // The order is taken; the answer is lost on the way, as when a link fails at that moment.
        logRequest(req, "closed");
        t_loggedByHandler = true;
        const int fd = connectionSocket(req);
        if (fd >= 0)
            ::shutdown(fd, SHUT_RDWR);
        return;
    }
    const std::string page =
        acceptedPage(title, order.orderId, order.email, m_options.popups && faultHere, m_options.titleLines);
    if (cutHere && applyFault(req, res, false, page, order.orderId))
        return;
    setPage(res, 200, page);
}

bool OrderService::applyFault(const httplib::Request &req, httplib::Response &res, bool isForm,
                              const std::string &page, const std::string &orderId)
{
    if (m_options.httpFault == HttpFault::None || (m_options.faultOnce && m_faultApplied.exchange(true)))
        return false;
    switch (m_options.httpFault) {
    case HttpFault::None:
        return false;
    case HttpFault::Redirect: {
        const int status = isForm ? 302 : 303;
        res.set_header("Location", m_options.redirectTo);
        setPage(res, status, errorPage(status, statusText(status)));
        return true;
    }
    case HttpFault::Http500:
        setPage(res, 500, errorPage(500, statusText(500)));
        return true;
    case HttpFault::Reset:
        abortConnection(req);
        logRequest(req, "reset");
        t_loggedByHandler = true;
        return true;
    case HttpFault::Endless:
        logRequest(req, "200 (endless)");
        t_loggedByHandler = true;
        if (m_options.tlsCertificate.empty())
            streamEndless(req, page);
        else
            streamEndlessEncrypted(res, page);
        return true;
    case HttpFault::Cut:
        logRequest(req, "200 (cut)");
        t_loggedByHandler = true;
        sendCut(res, page, orderId);
        return true;
    }
    return false;
}

void OrderService::sendCut(httplib::Response &res, const std::string &page, const std::string &orderId)
{
    // The identification's first place in the page: the form's Item3, the answer's title. A page
    // without one is cut in its middle.
    const std::size_t at = orderId.empty() ? std::string::npos : page.find(orderId);
    std::size_t length = page.size() / 2;
    if (at != std::string::npos)
        length = m_options.cutPoint == CutPoint::BeforeId ? at : at + orderId.size();
    res.status = 200;
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    // The length announced is the whole page's; the provider gives up after the part, and the library
    // then ends the connection (over TLS without a closing alert, as a link that fails does).
    auto part = std::make_shared<std::string>(page.substr(0, length));
    res.set_content_provider(
        page.size(), HtmlType, [part](std::size_t offset, std::size_t, httplib::DataSink &sink) {
            return offset < part->size() && sink.write(part->data() + offset, part->size() - offset);
        });
}

void OrderService::streamEndless(const httplib::Request &req, const std::string &page)
{
    const int fd = connectionSocket(req);
    if (fd < 0)
        return;
    // Everything but the closing tags, then a comment now and then, until the client leaves or the
    // service stops. Written to the socket directly so that no compression holds the bytes back.
    std::string start = page.substr(0, page.size() - PageEnd.size());
    bool open = sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: " + std::string(HtmlType) +
                                "\r\nCache-Control: no-store\r\nTransfer-Encoding: chunked\r\n\r\n") &&
                sendAll(fd, chunk(start));
    while (open && pause(EndlessTickMs))
        open = sendAll(fd, chunk("<!-- still working -->\n"));
    // The library would append its own answer to the stream: end the connection first.
    abortConnection(req);
}

void OrderService::streamEndlessEncrypted(httplib::Response &res, const std::string &page)
{
    res.set_header("Cache-Control", "no-store");
    auto start = std::make_shared<std::string>(page.substr(0, page.size() - PageEnd.size()));
    res.set_chunked_content_provider(HtmlType, [this, start](std::size_t, httplib::DataSink &sink) {
        if (!start->empty()) {
            const std::string first = std::move(*start);
            start->clear();
            return sink.write(first.data(), first.size());
        }
        // Ending the provider ends the connection without the closing chunk: the page never completes.
        static const std::string comment = "<!-- still working -->\n";
        return pause(EndlessTickMs) && sink.write(comment.data(), comment.size());
    });
}

void OrderService::abortConnection(const httplib::Request &req)
{
    const int fd = connectionSocket(req);
    if (fd < 0)
        return;
    // Dissolving the association sends a reset; the library's later writes fail and it closes the socket.
    linger noLinger{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger);
    sockaddr unspecified{};
    unspecified.sa_family = AF_UNSPEC;
    ::connect(fd, &unspecified, sizeof unspecified);
}

} // namespace tavik::orderservice
