#include "order/orderexchange.h"

#include "model/textrules.h"

#include <iterator>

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
                             BrowserSource &browsers, const Platform &platform, QObject *parent)
    : QObject(parent), m_config(config), m_state(state), m_window(window), m_browsers(browsers),
      m_platform(platform)
{
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, &OrderExchange::onWaitLimit);
}

void OrderExchange::start()
{
    if (running())
        return;
    ++m_generation;
    beginPass();
}

void OrderExchange::stop()
{
    ++m_generation;
    m_limit.stop();
    useBrowser(nullptr);
    m_now = State::Idle;
}

void OrderExchange::useBrowser(Browser *browser)
{
    if (m_browser == browser)
        return;
    if (m_browser)
        disconnect(m_browser, nullptr, this, nullptr);
    m_browser = browser;
    if (!browser)
        return;
    // Queued: every step runs from the event loop, never inside the browser's own signal, so that a
    // message box opened by a step holds up no delivery of the browser's. A result of a browser let go
    // meanwhile, or of a pass already given up on, finds nothing waiting for it.
    const auto queued = Qt::QueuedConnection;
    // Noted at once: a load that starts and ends before the queued step runs has still started.
    connect(browser, &Browser::stateChanged, this, [this, browser] {
        if (browser == m_browser && !browser->loaded())
            m_loadStarted = true;
    });
    connect(browser, &Browser::stateChanged, this, &OrderExchange::onStateChanged, queued);
    connect(browser, &Browser::titleRead, this, &OrderExchange::onTitleRead, queued);
    connect(browser, &Browser::valueRead, this, &OrderExchange::onValueRead, queued);
    connect(browser, &Browser::valueWritten, this, &OrderExchange::onValueWritten, queued);
    connect(browser, &Browser::clicked, this, &OrderExchange::onClicked, queued);
}

bool OrderExchange::ask(const std::function<void()> &question)
{
    const quint64 generation = m_generation;
    const State before = m_now;
    m_now = State::Asking;
    question();
    // The box is modal; the program may have ended the exchange while it was open.
    if (generation != m_generation)
        return false;
    m_now = before;
    return true;
}

void OrderExchange::beginPass()
{
    m_submitted = false;
    Browser *browser = m_browsers.browser();
    if (!browser) {
        // Not a network problem, and retrying cannot mend it: the user learns what to do instead.
        const BrowserProblem problem = m_browsers.browserProblem();
        if (ask([this, problem] { tellNoBrowser(problem); }))
            finish(OrderOutcome::Cancelled);
        return;
    }
    useBrowser(browser);
    m_now = State::Navigating;
    m_loadStarted = false;
    m_failure = ExchangeFailure::Load;
    m_seenTitle.clear();
    m_limit.stop();
    // The address is built anew on every pass.
    m_address = m_config.serviceAddress();
    browser->navigate(m_address);
    onStateChanged();
}

void OrderExchange::onStateChanged()
{
    if (m_now != State::Navigating && m_now != State::Clicking && m_now != State::AwaitingAnswer)
        return;
    Browser *browser = m_browser;
    if (!browser)
        return;
    // The form page's limit counts from when the engine runs: its start is not the service's doing.
    if (m_now == State::Navigating && !m_limit.isActive() && !browser->starting())
        m_limit.start(m_waitLimitMs);
    // First until the browser has started, then until the page is complete. An engine gone for good
    // never completes: what it held is lost.
    if (!browser->loaded())
        m_loadStarted = true;
    if (m_now == State::Clicking)
        return;
    // Once the submission is on its way its answer has no limit: the order may be placed by now.
    if (m_now == State::AwaitingAnswer && m_loadStarted) {
        m_limit.stop();
        m_submitted = true;
    }
    if (!browser->usable() || (m_loadStarted && browser->loaded()))
        onLoaded();
}

void OrderExchange::onWaitLimit()
{
    // The form page did not load, or the click started no submission (the page refused it): nothing
    // was sent.
    if (m_now == State::Navigating || (m_now == State::AwaitingAnswer && !m_loadStarted)) {
        m_failure = ExchangeFailure::TimedOut;
        failPass();
    }
}

void OrderExchange::onLoaded()
{
    m_limit.stop();
    Browser *browser = m_browser;
    if (browser->problem() != BrowserProblem::None) {
        // The engine could never start (a broken install): retrying cannot mend it.
        const BrowserProblem problem = browser->problem();
        if (ask([this, problem] { tellNoBrowser(problem); }))
            finish(OrderOutcome::Cancelled);
        return;
    }
    m_now = m_now == State::Navigating ? State::FormTitle : State::AnswerTitle;
    browser->readTitle();
}

namespace {

const char *const ReadNames[] = {"Item1", "Item2", "Item3"};

} // namespace

void OrderExchange::onTitleRead(const std::optional<QString> &title)
{
    if (m_now == State::FormTitle) {
        // A titled page is not the service's form (an error page has a title).
        if (!title || !title->isEmpty()) {
            if (title) {
                m_failure = ExchangeFailure::NotTheForm;
                m_seenTitle = *title;
            }
            failPass();
            return;
        }
        m_now = State::ReadingValues;
        m_index = 0;
        readNextValue();
        return;
    }
    if (m_now != State::AnswerTitle)
        return;
    // The title is compared as a title reads, on both sides: a service's template may set it on lines
    // of its own ("<title>\n  TVK-1\n</title>"), and an identification holding runs of blanks can never
    // come back whole in a title. Letter case and every other character must match exactly. The
    // identification shown and saved stays as read.
    if (title && titleText(*title) == titleText(m_state.orderId)) {
        m_state.orderAccepted = true;
        finish(OrderOutcome::Accepted);
        return;
    }
    if (title) {
        m_failure = ExchangeFailure::NotConfirmed;
        m_seenTitle = *title;
    }
    failPass();
}

void OrderExchange::readNextValue()
{
    m_browser->readValue(QString::fromLatin1(ReadNames[m_index]));
}

void OrderExchange::onValueRead(const QString &name, const std::optional<QString> &value)
{
    if (m_now != State::ReadingValues || name != QLatin1String(ReadNames[m_index]))
        return;
    if (!value) {
        failPass();
        return;
    }
    QString *targets[] = {&m_state.estimatedTime, &m_state.latestVersion, &m_state.orderId};
    *targets[m_index] = *value;
    if (++m_index < int(std::size(ReadNames))) {
        readNextValue();
        return;
    }
    checkVersion();
}

void OrderExchange::checkVersion()
{
    if (m_state.latestVersion != clientVersion()) {
        const QString text =
            QStringLiteral("This version of Tavik Wizard is out of date and a newer version (") +
            shownValue(m_state.latestVersion) + QStringLiteral(") is availible?\r\nWould you like visit ") +
            m_config.webHost + QStringLiteral(" and download it now?");
        MessageAnswer answer = MessageAnswer::No;
        if (!ask([&] {
                answer = m_platform.messageBox->show(text, MessageButtons::YesNo,
                                                     QStringLiteral("Version Outdated?"));
            }))
            return;
        if (answer == MessageAnswer::Yes)
            m_platform.launcher->open(m_config.downloadsPage());
        finish(OrderOutcome::Outdated);
        return;
    }
    // No order is placed without the identification it would be confirmed and kept under: a form that
    // gives none is broken, and its answer could never be told from an error page.
    if (m_state.orderId.isEmpty()) {
        failPass();
        return;
    }
    m_now = State::Writing;
    m_index = 0;
    writeNextValue();
}

namespace {

const std::pair<const char *, Field> WrittenFields[] = {{"Item4", Field::Email},
                                                        {"Item5", Field::Website},
                                                        {"Item6", Field::Competitors},
                                                        {"Item7", Field::Password}};

} // namespace

void OrderExchange::writeNextValue()
{
    // Each value is taken from its field at the moment it is written.
    const auto &[name, field] = WrittenFields[m_index];
    m_browser->writeValue(QString::fromLatin1(name), trimSpaces(m_window.fields[field]->text()));
}

void OrderExchange::onValueWritten(const QString &name, bool done)
{
    if (m_now != State::Writing || name != QLatin1String(WrittenFields[m_index].first))
        return;
    if (!done) {
        failPass();
        return;
    }
    if (++m_index < int(std::size(WrittenFields))) {
        writeNextValue();
        return;
    }
    m_now = State::Clicking;
    m_loadStarted = false;
    m_browser->click(QStringLiteral("Submit1"));
}

void OrderExchange::onClicked(const QString &name, bool done)
{
    if (m_now != State::Clicking || name != QLatin1String("Submit1"))
        return;
    // A click whose answer was lost with the engine may have sent the order all the same.
    m_submitted = !m_browser->usable();
    if (!done) {
        failPass();
        return;
    }
    // A click that starts no submission within the limit sent nothing; the submission's load may have
    // shown itself before the click's answer came.
    m_now = State::AwaitingAnswer;
    m_limit.start(m_waitLimitMs);
    onStateChanged();
}

void OrderExchange::failPass()
{
    m_limit.stop();
    if (askProxyLogin())
        return;
    const bool submitted = m_submitted;
    const QString browserCause = m_browser ? m_browser->failureCause() : QString();
    const QString details = connectionCause(m_failure, m_address, browserCause, m_seenTitle, m_waitLimitMs);
    bool retry = false;
    if (!ask([&] {
            retry = askRetry(details, submitted ? std::optional<QString>(m_state.orderId) : std::nullopt);
        }))
        return;
    if (retry)
        beginPass();
    else
        finish(OrderOutcome::Cancelled);
}

bool OrderExchange::askProxyLogin()
{
    // Once the order is sent, the connectivity question says first that it may have been placed; its
    // Retry loads the form page again, where the proxy asks once more if it must.
    if (!m_browser || m_submitted || !m_platform.proxyLogin)
        return false;
    const std::optional<ProxyLoginWanted> wanted = m_browser->proxyLoginWanted();
    if (!wanted)
        return false;
    std::optional<ProxyLogin> login;
    // Stopped meanwhile: nothing more happens, and nothing follows.
    if (!ask([&] { login = m_platform.proxyLogin->ask(wanted->host, wanted->refused); }))
        return true;
    if (!login)
        return false;
    // Given to a new browser, which holds it for the proxy; the exchange keeps nothing of it. The engine
    // asks for a proxy's login once in its life, so the one that asked already would never ask again.
    m_browsers.renewBrowser();
    if (Browser *browser = m_browsers.browser())
        browser->setProxyLogin(wanted->host, login->user, login->password);
    login->wipePassword();
    beginPass();
    return true;
}

void OrderExchange::finish(OrderOutcome outcome)
{
    m_limit.stop();
    useBrowser(nullptr);
    m_now = State::Idle;
    emit finished(outcome);
}

bool OrderExchange::askRetry(const QString &details, const std::optional<QString> &placedId)
{
    QString text = QStringLiteral("Failed to connect to ") + m_config.webHost +
                   QStringLiteral("? Please check your internet connection settings?\r\n\r\n");
    // The service may have taken the order before the connection failed: the user learns under which
    // identification, so that a second order is never placed unknowingly.
    // The identification ends its line, with nothing glued to it, so that it shows and copies whole.
    if (placedId)
        text += QStringLiteral("Your order may already have been placed, as order ") + shownValue(*placedId) +
                QStringLiteral("\r\nRetrying places it once more?\r\n\r\n");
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

} // namespace tavik
