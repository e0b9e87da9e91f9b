// The page behind the engine browser. It is never shown, so everything that would reach a user (new
// windows, dialogs, file choosers, permission prompts) is answered "no" here, and it only ever reaches
// http and https addresses, and only on the site it was last sent to.
#pragma once

#include <QWebEnginePage>

namespace tavik {

class HiddenPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit HiddenPage(QWebEngineProfile *profile, QObject *parent = nullptr);
    ~HiddenPage() override;

    static bool isWebAddress(const QUrl &url);

    // The site (scheme, host and port) of the address the page is sent to. The page stays there: a
    // redirect, link or form that leads its main frame or any of its frames to another site is refused,
    // and no request of any kind (a form, a script, a picture, a style, a prefetch, a worker's, a
    // WebSocket's) leaves the site, so what the user writes into the page's form reaches the site it came
    // from and no other. Before the first site, nothing is reached at all.
    void setSite(const QUrl &url);
    bool isOnSite(const QUrl &url) const;
    // The main frame's document is on the site: only then is anything written into the page.
    bool showsSite() const;

protected:
    QWebEnginePage *createWindow(WebWindowType type) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                            const QStringList &acceptedMimeTypes) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                          QString *result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                  const QString &sourceID) override;
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    QUrl m_site;
};

} // namespace tavik
