// One click of Submit1 reaches the service once. The engine resends a request on its own when the
// kept-alive connection it reused closes before any answer arrives: for an order, a service that
// recorded it and then lost the connection got it twice. So every request to the service's site but
// the order itself asks the service to close its connection after answering ("Connection: close"): the
// order then always goes out on a connection of its own, which the engine never resends on.
#pragma once

#include <QWebEngineUrlRequestInterceptor>

#include <functional>

namespace tavik {

class FreshConnectionForOrders : public QWebEngineUrlRequestInterceptor {
public:
    // `onSite` tells whether an address is on the service's site.
    explicit FreshConnectionForOrders(std::function<bool(const QUrl &)> onSite, QObject *parent = nullptr);

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    std::function<bool(const QUrl &)> m_onSite;
};

} // namespace tavik
