#include "hiddenpage.h"

#include <QWebEngineClientCertificateSelection>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineProfile>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

namespace tavik {

// Sees every request of the page's profile, in every frame and on every hop of a redirect, whatever
// started it: markup, the page's scripts, a worker, a prefetch, a WebSocket's handshake or a server. Only
// the page's own site is ever reached: the page is never shown and the order needs nothing from other
// hosts, while a picture's or a script's address can carry anything a script of the page read from the
// form. Service workers never start: one would outlive the page and fetch on its own.
class SiteGuard : public QWebEngineUrlRequestInterceptor {
public:
    explicit SiteGuard(HiddenPage *page) : QWebEngineUrlRequestInterceptor(page), m_page(page) {}

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeServiceWorker ||
            !m_page->isOnSite(info.requestUrl()))
            info.block(true);
    }

private:
    HiddenPage *m_page;
};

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
    // Nobody sees the page's icon; asking for it is a request the service never needed.
    s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    // WebRTC keeps to the interface of the default route: a page learns of no other network here. (The
    // host also keeps it to proxied connections, which the page never has: it sends nothing at all.)
    s->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    // A host name is a message too: no lookups ahead of need.
    s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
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

    // WebRTC's connections are no requests the guard sees: with no proxy, the engine's policy still lets
    // a relay over TCP reach any host (seen: a page's TURN server on another host got its connection).
    // The order needs no peer connections, so no frame of the page gets to make one.
    QWebEngineScript noPeers;
    noPeers.setName(QStringLiteral("tavik-no-peer-connections"));
    noPeers.setInjectionPoint(QWebEngineScript::DocumentCreation);
    noPeers.setWorldId(QWebEngineScript::MainWorld);
    noPeers.setRunsOnSubFrames(true);
    noPeers.setSourceCode(
        QStringLiteral("for (const name of ['RTCPeerConnection', 'webkitRTCPeerConnection', 'RTCDataChannel',"
                       " 'RTCIceTransport', 'RTCDtlsTransport', 'RTCSctpTransport']) {"
                       "  try { Object.defineProperty(window, name, { value: undefined, writable: false,"
                       " configurable: false }); } catch (e) {}"
                       "}"));
    scripts().insert(noPeers);

    // On the profile rather than the page: the profile's interceptor also sees requests that belong to
    // no frame (a service worker's). The profile is this page's alone.
    profile->setUrlRequestInterceptor(new SiteGuard(this));
}

HiddenPage::~HiddenPage()
{
    // The profile outlives the page by a moment; it must not ask a guard that is gone.
    profile()->setUrlRequestInterceptor(nullptr);
}

bool HiddenPage::isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QWebEnginePage *HiddenPage::createWindow(WebWindowType)
{
    return nullptr;
}

QStringList HiddenPage::chooseFiles(FileSelectionMode, const QStringList &, const QStringList &)
{
    return {};
}

void HiddenPage::javaScriptAlert(const QUrl &, const QString &) {}

bool HiddenPage::javaScriptConfirm(const QUrl &, const QString &)
{
    return false;
}

bool HiddenPage::javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *)
{
    return false;
}

// The page's console is nobody's business; the default would print it on the program's output.
void HiddenPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int,
                                          const QString &)
{
}

void HiddenPage::setSite(const QUrl &url)
{
    m_site = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

bool HiddenPage::isOnSite(const QUrl &url) const
{
    if (m_site.isEmpty() || !isWebAddress(url))
        return false;
    const int defaultPort = url.scheme() == QLatin1String("https") ? 443 : 80;
    return url.scheme() == m_site.scheme() && url.host() == m_site.host() &&
           url.port(defaultPort) == m_site.port(defaultPort);
}

bool HiddenPage::showsSite() const
{
    return isOnSite(url());
}

bool HiddenPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool)
{
    // Every frame stays on the site, not only the main one: a form answered into a frame would take
    // its values elsewhere. The engine reports a frame's first navigation as "other", never as a form
    // submission, so a form sent with GET (its values in the address) cannot be told apart from a
    // frame that merely shows another host's page: both are refused.
    return isOnSite(url);
}

} // namespace tavik
