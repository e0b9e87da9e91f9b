/*
 * Loads web pages with no user at hand: script runs, while requests for permissions, windows,
 * files or dialog answers are refused at once. The constructor sets the engine's switches and
 * connects refusals for requests that arrive as signals; the overrides refuse those that arrive as
 * virtual calls. Navigations go through acceptNavigationRequest, which admits web addresses only
 * and, once setSite has stored an origin, holds the main frame to it. So setSite must come before
 * the navigation it is to limit.
 */
#include "hiddenpage.h"

#include <QWebEngineClientCertificateSelection>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>

namespace tavik {

HiddenPage::HiddenPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent)
{
    QWebEngineSettings *s = settings();
    // The service's page may fill its fields by script; everything else a page could ask for is off.
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    s->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, false);
    s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    // A failed load must still give a document with a title: the engine's own error page.
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, true);

    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl &origin, Feature feature) {
                setFeaturePermission(origin, feature, PermissionDeniedByUser);
            });
    connect(this, &QWebEnginePage::fullScreenRequested, this,
            [](QWebEngineFullScreenRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::quotaRequested, this,
            [](QWebEngineQuotaRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::selectClientCertificate, this,
            [](QWebEngineClientCertificateSelection selection) { selection.selectNone(); });
}

bool HiddenPage::isWebAddress(const QUrl &url)
{
    // QUrl keeps the scheme in lower case, so an exact comparison is enough. A relative address
    // has an empty scheme and fails here.
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QWebEnginePage *HiddenPage::createWindow(WebWindowType)
{
    // With no page to load into, a link or script that wants a new window gets none; the current
    // page stays where it is.
    return nullptr;
}

QStringList HiddenPage::chooseFiles(FileSelectionMode, const QStringList &, const QStringList &)
{
    return {};
}

// The base class would open a modal dialog and hold the script until someone closed it.
void HiddenPage::javaScriptAlert(const QUrl &, const QString &) {}

bool HiddenPage::javaScriptConfirm(const QUrl &, const QString &)
{
    return false;
}

bool HiddenPage::javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *)
{
    // False counts as cancelled, so the script gets null and the result pointer can stay
    // unwritten.
    return false;
}

// The page's console is nobody's business; the default would print it on the program's output.
void HiddenPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int,
                                          const QString &)
{
}

void HiddenPage::setSite(const QUrl &url)
{
    // Leaves scheme, host and any explicit port. An empty address leaves m_site empty, which lifts
    // the limit.
    m_site = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

bool HiddenPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame)
{
    if (!isWebAddress(url))
        return false;
    // Subframes may load from other hosts, since pages often embed them.
    if (!isMainFrame || m_site.isEmpty())
        return true;
    // An https address without a port and one with :443 both compare as 443, so they match; http
    // against https fails on the scheme.
    const int defaultPort = url.scheme() == QLatin1String("https") ? 443 : 80;
    return url.scheme() == m_site.scheme() && url.host() == m_site.host() &&
           url.port(defaultPort) == m_site.port(defaultPort);
}

} // namespace tavik
