// The product's Browser: a page that is never shown, on a profile that keeps nothing on disk.
#pragma once

#include "certificatepolicy.h"
#include "loadfailure.h"
#include "platform/browser.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>

class QAuthenticator;
class QWebEngineLoadingInfo;
class QWebEngineProfile;

namespace tavik {

class HiddenPage;

class EngineBrowser final : public Browser {
    Q_OBJECT
public:
    explicit EngineBrowser(QObject *parent = nullptr);
    ~EngineBrowser() override;

    void navigate(const QString &address) override;
    ReadyState readyState() const override { return m_readyState; }
    bool busy() const override;
    void readTitle() override;
    void readValue(const QString &name) override;
    void writeValue(const QString &name, const QString &value) override;
    void click(const QString &name) override;
    void prepare(const QString &address) override;
    QString failureCause() const override { return m_failureCause; }
    std::optional<ProxyLoginWanted> proxyLoginWanted() const override { return m_proxyLoginWanted; }
    void setProxyLogin(const QString &host, const QString &user, const QString &password) override;

    // How long a read of the page may take before it counts as failed.
    static constexpr int ScriptDeadlineMs = 30000;

private:
    // A script on the page whose result has not come yet.
    struct Pending;

    void onLoadStarted();
    void onLoadProgress(int progress);
    void onLoadFinished(bool ok);
    void onLoadingChanged(const QWebEngineLoadingInfo &info);
    void onRenderProcessGone();
    // A proxy asks for a login: it gets the one given for it, once in each load; without one, or asking
    // again after it, the load fails and says which proxy wanted one.
    void onProxyAuthentication(QAuthenticator *authenticator, const QString &proxyHost);
    void forgetProxyLogin(const QString &host);
    // A load that failed at the proxy after its login was offered: the proxy refused it.
    void noteProxyRefusal(int errorCode);
    // Emits stateChanged(). A listener may delete the Browser from there; the engine is then released
    // once its own signal has returned (see the destructor).
    void notify();
    // Runs `script` on the current document, in a world of its own apart from the page's scripts, and
    // hands its result to `done` later: std::nullopt when there is no page, the script failed or took
    // too long. `done` is never called once the Browser is gone.
    void evaluate(const QString &script, std::function<void(const std::optional<QVariant> &)> done);
    // Runs one of the element scripts with the arguments passed as JSON.
    void evaluateOnElement(const char *body, const QString &name, const QString &value,
                           std::function<void(const std::optional<QVariant> &)> done);
    // Every script still running gives up: its result can no longer come.
    void failPending();
    // Deletes the page, then its profile; the engine forgets every document.
    void releaseEngine();

    CertificatePolicy m_certificates;
    QWebEngineProfile *m_profile = nullptr;
    HiddenPage *m_page = nullptr;
    QList<std::shared_ptr<Pending>> m_pending;

    ReadyState m_readyState = ReadyState::Uninitialized;
    bool m_navigationPending = false; // navigate() was called and the engine has not started yet
    bool m_loading = false;           // between loadStarted and loadFinished
    bool m_hasDocument = false;
    bool m_rendererGone = false; // the page's process ended abnormally; the next load starts another
    // A load that failed without the engine showing its error page leaves the last document in
    // place; the page then reads as titled with this text, as an error page would.
    QString m_failureTitle;
    QString m_failureCause;
    LoadProblems m_problems; // what went wrong on the way during this load
    // The logins the user gave, by proxy host, for as long as this Browser lives (in memory only).
    struct ProxyCredentials {
        QString user;
        QString password;
    };
    QHash<QString, ProxyCredentials> m_proxyLogins;
    QSet<QString> m_offeredLogins; // the proxies given their login during this load
    std::optional<ProxyLoginWanted> m_proxyLoginWanted;
    int m_notifying = 0; // depth of stateChanged() emissions in progress
};

} // namespace tavik
