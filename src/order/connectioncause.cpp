/*
 * Turns a failed pass into the details text: a cause from the browser is returned unchanged
 * whatever the failure kind, and otherwise the kind picks a text that names the host.
 */
#include "order/connectioncause.h"

#include "order/orderexchange.h"

#include <QUrl>

namespace tavik {

QString connectionCause(ExchangeFailure failure, const QString &address, const QString &browserCause,
                        const QString &title, int waitLimitMs)
{
    // The browser knows best why a load failed (a refused certificate, a name not found, a proxy).
    if (!browserCause.isEmpty())
        return browserCause;
    const QUrl url(address);
    // QUrl gives port -1 when the address names none, so the port shows only if written out, as in
    // host:8443.
    const QString host =
        url.port() > 0 ? url.host() + QLatin1Char(':') + QString::number(url.port()) : url.host();
    switch (failure) {
    case ExchangeFailure::TimedOut:
        // Whole seconds, rounded down: a limit of 2500 ms reads as 2.
        return QStringLiteral("%1 did not finish its page within %2 seconds.\n\nCheck the internet "
                              "connection: a very slow or overloaded link, or a proxy that holds the "
                              "connection, looks like this.")
            .arg(host, QString::number(waitLimitMs / 1000));
    case ExchangeFailure::NotTheForm:
        // Host and title go in through one arg call, so a "%1" inside the page's title is not
        // taken for a placeholder. shownValue shortens a long title in the middle.
        return QStringLiteral("%1 answered with a page that is not the order form (titled \"%2\").\n\nA "
                              "network that first shows a sign-in page (a hotel's or a public hotspot's) "
                              "answers this way: open any web page in your browser and sign in there, then "
                              "retry.")
            .arg(host, shownValue(title));
    case ExchangeFailure::NotConfirmed:
        return QStringLiteral("%1 did not confirm the order: its answer is not titled with the order's "
                              "identification.\n\nRetry places the order again.")
            .arg(host);
    // A load failure without a browser cause leaves the switch for the general text below.
    case ExchangeFailure::Load:
        break;
    }
    return QStringLiteral("The order form of %1 could not be loaded or read.\n\nCheck the internet "
                          "connection, then retry.")
        .arg(host);
}

} // namespace tavik
