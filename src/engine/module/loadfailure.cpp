/*
 * Turns a failed load into a message for the user. The engine's load record is first reduced to an
 * address, a code and a flag for HTTP statuses, and the second form of describeLoadFailure() then
 * picks the text. It tests the causes from the most to the least telling: a proxy's login, an HTTP
 * status, a certificate, then the single network errors. The order matters, since the first match
 * returns.
 */
#include "loadfailure.h"

#include <QUrl>
#include <QWebEngineLoadingInfo>

namespace tavik {

namespace {

// The engine's network error codes (Chromium's net errors) that a user can do something about.
enum NetError {
    TimedOut = -7,
    ConnectionClosed = -100,
    ConnectionReset = -101,
    ConnectionRefused = -102,
    ConnectionAborted = -103,
    ConnectionFailed = -104,
    NameNotResolved = -105,
    InternetDisconnected = -106,
    SslProtocolError = -107,
    AddressUnreachable = -109,
    TunnelConnectionFailed = -111,
    ProxyAuthUnsupported = -115,
    ConnectionTimedOut = -118,
    SocksConnectionFailed = -120,
    ProxyAuthRequested = -127,
    ProxyConnectionFailed = -130,
    NameResolutionFailed = -137,
    // The codes run downwards, so the "first" of the range is the lowest number: a code is in it
    // when it is at least -299 and at most -200.
    CertificateFirst = -299, // -200 to -299: the server's certificate
    CertificateLast = -200,
    InvalidResponse = -320,
    EmptyResponse = -324,
    ContentLengthMismatch = -354,
    IncompleteChunkedEncoding = -355,
};

QString hostOf(const QUrl &url)
{
    const QString host = url.host();
    // An address without a host (a file's, or an invalid one) is shown whole, so the message still
    // names something.
    if (host.isEmpty())
        return url.toString();
    // QUrl gives -1 for a port that is not in the address.
    const int port = url.port();
    return port > 0 ? host + QLatin1Char(':') + QString::number(port) : host;
}

// Appended to the messages that end in a blank, for errors that a missing proxy setting can also
// cause.
const QString CheckProxy = QStringLiteral(
    "If this computer reaches the internet through a proxy (a company network), check the proxy "
    "settings of the desktop, or the https_proxy variable.");

} // namespace

// Network errors and the HTTP status 407 can share one test because their signs differ. A proxy
// that could not be reached at all (-130) does not count here.
bool failedAtProxy(int errorCode)
{
    return errorCode == TunnelConnectionFailed || errorCode == ProxyAuthRequested ||
           errorCode == ProxyAuthUnsupported || errorCode == 407;
}

QString describeLoadFailure(const QUrl &url, int errorCode, bool httpStatus, const QString &errorString,
                            const LoadProblems &problems)
{
    const QString host = hostOf(url);
    // A proxy that asked for a login ends the load with one error or another: the login is the cause.
    if (!problems.proxyLogin.isEmpty() && problems.proxyLoginRefused)
        return QStringLiteral("The proxy server %1 refused the user name and password given to reach "
                              "%2.\n\nCheck the proxy's user name and password with the network's "
                              "administrator.")
            .arg(problems.proxyLogin, host);
    // Reached with a login asked for but not marked as refused, so the text does not claim that a
    // password was wrong.
    if (!problems.proxyLogin.isEmpty())
        return QStringLiteral("The proxy server %1 asked for a user name and password to reach %2, and none "
                              "that it accepted was given.\n\nCheck the proxy's user name and password with "
                              "the network's administrator.")
            .arg(problems.proxyLogin, host);
    if (httpStatus) {
        // 407 is the proxy's own status, so it must be caught before the general text, which would
        // blame the service. It matters when no proxy login was noted in `problems`.
        if (errorCode == 407)
            return QStringLiteral("The proxy server asked for a user name and password to reach %1, and "
                                  "none that it accepted was given.\n\nCheck the proxy's user name and "
                                  "password with the network's administrator.")
                .arg(host);
        return QStringLiteral("%1 answered with the HTTP status %2 instead of the order form.\n\nThe service "
                              "may be down for a moment: retry in a few minutes.")
            .arg(host, QString::number(errorCode));
    }
    // Built only after the HTTP statuses have returned, so their error text is never shown. A text
    // "ERR_FAILED" with the code -2 gives "ERR_FAILED, -2"; without a text the number stands
    // alone.
    const QString code = errorString.isEmpty()
                             ? QString::number(errorCode)
                             : errorString + QStringLiteral(", ") + QString::number(errorCode);
    if (errorCode >= CertificateFirst && errorCode <= CertificateLast) {
        // The engine's own description of the certificate says more than the code, which stands in
        // when none was noted.
        const QString problem = problems.certificate.isEmpty() ? code : problems.certificate;
        // Both values go into one arg() call: it fills the markers in a single pass, so a "%1"
        // inside the engine's text is not taken for a marker.
        return QStringLiteral("The certificate of %1 was not accepted: %2\n\nCheck that the computer's date "
                              "and time are right. On a network that inspects encrypted connections (a "
                              "company's), its root certificate must be installed into the system's "
                              "certificate store (update-ca-certificates) or the user's certificate "
                              "database (~/.pki/nssdb).")
            .arg(host, problem);
    }
    switch (errorCode) {
    case NameNotResolved:
    case NameResolutionFailed:
        // The bare host, without hostOf()'s port: a port plays no part in looking up a name.
        return QStringLiteral("The name %1 could not be found (name resolution, DNS).\n\nCheck that this "
                              "computer is connected to the internet and that its name server answers. ")
                   .arg(url.host()) +
               CheckProxy;
    case ConnectionRefused:
        return QStringLiteral("%1 refused the connection.\n\nCheck that a firewall lets this computer reach "
                              "it. ")
                   .arg(host) +
               CheckProxy;
    case TimedOut:
    case ConnectionTimedOut:
        return QStringLiteral("%1 did not answer in time.\n\nCheck the internet connection; a firewall that "
                              "drops connections silently also looks like this. ")
                   .arg(host) +
               CheckProxy;
    case InternetDisconnected:
    case AddressUnreachable:
        return QStringLiteral("%1 cannot be reached: this computer has no route to it.\n\nCheck that it is "
                              "connected to a network.")
            .arg(host);
    case ProxyConnectionFailed:
    case SocksConnectionFailed:
        return QStringLiteral("The proxy server could not be reached on the way to %1.\n\nCheck the proxy "
                              "settings of the desktop, or the https_proxy and all_proxy variables.")
            .arg(host);
    case TunnelConnectionFailed:
        return QStringLiteral("The proxy server would not connect to %1.\n\nCheck that the proxy lets "
                              "connections through to it (port %2).")
            .arg(host, QString::number(url.port(url.scheme() == QLatin1String("https") ? 443 : 80)));
    // Only reached when no proxy login was noted in `problems`; otherwise the texts at the top,
    // which name the proxy, have already returned.
    case ProxyAuthRequested:
    case ProxyAuthUnsupported:
        return QStringLiteral("The proxy server asked for a user name and password to reach %1, and none "
                              "that it accepted was given.\n\nCheck the proxy's user name and password with "
                              "the network's administrator.")
            .arg(host);
    case SslProtocolError:
        return QStringLiteral("The encrypted connection to %1 could not be set up (%2).\n\nSomething between "
                              "this computer and the service (a proxy, a firewall) may be interfering. ")
                   .arg(host, code) +
               CheckProxy;
    // The connection was lost or the answer was cut short or unusable: the user's remedy is the
    // same for all of these, and the code in brackets keeps them apart.
    case ConnectionClosed:
    case ConnectionReset:
    case ConnectionAborted:
    case ConnectionFailed:
    case EmptyResponse:
    case InvalidResponse:
    case ContentLengthMismatch:
    case IncompleteChunkedEncoding:
        return QStringLiteral(
                   "The connection to %1 broke off before its answer was complete (%2).\n\nCheck the "
                   "internet connection, then retry.")
            .arg(host, code);
    // Any code without a text of its own ends here, so the function never returns an empty
    // message.
    default:
        return QStringLiteral("Loading from %1 failed (%2).\n\nCheck the internet connection, then retry.")
            .arg(host, code);
    }
}

// Reduces the engine's record to the plain values of the other form. A resolver error -803 becomes
// -105 and gets the text for unknown names; a 503 stays 503 and counts as a status; -324 stays a
// network error although it comes in the HTTP domain.
QString describeLoadFailure(const QWebEngineLoadingInfo &info, const LoadProblems &problems)
{
    // The engine's network errors are negative; an HTTP status it reports as a failure is positive (and
    // its text is the engine's error page template, nothing to show). Its errors of the HTTP layer (-300
    // to -399: an answer cut short, a broken chunk) come in the HTTP domain too, and are no status.
    const bool http = info.errorCode() >= 100;
    // The resolver's own errors (-800 and below) all come to a name that could not be found.
    const int code =
        info.errorDomain() == QWebEngineLoadingInfo::DnsErrorDomain ? int(NameNotResolved) : info.errorCode();
    // The error text is passed on as it is, even where the code was replaced.
    return describeLoadFailure(info.url(), code, http, info.errorString(), problems);
}

} // namespace tavik
