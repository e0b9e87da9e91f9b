#include "platform/qt/qtplatform.h"

#include "platform/qt/enginemodule.h"
#include "platform/qt/qtservices.h"
#include "platform/qt/qttrayshell.h"
#include "platform/qt/secretguard.h"
#include "platform/x11/windowhints.h"
#include "platform/x11/x11clipboard.h"

#include <QCoreApplication>

namespace tavik {

struct QtPlatform::Services {
    QtMessageBox messageBox;
    X11Clipboard clipboard;
    QtSettingsStore settings;
    QtLauncher launcher;
    QtAppControl app;
    QtTrayShell tray;
    X11WindowHints windowHints;
    ProcessSecretGuard secrets;
};

QtPlatform::QtPlatform() : m_services(std::make_unique<Services>())
{
    m_platform.messageBox = &m_services->messageBox;
    m_platform.clipboard = &m_services->clipboard;
    m_platform.settings = &m_services->settings;
    m_platform.launcher = &m_services->launcher;
    m_platform.app = &m_services->app;
    m_platform.tray = &m_services->tray;
    m_platform.windowHints = &m_services->windowHints;
    m_platform.secrets = &m_services->secrets;
    m_platform.createBrowser = [](QObject *parent) {
        return startEngine(parent, engineModuleFiles(QCoreApplication::applicationDirPath()));
    };
}

QtPlatform::~QtPlatform() = default;

} // namespace tavik
