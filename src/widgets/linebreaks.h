// Line breaks as the design writes them (CR-LF) and as Qt's text widgets take them (LF).
#pragma once

#include <QString>

namespace tavik {

// `text` with every line break, CR-LF or a lone CR, as one LF.
inline QString withLineFeeds(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace tavik
