// Places the order with the service through the never-visible browser: loads the form, reads its three
// values, checks the client's version, fills and submits the form, and recognises the confirmation.
#pragma once

#include "platform/platform.h"

namespace tavik {

class Wizard;

enum class OrderOutcome { Accepted, Outdated, Cancelled, Ended };

class OrderExchange {
public:
    // How long one browser wait may take before it counts as a failed connection.
    static constexpr int DefaultWaitLimitMs = 30000;
    static inline const QString ClientVersion = QStringLiteral("1.0.0");

    OrderExchange(Wizard &wizard, const Platform &platform);

    OrderOutcome Form_ExchangeOrder();

    int waitLimitMs() const { return m_waitLimitMs; }
    void setWaitLimitMs(int ms) { m_waitLimitMs = ms; }

private:
    enum class WaitResult { Complete, TimedOut, Ended };
    WaitResult browserWait(Browser *browser);
    // The connectivity question: true to retry.
    bool askRetry();
    // Why no order can be placed when there is no browser (a broken install, or the wrong user).
    void tellNoBrowser(BrowserProblem problem);

    Wizard &m_wizard;
    Platform m_platform;
    int m_waitLimitMs = DefaultWaitLimitMs;
};

} // namespace tavik
