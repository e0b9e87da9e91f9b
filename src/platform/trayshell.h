// The desktop's notification area, reached with one record kept between calls, the way the classic
// shell call takes it.
#pragma once

#include <QIcon>
#include <QString>
#include <cstdint>

namespace tavik {

// The notification record. Text fields keep their fixed widths in characters: the text, a NUL, then
// spaces up to the width.
struct NotifyIconData {
    static constexpr int TipChars = 128;
    static constexpr int InfoChars = 256;
    static constexpr int InfoTitleChars = 64;
    static constexpr std::uint32_t RecordSize = 488;
    // flags: the fields the shell is to take from the record.
    static constexpr std::uint32_t NifMessage = 1; // callbackMessage
    static constexpr std::uint32_t NifIcon = 2;    // icon
    static constexpr std::uint32_t NifTip = 4;     // tip
    static constexpr std::uint32_t NifInfo = 16;   // the balloon: info, infoTitle, timeout, infoFlags

    std::uint32_t recordSize = 0;
    std::uint32_t windowId = 0; // any stable identifier of the window that owns the icon
    std::uint32_t iconId = 0;
    std::uint32_t flags = 0;
    std::uint32_t callbackMessage = 0;
    QIcon icon;  // the icon itself stands in for its handle
    QString tip; // empty until first set, then exactly TipChars characters
    std::uint32_t state = 0;
    std::uint32_t stateMask = 0;
    QString info; // InfoChars characters once set
    std::uint32_t timeout = 0;
    QString infoTitle; // InfoTitleChars characters once set
    std::uint32_t infoFlags = 0;

    // The text of a fixed-width field as the shell reads it: up to its first NUL.
    static QString fieldText(const QString &field)
    {
        const int nul = field.indexOf(QChar(0));
        return nul < 0 ? field : field.left(nul);
    }
};

enum class TrayMessage : std::uint32_t { Add = 0, Modify = 1, Delete = 2 };

class TrayShell {
public:
    virtual ~TrayShell() = default;
    // Returns what the shell answered; callers do not use it.
    virtual bool notifyIcon(TrayMessage message, const NotifyIconData &record) = 0;
};

} // namespace tavik
