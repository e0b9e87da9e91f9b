// The one-scan percent decoder must give exactly what the 188 ordered passes of its table give, for
// every text: the listed cases, every short text over the characters that take part in sequences, and
// many thousands of generated texts (fixed seeds, so a failure can be replayed).
#include "capture/deurlencode.h"
#include "literal_reference.h"
#include "support/describe.h"

#include <QRandomGenerator>
#include <QTest>

#include <functional>

using tavik::percentDecode;
using tavik::test::literalDeURLencode;

using tavik::test::describe;

namespace {

// Decodes a copy of input both ways; empty when they agree, otherwise what went wrong.
QString mismatch(const QString &input)
{
    QString inPlace = input;
    const QString returned = percentDecode(inPlace);
    const QString expected = literalDeURLencode(input);
    if (inPlace != returned)
        return QStringLiteral("by-reference text %1 differs from returned text %2 for input %3")
            .arg(describe(inPlace), describe(returned), describe(input));
    if (returned != expected)
        return QStringLiteral("decoded %1 to %2, the table passes give %3")
            .arg(describe(input), describe(returned), describe(expected));
    return {};
}

#define CHECK_SAME_AS_TABLE(input)                                                                           \
    do {                                                                                                     \
        const QString problem = mismatch(input);                                                             \
        if (!problem.isEmpty())                                                                              \
            QFAIL(qPrintable(problem));                                                                      \
    } while (false)

QChar pick(QRandomGenerator &gen, const QString &set)
{
    return set.at(gen.bounded(int(set.size())));
}

QString hexPair(int code)
{
    return QString::number(code, 16).rightJustified(2, QLatin1Char('0')).toUpper();
}

// Fragments that sequences are made of, with plain text, lower-case digits, codes without a row, and
// characters outside Latin-1 (a surrogate pair among them).
const QStringList &fragments()
{
    static const QStringList list = {
        QStringLiteral("%"),    QStringLiteral("%25"),        QStringLiteral("%2"),
        QStringLiteral("%3"),   QStringLiteral("%4"),         QStringLiteral("%41"),
        QStringLiteral("%2F"),  QStringLiteral("%3A"),        QStringLiteral("%32"),
        QStringLiteral("%35"),  QStringLiteral("%34"),        QStringLiteral("%31"),
        QStringLiteral("%43"),  QStringLiteral("%C3%A9"),     QStringLiteral("%E2%80%99"),
        QStringLiteral("%7E"),  QStringLiteral("%7F"),        QStringLiteral("%A0"),
        QStringLiteral("%A4"),  QStringLiteral("%D7"),        QStringLiteral("%FF"),
        QStringLiteral("%ff"),  QStringLiteral("%2f"),        QStringLiteral("%a1"),
        QStringLiteral("%00"),  QStringLiteral("2"),          QStringLiteral("5"),
        QStringLiteral("4"),    QStringLiteral("1"),          QStringLiteral("A"),
        QStringLiteral("F"),    QStringLiteral("0"),          QStringLiteral("7"),
        QStringLiteral("a"),    QStringLiteral("f"),          QStringLiteral("x"),
        QStringLiteral("+"),    QStringLiteral("/"),          QStringLiteral("url="),
        QStringLiteral("&"),    QString(QChar(0xE9)),         QString(QChar(0x20AC)),
        QString(QChar(0x130)),  QStringLiteral("\U0001F600"), QString(QChar(0)),
        QStringLiteral("\r\n"), QString(QChar(0xFF05)),
    };
    return list;
}

QString tokenMix(QRandomGenerator &gen)
{
    QString text;
    const int count = gen.bounded(40);
    for (int i = 0; i < count; ++i)
        text += fragments().at(gen.bounded(int(fragments().size())));
    return text;
}

// Runs of "%" before digits: every "%" of a run waits on the one behind it.
QString percentRuns(QRandomGenerator &gen)
{
    QString text;
    const int runs = 1 + gen.bounded(4);
    for (int r = 0; r < runs; ++r) {
        text += QString(1 + gen.bounded(16), QLatin1Char('%'));
        const int tail = gen.bounded(8);
        for (int i = 0; i < tail; ++i)
            text += pick(gen, QStringLiteral("0123456789ABCDEF%25ax"));
    }
    return text;
}

// Encodes chosen characters of a text again and again, so "%" becomes "%25", digits become "%3X" or
// "%4X", and the passes' order decides how far each layer comes undone.
QString layeredEncoding(QRandomGenerator &gen)
{
    QString text;
    const int length = 1 + gen.bounded(6);
    for (int i = 0; i < length; ++i)
        text += pick(gen, QStringLiteral("A/: 0F%~a") + QChar(0xE9) + QChar(0xA6) + QChar(0x20AC));
    const int layers = 1 + gen.bounded(5);
    for (int layer = 0; layer < layers; ++layer) {
        QString next;
        for (const QChar c : text) {
            const int code = c.unicode();
            const bool hasRow = (code >= 0x20 && code <= 0x7E) || (code >= 0xA1 && code <= 0xFF);
            const int choice = gen.bounded(10);
            if (hasRow && choice < 6)
                next += QLatin1Char('%') + hexPair(code);
            else if (code < 0x100 && choice == 6)
                next += QLatin1Char('%') + hexPair(code).toLower();
            else
                next += c;
        }
        text = next;
    }
    return text;
}

// Any characters at all, with "%" and digits most likely.
QString anyCharacters(QRandomGenerator &gen)
{
    QString text;
    const int length = gen.bounded(48);
    for (int i = 0; i < length; ++i) {
        const int kind = gen.bounded(100);
        if (kind < 30)
            text += QLatin1Char('%');
        else if (kind < 62)
            text += pick(gen, QStringLiteral("0123456789ABCDEF"));
        else if (kind < 70)
            text += pick(gen, QStringLiteral("abcdef"));
        else if (kind < 80)
            text += QChar(char16_t(gen.bounded(0x20, 0x7F)));
        else if (kind < 86)
            text += QChar(char16_t(gen.bounded(0x80, 0x100)));
        else if (kind < 92)
            text += QChar(char16_t(gen.bounded(0x100, 0xD800)));
        else if (kind < 96)
            text += QString::fromUcs4(std::u32string(1, char32_t(gen.bounded(0x10000, 0x110000))).data(), 1);
        else
            text += QChar(char16_t(gen.bounded(0x20)));
    }
    return text;
}

// Search-engine redirect links as users copy them, with encoded and doubly encoded addresses.
QString redirectLink(QRandomGenerator &gen)
{
    static const QStringList targets = {
        QStringLiteral("https://www.example-shop.com/products/red shoes?ref=search&size=42"),
        QStringLiteral("http://blog.example.org/2024/05/caf\u00e9-guide/#top"),
        QStringLiteral("https://competitor.example.net/a|b~c/100% cotton"),
    };
    QString target = targets.at(gen.bounded(int(targets.size())));
    const int rounds = 1 + gen.bounded(3);
    for (int round = 0; round < rounds; ++round) {
        QString encoded;
        for (const QChar c : target) {
            const int code = c.unicode();
            if (QStringLiteral(":/?&=# %|~").contains(c) || code > 0x7E)
                encoded += QLatin1Char('%') + hexPair(code & 0xFF);
            else
                encoded += c;
        }
        target = encoded;
    }
    return QStringLiteral("https://www.google.com/url?sa=t&rct=j&q=&url=") + target +
           QStringLiteral("&usg=AOvVaw3x%2B");
}

} // namespace

class TestDeUrlEncode : public QObject {
    Q_OBJECT

private slots:
    void listedCases_data();
    void listedCases();
    void sharedTextIsLeftAlone();
    void everyShortText_data();
    void everyShortText();
    void generatedTexts_data();
    void generatedTexts();
};

void TestDeUrlEncode::listedCases_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    auto row = [](const QString &input, const QString &expected) {
        QTest::newRow(input.isEmpty() ? "empty text" : qPrintable(describe(input))) << input << expected;
    };
    // Addresses.
    row(QStringLiteral("x%3A%2F%2Fy%2Fz"), QStringLiteral("x://y/z"));
    row(QStringLiteral("a%20b"), QStringLiteral("a b"));
    row(QStringLiteral("%2F%3A"), QStringLiteral("/:"));
    row(QStringLiteral("%2f%3a"), QStringLiteral("%2f%3a"));
    row(QStringLiteral("a+b%2Bc"), QStringLiteral("a+b+c"));
    // Sequences formed while decoding: decoded only when their own pass comes later.
    row(QStringLiteral("%2541"), QStringLiteral("A"));
    row(QStringLiteral("%2520"), QStringLiteral("%20"));
    row(QStringLiteral("%2525"), QStringLiteral("%25"));
    row(QStringLiteral("%25%34%31"), QStringLiteral("A"));
    row(QStringLiteral("%25%32%30"), QStringLiteral("%20"));
    row(QStringLiteral("%%41"), QStringLiteral("%A"));
    row(QStringLiteral("%2%41"), QStringLiteral("%2A"));
    row(QStringLiteral("%252541"), QStringLiteral("%2541"));
    row(QStringLiteral("%%2541"), QStringLiteral("%A"));
    // Rows at the edges of the table and next to its gaps.
    row(QStringLiteral("%7C"), QStringLiteral("|"));
    row(QStringLiteral("%7E"), QStringLiteral("~"));
    row(QStringLiteral("%A1"), QString(QChar(0xA1)));
    row(QStringLiteral("%A5"), QString(QChar(0xA5)));
    row(QStringLiteral("%A6"), QString(QChar(0xA6)));
    row(QStringLiteral("%AD"), QString(QChar(0xAD)));
    row(QStringLiteral("%D6%D8"), QString(QChar(0xD6)) + QChar(0xD8));
    row(QStringLiteral("%FF"), QString(QChar(0xFF)));
    // Bytes of UTF-8 become one Latin-1 character each; 80 to A0 stay encoded.
    row(QStringLiteral("%C3%A9"), QString(QChar(0xC3)) + QChar(0xA9));
    row(QStringLiteral("%E2%80%99"), QString(QChar(0xE2)) + QStringLiteral("%80%99"));
    // No row, or no sequence at all.
    for (const char *kept : {"%A4", "%D7", "%A0", "%7F", "%0A", "%00", "%", "a%", "a%4", "%G1", ""})
        row(QString::fromLatin1(kept), QString::fromLatin1(kept));
    // Text outside Latin-1 stays where it is.
    row(QStringLiteral("\u20AC%41\U0001F600%2"), QStringLiteral("\u20ACA\U0001F600%2"));
}

void TestDeUrlEncode::listedCases()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);

    QString inPlace = input;
    const QString returned = percentDecode(inPlace);
    QCOMPARE(returned, expected);
    QCOMPARE(inPlace, expected);
    // The reference must agree too, or the generated comparisons below would prove nothing.
    QCOMPARE(literalDeURLencode(input), expected);
}

void TestDeUrlEncode::sharedTextIsLeftAlone()
{
    // The caller's text is decoded in place; other copies sharing its data must not change.
    const QString original = QStringLiteral("q=%2541%20x");
    QString candidate = original;
    percentDecode(candidate);
    QCOMPARE(candidate, QStringLiteral("q=A x"));
    QCOMPARE(original, QStringLiteral("q=%2541%20x"));
}

void TestDeUrlEncode::everyShortText_data()
{
    QTest::addColumn<QString>("alphabet");
    QTest::addColumn<int>("maxLength");

    // "%", the digits of "%25", "%3X" and "%4X", and what they produce, so that sequences form while
    // decoding in every arrangement that fits.
    QTest::newRow("percent and chain digits") << QStringLiteral("%2534A1") << 7;
    // Lower-case digits, codes without a row, and a character that is no digit.
    QTest::newRow("mixed digits") << QStringLiteral("%2A4Dfx7") << 6;
}

void TestDeUrlEncode::everyShortText()
{
    QFETCH(QString, alphabet);
    QFETCH(int, maxLength);

    const int base = int(alphabet.size());
    for (int length = 0; length <= maxLength; ++length) {
        QList<int> digits(length, 0);
        for (;;) {
            QString text(length, Qt::Uninitialized);
            for (int i = 0; i < length; ++i)
                text[i] = alphabet.at(digits[i]);
            CHECK_SAME_AS_TABLE(text);
            int i = length - 1;
            while (i >= 0 && ++digits[i] == base)
                digits[i--] = 0;
            if (i < 0)
                break;
        }
    }
}

void TestDeUrlEncode::generatedTexts_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("count");

    QTest::newRow("fragments mixed") << 0 << 0x5eed0001u << 10000;
    QTest::newRow("runs of percent") << 1 << 0x5eed0002u << 5000;
    QTest::newRow("layered encodings") << 2 << 0x5eed0003u << 10000;
    QTest::newRow("any characters") << 3 << 0x5eed0004u << 10000;
    QTest::newRow("redirect links") << 4 << 0x5eed0005u << 2000;
}

void TestDeUrlEncode::generatedTexts()
{
    QFETCH(int, family);
    QFETCH(quint32, seed);
    QFETCH(int, count);

    const std::function<QString(QRandomGenerator &)> generators[] = {tokenMix, percentRuns, layeredEncoding,
                                                                     anyCharacters, redirectLink};
    QRandomGenerator gen(seed);
    for (int i = 0; i < count; ++i)
        CHECK_SAME_AS_TABLE(generators[family](gen));
}

QTEST_GUILESS_MAIN(TestDeUrlEncode)
#include "tst_deurlencode.moc"
