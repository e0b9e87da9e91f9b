// Small text rules the wizard applies everywhere.
#pragma once

#include <QString>

namespace tavik {

// Removes leading and trailing space characters (U+0020) only; tabs and line breaks stay.
QString trimSpaces(const QString &text);

// Lower-cases character by character, so every character keeps its place (QString::toLower() may
// turn one character into two).
QString lowerInPlace(const QString &text);

} // namespace tavik
