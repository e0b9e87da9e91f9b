// Why a load of the service's page failed, in words for the user: what failed, for which host, and what
// to check. The wizard shows it in the details of its connectivity message.
#pragma once

#include <QString>

class QUrl;
class QWebEngineLoadingInfo;

namespace tavik {

// The engine's verdict on a failed load (its network error code and text). `certificateProblem` is
// the engine's description of a certificate it refused during that load, if any.
QString describeLoadFailure(const QWebEngineLoadingInfo &info, const QString &certificateProblem);
// The same from the parts: the engine's network error code (negative), or an HTTP status (positive).
QString describeLoadFailure(const QUrl &url, int errorCode, bool httpStatus, const QString &errorString,
                            const QString &certificateProblem);

} // namespace tavik
