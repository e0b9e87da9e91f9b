// Places the order with the service through the never-visible browser: loads the form, reads its three
// values, checks the client's version, fills and submits the form, and recognises the confirmation.
#pragma once

#include "model/config.h"
#include "model/wizardstate.h"
#include "order/connectioncause.h"
#include "platform/platform.h"
#include "window/wizardwindow.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <optional>

namespace tavik {

// Where the exchange gets its browser: made when the first order is placed and kept, or nullptr with
// the reason why there is none. The controller owns it.
class BrowserSource {
public:
    virtual ~BrowserSource() = default;
    virtual Browser *browser() = 0;
    virtual BrowserProblem browserProblem() const = 0;
    // Lets the browser go: the next browser() makes a new one.
    virtual void renewBrowser() = 0;
};

enum class OrderOutcome { Accepted, Outdated, Cancelled };

// How many characters of a value from the service a message or the caption shows at most: far more than
// any real identification or version, which users copy from there whole, and few enough that a message
// box or a caption stays usable.
inline constexpr int ShownValueLength = 2000;
// A value from the service as a message or the caption shows it: a longer one (the service may send
// megabytes) keeps its start and its end around a "…". What is compared, saved or sent is always the
// whole value.
QString shownValue(const QString &value);

// The exchange runs as a machine of states, one browser operation at a time: each state starts one and
// the browser's signal with its result moves it on. Nothing waits inside a call; the user's Cancel and
// the program's end stop it from outside (stop()).
class OrderExchange : public QObject {
    Q_OBJECT
public:
    enum class State {
        Idle,
        Navigating,     // the form page loads
        FormTitle,      // its title is read: a titled page is not the form
        ReadingValues,  // Item1 to Item3
        Writing,        // Item4 to Item7
        Clicking,       // Submit1
        AwaitingAnswer, // the submission's answer loads
        AnswerTitle,    // its title is compared with the identification
        Asking,         // a message box or the proxy's login dialog is open
    };
    Q_ENUM(State)

    // How long loading the form page may take before it counts as a failed connection, and how long
    // the click may take to start the submission. Once the submission is on its way its answer is
    // waited for as long as the user lets the wizard wait: an answer given up on would be an order
    // placed and never shown.
    static constexpr int DefaultWaitLimitMs = 30000;

    OrderExchange(const WizardConfig &config, WizardState &state, WizardWindow &window,
                  BrowserSource &browsers, const Platform &platform, QObject *parent = nullptr);

    // Starts an exchange; finished() gives its outcome. Nothing happens while one runs.
    void start();
    // Ends the exchange where it stands, without an outcome (the program is ending): nothing more is
    // asked, read, written or sent.
    void stop();
    bool running() const { return m_now != State::Idle; }
    State state() const { return m_now; }

    int waitLimitMs() const { return m_waitLimitMs; }
    void setWaitLimitMs(int ms) { m_waitLimitMs = ms; }

signals:
    // The exchange ended with `outcome`; an accepted one is in the wizard state's orderAccepted too.
    void finished(tavik::OrderOutcome outcome);

private:
    // Retry point: the address is built anew and the form page loaded.
    void beginPass();
    void useBrowser(Browser *browser);
    void onStateChanged();
    void onWaitLimit();
    // The load being waited for has ended (or can no longer end).
    void onLoaded();
    void onTitleRead(const std::optional<QString> &title);
    void onValueRead(const QString &name, const std::optional<QString> &value);
    void onValueWritten(const QString &name, bool done);
    void onClicked(const QString &name, bool done);
    void readNextValue();
    void writeNextValue();
    void checkVersion();
    // This pass failed: the connectivity question, Retry starts the next one.
    void failPass();
    // A proxy wanted a login for the form page: the user is asked for one, and OK loads the page again
    // with it, as Retry would. False when the connectivity question is to follow (no proxy asked, the
    // order was sent, or the user cancelled).
    bool askProxyLogin();
    void finish(OrderOutcome outcome);
    // The connectivity question, with why it failed in its details: true to retry. `placedId`: the
    // order was sent with that identification, and may have been placed although no answer came.
    bool askRetry(const QString &details, const std::optional<QString> &placedId);
    // Why no order can be placed (a broken install, or the wrong user).
    void tellNoBrowser(BrowserProblem problem);
    // Shows a message box; false when the exchange was stopped while it was open.
    bool ask(const std::function<void()> &question);

    const WizardConfig &m_config;
    WizardState &m_state;
    WizardWindow &m_window;
    BrowserSource &m_browsers;
    Platform m_platform;
    int m_waitLimitMs = DefaultWaitLimitMs;

    State m_now = State::Idle;
    QPointer<Browser> m_browser;
    QTimer m_limit;
    // The load waited for has shown itself (busy or incomplete) since it was asked for.
    bool m_loadStarted = false;
    int m_index = 0; // the value being read or written
    // Set once the order is sent in this pass: from then on a failure may hide an order placed.
    bool m_submitted = false;
    // This pass's address, and why it failed, for the details of the connectivity message.
    QString m_address;
    ExchangeFailure m_failure = ExchangeFailure::Load;
    QString m_seenTitle;
    // Counts the exchanges and stops, so that a message box that returns late finds its own gone.
    quint64 m_generation = 0;
};

} // namespace tavik
