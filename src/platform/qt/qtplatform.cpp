#include "platform/qt/qtplatform.h"

#include "engine/client/hostchannel.h"
#include "engine/client/hostedbrowser.h"
#include "platform/linux/secretguard.h"
#include "platform/qt/qtservices.h"
#include "platform/qt/qttrayshell.h"
#include "platform/wayland/waylandclipboard.h"
#include "platform/x11/windowhints.h"
#include "platform/x11/x11clipboard.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace tavik {

namespace {

// The toolkit's clipboard in a Wayland session without data-control: the compositor shows the wizard
// a copy only while its window has the focus, so of the copies made in other programs meanwhile only
// the last one arrives, and only once the wizard is in front again. The user is told once, when the
// competitor page first looks at the clipboard, by a desktop notification as the capture balloons are.
class FocusOnlyClipboard : public ClipboardService {
public:
    explicit FocusOnlyClipboard(std::unique_ptr<ClipboardService> reader) : m_reader(std::move(reader)) {}

    ClipboardRead text() override
    {
        if (!m_told) {
            m_told = true;
            tell();
        }
        return m_reader->text();
    }

private:
    static void tell()
    {
        QDBusMessage notify = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
        notify << QCoreApplication::applicationName() << 0u << QString()
               << QCoreApplication::applicationName()
               << QStringLiteral("This desktop shows the wizard a copied address only while its window is in "
                                 "front: after copying each address, click the wizard's window.")
               << QStringList() << QVariantMap() << -1;
        // Nobody waits for the answer: without a notification server the wizard works as before.
        QDBusConnection::sessionBus().asyncCall(notify);
    }

    std::unique_ptr<ClipboardService> m_reader;
    bool m_told = false;
};

// The clipboard reader the session allows: data-control in a Wayland session that offers it (whatever
// Qt platform the window uses), else the X11 reader (an X11 session, or Xwayland), else the toolkit's.
std::unique_ptr<ClipboardService> sessionClipboard()
{
    if (std::unique_ptr<WaylandClipboard> wayland = WaylandClipboard::connect())
        return wayland;
    auto x11 = std::make_unique<X11Clipboard>();
    if (x11->readsSelectionDirectly() || qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return x11;
    return std::make_unique<FocusOnlyClipboard>(std::move(x11));
}

} // namespace

struct QtPlatform::Services {
    QtMessageBox messageBox;
    std::unique_ptr<ClipboardService> clipboard = sessionClipboard();
    QtSettingsStore settings;
    QtLauncher launcher;
    QtAppControl app;
    QtTrayShell tray;
    X11WindowHints windowHints;
    ProcessSecretGuard secrets;
    // The engine runs in a host process beside its module, never in the wizard.
    QStringList engineModules = engineModuleFiles(QCoreApplication::applicationDirPath());
    EngineHostStarter engine{engineHostProgram(engineModules), engineModules};
};

QtPlatform::QtPlatform() : m_services(std::make_unique<Services>())
{
    // A host the wizard let go may still run after the wizard is gone; until it has ended, the process
    // holds the channel to it and the freed copies of what crossed it, so it stays not dumpable: nobody
    // traces it to speak to a host that holds the password.
    HostChannel::setHoldWhileRunning([] { return std::make_unique<ProcessSecretGuard>(); });
    m_platform.messageBox = &m_services->messageBox;
    m_platform.clipboard = m_services->clipboard.get();
    m_platform.settings = &m_services->settings;
    m_platform.launcher = &m_services->launcher;
    m_platform.app = &m_services->app;
    m_platform.tray = &m_services->tray;
    m_platform.windowHints = &m_services->windowHints;
    m_platform.secrets = &m_services->secrets;
    m_platform.createBrowser = [this](QObject *parent) { return m_services->engine.make(parent); };
    m_platform.warmBrowser = [this](const QString &address) { m_services->engine.warm(address); };
}

QtPlatform::~QtPlatform() = default;

} // namespace tavik
