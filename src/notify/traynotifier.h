// The wizard's notification-area icon: add it with a tooltip and a balloon, give it a new balloon, take
// it away. The record and the "shown" flag belong to the wizard's state; the routines only fill them in
// and hand the record to the shell.
#pragma once

#include "platform/trayshell.h"

#include <QIcon>
#include <QString>
#include <cstdint>

namespace tavik {

class TrayNotifier {
public:
    // The callback message the icon is registered with.
    static constexpr std::uint32_t MouseMoveMessage = 512;
    static constexpr std::uint32_t IconId = 1;

    // `windowId` is any stable number for the wizard window (the icon is known to the shell by it and
    // IconId); `icon` is the window's own icon.
    TrayNotifier(NotifyIconData &notifyData, bool &trayShown, TrayShell &shell, std::uint32_t windowId,
                 QIcon icon);

    void showIcon(const QString &name, const QString &title, const QString &message);
    void updateIcon(const QString &name, const QString &title, const QString &message);
    void hideIcon();

    // A text as a fixed-width field: the text, a NUL, then spaces up to `width` characters. A text too
    // long for the field loses its end so that the NUL still fits.
    static QString fixedField(const QString &text, int width);

private:
    void setTexts(const QString &name, const QString &title, const QString &message);

    NotifyIconData &m_notifyData;
    bool &m_trayShown;
    TrayShell &m_shell;
    std::uint32_t m_windowId;
    QIcon m_icon;
};

} // namespace tavik
