// Texts in failure messages, written so that every character shows.
#pragma once

#include <QString>

namespace tavik::test {

// Printable ASCII as it is, every other character as \u{xxxx}, the whole in double quotes.
inline QString describe(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
            out += c;
        else
            out += QStringLiteral("\\u{%1}").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return QLatin1Char('"') + out + QLatin1Char('"');
}

} // namespace tavik::test
