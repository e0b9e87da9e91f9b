#include "order/orderexchange.h"

#include "model/textrules.h"
#include "order/connectioncause.h"

#include <QDeadlineTimer>
#include <QPointer>

namespace tavik {

namespace {

// A document's title as every browser reads and shows it: runs of ASCII white space (tab, line feed,
// form feed, carriage return, space) become one space and none is left at either end. Other characters,
// a no-break space among them, stay as they are.
QString titleText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool blank = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\t' || u == u'\n' || u == u'\f' || u == u'\r' || u == u' ') {
            blank = !out.isEmpty();
            continue;
        }
        if (blank)
            out += QLatin1Char(' ');
        blank = false;
        out += c;
    }
    return out;
}

} // namespace

QString shownValue(const QString &value)
{
    if (value.size() <= ShownValueLength)
        return value;
    qsizetype head = (ShownValueLength - 1) / 2;
    qsizetype tail = ShownValueLength - 1 - head;
    // Never half a surrogate pair on either side of the cut.
    if (value.at(head - 1).isHighSurrogate())
        --head;
    if (value.at(value.size() - tail).isLowSurrogate())
        --tail;
    return value.left(head) + QChar(0x2026) + value.right(tail);
}

OrderExchange::OrderExchange(const WizardConfig &config, WizardState &state, WizardWindow &window,
                             BrowserSource &browsers, const Platform &platform)
    : m_config(config), m_state(state), m_window(window), m_browsers(browsers), m_platform(platform)
{
}

OrderExchange::WaitResult OrderExchange::browserWait(Browser *browser, bool limited)
{
    // Each "pump" sleeps until something happens (the engine, the wizard's timer, input) or the limit
    // passes, so waiting costs nothing; the engine's own notifications wake it.
    const QDeadlineTimer deadline = limited ? QDeadlineTimer(m_waitLimitMs) : QDeadlineTimer::Forever;
    QPointer<Browser> alive(browser);
    auto pump = [&] {
        const qint64 left =
            deadline.isForever() ? 1000 : std::clamp<qint64>(deadline.remainingTime(), 1, 1000);
        m_platform.app->pumpEventsWaiting(int(left));
    };
    // Until the browser has started. An engine gone for good never will: what it held is lost.
    for (;;) {
        if (m_platform.app->ending() || !alive)
            return WaitResult::Ended;
        if (!browser->usable())
            return WaitResult::Complete;
        const int readyState = browser->readyState();
        const bool busy = browser->busy();
        if (!(readyState == 4 && !busy))
            break;
        if (deadline.hasExpired())
            return WaitResult::TimedOut;
        pump();
    }
    // Until the page is complete.
    for (;;) {
        pump();
        if (m_platform.app->ending() || !alive)
            return WaitResult::Ended;
        if (!browser->usable())
            return WaitResult::Complete;
        const int readyState = browser->readyState();
        const bool busy = browser->busy();
        if (readyState == 4 && !busy)
            return WaitResult::Complete;
        if (deadline.hasExpired())
            return WaitResult::TimedOut;
    }
}

bool OrderExchange::askRetry(const QString &details, const std::optional<QString> &placedId)
{
    QString text = QStringLiteral("Failed to connect to ") + m_config.webHost +
                   QStringLiteral("? Please check your internet connection settings?\r\n\r\n");
    // The service may have taken the order before the connection failed: the user learns under which
    // identification, so that a second order is never placed unknowingly.
    if (placedId)
        text += QStringLiteral("Your order may already have been placed, as order ") + shownValue(*placedId) +
                QStringLiteral(": retrying places it once more?\r\n\r\n");
    text += QStringLiteral("Would you like us to retry the connection?");
    return m_platform.messageBox->showWithDetails(text, MessageButtons::RetryCancel,
                                                  QStringLiteral("Connectivity Issues?"),
                                                  details) == MessageAnswer::Retry;
}

void OrderExchange::tellNoBrowser(BrowserProblem problem)
{
    if (problem == BrowserProblem::RunsAsRoot) {
        m_platform.messageBox->show(
            QStringLiteral("Tavik Wizard cannot place your order while it runs as the root user, because "
                           "its browser does not start there?\r\n\r\n"
                           "Please run Tavik Wizard as an ordinary user..."),
            MessageButtons::Ok, QStringLiteral("Running As Root?"));
        return;
    }
    m_platform.messageBox->show(
        QStringLiteral("Tavik Wizard cannot place your order because its browser module (libtavik-engine.so) "
                       "is missing or damaged?\r\n\r\n"
                       "Please reinstall Tavik Wizard and try again..."),
        MessageButtons::Ok, QStringLiteral("Installation Incomplete?"));
}

OrderOutcome OrderExchange::exchangeOrder()
{
    WizardState &s = m_state;
    WizardWindow &w = m_window;
    auto ended = [&] { return m_platform.app->ending(); };

    for (;;) {
        // Retry point: the address is built anew on every pass.
        const QString address = m_config.serviceAddress();
        QPointer<Browser> browser = m_browsers.browser();
        if (!browser) {
            // Not a network problem, and retrying cannot mend it: the user learns what to do instead.
            tellNoBrowser(m_browsers.browserProblem());
            return ended() ? OrderOutcome::Ended : OrderOutcome::Cancelled;
        }
        // Set once the order is sent: from then on a failure may hide an order placed.
        bool submitted = false;
        // Why this pass failed, for the details of the connectivity message.
        ExchangeFailure failure = ExchangeFailure::Load;
        QString seenTitle;
        do {
            browser->navigate2(address, 0);
            const WaitResult loaded = browserWait(browser, true);
            if (loaded == WaitResult::Ended || ended())
                return OrderOutcome::Ended;
            if (loaded == WaitResult::TimedOut)
                failure = ExchangeFailure::TimedOut;
            if (loaded != WaitResult::Complete || !browser)
                break;
            // A titled page is not the service's form (an error page has a title).
            const std::optional<QString> title = browser->documentTitle();
            if (ended())
                return OrderOutcome::Ended;
            if (title && !title->isEmpty()) {
                failure = ExchangeFailure::NotTheForm;
                seenTitle = *title;
            }
            if (!title || !title->isEmpty() || !browser)
                break;

            const std::optional<QString> item1 = browser->elementValue(QStringLiteral("Item1"));
            if (ended())
                return OrderOutcome::Ended;
            if (!item1 || !browser)
                break;
            s.estimatedTime = *item1;
            const std::optional<QString> item2 = browser->elementValue(QStringLiteral("Item2"));
            if (ended())
                return OrderOutcome::Ended;
            if (!item2 || !browser)
                break;
            s.latestVersion = *item2;
            const std::optional<QString> item3 = browser->elementValue(QStringLiteral("Item3"));
            if (ended())
                return OrderOutcome::Ended;
            if (!item3 || !browser)
                break;
            s.orderId = *item3;

            if (s.latestVersion != clientVersion()) {
                const QString text =
                    QStringLiteral("This version of Tavik Wizard is out of date and a newer version (") +
                    shownValue(s.latestVersion) + QStringLiteral(") is availible?\r\nWould you like visit ") +
                    m_config.webHost + QStringLiteral(" and download it now?");
                const MessageAnswer answer = m_platform.messageBox->show(text, MessageButtons::YesNo,
                                                                         QStringLiteral("Version Outdated?"));
                if (ended())
                    return OrderOutcome::Ended;
                if (answer == MessageAnswer::Yes)
                    m_platform.launcher->open(m_config.downloadsPage());
                return OrderOutcome::Outdated;
            }

            // No order is placed without the identification it would be confirmed and kept under: a
            // form that gives none is broken, and its answer could never be told from an error page.
            if (s.orderId.isEmpty())
                break;

            // Each value is taken from its field at the moment it is written.
            const std::pair<const char *, Field> fields[] = {{"Item4", Field::Email},
                                                             {"Item5", Field::Website},
                                                             {"Item6", Field::Competitors},
                                                             {"Item7", Field::Password}};
            bool written = true;
            for (const auto &[name, index] : fields) {
                written = browser && browser->setElementValue(QString::fromLatin1(name),
                                                              trimSpaces(w.fields[index]->text()));
                if (ended())
                    return OrderOutcome::Ended;
                if (!written)
                    break;
            }
            if (!written || !browser)
                break;
            const bool clicked = browser->click(QStringLiteral("Submit1"));
            if (ended())
                return OrderOutcome::Ended;
            // A click whose answer was lost with the engine may have sent the order all the same.
            submitted = clicked || !browser || !browser->usable();
            if (!clicked || !browser)
                break;

            const WaitResult answered = browserWait(browser, false);
            if (answered == WaitResult::Ended || ended())
                return OrderOutcome::Ended;
            if (answered == WaitResult::TimedOut)
                failure = ExchangeFailure::TimedOut;
            if (answered != WaitResult::Complete || !browser)
                break;
            const std::optional<QString> confirmation = browser->documentTitle();
            if (ended())
                return OrderOutcome::Ended;
            // The title is compared as a title reads, on both sides: a service's template may set
            // it on lines of its own ("<title>\n  TVK-1\n</title>"), and an identification holding
            // runs of blanks can never come back whole in a title. Letter case and every other
            // character must match exactly. The identification shown and saved stays as read.
            if (confirmation && titleText(*confirmation) == titleText(s.orderId)) {
                s.orderAccepted = true;
                return OrderOutcome::Accepted;
            }
            failure = ExchangeFailure::NotConfirmed;
            seenTitle = confirmation.value_or(QString());
        } while (false);

        const QString browserCause = browser ? browser->failureCause() : QString();
        const bool retry = askRetry(connectionCause(failure, address, browserCause, seenTitle, m_waitLimitMs),
                                    submitted ? std::optional<QString>(s.orderId) : std::nullopt);
        if (ended())
            return OrderOutcome::Ended;
        if (!retry)
            return OrderOutcome::Cancelled;
    }
}

} // namespace tavik
