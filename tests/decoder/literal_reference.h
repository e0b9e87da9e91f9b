// The decoder exactly as its table reads: 188 search-and-replace passes over the whole text, in order.
// Slow on purpose; tests and the fuzzer hold the fast decoder against it.
#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace tavik::test {

// The table's rows in pass order: "%20" to "%7E", then "%A1" to "%FF" without "%A4" and "%D7".
inline const QList<std::pair<QString, QString>> &literalDecodingTable()
{
    static const QList<std::pair<QString, QString>> rows = [] {
        QList<std::pair<QString, QString>> list;
        for (int code = 0x20; code <= 0xFF; ++code) {
            if (code == 0x7F || (code >= 0x80 && code <= 0xA0) || code == 0xA4 || code == 0xD7)
                continue;
            list.append(
                {QLatin1Char('%') + QString::number(code, 16).toUpper(), QString(QChar(char16_t(code)))});
        }
        return list;
    }();
    return rows;
}

inline QString literalDeURLencode(QString text)
{
    for (const auto &[sequence, character] : literalDecodingTable())
        text.replace(sequence, character, Qt::CaseSensitive);
    return text;
}

} // namespace tavik::test
