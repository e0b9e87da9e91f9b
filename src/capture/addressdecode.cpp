/*
 * Turns the percent-encoded text of a copied address into readable text in two stages. Well-formed
 * UTF-8 sequences are first collapsed into single characters, then percentDecode handles whatever
 * is still encoded. The redirect entry point runs one step earlier: it upper-cases hex digits,
 * because both stages accept upper-case digits only, and then joins the same path. No state is
 * kept between calls.
 */
#include "capture/addressdecode.h"

#include "capture/deurlencode.h"

namespace {

int upperHexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
}

// The byte written at text[i] as "%XX" or "%25XX": the characters it takes, 0 when none is written there.
qsizetype byteAt(QStringView text, qsizetype i, uint &byte)
{
    const qsizetype n = text.size();
    if (i + 3 > n || text[i] != u'%')
        return 0;
    // The longer reading is tried first: "%25C3" gives 0xC3 and takes 5 characters. When no two
    // upper-case digits follow, as in "%25zz", the code below reads a plain "%25", giving 0x25 and
    // taking 3.
    if (text[i + 1] == u'2' && text[i + 2] == u'5' && i + 5 <= n) {
        const int hi = upperHexValue(text[i + 3]);
        const int lo = upperHexValue(text[i + 4]);
        if (hi >= 0 && lo >= 0) {
            byte = uint(hi << 4 | lo);
            return 5;
        }
    }
    const int hi = upperHexValue(text[i + 1]);
    const int lo = upperHexValue(text[i + 2]);
    if (hi < 0 || lo < 0)
        return 0;
    byte = uint(hi << 4 | lo);
    return 3;
}

// The well-formed UTF-8 character written from text[i]: the characters it takes, 0 when there is none.
qsizetype characterAt(QStringView text, qsizetype i, char32_t &character)
{
    uint lead = 0;
    qsizetype at = i + byteAt(text, i, lead);
    if (at == i || lead < 0xC2 || lead > 0xF4)
        return 0;
    const int continuations = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    // The second byte's range rules out overlong forms, surrogates and code points above U+10FFFF.
    uint low = 0x80;
    uint high = 0xBF;
    if (lead == 0xE0)
        low = 0xA0;
    else if (lead == 0xED)
        high = 0x9F;
    else if (lead == 0xF0)
        low = 0x90;
    else if (lead == 0xF4)
        high = 0x8F;
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for one, two or three
    // continuations. For "%C3%A9", 0xC3 gives 3, and 3 << 6 | 0x29 is U+00E9.
    char32_t value = lead & (0x7Fu >> (continuations + 1));
    for (int k = 0; k < continuations; ++k) {
        uint byte = 0;
        const qsizetype taken = byteAt(text, at, byte);
        if (taken == 0 || byte < low || byte > high)
            return 0;
        value = value << 6 | (byte & 0x3F);
        at += taken;
        // Only the second byte has a narrowed range; later ones may be anything from 80 to BF.
        low = 0x80;
        high = 0xBF;
    }
    character = value;
    return at - i;
}

QString decodeUtf8Characters(const QString &text)
{
    qsizetype i = text.indexOf(u'%');
    if (i < 0)
        return text;
    QString out;
    out.reserve(text.size());
    out.append(QStringView(text).left(i));
    const QStringView view(text);
    while (i < view.size()) {
        char32_t character = 0;
        if (const qsizetype taken = characterAt(view, i, character)) {
            // QChar holds 16 bits, so U+1F600 is appended as the pair D83D DE00.
            if (character >= 0x10000) {
                out.append(QChar(QChar::highSurrogate(character)));
                out.append(QChar(QChar::lowSurrogate(character)));
            } else {
                out.append(QChar(char16_t(character)));
            }
            i += taken;
            continue;
        }
        uint byte = 0;
        qsizetype taken = byteAt(view, i, byte);
        // Ensures the scan advances past plain characters and a "%" that starts no byte.
        if (taken == 0)
            taken = 1;
        out.append(view.mid(i, taken));
        i += taken;
    }
    return out;
}

} // namespace

namespace tavik {

QString decodeCapturedText(const QString &text)
{
    // This must precede percentDecode, which would turn "%C3%A9" into two Latin-1 characters.
    QString decoded = decodeUtf8Characters(text);
    percentDecode(decoded);
    return decoded;
}

QString decodeRedirectTarget(const QString &text)
{
    QString upper = text;
    // The non-const data() detaches the copy, so the caller's text keeps its own digits.
    QChar *d = upper.data();
    const qsizetype n = upper.size();
    for (qsizetype i = 0; i + 2 < n; ++i) {
        if (d[i] != u'%' || !isHexDigit(d[i + 1]) || !isHexDigit(d[i + 2]))
            continue;
        d[i + 1] = d[i + 1].toUpper();
        d[i + 2] = d[i + 2].toUpper();
        if (d[i + 1] == u'2' && d[i + 2] == u'5' && i + 4 < n && isHexDigit(d[i + 3]) &&
            isHexDigit(d[i + 4])) {
            d[i + 3] = d[i + 3].toUpper();
            d[i + 4] = d[i + 4].toUpper();
            // With the loop's own increment this passes all five characters of "%25c3", now
            // "%25C3".
            i += 4;
        } else {
            i += 2;
        }
    }
    return decodeCapturedText(upper);
}

} // namespace tavik
