// The browser engine is built as a module of its own that the wizard loads the first time it needs it
// and never unloads. The module exports one C function that makes a Browser.
#pragma once

#include "browser.h"

#include <QString>
#include <memory>

namespace tavik {

// The symbol the module exports:  extern "C" tavik::Browser *tavik_create_browser(QObject *parent);
// The Browser it returns owns its page and profile; deleting it releases both (the module stays loaded).
using CreateBrowserFn = Browser *(*)(QObject *parent);
inline constexpr const char *CreateBrowserSymbol = "tavik_create_browser";

// Loads the module (once per process; it is never unloaded) and makes a new Browser; nullptr when the
// module cannot be loaded. An empty `modulePath` searches next to the program, then the installed
// module folder (TAVIK_ENGINE_MODULE_DIR).
Browser *createEngineBrowser(QObject *parent, const QString &modulePath = QString(),
                             QString *error = nullptr);

} // namespace tavik
