// tavik-engine-host: the browser engine in a process of its own. The wizard starts it beside the
// engine's module, with its end of the channel (--channel=N, a socket) and the module files to try as
// arguments, and speaks to it over that socket (engine/protocol.h). It ends when the channel does.
#include "engine/host/hostserver.h"

#include <QGuiApplication>
#include <QLoggingCategory>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    // Before anything else: no core file, and no other process of the user may read this process's
    // memory or open its files in /proc. The engine's module lifts it for the moment its sandbox starts
    // (the sandbox writes its namespace's ID maps there), and no longer.
    tavik::ProcessSecretGuard notDumpable;
    notDumpable.setHoldingSecret(true);

    const size_t prefix = std::strlen(tavik::engine::ChannelArgument);
    if (argc < 2 || std::strncmp(argv[1], tavik::engine::ChannelArgument, prefix) != 0)
        return 2;
    char *end = nullptr;
    const long number = std::strtol(argv[1] + prefix, &end, 10);
    struct stat channelStat {};
    if (*end != '\0' || number < 3 || number > INT_MAX || ::fstat(int(number), &channelStat) != 0 ||
        !S_ISSOCK(channelStat.st_mode))
        return 2;
    const int channel = int(number);
    // No program the engine starts inherits the channel.
    ::fcntl(channel, F_SETFD, FD_CLOEXEC);
    // Whatever the engine or a library prints goes where standard error goes.
    ::dup2(STDERR_FILENO, STDOUT_FILENO);

    // The engine's switches are the host's own, whatever the environment brought: nobody ever sees this
    // engine's page, so it draws without the graphics card (no GPU thread, no graphics driver loaded
    // into the process holding the password), and WebRTC sends nothing but through a proxy, which the
    // page never has. No debugging port is ever opened.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            "--disable-gpu --force-webrtc-ip-handling-policy=disable_non_proxied_udp");
    qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");

    QGuiApplication app(argc, argv);
    // The engine describes its graphics set-up when it starts; that is for its developers, not ours.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    QStringList moduleFiles = QCoreApplication::arguments();
    moduleFiles.removeFirst();
    moduleFiles.removeFirst();
    tavik::HostServer host(channel);
    if (!host.start(moduleFiles))
        return 1;
    return app.exec();
}
