#include "engine/moduleloader.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLibrary>
#include <QThread>

#include <unistd.h>

namespace tavik {

namespace {

// Filled by the first successful load and kept for the life of the process: the engine's code may
// still be running when the program ends, so the module is never unloaded.
QLibrary *g_module = nullptr;
CreateBrowserFn g_create = nullptr;

constexpr const char *ModuleBaseName = "tavik-engine";

CreateBrowserFn loadModule(const QString &file, QString *error)
{
    // Never deleted and never unloaded: unloading the engine while Qt still holds its objects crashes.
    auto *library = new QLibrary(file);
    library->setLoadHints(QLibrary::PreventUnloadHint);
    if (!library->load()) {
        *error = library->errorString();
        delete library;
        return nullptr;
    }
    auto create = reinterpret_cast<CreateBrowserFn>(library->resolve(CreateBrowserSymbol));
    if (!create) {
        *error = file + QStringLiteral(": no ") + QLatin1String(CreateBrowserSymbol);
        delete library;
        return nullptr;
    }
    g_module = library;
    return create;
}

} // namespace

EngineUser EngineUser::current()
{
    return EngineUser{uint(::getuid()), uint(::geteuid()), QProcessEnvironment::systemEnvironment()};
}

QString engineStartProblem(const EngineUser &user)
{
    if (user.uid != 0 && user.euid != 0)
        return QString();
    // The engine's own rule: the variable counts when it is set at all, even empty.
    if (user.environment.contains(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX")))
        return QString();
    const QStringList flags = user.environment.value(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"))
                                  .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (flags.contains(QLatin1String("--no-sandbox")))
        return QString();
    return QStringLiteral("the browser engine does not run as root with its sandbox on");
}

QStringList engineModuleFiles(const QString &programDir)
{
    const QDir dir(programDir);
    QStringList folders{dir.path(), dir.filePath(QStringLiteral(TAVIK_ENGINE_MODULE_RELDIR))};
    if (!QStringLiteral(TAVIK_LIBRARY_ARCHITECTURE).isEmpty())
        folders << dir.filePath(QStringLiteral("../lib/" TAVIK_LIBRARY_ARCHITECTURE "/tavik-wizard"));
    folders << dir.filePath(QStringLiteral("../lib/tavik-wizard")) << QStringLiteral(TAVIK_ENGINE_MODULE_DIR);
    QStringList files;
    for (const QString &folder : std::as_const(folders)) {
        // QLibrary adds the platform's prefix and suffix to a bare name (libtavik-engine.so).
        const QString file = QDir::cleanPath(QDir(folder).filePath(QLatin1String(ModuleBaseName)));
        if (!files.contains(file))
            files << file;
    }
    return files;
}

MadeBrowser startEngine(QObject *parent, const QStringList &moduleFiles, const EngineUser &user)
{
    // The engine binds itself to the application object and its thread at its first use, and it needs
    // a graphical one.
    QCoreApplication *app = QCoreApplication::instance();
    if (!qobject_cast<QGuiApplication *>(app))
        return {BrowserProblem::ModuleUnusable,
                QStringLiteral("the browser engine needs the application object")};
    if (QThread::currentThread() != app->thread())
        return {BrowserProblem::ModuleUnusable,
                QStringLiteral("the browser engine runs on the application's thread only")};

    if (!g_module) {
        QStringList failures;
        for (const QString &file : moduleFiles) {
            QString why;
            g_create = loadModule(file, &why);
            if (g_module)
                break;
            failures << why;
        }
        if (!g_module)
            return {BrowserProblem::ModuleUnusable, failures.join(QLatin1String("; "))};
    }

    // Checked before the engine is first touched: a refusal then ends the process, not just the order.
    const QString refusal = engineStartProblem(user);
    if (!refusal.isEmpty())
        return {BrowserProblem::RunsAsRoot, refusal};

    Browser *browser = g_create(parent);
    if (!browser)
        return {BrowserProblem::ModuleUnusable, QStringLiteral("the browser engine made no browser")};
    // A module that carries its own copy of Browser's meta-object would break signals and casts.
    if (!browser->metaObject()->inherits(&Browser::staticMetaObject)) {
        delete browser;
        return {BrowserProblem::ModuleUnusable,
                QStringLiteral("the browser engine module was built against another Browser")};
    }
    return browser;
}

QString loadedEngineModule()
{
    return g_module ? g_module->fileName() : QString();
}

} // namespace tavik
