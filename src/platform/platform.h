// Everything the wizard takes from the outside world, handed to it in one value.
#pragma once

#include "platform/browser.h"
#include "platform/services.h"
#include "platform/trayshell.h"

#include <functional>

namespace tavik {

// What a browser factory gives: a browser, or why there is none. A factory that only returns a pointer
// converts to it; its nullptr counts as an unusable module.
struct MadeBrowser {
    MadeBrowser(Browser *made = nullptr) : browser(made) {}
    MadeBrowser(BrowserProblem why, const QString &what) : problem(why), detail(what) {}

    Browser *browser = nullptr;
    BrowserProblem problem = BrowserProblem::None;
    // For the developers' log, never shown to the user.
    QString detail;
};

struct Platform {
    MessageBoxService *messageBox = nullptr;
    ClipboardService *clipboard = nullptr;
    SettingsStore *settings = nullptr;
    Launcher *launcher = nullptr;
    AppControl *app = nullptr;
    TrayShell *tray = nullptr;
    WindowHints *windowHints = nullptr;
    // nullptr: nothing is guarded (tests that hold no real secret).
    SecretGuard *secrets = nullptr;
    // nullptr: nobody is asked, and a proxy that wants a login fails the order as a lost connection.
    ProxyLoginService *proxyLogin = nullptr;
    // Makes the browser when the first order is placed, or says why it cannot.
    std::function<MadeBrowser(QObject *parent)> createBrowser;
    // Gets the browser ready ahead of an order to `address`, when the user reaches the page that places
    // it; the next createBrowser() then waits less. nullptr: nothing to get ready.
    std::function<void(const QString &address)> warmBrowser;
};

} // namespace tavik
