#include "capture/deurlencode.h"

#include <QVarLengthArray>

#include <array>
#include <cstring>

// The decoding table is 188 ordered passes; each replaces every occurrence of its own sequence in one
// left-to-right scan and never matches what it has just produced. Run literally that is 188 scans of
// the text. This decoder reads the text once and gives the same result for every text, because:
//
// 1. Every character is a node: an input character, born at pass 0, or the character a pass put in
//    place of a sequence, born at that pass. A pass always produces the same character, so a produced
//    node's birth follows from its value ("%" is born at pass 6, "A" at pass 34): only whether a node
//    was produced has to be remembered.
// 2. Three nodes "%", X, Y (X, Y upper-case digits whose row is pass p) that stand side by side from
//    pass f on, f being the latest of their births, are decoded by pass p exactly when f < p, and
//    otherwise stay together for good. Nothing else can take any of them: a sequence starts with "%"
//    and "%" is never a digit, so X and Y can only be the digits of this "%", and this "%" can only
//    start this sequence. ("%2541": "%41" forms at pass 6 and pass 34 decodes it; "%2520": "%20" forms
//    at pass 6, after pass 1 has run; "%2%41": "%2A" forms at pass 34, after pass 11.)
// 3. So whether a "%" is decoded depends only on the nodes that come to stand behind it, never on when
//    a scan reaches it. The result is built as a stack of nodes in the text's own buffer: each input
//    character is pushed, and while the top three nodes are "%", X, Y with a row p and all three born
//    before p, they are replaced by the row's character, born at p. A new sequence can only end at the
//    node just pushed or produced, so the top three are all that need looking at.
// 4. Once neither of the top two nodes is a "%", nothing written so far can change again: they are not
//    the start of a sequence, and a "%" just below them already has its digits for good. Plain text is
//    then copied up to the next "%", and a sequence met there that gives anything but "%" is decoded on
//    the spot. Only produced "%" and digits are remembered, and only until that settles again.

namespace {

// Pass number (1 to 188) of the row for a code, 0 where the table has no row.
constexpr std::array<quint8, 256> makePassTable()
{
    std::array<quint8, 256> table{};
    int pass = 0;
    for (int code = 0x20; code <= 0x7E; ++code)
        table[code] = quint8(++pass);
    for (int code = 0xA1; code <= 0xFF; ++code) {
        if (code != 0xA4 && code != 0xD7)
            table[code] = quint8(++pass);
    }
    return table;
}
constexpr std::array<quint8, 256> PassTable = makePassTable();
static_assert(PassTable[0x20] == 1 && PassTable[0x25] == 6 && PassTable[0x7E] == 95 &&
              PassTable[0xA1] == 96 && PassTable[0xA5] == 99 && PassTable[0xD8] == 149 &&
              PassTable[0xFF] == 188);

// Value of an upper-case hexadecimal digit, or 0xFF.
constexpr std::array<quint8, 128> makeDigitTable()
{
    std::array<quint8, 128> table{};
    for (auto &v : table)
        v = 0xFF;
    for (int c = '0'; c <= '9'; ++c)
        table[c] = quint8(c - '0');
    for (int c = 'A'; c <= 'F'; ++c)
        table[c] = quint8(c - 'A' + 10);
    return table;
}
constexpr std::array<quint8, 128> DigitTable = makeDigitTable();

inline bool isDigit(char16_t c)
{
    return c < 128 && DigitTable[c] != 0xFF;
}

// The code that "%" x y stands for when the table has a row for it, otherwise -1.
inline int rowCode(char16_t x, char16_t y)
{
    if (x >= 128 || y >= 128)
        return -1;
    const int hi = DigitTable[x];
    const int lo = DigitTable[y];
    if ((hi | lo) == 0xFF)
        return -1;
    const int code = hi << 4 | lo;
    return PassTable[code] ? code : -1;
}

// Positions in the stack of produced nodes that may still be part of a sequence ("%" and digits), in
// ascending order. Only the top three positions are ever asked about.
class ProducedNodes {
public:
    void clear() { m_positions.clear(); }
    void add(qsizetype position) { m_positions.append(position); }
    void dropFrom(qsizetype position)
    {
        while (!m_positions.isEmpty() && m_positions.last() >= position)
            m_positions.removeLast();
    }
    // Birth pass of the node at position (one of the top three) holding c.
    int birth(qsizetype position, char16_t c) const
    {
        for (qsizetype i = m_positions.size() - 1; i >= 0 && m_positions[i] >= position; --i) {
            if (m_positions[i] == position)
                return PassTable[c];
        }
        return 0;
    }

private:
    QVarLengthArray<qsizetype, 64> m_positions;
};

// Decodes the top of the stack d[0..w) for as long as its top three nodes form a sequence due.
inline qsizetype reduceTop(char16_t *d, qsizetype w, ProducedNodes &produced)
{
    while (w >= 3 && d[w - 3] == u'%') {
        const int code = rowCode(d[w - 2], d[w - 1]);
        if (code < 0)
            break;
        const int born = qMax(produced.birth(w - 3, d[w - 3]),
                              qMax(produced.birth(w - 2, d[w - 2]), produced.birth(w - 1, d[w - 1])));
        if (born >= PassTable[code])
            break;
        w -= 2;
        produced.dropFrom(w - 1);
        d[w - 1] = char16_t(code);
        if (code == '%' || isDigit(char16_t(code)))
            produced.add(w - 1);
    }
    return w;
}

// Moves the text from d[r] up to the next "%" (or the end) down to d[w].
inline void copyPlainText(char16_t *d, qsizetype n, qsizetype &r, qsizetype &w)
{
    // Runs between sequences are mostly short; long ones are found by Qt's vectorised search.
    const qsizetype shortRun = qMin(n, r + 16);
    while (r < shortRun && d[r] != u'%')
        d[w++] = d[r++];
    if (r < shortRun || r == n)
        return;
    qsizetype end = QStringView(d + r, n - r).indexOf(u'%');
    end = end < 0 ? n : r + end;
    std::memmove(d + w, d + r, size_t(end - r) * sizeof(char16_t));
    w += end - r;
    r = end;
}

} // namespace

namespace tavik {

QString percentDecode(QString &text)
{
    const qsizetype n = text.size();
    qsizetype r = text.indexOf(u'%');
    // A sequence needs a "%" and two characters behind it; every later "%" stands behind the first.
    if (r < 0 || n - r < 3)
        return text;

    char16_t *d = reinterpret_cast<char16_t *>(text.data());
    qsizetype w = r; // the stack of nodes is d[0..w); input not yet read is d[r..n)
    ProducedNodes produced;

    for (;;) {
        // Settled: everything in d[0..w) is final and d[r] is "%".
        if (n - r >= 3) {
            const int code = rowCode(d[r + 1], d[r + 2]);
            if (code >= 0 && code != '%') {
                d[w++] = char16_t(code);
                r += 3;
                copyPlainText(d, n, r, w);
                if (r == n)
                    break;
                continue;
            }
        }

        // A "%" whose fate depends on what follows: push node by node until settled again.
        produced.clear();
        do {
            const char16_t c = d[r++];
            d[w++] = c;
            if (c != u'%')
                w = reduceTop(d, w, produced);
        } while (r < n && (d[w - 1] == u'%' || (w >= 2 && d[w - 2] == u'%')));

        copyPlainText(d, n, r, w);
        if (r == n)
            break;
    }

    text.truncate(w);
    return text;
}

} // namespace tavik
