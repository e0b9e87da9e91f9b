// The product's Browser: a page that is never shown, on a profile that keeps nothing on disk.
#pragma once

#include "certificatepolicy.h"
#include "loadfailure.h"
#include "platform/browser.h"

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QVariant>

class QEventLoop;
class QWebEngineLoadingInfo;
class QWebEngineProfile;

namespace tavik {

class HiddenPage;

class EngineBrowser final : public Browser {
    Q_OBJECT
public:
    explicit EngineBrowser(QObject *parent = nullptr);
    ~EngineBrowser() override;

    void navigate2(const QString &address, qint16 flags) override;
    int readyState() override;
    bool busy() override;
    std::optional<QString> documentTitle() override;
    std::optional<QString> elementValue(const QString &name) override;
    bool setElementValue(const QString &name, const QString &value) override;
    bool click(const QString &name) override;
    void prepare(const QString &address) override;
    QString failureCause() override { return m_failureCause; }

    // How long a read of the page may take before it counts as failed.
    static constexpr int ScriptDeadlineMs = 30000;

private:
    void onLoadStarted();
    void onLoadProgress(int progress);
    void onLoadFinished(bool ok);
    void onLoadingChanged(const QWebEngineLoadingInfo &info);
    void onRenderProcessGone();
    // Emits stateChanged(). A listener may delete the Browser from there; the engine is then released
    // once its own signal has returned (see the destructor).
    void notify();
    // Runs `script` on the current document, in a world of its own apart from the page's scripts, and
    // waits for its result; std::nullopt when there is no page, the script failed or took too long,
    // or the Browser went away meanwhile.
    std::optional<QVariant> evaluate(const QString &script);
    // Runs one of the element scripts with the arguments passed as JSON.
    std::optional<QVariant> evaluateOnElement(const char *body, const QString &name,
                                              const QString &value = QString());
    void stopWaits();
    // Deletes the page, then its profile; the engine forgets every document.
    void releaseEngine();

    CertificatePolicy m_certificates;
    QWebEngineProfile *m_profile = nullptr;
    HiddenPage *m_page = nullptr;
    QList<QPointer<QEventLoop>> m_waits;

    int m_readyState = 0;
    bool m_navigationPending = false; // navigate2() was called and the engine has not started yet
    bool m_loading = false;           // between loadStarted and loadFinished
    bool m_hasDocument = false;
    bool m_rendererGone = false; // the page's process ended abnormally; the next load starts another
    // A load that failed without the engine showing its error page leaves the last document in
    // place; the page then reads as titled with this text, as an error page would.
    QString m_failureTitle;
    QString m_failureCause;
    LoadProblems m_problems; // what went wrong on the way during this load
    int m_notifying = 0;     // depth of stateChanged() emissions in progress
};

} // namespace tavik
