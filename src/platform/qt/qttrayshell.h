// The desktop's notification area behind the wizard's tray record: QSystemTrayIcon for the icon and its
// tooltip, and for the balloon either Qt's own balloon (an XEmbed tray) or the desktop's notification
// server over D-Bus (a StatusNotifierItem tray, or no tray at all).
#pragma once

#include "platform/trayshell.h"

#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <map>
#include <memory>
#include <optional>

class QSystemTrayIcon;

namespace tavik {

class QtTrayShell : public QObject, public TrayShell {
    Q_OBJECT
public:
    // Where a balloon is shown.
    enum class BalloonRoute {
        QtBalloon,          // Qt draws it next to an icon docked in an XEmbed tray (plain text)
        NotificationServer, // org.freedesktop.Notifications (the body may be read as markup)
    };

    // Needs a QApplication. Every icon it added is gone when it is destroyed or when the application
    // quits, whichever comes first.
    explicit QtTrayShell(QObject *parent = nullptr);
    ~QtTrayShell() override;

    // Add creates the icon named by windowId and iconId (false when it exists), Modify updates it and Delete
    // removes it (false when it does not exist). Icon, tooltip and balloon follow flags; a balloon is
    // shown when NIF_INFO is set and info is not empty. Never blocks on the desktop.
    bool notifyIcon(TrayMessage message, const NotifyIconData &record) override;

    BalloonRoute balloonRoute() const;

    // The balloon text as a notification body: Windows line breaks become LF, and for a server that
    // reads the body as markup, the characters markup would interpret are escaped.
    static QString notificationBody(const QString &text, bool serverReadsMarkup);

private:
    struct Notification;
    struct Balloon {
        QString title;
        QString text;
        std::uint32_t infoFlags = 0;
    };
    struct Icon {
        QSystemTrayIcon *tray = nullptr;
        std::shared_ptr<Notification> notification;
        // Qt's balloon points at the icon: until the tray has taken the new icon in, it waits.
        QElapsedTimer added;
        QRect undocked;
        std::optional<Balloon> waitingForDock;
    };

    void apply(Icon &icon, const NotifyIconData &record);
    void showBalloon(Icon &icon, const Balloon &balloon);
    void showQtBalloonWhenDocked(Icon &icon, const Balloon &balloon);
    void sendNext(const std::shared_ptr<Notification> &notification);
    void sent(const std::shared_ptr<Notification> &notification);
    void closeNotification(const std::shared_ptr<Notification> &notification);
    void removeIcon(Icon &icon);
    void removeAll();
    void track(const QDBusPendingCall &call);

    bool qtUsesDBusTray() const;

    std::map<std::uint64_t, Icon> m_icons;
    mutable std::optional<bool> m_qtUsesDBusTray;
    QList<QDBusPendingCall> m_closing; // closes still on their way when the program ends
};

} // namespace tavik
