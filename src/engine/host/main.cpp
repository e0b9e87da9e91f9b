// tavik-engine-host: the browser engine in a process of its own. The wizard starts it beside the
// engine's module with the module files to try as arguments, and speaks to it over its standard input
// and output (engine/protocol.h). It ends when its input does.
#include "engine/host/hostserver.h"

#include <QGuiApplication>
#include <QLoggingCategory>

#include <unistd.h>

int main(int argc, char *argv[])
{
    // The channel to the wizard is a copy of standard output; standard output itself goes where standard
    // error goes, so that nothing the engine or a library prints can ever be taken for a message.
    const int output = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    if (output < 0)
        return 2;

    // Nobody ever sees this engine's page, so it draws without the graphics card: no GPU thread, no
    // graphics driver loaded into the process holding the password (less memory, and a faulty driver
    // cannot take the order down with it).
    QByteArray chromiumFlags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    chromiumFlags.append(chromiumFlags.isEmpty() ? "--disable-gpu" : " --disable-gpu");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", chromiumFlags);

    QGuiApplication app(argc, argv);
    // The engine describes its graphics set-up when it starts; that is for its developers, not ours.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    QStringList moduleFiles = QCoreApplication::arguments();
    moduleFiles.removeFirst();
    tavik::HostServer host(STDIN_FILENO, output);
    if (!host.start(moduleFiles))
        return 1;
    return app.exec();
}
