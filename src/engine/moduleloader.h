// The browser engine is built as a module of its own that its host program loads once and never
// unloads. The module exports one C function that makes a Browser.
#pragma once

#include "platform/platform.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tavik {

// The symbol the module exports:  extern "C" tavik::Browser *tavik_create_browser(QObject *parent);
// The Browser it returns owns its page and profile; deleting it releases both (the module stays loaded).
using CreateBrowserFn = Browser *(*)(QObject *parent);
inline constexpr const char *CreateBrowserSymbol = "tavik_create_browser";

// Who the engine would run as, and the environment it takes its switches from.
struct EngineUser {
    uint uid = 0;
    uint euid = 0;
    QProcessEnvironment environment;
    static EngineUser current();
};

// Empty when the engine can start as `user`, otherwise why not. The engine's sandbox does not run as
// root, and the engine then ends the whole process as it starts, unless the sandbox was switched off
// for it (QTWEBENGINE_DISABLE_SANDBOX set, or --no-sandbox among QTWEBENGINE_CHROMIUM_FLAGS). The
// program never switches it off itself: that is the user's decision.
QString engineStartProblem(const EngineUser &user);

// The files where a program in `programDir` looks for the module, in order: next to it (a build
// tree); the module folder relative to it, so an installed tree works wherever it was moved as a
// whole; the folder compiled in from the install prefix.
QStringList engineModuleFiles(const QString &programDir);

// Loads the first usable module of `moduleFiles` (once per process: later calls reuse it whatever they
// pass) and, when `user` may start the engine, makes a new Browser.
MadeBrowser startEngine(QObject *parent, const QStringList &moduleFiles,
                        const EngineUser &user = EngineUser::current());

// The file the module was loaded from; empty while none is loaded.
QString loadedEngineModule();

} // namespace tavik
