#include "notify/traynotifier.h"

#include <utility>

namespace tavik {

TrayNotifier::TrayNotifier(NotifyIconData &notifyData, bool &trayShown, TrayShell &shell,
                           std::uint32_t windowId, QIcon icon)
    : m_notifyData(notifyData), m_trayShown(trayShown), m_shell(shell), m_windowId(windowId),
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

void TrayNotifier::showIcon(const QString &name, const QString &title, const QString &message)
{
    try {
        m_notifyData.recordSize = NotifyIconData::RecordSize;
        m_notifyData.windowId = m_windowId;
        m_notifyData.iconId = IconId;
        m_notifyData.flags = NotifyIconData::NifMessage | NotifyIconData::NifIcon | NotifyIconData::NifTip |
                             NotifyIconData::NifInfo;
        m_notifyData.timeout = 1;
        m_notifyData.infoFlags = 0;
        m_notifyData.callbackMessage = MouseMoveMessage;
        m_notifyData.icon = m_icon;
        setTexts(name, title, message);
        m_trayShown = true;
        m_shell.notifyIcon(TrayMessage::Add, m_notifyData);
    } catch (...) {
    }
}

void TrayNotifier::updateIcon(const QString &name, const QString &title, const QString &message)
{
    try {
        setTexts(name, title, message);
        m_shell.notifyIcon(TrayMessage::Modify, m_notifyData);
    } catch (...) {
    }
}

void TrayNotifier::hideIcon()
{
    try {
        m_notifyData.recordSize = NotifyIconData::RecordSize;
        m_notifyData.windowId = m_windowId;
        m_notifyData.iconId = IconId;
        m_trayShown = false;
        m_shell.notifyIcon(TrayMessage::Delete, m_notifyData);
    } catch (...) {
    }
}

void TrayNotifier::setTexts(const QString &name, const QString &title, const QString &message)
{
    m_notifyData.tip = fixedField(name, NotifyIconData::TipChars);
    // Without a title the balloon texts stay what they were, so no new balloon text is set.
    if (!title.isEmpty()) {
        m_notifyData.infoTitle = fixedField(title, NotifyIconData::InfoTitleChars);
        m_notifyData.info = fixedField(message, NotifyIconData::InfoChars);
    }
}

} // namespace tavik
