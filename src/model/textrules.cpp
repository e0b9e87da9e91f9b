#include "model/textrules.h"

namespace tavik {

QString trimSpaces(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

QString lowerInPlace(const QString &text)
{
    QString lower = text;
    QChar *data = lower.data();
    for (qsizetype i = 0; i < lower.size(); ++i) {
        // Surrogate halves are left alone: their case lives in the pair, and a pair keeps its place.
        if (!data[i].isSurrogate())
            data[i] = data[i].toLower();
    }
    return lower;
}

} // namespace tavik
