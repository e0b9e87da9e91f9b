// Places the order with the service through the never-visible browser: loads the form, reads its three
// values, checks the client's version, fills and submits the form, and recognises the confirmation.
#pragma once

#include "model/config.h"
#include "model/wizardstate.h"
#include "platform/platform.h"
#include "window/wizardwindow.h"

namespace tavik {

// Where the exchange gets its browser: made when the first order is placed and kept, or nullptr with
// the reason why there is none. The controller owns it.
class BrowserSource {
public:
    virtual ~BrowserSource() = default;
    virtual Browser *browser() = 0;
    virtual BrowserProblem browserProblem() const = 0;
};

enum class OrderOutcome { Accepted, Outdated, Cancelled, Ended };

// How many characters of a value from the service a message or the caption shows at most: far more than
// any real identification or version, which users copy from there whole, and few enough that a message
// box or a caption stays usable.
inline constexpr int ShownValueLength = 2000;
// A value from the service as a message or the caption shows it: a longer one (the service may send
// megabytes) keeps its start and its end around a "…". What is compared, saved or sent is always the
// whole value.
QString shownValue(const QString &value);

class OrderExchange {
public:
    // How long loading the form page may take before it counts as a failed connection. Once the order
    // is sent its answer is waited for as long as the user lets the wizard wait: an answer given up on
    // would be an order placed and never shown.
    static constexpr int DefaultWaitLimitMs = 30000;

    OrderExchange(const WizardConfig &config, WizardState &state, WizardWindow &window,
                  BrowserSource &browsers, const Platform &platform);

    OrderOutcome exchangeOrder();

    int waitLimitMs() const { return m_waitLimitMs; }
    void setWaitLimitMs(int ms) { m_waitLimitMs = ms; }

private:
    enum class WaitResult { Complete, TimedOut, Ended };
    // `limited`: the wait gives up after waitLimitMs(); otherwise it lasts until the page completes or
    // the user ends it.
    WaitResult browserWait(Browser *browser, bool limited);
    // The connectivity question, with why it failed in its details: true to retry. `placedId`: the
    // order was sent with that identification, and may have been placed although no answer came.
    bool askRetry(const QString &details, const std::optional<QString> &placedId = std::nullopt);
    // Why no order can be placed when there is no browser (a broken install, or the wrong user).
    void tellNoBrowser(BrowserProblem problem);

    const WizardConfig &m_config;
    WizardState &m_state;
    WizardWindow &m_window;
    BrowserSource &m_browsers;
    Platform m_platform;
    int m_waitLimitMs = DefaultWaitLimitMs;
};

} // namespace tavik
