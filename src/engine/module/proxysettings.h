// The proxy that the desktop's own settings name. The engine reads the proxy variables of the
// environment (https_proxy, all_proxy, ...) but not GNOME's or KDE's proxy settings, where a company
// desktop keeps its proxy: orders then tried to go out directly and failed. Read as the desktop's
// browsers read them: the environment's variables when any is set, else GNOME's settings (gsettings,
// org.gnome.system.proxy) on GNOME and its relatives, KDE's (kioslaverc) on KDE.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

namespace tavik {

struct DesktopProxy {
    enum class Mode { Unset, Direct, Manual, AutoConfig };
    Mode mode = Mode::Unset; // Unset: the desktop says nothing, the engine decides as before
    QString httpsProxy;      // Manual: "scheme://host:port" for https addresses
    QString httpProxy;       // Manual: the same for http addresses
    QStringList bypass;      // Manual: hosts and patterns reached directly
    QString autoConfigUrl;   // AutoConfig: the PAC script's address

    // The engine's command-line switches that make it use this proxy.
    QStringList engineSwitches() const;
};

// What the desktop of `environment` says; Unset when the environment names a proxy itself.
DesktopProxy desktopProxy(const QProcessEnvironment &environment);

// The parts, for tests: GNOME's settings as `gsettings get` prints them (key to value, keys such as
// "mode", "https.host", "https.port", "ignore-hosts"), and the text of KDE's kioslaverc.
DesktopProxy gnomeProxy(const std::function<QString(const QString &key)> &read);
DesktopProxy kdeProxy(const QString &kioslavercPath);

// Adds the desktop's proxy to the engine's switches in this process's environment, before the engine
// starts (QTWEBENGINE_CHROMIUM_FLAGS).
void applyDesktopProxy();

} // namespace tavik
