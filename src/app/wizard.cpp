#include "app/wizard.h"

#include "app/keyboardaccess.h"
#include "capture/clipboardwatcher.h"
#include "model/designtexts.h"
#include "model/textrules.h"
#include "notify/traynotifier.h"
#include "order/analysiswait.h"
#include "order/orderexchange.h"
#include "ui/helpwindow.h"
#include "ui/previewviewer.h"
#include "ui/relayout.h"

#include <QCoreApplication>

namespace tavik {

namespace {

// Any stable number that names this wizard to the tray; the tray never needs a native handle.
std::uint32_t windowIdentifier(const QObject *window)
{
    return std::uint32_t(reinterpret_cast<quintptr>(window) & 0xFFFFFFFFu) | 1u;
}

} // namespace

Wizard::Wizard(const WizardConfig &config, const Platform &platform, QObject *parent)
    : QObject(parent), m_config(config), m_platform(platform),
      m_window(std::make_unique<WizardWindow>(config))
{
    m_tray = std::make_unique<TrayNotifier>(m_state.notifyData, m_state.trayShown, *m_platform.tray,
                                            windowIdentifier(m_window.get()), m_window->windowIconPicture());
    m_exchange = std::make_unique<OrderExchange>(m_config, m_state, *m_window, *this, m_platform);
    connect(m_exchange.get(), &OrderExchange::finished, this, &Wizard::onExchangeFinished);
    wireEvents();
    new KeyboardAccess(*this); // owned by the wizard
}

Wizard::~Wizard()
{
    // The engine's page and profile go before the window and long before the application object; so
    // does one released but not yet deleted.
    m_exchange.reset();
    delete m_browser.data();
    qDeleteAll(findChildren<Browser *>(Qt::FindDirectChildrenOnly));
    m_window.reset();
    // The password went with its field and the engine's page.
    if (m_platform.secrets)
        m_platform.secrets->setHoldingSecret(false);
}

void Wizard::wireEvents()
{
    WizardWindow &w = *m_window;
    w.onLoad = [this] { onWindowLoaded(); };
    w.onResize = [this] { onWindowResized(); };
    w.onCloseRequest = [this](CloseReason reason) { return onCloseRequested(reason); };
    for (Button button : every<Button>()) {
        w.buttons[button]->onClick = [this, button] { onButtonClicked(button); };
        w.buttons[button]->onDblClick = [this, button] { onButtonDoubleClicked(button); };
        w.buttonCaptions[button]->onClick = [this, button] { onButtonClicked(button); };
        w.buttonCaptions[button]->onDblClick = [this, button] { onButtonDoubleClicked(button); };
    }
    for (Field field : every<Field>()) {
        w.fields[field]->onGotFocus = [this, field] { onFieldFocused(field); };
        w.fields[field]->onLostFocus = [this, field] { onFieldFocusLost(field); };
    }
    w.previewPicture->onMouseDown = [this](int button, float x, float y) {
        onPreviewPressed(*m_window, m_state, button, x, y);
    };
    w.previewPicture->onMouseMove = [this](int button, float x, float y) {
        onPreviewMoved(*m_window, m_state, button, x, y);
    };
    w.previewPicture->onMouseUp = [this](int button, float x, float y) {
        onPreviewReleased(*m_window, m_state, button, x, y);
    };
    for (Arrow arrow : every<Arrow>()) {
        w.previewArrows[arrow]->onMouseDown = [this, arrow](int, float, float) {
            onArrowPressed(*m_window, m_state, arrow);
        };
        w.previewArrows[arrow]->onMouseUp = [this, arrow](int, float, float) {
            onArrowReleased(*m_window, m_state, arrow);
        };
    }
    w.timer->onTick = [this] { onTimerTick(); };
}

void Wizard::show()
{
    m_window->show();
}

bool Wizard::ending() const
{
    return m_platform.app->ending();
}

// --- start-up ---------------------------------------------------------------------------------------

void Wizard::onWindowLoaded()
{
    WizardWindow &w = *m_window;
    // The bottom strip shows the window's own picture (shared, not copied).
    w.buttonBarBackground->setPicture(w.picture());
    // The hints go into the website and e-mail fields, in their design colour.
    TextBoxControl *email = w.fields[Field::Email];
    TextBoxControl *website = w.fields[Field::Website];
    email->setText(email->tag());
    website->setText(website->tag());
    // The last order's identification follows the caption, so that it is at hand for a support request.
    m_state.settingValue =
        m_platform.settings->read(Settings::Application, Settings::Section, Settings::LastIdKey, QString());
    if (!m_state.settingValue.isEmpty())
        w.setWindowTitle(w.designCaption() + QStringLiteral(" - [Last ID: ") +
                         shownValue(m_state.settingValue) + QStringLiteral("]"));
    // The e-mail address of the last order is offered again, in the colour of real input.
    m_state.settingValue =
        m_platform.settings->read(Settings::Application, Settings::Section, Settings::EmailKey, QString());
    if (!m_state.settingValue.isEmpty()) {
        email->setText(m_state.settingValue);
        email->setForeColor(WizardWindow::InputColor);
    }
    // The browser lies behind everything.
    w.browserControl->zOrder(1);
    // No order is accepted before one has been placed.
    m_state.orderAccepted = false;
    // Line-break marks in the labels become real line breaks.
    const QString mark = QStringLiteral("<br />");
    for (LabelControl *label : w.labels) {
        if (label->caption().contains(mark))
            label->setCaption(QString(label->caption()).replace(mark, QStringLiteral("\r\n")));
    }
}

void Wizard::onWindowResized()
{
    relayout(*m_window, m_state);
}

// --- hint fields ------------------------------------------------------------------------------------

void Wizard::onFieldFocused(Field field)
{
    if (field != Field::Email && field != Field::Website)
        return;
    TextBoxControl *box = m_window->fields[field];
    if (box->text() == box->tag()) {
        box->setForeColor(WizardWindow::InputColor);
        box->setText(QString());
    }
}

void Wizard::onFieldFocusLost(Field field)
{
    if (field != Field::Email && field != Field::Website)
        return;
    TextBoxControl *box = m_window->fields[field];
    if (trimSpaces(box->text()).isEmpty()) {
        box->setForeColor(WizardWindow::HintColor);
        box->setText(box->tag());
    }
}

// --- page changes -----------------------------------------------------------------------------------

void Wizard::pageChange(Page from, Page to)
{
    WizardWindow &w = *m_window;
    // The setup page takes the password, and its field keeps it until the program ends.
    if (to == Page::Setup && m_platform.secrets)
        m_platform.secrets->setHoldingSecret(true);
    // The engine starts while the user fills in the setup page, so that it is up by ANALYSE!.
    if (to == Page::Setup && m_platform.warmBrowser)
        m_platform.warmBrowser(m_config.serviceAddress());
    m_state.currentStep = to;
    w.pages[to]->setVisible(true);
    relayout(w, m_state);
    // Hiding a page would hand its focused field's focus to the next field in the chain, which the
    // user never chose; the focus leaves the field for the window instead.
    QWidget *focused = w.focusWidget();
    if (focused && w.pages[from]->widget()->isAncestorOf(focused))
        w.setFocus(Qt::OtherFocusReason);
    w.pages[from]->setVisible(false);
    w.stepMarkers[from]->setVisible(false);
    w.stepArrows[from]->setVisible(false);
    w.stepMarkers[to]->setVisible(true);
    w.stepArrows[to]->setVisible(true);
}

void Wizard::showContinue(bool shown)
{
    m_window->buttons[Button::Continue]->setVisible(shown);
    m_window->buttonCaptions[Button::Continue]->setVisible(shown);
}

void Wizard::showPrevious(bool shown)
{
    m_window->buttons[Button::Previous]->setVisible(shown);
    m_window->buttonCaptions[Button::Previous]->setVisible(shown);
    m_window->buttonIcons[Button::Previous]->setVisible(shown);
}

void Wizard::returnToSetup()
{
    pageChange(Page::Analysing, Page::Setup);
    showContinue(true);
    showPrevious(true);
}

// --- commands ---------------------------------------------------------------------------------------

void Wizard::onButtonClicked(Button button)
{
    m_stepAtClick = m_state.currentStep;
    runCommand(button);
}

void Wizard::onButtonDoubleClicked(Button button)
{
    // A double click runs the command a second time on whatever page the first run left in front. An
    // order goes out only from the page that offered it: the second run of a double click that began on
    // an earlier page (Continue there moved on to the setup page) places none.
    if (button == Button::Continue && m_state.currentStep == Page::Setup && m_stepAtClick != Page::Setup)
        return;
    runCommand(button);
}

void Wizard::runCommand(Button button)
{
    switch (button) {
    case Button::Logo:
        commandLogo();
        break;
    case Button::Continue:
        commandContinue();
        break;
    case Button::Previous:
        commandPrevious();
        break;
    case Button::Cancel:
        commandCancel();
        break;
    case Button::Help:
        commandHelp();
        break;
    default:
        break;
    }
}

void Wizard::warn(const QString &text, const QString &title)
{
    m_platform.messageBox->show(text, MessageButtons::Ok, title);
}

void Wizard::commandLogo()
{
    m_platform.launcher->open(m_config.homePage());
}

void Wizard::commandContinue()
{
    WizardWindow &w = *m_window;
    switch (m_state.currentStep) {
    case Page::Introduction:
        pageChange(Page::Introduction, Page::Website);
        showPrevious(true);
        break;
    case Page::Website: {
        const QString site = trimSpaces(w.fields[Field::Website]->text());
        if (site.isEmpty() || site == w.fields[Field::Website]->tag()) {
            warn(QStringLiteral("Please paste your websites address in the box provided..."),
                 QStringLiteral("Invalid Website?"));
            return;
        }
        pageChange(Page::Website, Page::Competitors);
        const ClipboardRead snapshot = m_platform.clipboard->text();
        takeClipboardSnapshot(m_state, snapshot);
        w.timer->setInterval(500);
        break;
    }
    case Page::Competitors: {
        m_state.competitorText = trimSpaces(w.fields[Field::Competitors]->text());
        m_state.competitorText.replace(QStringLiteral("\r\n"), QStringLiteral("|"));
        m_state.separatorCount = std::int32_t(m_state.competitorText.size());
        m_state.competitorText.remove(QLatin1Char('|'));
        if (m_state.separatorCount - m_state.competitorText.size() > 8) {
            pageChange(Page::Competitors, Page::Setup);
            w.buttonCaptions[Button::Continue]->setCaption(DesignTexts::analyseCaption());
            w.buttonIcons[Button::Continue]->setVisible(false);
            if (m_state.trayShown)
                m_tray->hideIcon();
        } else {
            warn(QStringLiteral("We recommend you have at least 10 competing sites to compare with your web "
                                "page..."),
                 QStringLiteral("Not Enough Competitors?"));
        }
        break;
    }
    case Page::Setup: {
        const QString email = trimSpaces(w.fields[Field::Email]->text());
        if (email.isEmpty() || email == w.fields[Field::Email]->tag()) {
            warn(QStringLiteral("Please enter your email address in the box provided..."),
                 QStringLiteral("Invalid Email Address?"));
            return;
        }
        if (trimSpaces(w.fields[Field::Password]->text()).size() <= 5) {
            warn(QStringLiteral("Please choose a password longer than 5 characters long..."),
                 QStringLiteral("Invalid Password?"));
            return;
        }
        pageChange(Page::Setup, Page::Analysing);
        showContinue(false);
        showPrevious(false);
        m_platform.settings->write(Settings::Application, Settings::Section, Settings::EmailKey,
                                   w.fields[Field::Email]->text());
        w.timer->setInterval(50);
        m_state.orderAccepted = false;
        m_exchange->start();
        break;
    }
    case Page::Complete:
        endProgram();
        break;
    default:
        break;
    }
}

void Wizard::onExchangeFinished(OrderOutcome outcome)
{
    if (ending() || outcome == OrderOutcome::Accepted)
        return;
    // The hidden page holds the form as it was filled in, password and all, in the engine's renderer:
    // it goes now; the next order makes a fresh one.
    releaseBrowser();
    returnToSetup();
}

void Wizard::commandPrevious()
{
    switch (m_state.currentStep) {
    case Page::Website:
        pageChange(Page::Website, Page::Introduction);
        showPrevious(false);
        break;
    case Page::Competitors:
        pageChange(Page::Competitors, Page::Website);
        if (m_state.trayShown)
            m_tray->hideIcon();
        break;
    case Page::Setup:
        pageChange(Page::Setup, Page::Competitors);
        m_window->buttonCaptions[Button::Continue]->setCaption(DesignTexts::continueCaption());
        m_window->buttonIcons[Button::Continue]->setVisible(true);
        break;
    default:
        break;
    }
}

MessageAnswer Wizard::askCancel()
{
    return m_platform.messageBox->show(
        QStringLiteral("Are you sure you want to cancel your tavik content analysis?\r\n\r\n"
                       "Any unsaved progress will be lost?"),
        MessageButtons::YesNo, QStringLiteral("Cancel Tavik?"));
}

void Wizard::commandCancel()
{
    if (askCancel() != MessageAnswer::Yes || ending())
        return;
    if (m_state.trayShown)
        m_tray->hideIcon();
    for (int i = 0; i < 6 && !ending(); ++i)
        m_platform.app->pumpEvents();
    if (ending())
        return;
    // A tick during the pumps may have announced one more capture; no icon outlives the wizard.
    if (m_state.trayShown)
        m_tray->hideIcon();
    endProgram();
}

void Wizard::commandHelp()
{
    HelpWindow::open(m_window.get(), m_config, m_platform.windowHints);
}

bool Wizard::onCloseRequested(CloseReason reason)
{
    if (ending())
        return false;
    if (reason == CloseReason::SessionEnd || m_state.currentStep == Page::Complete) {
        endProgram();
        return false;
    }
    if (askCancel() != MessageAnswer::Yes)
        return !ending();
    if (m_state.trayShown)
        m_tray->hideIcon();
    endProgram();
    return false;
}

void Wizard::endProgram()
{
    // The order goes no further: nothing more is asked, read or sent.
    m_exchange->stop();
    // An accepted order is placed at the service whatever happens now: its identification is kept
    // before anything else, as the completion would keep it, so the next start still shows it.
    if (m_state.orderAccepted && m_state.currentStep == Page::Analysing)
        m_platform.settings->write(Settings::Application, Settings::Section, Settings::LastIdKey,
                                   m_state.orderId);
    m_window->timer->setInterval(0);
    m_window->closeWithoutRequest();
    m_platform.app->endNow();
}

// --- the timer --------------------------------------------------------------------------------------

void Wizard::onTimerTick()
{
    if (ending())
        return;
    switch (m_state.currentStep) {
    case Page::Introduction:
        previewTick(*m_window, m_state);
        break;
    case Page::Competitors:
        clipboardTick(*m_window, m_state, *m_platform.clipboard, *m_tray);
        break;
    case Page::Analysing:
        analysisTick(*m_window, m_state, *m_platform.settings,
                     [this](Page from, Page to) { pageChange(from, to); });
        // Once the order is complete nothing needs the engine any more: its page, profile and helper
        // processes go (the module stays loaded).
        if (m_state.currentStep == Page::Complete)
            releaseBrowser();
        break;
    default:
        break;
    }
}

// --- the browser ------------------------------------------------------------------------------------

Browser *Wizard::browser()
{
    // An engine that went away (its process crashed or was ended) is replaced by a new one.
    if (m_browser && !m_browser->usable())
        releaseBrowser();
    if (m_browser)
        return m_browser.data();
    const MadeBrowser made = m_platform.createBrowser ? m_platform.createBrowser(this) : MadeBrowser(nullptr);
    m_browser = made.browser;
    if (made.browser) {
        m_browserProblem = BrowserProblem::None;
    } else {
        // Without a reason the engine is simply not there.
        m_browserProblem =
            made.problem == BrowserProblem::None ? BrowserProblem::ModuleUnusable : made.problem;
        if (!made.detail.isEmpty())
            qWarning("No browser engine: %s", qPrintable(made.detail));
    }
    return m_browser.data();
}

void Wizard::releaseBrowser()
{
    // Later, not now: the engine may be in the middle of delivering one of its own signals. Gone for the
    // wizard at once, so that the next order never gets the one that is going.
    if (Browser *going = m_browser.data()) {
        m_browser.clear();
        going->deleteLater();
    }
}

} // namespace tavik
