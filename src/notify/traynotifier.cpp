#include "notify/traynotifier.h"

#include <utility>

namespace tavik {

TrayNotifier::TrayNotifier(NotifyIconData &NotifyData, bool &TrayShown, TrayShell &shell,
                           std::uint32_t windowId, QIcon icon)
    : m_notifyData(NotifyData), m_trayShown(TrayShown), m_shell(shell), m_windowId(windowId),
      m_icon(std::move(icon))
{
}

QString TrayNotifier::fixedField(const QString &text, int width)
{
    QString field = text.left(width - 1);
    // Never leave half of a surrogate pair at the cut.
    if (field.size() < text.size() && !field.isEmpty() && field.back().isHighSurrogate())
        field.chop(1);
    field += QChar(0);
    field += QString(width - field.size(), QLatin1Char(' '));
    return field;
}

// The routines give up silently on any error: whatever was set until then stays set, and the shell is
// not called when the error came before the call.

void TrayNotifier::Form_ShowTrayIcon(const QString &TrayName, const QString &TrayTitle,
                                     const QString &TrayMessage)
{
    try {
        m_notifyData.cbSize = NotifyIconData::RecordSize;
        m_notifyData.hWnd = m_windowId;
        m_notifyData.uID = IconId;
        m_notifyData.uFlags = NotifyIconData::NifMessage | NotifyIconData::NifIcon | NotifyIconData::NifTip |
                              NotifyIconData::NifInfo;
        m_notifyData.uTimeout = 1;
        m_notifyData.dwInfoFlags = 0;
        m_notifyData.uCallbackMessage = MouseMoveMessage;
        m_notifyData.hIcon = m_icon;
        setTexts(TrayName, TrayTitle, TrayMessage);
        m_trayShown = true;
        // Qualified: the parameter TrayMessage hides the enum of the same name.
        m_shell.notifyIcon(tavik::TrayMessage::Add, m_notifyData);
    } catch (...) {
    }
}

void TrayNotifier::Form_ChangeTrayIcon(const QString &TrayName, const QString &TrayTitle,
                                       const QString &TrayMessage)
{
    try {
        setTexts(TrayName, TrayTitle, TrayMessage);
        m_shell.notifyIcon(tavik::TrayMessage::Modify, m_notifyData);
    } catch (...) {
    }
}

void TrayNotifier::Form_HideTrayIcon()
{
    try {
        m_notifyData.cbSize = NotifyIconData::RecordSize;
        m_notifyData.hWnd = m_windowId;
        m_notifyData.uID = IconId;
        m_trayShown = false;
        m_shell.notifyIcon(tavik::TrayMessage::Delete, m_notifyData);
    } catch (...) {
    }
}

void TrayNotifier::setTexts(const QString &TrayName, const QString &TrayTitle, const QString &TrayMessage)
{
    m_notifyData.szTip = fixedField(TrayName, NotifyIconData::TipChars);
    // Without a title the balloon texts stay what they were, so no new balloon text is set.
    if (!TrayTitle.isEmpty()) {
        m_notifyData.szInfoTitle = fixedField(TrayTitle, NotifyIconData::InfoTitleChars);
        m_notifyData.szInfo = fixedField(TrayMessage, NotifyIconData::InfoChars);
    }
}

} // namespace tavik
