// Why a load of the service's page failed, in words for the user: what failed, for which host, and what
// to check. The wizard shows it in the details of its connectivity message.
#pragma once

#include <QString>

class QUrl;
class QWebEngineLoadingInfo;

namespace tavik {

// What else went wrong during the load, as the engine told it on the way.
struct LoadProblems {
    QString certificate;            // the engine's description of a certificate it refused
    QString proxyLogin;             // the proxy that asked for a user name and password
    bool proxyLoginRefused = false; // and refused the one it was given
};

// The load failed at the proxy itself, before the service: it would not open the tunnel, or wanted a login.
// `errorCode` as describeLoadFailure() takes it.
bool failedAtProxy(int errorCode);

// The engine's verdict on a failed load (its network error code and text), and what went wrong on the
// way.
QString describeLoadFailure(const QWebEngineLoadingInfo &info, const LoadProblems &problems);
// The same from the parts: the engine's network error code (negative), or an HTTP status (positive).
QString describeLoadFailure(const QUrl &url, int errorCode, bool httpStatus, const QString &errorString,
                            const LoadProblems &problems);

} // namespace tavik
