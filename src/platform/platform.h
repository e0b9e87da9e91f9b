// Everything the wizard takes from the outside world, handed to it in one value.
#pragma once

#include "platform/browser.h"
#include "platform/services.h"
#include "platform/trayshell.h"

#include <functional>

namespace tavik {

struct Platform {
    MessageBoxService *messageBox = nullptr;
    ClipboardService *clipboard = nullptr;
    SettingsStore *settings = nullptr;
    Launcher *launcher = nullptr;
    AppControl *app = nullptr;
    TrayShell *tray = nullptr;
    // Makes the browser when the first order is placed; may return nullptr when there is no engine.
    std::function<Browser *(QObject *parent)> createBrowser;
};

} // namespace tavik
