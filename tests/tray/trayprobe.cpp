// The wizard's tray routines on the real tray shell, in a process of their own: Qt picks its tray (XEmbed
// or StatusNotifierItem) once per process, so every desktop a test sets up gets a fresh probe.
//
// Commands on stdin, one JSON object a line; one JSON answer a line on stdout:
//   {"do": "show"|"change", "name": ..., "title": ..., "message": ...}   -> {"done": ..., "ms": ...}
//   {"do": "hide"}                                                      -> {"done": "hide", "ms": ...}
//   {"do": "inspect"}  -> the route, the icon's tooltip, whether it is docked in an XEmbed tray, and the
//                         texts of Qt's balloon when one is shown
//   {"do": "quit"}     -> the application quits as the wizard does when it ends
#include "notify/traynotifier.h"
#include "platform/qt/qttrayshell.h"
#include "support/x11atoms.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPixmap>
#include <QSocketNotifier>
#include <QSystemTrayIcon>

#include <xcb/xcb.h>

#include <cstdio>
#include <unistd.h>

using namespace tavik;

namespace {

void say(const QJsonObject &answer)
{
    std::fputs(QJsonDocument(answer).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

xcb_connection_t *x11()
{
    auto *native = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return native ? native->connection() : nullptr;
}

// The window that owns the XEmbed tray of screen 0, if any.
xcb_window_t trayWindow()
{
    xcb_connection_t *c = x11();
    if (!c)
        return XCB_NONE;
    return tavik::test::selectionOwner(c, "_NET_SYSTEM_TRAY_S0");
}

// True when `window` has been put into a window of the client that owns `tray` (the tray embeds its
// icons in a window of its own, not necessarily the one that owns the selection).
bool embeddedBy(xcb_window_t window, xcb_window_t tray)
{
    xcb_connection_t *c = x11();
    if (!c)
        return false;
    const std::uint32_t clientMask = ~xcb_get_setup(c)->resource_id_mask;
    for (int depth = 0; window != XCB_NONE && depth < 16; ++depth) {
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        if (!tree)
            return false;
        window = tree->parent;
        const xcb_window_t root = tree->root;
        free(tree);
        if (window == root)
            return false;
        if ((window & clientMask) == (tray & clientMask))
            return true;
    }
    return false;
}

QJsonObject inspect(QtTrayShell &shell)
{
    QJsonObject report;
    report[QStringLiteral("route")] = shell.balloonRoute() == QtTrayShell::BalloonRoute::QtBalloon
                                          ? QStringLiteral("qt")
                                          : QStringLiteral("server");
    const auto icons = shell.findChildren<QSystemTrayIcon *>();
    report[QStringLiteral("icons")] = int(icons.size());
    if (!icons.isEmpty()) {
        report[QStringLiteral("tooltip")] = icons.first()->toolTip();
        const QRect g = icons.first()->geometry();
        report[QStringLiteral("geometry")] = QJsonArray{g.x(), g.y(), g.width(), g.height()};
    }

    const xcb_window_t tray = trayWindow();
    QJsonArray docked;
    QJsonArray balloons;
    int otherWindows = 0;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        const QByteArray kind = widget->metaObject()->className();
        if (kind != "QSystemTrayIconSys" && kind != "QBalloonTip" && widget->isVisible())
            ++otherWindows;
        if (kind == "QSystemTrayIconSys" && tray != XCB_NONE &&
            widget->testAttribute(Qt::WA_WState_Created) && embeddedBy(xcb_window_t(widget->winId()), tray))
            docked.append(qint64(widget->winId()));
        if (kind == "QBalloonTip" && widget->isVisible()) {
            QJsonArray labels;
            for (QLabel *label : widget->findChildren<QLabel *>()) {
                if (label->text().isEmpty())
                    continue; // the icon's place
                labels.append(QJsonObject{{QStringLiteral("text"), label->text()},
                                          {QStringLiteral("plain"), label->textFormat() == Qt::PlainText}});
            }
            balloons.append(labels);
            const QRect g = widget->frameGeometry();
            report[QStringLiteral("balloonGeometry")] = QJsonArray{g.x(), g.y(), g.width(), g.height()};
        }
    }
    report[QStringLiteral("docked")] = docked;
    report[QStringLiteral("balloons")] = balloons;
    report[QStringLiteral("otherWindows")] = otherWindows;
    return report;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavik Wizard"));

    QPixmap picture(32, 32);
    picture.fill(Qt::darkCyan);
    NotifyIconData record;
    bool trayShown = false;
    QtTrayShell shell;
    TrayNotifier notifier(record, trayShown, shell, 0x5eed, QIcon(picture));

    QByteArray input;
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            commands.setEnabled(false);
            QCoreApplication::exit(0);
            return;
        }
        input.append(buffer, int(n));
        int end;
        while ((end = input.indexOf('\n')) >= 0) {
            const QJsonObject command = QJsonDocument::fromJson(input.left(end)).object();
            input.remove(0, end + 1);
            const QString what = command.value(QStringLiteral("do")).toString();
            const QString name = command.value(QStringLiteral("name")).toString();
            const QString title = command.value(QStringLiteral("title")).toString();
            const QString message = command.value(QStringLiteral("message")).toString();
            QElapsedTimer took;
            took.start();
            if (what == QLatin1String("show"))
                notifier.showIcon(name, title, message);
            else if (what == QLatin1String("change"))
                notifier.updateIcon(name, title, message);
            else if (what == QLatin1String("hide"))
                notifier.hideIcon();
            else if (what == QLatin1String("inspect")) {
                say(inspect(shell));
                continue;
            } else if (what == QLatin1String("quit")) {
                QCoreApplication::exit(0);
                return;
            }
            say({{QStringLiteral("done"), what}, {QStringLiteral("ms"), double(took.elapsed())}});
        }
    });
    return app.exec();
}
