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

// How many characters of a value from the service a message or the caption shows at most.
inline constexpr int ShownValueLength = 80;
// A value from the service as a message or the caption shows it: a longer one (the service may send
// megabytes) keeps its start and its end around a "…", so that the window stays usable. What is
// compared, saved or sent is always the whole value.
QString shownValue(const QString &value);

class OrderExchange {
public:
    // How long one browser wait may take before it counts as a failed connection.
    static constexpr int DefaultWaitLimitMs = 30000;

    OrderExchange(const WizardConfig &config, WizardState &state, WizardWindow &window,
                  BrowserSource &browsers, const Platform &platform);

    OrderOutcome exchangeOrder();

    int waitLimitMs() const { return m_waitLimitMs; }
    void setWaitLimitMs(int ms) { m_waitLimitMs = ms; }

private:
    enum class WaitResult { Complete, TimedOut, Ended };
    WaitResult browserWait(Browser *browser);
    // The connectivity question: true to retry.
    bool askRetry();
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
