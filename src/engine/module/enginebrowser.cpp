#include "enginebrowser.h"
#include "freshconnection.h"
#include "hiddenpage.h"
#include "loadfailure.h"
#include "proxysettings.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWebEngineCertificateError>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <memory>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

// Qt WebEngine's own start-up step, normally run as the application object is built. The module is
// loaded later, when that has long happened, so it runs the step itself (see EngineBrowser()).
namespace QtWebEngineCore {
Q_DECL_IMPORT void initialize();
}

namespace tavik {

namespace {

// What a failed load reads as when the engine left no error page of its own: like the engine's error
// pages, the host that could not be reached.
QString failureTitle(const QUrl &url, const QString &errorString)
{
    if (!url.host().isEmpty())
        return url.host();
    if (!url.isEmpty())
        return url.toString();
    if (!errorString.isEmpty())
        return errorString;
    return QStringLiteral("Page not loaded");
}

// The element scripts receive their arguments as one JSON array `a`, so no value ever becomes script
// text. IDs win over names, as the service's form is addressed by either.
constexpr char ElementScript[] = R"JS(
(function (a) {
    'use strict';
    try {
        if (!a[0])
            return null;
        var el = document.getElementById(a[0]) || document.getElementsByName(a[0])[0];
        if (!el)
            return null;
        %1
    } catch (e) {
        return null;
    }
})(%2)
)JS";

// The engine's sandbox gives its renderers user, PID and network namespaces of their own. It makes them
// as it starts its helper processes (the first time a profile is made), writing the ID maps of a new
// user namespace in /proc; while the process is not dumpable, as the wizard is while it holds the
// password, those files belong to root, and the engine quietly runs its renderers under the seccomp
// filter alone. So the process is dumpable while the engine starts, and then again what it was.
class DumpableWhileStarting {
public:
    DumpableWhileStarting()
    {
#ifdef Q_OS_LINUX
        m_before = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
        if (m_before == 0)
            ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
#endif
    }
    ~DumpableWhileStarting()
    {
#ifdef Q_OS_LINUX
        if (m_before == 0)
            ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
    }
    DumpableWhileStarting(const DumpableWhileStarting &) = delete;
    DumpableWhileStarting &operator=(const DumpableWhileStarting &) = delete;

private:
    int m_before = -1;
};

// Overwrites a password where this copy is the only one; the engine keeps its own for the connections it
// made.
void wipeSecret(QString &secret)
{
    if (secret.isDetached())
        secret.fill(QChar(0));
    secret.clear();
}

constexpr char ReadValue[] = "return ('value' in el) ? String(el.value) : null;";
constexpr char WriteValue[] = "if (!('value' in el)) return false; el.value = a[1]; return true;";
constexpr char ClickElement[] = R"JS(
        if (typeof el.click === 'function')
            el.click();
        else
            el.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));
        return true;)JS";

} // namespace

struct EngineBrowser::Pending {
    std::function<void(const std::optional<QVariant> &)> done;
    QTimer deadline;
};

EngineBrowser::EngineBrowser(QObject *parent) : Browser(parent)
{
    const DumpableWhileStarting sandboxable;
    // Read once the engine starts: the engine takes its switches then.
    applyDesktopProxy();
    // The engine expects the application's shared OpenGL context that its start-up step makes; without
    // it Qt 6.4 dereferences a null context while starting. The step does nothing the second time.
    QtWebEngineCore::initialize();

    // A profile without a storage name is off the record: cookies and cache live in memory only.
    m_profile = new QWebEngineProfile();
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->setSpellCheckEnabled(false);
    connect(m_profile, &QWebEngineProfile::downloadRequested, this,
            [](QWebEngineDownloadRequest *download) { download->cancel(); });

    m_page = new HiddenPage(m_profile);
    m_page->setUrlRequestInterceptor(new FreshConnectionForOrders(
        [page = QPointer<HiddenPage>(m_page)](const QUrl &url) { return page && page->isOnSite(url); },
        m_page));
    connect(m_page, &QWebEnginePage::loadStarted, this, &EngineBrowser::onLoadStarted);
    connect(m_page, &QWebEnginePage::loadProgress, this, &EngineBrowser::onLoadProgress);
    connect(m_page, &QWebEnginePage::loadFinished, this, &EngineBrowser::onLoadFinished);
    connect(m_page, &QWebEnginePage::loadingChanged, this, &EngineBrowser::onLoadingChanged);
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, &EngineBrowser::onRenderProcessGone);
    // Answered inside the signal, from what the wizard gave before the load: the user is asked between
    // loads, never while the engine waits.
    connect(m_page, &QWebEnginePage::proxyAuthenticationRequired, this,
            [this](const QUrl &, QAuthenticator *authenticator, const QString &proxyHost) {
                onProxyAuthentication(authenticator, proxyHost);
            });
    connect(m_page, &QWebEnginePage::certificateError, this, [this](const QWebEngineCertificateError &error) {
        if (!m_certificates.decide(error, m_page && m_page->isOnSite(error.url())))
            m_problems.certificate = error.description();
    });

    // The engine must be gone before the application object; whoever owns this Browser may outlive it.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &EngineBrowser::releaseEngine);
}

EngineBrowser::~EngineBrowser()
{
    // Nothing is answered once the Browser is gone.
    m_pending.clear();
    for (ProxyCredentials &login : m_proxyLogins)
        wipeSecret(login.password);
    m_proxyLogins.clear();
    if (m_notifying > 0 && m_page) {
        // Deleted by a listener of stateChanged(), which is emitted from inside the page's own signals:
        // the page cannot be deleted under its feet, so it goes once control is back in the event loop,
        // and its profile right after it.
        connect(m_page, &QObject::destroyed, m_profile, &QObject::deleteLater);
        m_page->deleteLater();
        m_page = nullptr;
        m_profile = nullptr;
        return;
    }
    releaseEngine();
}

void EngineBrowser::releaseEngine()
{
    failPending();
    // The page first, then its profile; the other way round the engine complains and may crash.
    delete m_page;
    m_page = nullptr;
    delete m_profile;
    m_profile = nullptr;
    m_navigationPending = false;
    m_loading = false;
    m_hasDocument = false;
}

void EngineBrowser::failPending()
{
    // Answered later, from the event loop, as any result: never from inside the call that failed them.
    const QList<std::shared_ptr<Pending>> failed = std::exchange(m_pending, {});
    for (const std::shared_ptr<Pending> &pending : failed) {
        pending->deadline.stop();
        QMetaObject::invokeMethod(
            this, [done = pending->done] { done(std::nullopt); }, Qt::QueuedConnection);
    }
}

void EngineBrowser::notify()
{
    QPointer<EngineBrowser> self(this);
    ++m_notifying;
    emit stateChanged();
    if (self)
        --m_notifying;
}

void EngineBrowser::navigate(const QString &address)
{
    if (!m_page)
        return;
    const QUrl url(address);
    // A load still running (one given up on) is stopped first: the engine reports no start for a load
    // that replaces a running one, and its end would be taken for the old one's.
    if (m_loading || m_navigationPending) {
        m_page->triggerAction(QWebEnginePage::Stop);
        m_loading = false;
    }
    m_navigationPending = true;
    m_readyState = ReadyState::Loading;
    m_proxyLoginWanted.reset();
    m_offeredLogins.clear();
    notify();
    if (HiddenPage::isWebAddress(url)) {
        m_page->setSite(url);
        m_page->load(url);
        return;
    }
    // Nothing but http(s) is ever loaded. The refusal still looks like a load that started and failed,
    // so a caller waiting for the load to start and end is not left waiting.
    QMetaObject::invokeMethod(
        this,
        [this, url] {
            if (!m_navigationPending)
                return;
            m_navigationPending = false;
            if (!m_loading)
                m_readyState = ReadyState::Complete;
            m_hasDocument = true;
            m_failureTitle = failureTitle(url, QString());
            notify();
        },
        Qt::QueuedConnection);
}

void EngineBrowser::prepare(const QString &address)
{
    const QUrl url(address);
    if (!m_page || m_hasDocument || busy() || !HiddenPage::isWebAddress(url))
        return;
    // An empty document on the service's site, made here: nothing is requested from the service. The
    // page's guard refuses the document itself (its data: address is not on the site), yet its
    // navigation sets the engine going, and the order's first load comes 11-21 ms sooner for it
    // (bench_order on loopback, three pairs of medians). Letting the document load gained no more.
    m_page->setSite(url);
    m_page->setHtml(QString(), url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment));
}

void EngineBrowser::onLoadStarted()
{
    m_rendererGone = false;
    m_navigationPending = false;
    m_loading = true;
    m_readyState = ReadyState::Loading;
    m_failureTitle.clear();
    notify();
}

void EngineBrowser::onLoadProgress(int progress)
{
    // Some of the page has arrived: "interactive" in the browser's terms.
    if (m_loading && progress > 0 && progress < 100 && m_readyState == ReadyState::Loading) {
        m_readyState = ReadyState::Interactive;
        notify();
    }
}

void EngineBrowser::onLoadFinished(bool)
{
    m_loading = false;
    m_hasDocument = true;
    // A load that ends while navigate() waits for its own to start is the one it replaced.
    if (!m_navigationPending)
        m_readyState = ReadyState::Complete;
    notify();
}

void EngineBrowser::onLoadingChanged(const QWebEngineLoadingInfo &info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadFailedStatus:
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        noteProxyRefusal(info.errorCode());
        m_failureCause = describeLoadFailure(info, m_problems);
        if (info.isErrorPage())
            m_failureTitle.clear();
        else
            m_failureTitle = failureTitle(info.url(), info.errorString());
        // The engine says why only after it said the load finished: the host passes the cause on.
        notify();
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        m_failureTitle.clear();
        m_failureCause.clear();
        break;
    case QWebEngineLoadingInfo::LoadStartedStatus:
        m_failureCause.clear();
        m_problems = LoadProblems();
        m_proxyLoginWanted.reset();
        m_offeredLogins.clear();
        break;
    }
}

void EngineBrowser::setProxyLogin(const QString &host, const QString &user, const QString &password)
{
    forgetProxyLogin(host);
    m_proxyLogins.insert(host, {user, password});
}

void EngineBrowser::forgetProxyLogin(const QString &host)
{
    const auto it = m_proxyLogins.find(host);
    if (it == m_proxyLogins.end())
        return;
    wipeSecret(it->password);
    m_proxyLogins.erase(it);
}

void EngineBrowser::noteProxyRefusal(int errorCode)
{
    // The engine asks for a proxy's login once in its life: a proxy that refuses the login it was given
    // then fails the tunnel, or the request, without a second ask.
    if (m_proxyLoginWanted || m_offeredLogins.isEmpty() || !failedAtProxy(errorCode))
        return;
    const QString proxyHost = *m_offeredLogins.constBegin();
    forgetProxyLogin(proxyHost);
    m_problems.proxyLogin = proxyHost;
    m_problems.proxyLoginRefused = true;
    m_proxyLoginWanted = ProxyLoginWanted{proxyHost, true};
}

void EngineBrowser::onProxyAuthentication(QAuthenticator *authenticator, const QString &proxyHost)
{
    const auto it = m_proxyLogins.constFind(proxyHost);
    if (it != m_proxyLogins.constEnd() && !m_offeredLogins.contains(proxyHost)) {
        m_offeredLogins.insert(proxyHost);
        authenticator->setUser(it->user);
        authenticator->setPassword(it->password);
        return;
    }
    // Asked again in the same load (by an engine that asks more than once): the proxy refused the login,
    // which is no use any more. Never offered twice, so a wrong login cannot keep the engine and the
    // proxy asking each other.
    const bool refused = m_offeredLogins.contains(proxyHost);
    if (refused)
        forgetProxyLogin(proxyHost);
    // The authenticator stays empty: the engine cancels the request and the load fails.
    m_problems.proxyLogin = proxyHost;
    m_problems.proxyLoginRefused = refused;
    m_proxyLoginWanted = ProxyLoginWanted{proxyHost, refused};
}

void EngineBrowser::onRenderProcessGone()
{
    // The document went with its process: reads would never be answered, and no load will report its
    // end.
    failPending();
    m_rendererGone = true;
    m_navigationPending = false;
    m_loading = false;
    m_hasDocument = false;
    m_readyState = ReadyState::Complete;
    notify();
}

bool EngineBrowser::busy() const
{
    return m_navigationPending || m_loading;
}

void EngineBrowser::evaluate(const QString &script, std::function<void(const std::optional<QVariant> &)> done)
{
    if (!m_page || !m_hasDocument || m_rendererGone) {
        QMetaObject::invokeMethod(
            this, [done = std::move(done)] { done(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    auto pending = std::make_shared<Pending>();
    pending->done = std::move(done);
    m_pending.append(pending);
    // Whichever comes first, the result or the deadline, answers; the other finds nothing to answer.
    // The engine may answer after the Browser has gone: the answer then lands nowhere.
    const std::weak_ptr<Pending> waiting = pending;
    QPointer<EngineBrowser> self(this);
    auto finish = [self, waiting](const std::optional<QVariant> &result) {
        const std::shared_ptr<Pending> p = waiting.lock();
        if (!self || !p || !self->m_pending.removeOne(p))
            return;
        p->deadline.stop();
        p->done(result);
    };
    pending->deadline.setSingleShot(true);
    connect(&pending->deadline, &QTimer::timeout, this, [finish] { finish(std::nullopt); });
    pending->deadline.start(ScriptDeadlineMs);
    m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [finish](const QVariant &v) {
        // Never from inside the call: the engine answers a script at once when it has no page to run
        // it on.
        QTimer::singleShot(0, [finish, v] { finish(v); });
    });
}

void EngineBrowser::evaluateOnElement(const char *body, const QString &name, const QString &value,
                                      std::function<void(const std::optional<QVariant> &)> done)
{
    const QJsonArray args{name, value};
    QByteArray argsJson = QJsonDocument(args).toJson(QJsonDocument::Compact);
    QString script = QString::fromLatin1(ElementScript).arg(QLatin1String(body), QString::fromUtf8(argsJson));
    evaluate(script, std::move(done));
    // The script's text carried the value written (the password among them): overwritten before it is
    // freed, where this copy is the only one. The engine keeps copies of its own.
    if (argsJson.isDetached())
        argsJson.fill('\0');
    if (script.isDetached())
        script.fill(QChar(0));
}

namespace {

std::optional<QString> textOf(const std::optional<QVariant> &result)
{
    if (!result || result->typeId() != QMetaType::QString)
        return std::nullopt;
    return result->toString();
}

bool doneOf(const std::optional<QVariant> &result)
{
    return result && result->typeId() == QMetaType::Bool && result->toBool();
}

} // namespace

void EngineBrowser::readTitle()
{
    auto answer = [this](const std::optional<QVariant> &title) { emit titleRead(textOf(title)); };
    if (m_page && m_hasDocument && !m_rendererGone && !m_failureTitle.isEmpty()) {
        QMetaObject::invokeMethod(
            this, [this, title = m_failureTitle] { emit titleRead(title); }, Qt::QueuedConnection);
        return;
    }
    evaluate(QStringLiteral("document.title"), answer);
}

void EngineBrowser::readValue(const QString &name)
{
    evaluateOnElement(ReadValue, name, QString(), [this, name](const std::optional<QVariant> &value) {
        emit valueRead(name, textOf(value));
    });
}

void EngineBrowser::writeValue(const QString &name, const QString &value)
{
    // What the user typed goes into the service's own page and no other, whatever the page did since.
    if (!m_page || !m_page->showsSite()) {
        QMetaObject::invokeMethod(
            this, [this, name] { emit valueWritten(name, false); }, Qt::QueuedConnection);
        return;
    }
    evaluateOnElement(WriteValue, name, value, [this, name](const std::optional<QVariant> &done) {
        emit valueWritten(name, doneOf(done));
    });
}

void EngineBrowser::click(const QString &name)
{
    evaluateOnElement(ClickElement, name, QString(), [this, name](const std::optional<QVariant> &done) {
        emit clicked(name, doneOf(done));
    });
}

} // namespace tavik

extern "C" Q_DECL_EXPORT tavik::Browser *tavik_create_browser(QObject *parent)
{
    return new tavik::EngineBrowser(parent);
}
