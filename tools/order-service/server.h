// The stand-in order service: the form page, the answers and the chosen faults over HTTP.
#pragma once

#include "options.h"
#include "orders.h"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace tavik::orderservice {

class OrderService {
public:
    // log may be null: orders are then checked and answered but recorded nowhere.
    OrderService(const Options &options, OrderLog *log);

    // False when the TLS certificate or key could not be loaded.
    bool isValid() const { return m_server->is_valid(); }
    // Binds and listens on the configured address; returns the port, or -1.
    int bind();
    // Serves until stop() is called from another thread.
    bool run();
    void stop();

private:
    void serveForm(const httplib::Request &req, httplib::Response &res);
    void serveOrder(const httplib::Request &req, httplib::Response &res,
                    const httplib::ContentReader &reader);
    // Applies the chosen HTTP fault to a request to the form path, whose whole answer would be `page`
    // holding `orderId`; false when none hits it.
    bool applyFault(const httplib::Request &req, httplib::Response &res, bool isForm, const std::string &page,
                    const std::string &orderId);
    // Announces the whole page and sends it up to the cut point, then ends the connection.
    void sendCut(httplib::Response &res, const std::string &page, const std::string &orderId);
    void streamEndless(const httplib::Request &req, const std::string &page);
    // The same over TLS, where the socket cannot be written directly.
    void streamEndlessEncrypted(httplib::Response &res, const std::string &page);
    void abortConnection(const httplib::Request &req);
    void logRequest(const httplib::Request &req, const std::string &status);
    std::string newOrderId() const;
    std::size_t maxOrderBytes() const;
    std::string answerTitle(const std::string &orderId) const;
    // Sleeps, but wakes at once when the service stops; false if it did.
    bool pause(int ms);

    const Options &m_options;
    OrderLog *m_log;
    std::unique_ptr<httplib::Server> m_server; // an httplib::SSLServer for https
    int m_port = -1;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_runEnded{false};
    std::atomic<int> m_formRequests{0};
    std::atomic<bool> m_faultApplied{false};
    std::mutex m_stopMutex;
    std::condition_variable m_stopWake;
};

} // namespace tavik::orderservice
