#include "enginemodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLibrary>
#include <QStringList>
#include <QThread>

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
        *error = library->errorString();
        delete library;
        return nullptr;
    }
    g_module = library;
    return create;
}

} // namespace

Browser *createEngineBrowser(QObject *parent, const QString &modulePath, QString *error)
{
    auto fail = [&](const QString &why) -> Browser * {
        if (error)
            *error = why;
        return nullptr;
    };

    // The engine binds itself to the application object and its thread at its first use, and it needs
    // a graphical one.
    QCoreApplication *app = QCoreApplication::instance();
    if (!qobject_cast<QGuiApplication *>(app))
        return fail(QStringLiteral("the browser engine needs the application object"));
    if (QThread::currentThread() != app->thread())
        return fail(QStringLiteral("the browser engine runs on the application's thread only"));

    if (!g_module) {
        QStringList candidates;
        if (!modulePath.isEmpty())
            candidates << modulePath;
        // QLibrary adds the platform's prefix and suffix to a bare name (libtavik-engine.so).
        candidates << QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(ModuleBaseName));
        candidates << QDir(QStringLiteral(TAVIK_ENGINE_MODULE_DIR)).filePath(QLatin1String(ModuleBaseName));
        QStringList failures;
        for (const QString &file : std::as_const(candidates)) {
            QString why;
            g_create = loadModule(file, &why);
            if (g_module)
                break;
            failures << why;
        }
        if (!g_module)
            return fail(failures.join(QLatin1String("; ")));
    }

    Browser *browser = g_create(parent);
    if (!browser)
        return fail(QStringLiteral("the browser engine made no browser"));
    // A module that carries its own copy of Browser's meta-object would break signals and casts.
    if (!browser->metaObject()->inherits(&Browser::staticMetaObject)) {
        delete browser;
        return fail(QStringLiteral("the browser engine module was built against another Browser"));
    }
    if (error)
        error->clear();
    return browser;
}

} // namespace tavik
