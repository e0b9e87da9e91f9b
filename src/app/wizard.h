// The controller: the wizard state, every page change, the five buttons, the checks before a page may
// be left, the close confirmation and the dispatch of the one timer.
#pragma once

#include "model/config.h"
#include "model/wizardstate.h"
#include "order/orderexchange.h"
#include "platform/platform.h"
#include "window/wizardwindow.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

namespace tavik {

class TrayNotifier;

class Wizard : public QObject, public BrowserSource {
    Q_OBJECT
public:
    Wizard(const WizardConfig &config, const Platform &platform, QObject *parent = nullptr);
    ~Wizard() override;

    WizardWindow &window() { return *m_window; }
    WizardState &state() { return m_state; }
    const WizardConfig &config() const { return m_config; }
    TrayNotifier &tray() { return *m_tray; }
    OrderExchange &exchange() { return *m_exchange; }

    // Shows the window; its first showing runs Load and the first relayout.
    void show();

    // --- event handlers ---------------------------------------------------------------------------
    void onWindowLoaded();
    void onWindowResized();
    // Returns the cancel flag: true refuses the close.
    bool onCloseRequested(CloseReason reason);
    // Click and DblClick of buttons(i) and buttonCaptions(i) run the command of button i; a double
    // click arrives as a Click and then a DblClick.
    void onButtonClicked(Button button);
    void onButtonDoubleClicked(Button button);
    void onFieldFocused(Field field);
    void onFieldFocusLost(Field field);
    void onTimerTick();
    // The order exchange ended: accepted, the analysing page stays; otherwise back to the setup page.
    void onExchangeFinished(OrderOutcome outcome);

    // --- page changes -----------------------------------------------------------------------------
    void pageChange(Page from, Page to);
    void returnToSetup();

    // The browser, made when an order is placed and kept until the order is complete or has failed.
    // nullptr when it cannot be made; browserProblem() then says why, and the next call tries again.
    Browser *browser() override;
    BrowserProblem browserProblem() const override { return m_browserProblem; }
    bool hasBrowser() const { return !m_browser.isNull(); }
    void renewBrowser() override { releaseBrowser(); }
    // Lets the page go, with what was filled into it, once nothing needs it any more (the order is
    // complete or has failed); the engine's module stays loaded.
    void releaseBrowser();

    // True once the program is ending; a handler that returns from a message box must stop.
    bool ending() const;

private:
    void runCommand(Button button);
    void commandLogo();
    void commandContinue();
    void commandPrevious();
    void commandCancel();
    void commandHelp();
    void showContinue(bool shown);
    void showPrevious(bool shown);
    void endProgram();
    void warn(const QString &text, const QString &title);
    MessageAnswer askCancel();
    void wireEvents();

    WizardConfig m_config;
    Platform m_platform;
    WizardState m_state;
    std::unique_ptr<WizardWindow> m_window;
    std::unique_ptr<TrayNotifier> m_tray;
    std::unique_ptr<OrderExchange> m_exchange;
    QPointer<Browser> m_browser;
    BrowserProblem m_browserProblem = BrowserProblem::None;
    // The page in front when the last click began, before its command ran.
    std::optional<Page> m_stepAtClick;
};

} // namespace tavik
