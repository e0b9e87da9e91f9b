/*
 * Finds the proxy set in the desktop's settings and hands it to the engine as command-line
 * switches. applyDesktopProxy() drives it: desktopProxy() picks the source from the environment,
 * gnomeProxy() or kdeProxy() reads it into a DesktopProxy, and engineSwitches() turns that into
 * switches, which are appended to the engine's flags variable. A setting that is missing or
 * unusable mostly leaves the mode at Unset, which yields no switch. The flags must be in place
 * before the engine starts.
 */
#include "proxysettings.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QUrl>

#include <functional>

namespace tavik {

namespace {

// Variables the engine reads by itself; while any is set, the environment decides.
const char *const ProxyVariables[] = {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy",
                                      "ALL_PROXY",   "no_proxy",    "NO_PROXY",   "auto_proxy"};

// True when any entry of the colon-separated desktop list matches one of the names, whatever the
// case: "ubuntu:GNOME" matches "GNOME".
bool desktopIs(const QProcessEnvironment &environment, const QStringList &names)
{
    const QStringList desktops =
        environment.value(QStringLiteral("XDG_CURRENT_DESKTOP")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &desktop : desktops) {
        for (const QString &name : names) {
            if (desktop.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

// A gsettings value as printed: 'text' (quotes and escapes), a number, or ['a', 'b'].
QString unquote(QString value)
{
    value = value.trimmed();
    // The size test keeps a lone quote, which both starts and ends the value, from being cut as a
    // pair.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
        value = value.mid(1, value.size() - 2).replace(QStringLiteral("\\'"), QStringLiteral("'"));
    return value;
}

// Collects the quoted items by pattern instead of parsing the list, so an empty list, also when
// printed with its type as "@as []", gives no items. Escapes inside an item stay as printed.
QStringList gsettingsList(const QString &value)
{
    QStringList items;
    static const QRegularExpression item(QStringLiteral("'((?:[^'\\\\]|\\\\.)*)'"));
    for (const QRegularExpressionMatch &match : item.globalMatch(value))
        items << match.captured(1);
    return items;
}

// "host" and "port" as one proxy address; empty without a host or a port.
QString proxyAddress(const QString &scheme, const QString &host, const QString &port)
{
    bool ok = false;
    const int number = port.toInt(&ok);
    // Port 0 counts as not set. A blank in the host is refused because blanks separate the
    // switches in the flags variable.
    if (host.isEmpty() || host.contains(QLatin1Char(' ')) || !ok || number <= 0 || number > 65535)
        return {};
    // An IPv6 address needs brackets, or its colons would run into the port: "::1" with 3128
    // becomes "[::1]:3128".
    const QString bracketed =
        host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return scheme + QStringLiteral("://") + bracketed + QLatin1Char(':') + QString::number(number);
}

// KDE writes a proxy as "http://host port" or "http://host:port".
QString kdeAddress(const QString &value)
{
    const QString text = value.trimmed();
    if (text.isEmpty())
        return {};
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString address = parts.value(0);
    // Without a scheme, QUrl would take the host of "proxy:3128" for one.
    if (!address.contains(QStringLiteral("://")))
        address.prepend(QStringLiteral("http://"));
    const QUrl url(address);
    // A port after the blank wins. With neither form of port, QUrl gives -1, which proxyAddress()
    // refuses, so the result is empty.
    const QString port = parts.size() > 1 ? parts[1] : QString::number(url.port());
    // KDE's "socks" is written as "socks5", the scheme gnomeProxy() uses too.
    const QString scheme = url.scheme() == QLatin1String("socks") ? QStringLiteral("socks5") : url.scheme();
    return proxyAddress(scheme, url.host(), port);
}

// Runs the gsettings tool and waits for it, up to five seconds for each key. The result is still
// in printed form, quotes included; callers undo that with unquote() or gsettingsList().
QString runGsettings(const QString &key)
{
    // "https.host" is the key "host" of the schema org.gnome.system.proxy.https.
    const int dot = key.lastIndexOf(QLatin1Char('.'));
    // A key without a dot, such as "mode", gives dot = -1: the base schema is used, and mid(0)
    // below takes the whole key.
    const QString schema = dot < 0 ? QStringLiteral("org.gnome.system.proxy")
                                   : QStringLiteral("org.gnome.system.proxy.") + key.left(dot);
    QProcess gsettings;
    gsettings.start(QStringLiteral("gsettings"), {QStringLiteral("get"), schema, key.mid(dot + 1)});
    // A tool that is not installed, hangs or reports an error gives an empty value, which
    // gnomeProxy() treats like a setting that was never made.
    if (!gsettings.waitForFinished(5000) || gsettings.exitStatus() != QProcess::NormalExit ||
        gsettings.exitCode() != 0) {
        gsettings.kill();
        return {};
    }
    return QString::fromUtf8(gsettings.readAllStandardOutput()).trimmed();
}

} // namespace

// Manual mode relies on at least one proxy being set, or the switch would carry no rule; both
// readers choose that mode only with a filled httpsProxy.
QStringList DesktopProxy::engineSwitches() const
{
    switch (mode) {
    case Mode::Unset:
        return {};
    case Mode::Direct:
        return {QStringLiteral("--no-proxy-server")};
    case Mode::AutoConfig:
        return {QStringLiteral("--proxy-pac-url=") + autoConfigUrl};
    case Mode::Manual:
        break;
    }
    QStringList rules;
    if (!httpsProxy.isEmpty())
        rules << QStringLiteral("https=") + httpsProxy;
    if (!httpProxy.isEmpty())
        rules << QStringLiteral("http=") + httpProxy;
    QStringList switches{QStringLiteral("--proxy-server=") + rules.join(QLatin1Char(';'))};
    if (!bypass.isEmpty())
        switches << QStringLiteral("--proxy-bypass-list=") + bypass.join(QLatin1Char(';'));
    return switches;
}

DesktopProxy gnomeProxy(const std::function<QString(const QString &key)> &read)
{
    DesktopProxy proxy;
    const QString mode = unquote(read(QStringLiteral("mode")));
    if (mode == QLatin1String("none")) {
        proxy.mode = DesktopProxy::Mode::Direct;
    } else if (mode == QLatin1String("auto")) {
        proxy.autoConfigUrl = unquote(read(QStringLiteral("autoconfig-url")));
        // An unusable script address leaves the mode at Unset, where engineSwitches() ignores the
        // address kept here.
        if (QUrl(proxy.autoConfigUrl).isValid() && !proxy.autoConfigUrl.contains(QLatin1Char(' ')) &&
            !proxy.autoConfigUrl.isEmpty())
            proxy.mode = DesktopProxy::Mode::AutoConfig;
    } else if (mode == QLatin1String("manual")) {
        auto address = [&read](const QString &schema, const QString &scheme) {
            return proxyAddress(scheme, unquote(read(schema + QStringLiteral(".host"))),
                                unquote(read(schema + QStringLiteral(".port"))));
        };
        const QString http = address(QStringLiteral("http"), QStringLiteral("http"));
        // The first word is the settings' schema, the second the way to talk to the proxy: the
        // proxy for https addresses is itself spoken to over plain http.
        const QString https = address(QStringLiteral("https"), QStringLiteral("http"));
        const QString socks = address(QStringLiteral("socks"), QStringLiteral("socks5"));
        proxy.httpProxy = !http.isEmpty() ? http : socks;
        // The order is https, http, then SOCKS. With only an http proxy set, https addresses use
        // it too; with only an https proxy, http addresses get no rule.
        proxy.httpsProxy = !https.isEmpty() ? https : proxy.httpProxy;
        for (const QString &host : gsettingsList(read(QStringLiteral("ignore-hosts")))) {
            // A blank would break the flags apart and a semicolon would split the bypass list, so
            // such an entry is dropped and the others are kept.
            if (!host.contains(QLatin1Char(' ')) && !host.contains(QLatin1Char(';')))
                proxy.bypass << host;
        }
        // Through the fallbacks above, this is empty only when none of the three addresses was
        // usable.
        if (!proxy.httpsProxy.isEmpty())
            proxy.mode = DesktopProxy::Mode::Manual;
    }
    return proxy;
}

// A missing file or ProxyType reads as 0 and so means a direct connection, not Unset. Types 3 and
// 4 fall to the default and leave the choice to the engine.
DesktopProxy kdeProxy(const QString &kioslavercPath)
{
    DesktopProxy proxy;
    QSettings settings(kioslavercPath, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("Proxy Settings"));
    // 0 none, 1 manual, 2 a script's address, 3 found by the network (WPAD), 4 the environment's.
    switch (settings.value(QStringLiteral("ProxyType"), 0).toInt()) {
    case 0:
        proxy.mode = DesktopProxy::Mode::Direct;
        break;
    case 1: {
        const QString http = kdeAddress(settings.value(QStringLiteral("httpProxy")).toString());
        const QString https = kdeAddress(settings.value(QStringLiteral("httpsProxy")).toString());
        const QString socks = kdeAddress(settings.value(QStringLiteral("socksProxy")).toString());
        proxy.httpProxy = !http.isEmpty() ? http : socks;
        proxy.httpsProxy = !https.isEmpty() ? https : proxy.httpProxy;
        const QVariant noProxy = settings.value(QStringLiteral("NoProxyFor"));
        // QSettings reads unquoted commas in an INI value as a list, while a quoted value arrives
        // as one string: both forms must give the same hosts.
        const QStringList hosts = noProxy.typeId() == QMetaType::QStringList
                                      ? noProxy.toStringList()
                                      : noProxy.toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString &host : hosts) {
            if (!host.trimmed().isEmpty() && !host.contains(QLatin1Char(';')))
                proxy.bypass << host.trimmed();
        }
        if (!proxy.httpsProxy.isEmpty())
            proxy.mode = DesktopProxy::Mode::Manual;
        break;
    }
    case 2: {
        const QString script = settings.value(QStringLiteral("Proxy Config Script")).toString().trimmed();
        if (!script.isEmpty() && !script.contains(QLatin1Char(' '))) {
            proxy.mode = DesktopProxy::Mode::AutoConfig;
            proxy.autoConfigUrl = script;
        }
        break;
    }
    default:
        break;
    }
    return proxy;
}

DesktopProxy desktopProxy(const QProcessEnvironment &environment)
{
    // One filled variable is enough, even no_proxy alone. A variable that is set but empty does
    // not count.
    for (const char *variable : ProxyVariables) {
        if (!environment.value(QLatin1String(variable)).isEmpty())
            return {};
    }
    if (desktopIs(environment, {QStringLiteral("KDE")})) {
        QString config = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
        // The XDG rule: an unset or empty XDG_CONFIG_HOME means ".config" in the home directory.
        if (config.isEmpty())
            config = environment.value(QStringLiteral("HOME")) + QStringLiteral("/.config");
        return kdeProxy(config + QStringLiteral("/kioslaverc"));
    }
    if (desktopIs(environment,
                  {QStringLiteral("GNOME"), QStringLiteral("Unity"), QStringLiteral("X-Cinnamon"),
                   QStringLiteral("Cinnamon"), QStringLiteral("MATE"), QStringLiteral("XFCE"),
                   QStringLiteral("Budgie"), QStringLiteral("Pantheon")}))
        return gnomeProxy(runGsettings);
    // An unknown desktop gives Unset, so the engine's flags stay untouched.
    return {};
}

void applyDesktopProxy()
{
    const QStringList switches = desktopProxy(QProcessEnvironment::systemEnvironment()).engineSwitches();
    if (switches.isEmpty())
        return;
    // Flags already set are kept, and the proxy's switches go after them, separated by blanks.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    for (const QString &flag : switches) {
        if (!flags.isEmpty())
            flags += ' ';
        flags += flag.toUtf8();
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

} // namespace tavik
