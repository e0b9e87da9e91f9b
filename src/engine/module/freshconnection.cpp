/*
 * Asks for the connection to be closed on on-site GET and HEAD requests; a request with another
 * method or to another site passes unchanged.
 */
#include "freshconnection.h"

namespace tavik {

FreshConnectionForOrders::FreshConnectionForOrders(std::function<bool(const QUrl &)> onSite, QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent), m_onSite(std::move(onSite))
{
}

void FreshConnectionForOrders::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const QByteArray method = info.requestMethod();
    if ((method == "GET" || method == "HEAD") && m_onSite(info.requestUrl()))
        info.setHttpHeader("Connection", "close");
}

} // namespace tavik
