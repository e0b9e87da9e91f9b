#include "platform/qt/qttrayshell.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QElapsedTimer>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <optional>

#if QT_CONFIG(dbus) && defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#define TAVIK_NOTIFICATION_SERVER 1
#include <private/qguiapplication_p.h>
#include <qpa/qplatformsystemtrayicon.h>
#include <qpa/qplatformtheme.h>
#endif

namespace tavik {

namespace {

#ifdef TAVIK_NOTIFICATION_SERVER
const QString NotificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString NotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString NotificationsInterface = QStringLiteral("org.freedesktop.Notifications");
// Long enough for a server that D-Bus starts on demand, short enough that a hung one only costs the
// balloons sent meanwhile. The calls are asynchronous: nobody waits for them but the program's end.
constexpr int CallTimeoutMs = 3000;
constexpr int CloseTimeoutMs = 500;
#endif

std::uint64_t iconKey(const NotifyIconData &record)
{
    return (std::uint64_t(record.windowId) << 32) | record.iconId;
}

QString lineBreaksAsLf(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QSystemTrayIcon::MessageIcon messageIcon(std::uint32_t infoFlags)
{
    switch (infoFlags & 0x0f) {
    case 1:
        return QSystemTrayIcon::Information;
    case 2:
        return QSystemTrayIcon::Warning;
    case 3:
        return QSystemTrayIcon::Critical;
    default:
        return QSystemTrayIcon::NoIcon;
    }
}

// An icon without a picture would make Qt complain and show nothing; a blank one keeps its place.
QIcon iconOrBlank(const QIcon &icon)
{
    if (!icon.isNull())
        return icon;
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    return QIcon(blank);
}

} // namespace

// One icon's notification on the server. Balloons go out one at a time, so each new one replaces the
// one before by its id; a balloon asked for while another is on its way waits, and only the newest
// waiting one is sent.
struct QtTrayShell::Notification {
    quint32 id = 0;
    bool busy = false;
    bool removed = false;
    std::optional<Balloon> waiting;
    std::optional<QDBusPendingCall> notifying; // the Notify call on its way, for the program's end
};

QtTrayShell::QtTrayShell(QObject *parent) : QObject(parent)
{
    connect(qApp, &QCoreApplication::aboutToQuit, this, &QtTrayShell::removeAll);
}

QtTrayShell::~QtTrayShell()
{
    removeAll();
}

QtTrayShell::BalloonRoute QtTrayShell::balloonRoute() const
{
#ifdef TAVIK_NOTIFICATION_SERVER
    // Without any tray the notification server still tells the user (a desktop with notifications and no
    // tray is common).
    if (qtUsesDBusTray() || !QSystemTrayIcon::isSystemTrayAvailable())
        return BalloonRoute::NotificationServer;
#endif
    return BalloonRoute::QtBalloon;
}

bool QtTrayShell::qtUsesDBusTray() const
{
#ifdef TAVIK_NOTIFICATION_SERVER
    // QSystemTrayIcon asks the platform theme for a D-Bus (StatusNotifierItem) tray icon and draws its
    // own XEmbed icon and balloon only when it gets none. The theme decides once per process, so asking
    // it the same question gives Qt's own answer. Asked when first needed: it talks to the session bus.
    if (!m_qtUsesDBusTray) {
        QPlatformTheme *theme = QGuiApplicationPrivate::platformTheme();
        std::unique_ptr<QPlatformSystemTrayIcon> probe(theme ? theme->createPlatformSystemTrayIcon()
                                                             : nullptr);
        m_qtUsesDBusTray = probe != nullptr;
    }
    return *m_qtUsesDBusTray;
#else
    return false;
#endif
}

QString QtTrayShell::notificationBody(const QString &text, bool serverReadsMarkup)
{
    QString body = lineBreaksAsLf(text);
    if (!serverReadsMarkup)
        return body;
    QString escaped;
    escaped.reserve(body.size() + body.size() / 8);
    for (const QChar c : std::as_const(body)) {
        if (c == QLatin1Char('&'))
            escaped += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            escaped += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            escaped += QLatin1String("&gt;");
        else
            escaped += c;
    }
    return escaped;
}

bool QtTrayShell::notifyIcon(TrayMessage message, const NotifyIconData &record)
{
    const std::uint64_t key = iconKey(record);
    auto it = m_icons.find(key);
    switch (message) {
    case TrayMessage::Add: {
        if (it != m_icons.end())
            return false;
        Icon &icon = m_icons[key];
        icon.tray = new QSystemTrayIcon(this);
        icon.tray->setIcon(iconOrBlank((record.flags & NotifyIconData::NifIcon) ? record.icon : QIcon()));
        apply(icon, record);
        icon.tray->show();
        icon.added.start();
        icon.undocked = icon.tray->geometry();
        if (record.flags & NotifyIconData::NifInfo)
            showBalloon(icon, {NotifyIconData::fieldText(record.infoTitle),
                               NotifyIconData::fieldText(record.info), record.infoFlags});
        return true;
    }
    case TrayMessage::Modify:
        if (it == m_icons.end())
            return false;
        if (record.flags & NotifyIconData::NifIcon)
            it->second.tray->setIcon(iconOrBlank(record.icon));
        apply(it->second, record);
        if (record.flags & NotifyIconData::NifInfo)
            showBalloon(it->second, {NotifyIconData::fieldText(record.infoTitle),
                                     NotifyIconData::fieldText(record.info), record.infoFlags});
        return true;
    case TrayMessage::Delete:
        if (it == m_icons.end())
            return false;
        removeIcon(it->second);
        m_icons.erase(it);
        return true;
    }
    return false;
}

void QtTrayShell::apply(Icon &icon, const NotifyIconData &record)
{
    if (record.flags & NotifyIconData::NifTip)
        icon.tray->setToolTip(lineBreaksAsLf(NotifyIconData::fieldText(record.tip)));
}

void QtTrayShell::showBalloon(Icon &icon, const Balloon &balloon)
{
    // The shell shows no balloon for an empty text; the record's 1 ms time-out is below every desktop's
    // minimum, so each route shows the balloon for the desktop's usual time.
    if (balloon.text.isEmpty())
        return;
    if (balloonRoute() == BalloonRoute::QtBalloon) {
        showQtBalloonWhenDocked(icon, balloon);
        return;
    }
#ifdef TAVIK_NOTIFICATION_SERVER
    if (!icon.notification)
        icon.notification = std::make_shared<Notification>();
    icon.notification->waiting = balloon;
    if (!icon.notification->busy)
        sendNext(icon.notification);
#endif
}

void QtTrayShell::showQtBalloonWhenDocked(Icon &icon, const Balloon &balloon)
{
    // An XEmbed tray takes a new icon in within milliseconds; a balloon shown before would point at the
    // corner of the screen. Wait for the icon to move, or a second at most.
    [[maybe_unused]] constexpr int MaxDockWaitMs = 1000;
    const auto docked = [&icon] {
#ifdef TAVIK_NOTIFICATION_SERVER
        return icon.tray->geometry() != icon.undocked || icon.added.elapsed() >= MaxDockWaitMs;
#else
        return true; // other shells place the icon as it is added
#endif
    };
    const auto show = [&icon](const Balloon &b) {
        // Qt's balloon shows its texts as plain text.
        icon.tray->showMessage(b.title, lineBreaksAsLf(b.text), messageIcon(b.infoFlags));
    };
    if (docked()) {
        show(balloon);
        return;
    }
    const bool waiting = icon.waitingForDock.has_value();
    icon.waitingForDock = balloon; // only the newest balloon is worth showing
    if (waiting)
        return;
    // The timer belongs to the icon and goes with it.
    auto *poll = new QTimer(icon.tray);
    connect(poll, &QTimer::timeout, poll, [&icon, poll, docked, show] {
        if (!docked())
            return;
        poll->deleteLater();
        poll->stop();
        const Balloon b = *icon.waitingForDock;
        icon.waitingForDock.reset();
        show(b);
    });
    poll->start(10);
}

void QtTrayShell::sendNext(const std::shared_ptr<Notification> &notification)
{
#ifdef TAVIK_NOTIFICATION_SERVER
    if (notification->removed || !notification->waiting)
        return;
    const Balloon balloon = *notification->waiting;
    notification->waiting.reset();
    notification->busy = true;

    // Whether the body is read as markup depends on the server: ask it each time, since the server
    // may be replaced while the program runs.
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusMessage capabilities = QDBusMessage::createMethodCall(
        NotificationsService, NotificationsPath, NotificationsInterface, QStringLiteral("GetCapabilities"));
    auto *asked = new QDBusPendingCallWatcher(bus.asyncCall(capabilities, CallTimeoutMs), this);
    connect(asked, &QDBusPendingCallWatcher::finished, this,
            [this, notification, balloon](QDBusPendingCallWatcher *watcher) {
                watcher->deleteLater();
                const QDBusPendingReply<QStringList> caps = *watcher;
                if (caps.isError() || notification->removed) {
                    sent(notification);
                    return;
                }
                const bool markup = caps.value().contains(QStringLiteral("body-markup"));
                static const char *const iconNames[] = {"", "dialog-information", "dialog-warning",
                                                        "dialog-error"};
                const std::uint32_t iconIndex = balloon.infoFlags & 0x0f;
                QDBusMessage notify =
                    QDBusMessage::createMethodCall(NotificationsService, NotificationsPath,
                                                   NotificationsInterface, QStringLiteral("Notify"));
                notify << QGuiApplication::applicationDisplayName() << notification->id
                       << QString::fromLatin1(iconIndex < 4 ? iconNames[iconIndex] : "") << balloon.title
                       << notificationBody(balloon.text, markup) << QStringList() << QVariantMap()
                       << qint32(-1); // the server's usual time
                notification->notifying = QDBusConnection::sessionBus().asyncCall(notify, CallTimeoutMs);
                auto *call = new QDBusPendingCallWatcher(*notification->notifying, this);
                connect(call, &QDBusPendingCallWatcher::finished, this,
                        [this, notification](QDBusPendingCallWatcher *watcher) {
                            watcher->deleteLater();
                            notification->notifying.reset();
                            const QDBusPendingReply<quint32> id = *watcher;
                            if (!id.isError())
                                notification->id = id.value();
                            sent(notification);
                        });
            });
#else
    Q_UNUSED(notification);
#endif
}

void QtTrayShell::sent(const std::shared_ptr<Notification> &notification)
{
    notification->busy = false;
    if (notification->removed)
        closeNotification(notification);
    else
        sendNext(notification);
}

void QtTrayShell::closeNotification(const std::shared_ptr<Notification> &notification)
{
#ifdef TAVIK_NOTIFICATION_SERVER
    notification->removed = true;
    notification->waiting.reset();
    // A balloon still on its way is closed once its id is known.
    if (notification->busy || notification->id == 0)
        return;
    QDBusMessage close = QDBusMessage::createMethodCall(
        NotificationsService, NotificationsPath, NotificationsInterface, QStringLiteral("CloseNotification"));
    close << notification->id;
    notification->id = 0;
    track(QDBusConnection::sessionBus().asyncCall(close, CloseTimeoutMs));
#else
    Q_UNUSED(notification);
#endif
}

void QtTrayShell::track(const QDBusPendingCall &call)
{
    m_closing.erase(std::remove_if(m_closing.begin(), m_closing.end(),
                                   [](const QDBusPendingCall &c) { return c.isFinished(); }),
                    m_closing.end());
    m_closing.append(call);
}

void QtTrayShell::removeIcon(Icon &icon)
{
    // A removed icon takes its balloon with it, as the shell does.
    if (icon.notification)
        closeNotification(icon.notification);
    icon.tray->hide();
    delete icon.tray;
    icon.tray = nullptr;
}

void QtTrayShell::removeAll()
{
    std::vector<std::shared_ptr<Notification>> onTheirWay;
    for (auto &entry : m_icons) {
        if (entry.second.notification && entry.second.notification->notifying)
            onTheirWay.push_back(entry.second.notification);
        removeIcon(entry.second);
    }
    m_icons.clear();
#ifdef TAVIK_NOTIFICATION_SERVER
    // The program is ending and no reply will be handled any more: give a balloon still on its way a
    // moment to get its id, and close it.
    QElapsedTimer waited;
    waited.start();
    for (const auto &notification : onTheirWay) {
        const QDBusPendingCall call = *notification->notifying;
        while (!call.isFinished() && waited.elapsed() < CloseTimeoutMs)
            QThread::msleep(2);
        const QDBusPendingReply<quint32> id = call;
        if (!call.isFinished() || id.isError())
            continue;
        notification->busy = false;
        notification->notifying.reset();
        notification->id = id.value();
        closeNotification(notification);
    }
#endif
    // Let the closes reach the server before the connection goes away with the program.
    for (QDBusPendingCall &call : m_closing)
        call.waitForFinished();
    m_closing.clear();
}

} // namespace tavik
