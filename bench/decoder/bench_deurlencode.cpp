// The percent decoder on address-like text (search-engine redirect links, as users copy them) of
// 1 KB, 100 KB and 10 MB, against the 188 literal table passes and against a single-scan percent
// decoder working on bytes. The text is the same on every run.
#include "capture/deurlencode.h"
#include "literal_reference.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

// A small fixed generator, so the text does not depend on the standard library's distributions.
class Random {
public:
    explicit Random(uint64_t seed) : m_state(seed) {}
    uint32_t next()
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return uint32_t(m_state >> 33);
    }
    int below(int bound) { return int(next() % uint32_t(bound)); }
    template <typename List> const auto &pick(const List &list) { return list.at(below(int(list.size()))); }
    QString chars(const char *set, int count)
    {
        const int size = int(qstrlen(set));
        QString out;
        for (int i = 0; i < count; ++i)
            out += QLatin1Char(set[below(size)]);
        return out;
    }

private:
    uint64_t m_state;
};

const char alnum[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
const char lowerHex[] = "0123456789abcdef";

// As a browser's encodeURIComponent: UTF-8 bytes, everything but unreserved characters encoded.
QString encodeComponent(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

// The address a competitor's result leads to, sometimes with an already encoded query inside.
QString targetAddress(Random &random)
{
    static const QStringList sites = {"www.shoe-outlet",    "blog.running-tips", "shop.example",
                                      "www.sportswear",     "store.trail-gear",  "www.caf\u00e9-guide",
                                      "news.marathon-daily"};
    static const QStringList tlds = {"com", "de", "co.uk", "net", "org", "fr"};
    static const QStringList words = {"red",       "running", "shoes", "trail", "caf\u00e9",
                                      "sale",      "men",     "women", "size",  "42",
                                      "\u00fcber", "best",    "2024",  "review"};
    QString path;
    for (int i = 0, n = 1 + random.below(4); i < n; ++i)
        path += QLatin1Char('/') + random.pick(words) + QLatin1Char('-') + random.pick(words);
    QString query;
    for (int i = 0, n = 1 + random.below(3); i < n; ++i)
        query += (i ? QLatin1String(" ") : QLatin1String("")) + random.pick(words);
    QString address = QStringLiteral("https://") + random.pick(sites) + QLatin1Char('.') + random.pick(tlds) +
                      path + QStringLiteral("?q=");
    // Some sites put an encoded query in their own links, which the redirect then encodes again.
    address += random.below(3) == 0 ? encodeComponent(query) : query;
    address += QStringLiteral("&ref=") + random.chars(alnum, 6);
    return address;
}

QString redirectLink(Random &random)
{
    const QString target = encodeComponent(targetAddress(random));
    switch (random.below(4)) {
    case 0:
        return QStringLiteral("https://www.google.com/url?sa=t&rct=j&q=&esrc=s&source=web&cd=") +
               QString::number(1 + random.below(10)) + QStringLiteral("&cad=rja&uact=8&ved=2ahUKEwj") +
               random.chars(alnum, 22) + QStringLiteral("QFnoECA") + random.chars(alnum, 2) +
               QStringLiteral("EAE&url=") + target + QStringLiteral("&usg=AOvVaw") + random.chars(alnum, 22);
    case 1:
        return QStringLiteral("https://www.bing.com/ck/a?!&&p=") + random.chars(lowerHex, 64) +
               QStringLiteral("JmltdHM9MTcwMDk1MzYwMCZpZ3VpZD0&ptn=3&ver=2&hsh=3&fclid=") +
               random.chars(lowerHex, 32) + QStringLiteral("&u=") + target + QStringLiteral("&ntb=1");
    case 2:
        return QStringLiteral("https://duckduckgo.com/l/?uddg=") + target + QStringLiteral("&rut=") +
               random.chars(lowerHex, 64);
    default:
        return QStringLiteral("https://r.search.yahoo.com/_ylt=") + random.chars(alnum, 24) +
               QStringLiteral(";_ylu=") + random.chars(alnum, 40) + QStringLiteral("/RV=2/RE=") +
               QString::number(1700000000 + random.below(1000000)) + QStringLiteral("/RO=10/RU=") + target +
               QStringLiteral("/RK=2/RS=") + random.chars(alnum, 27) + QLatin1Char('-');
    }
}

// Redirect links, one a line, cut to exactly size characters.
QString addressText(qsizetype size)
{
    Random random(0x7a11c0de);
    QString text;
    text.reserve(size + 1024);
    while (text.size() < size)
        text += redirectLink(random) + QStringLiteral("\r\n");
    text.truncate(size);
    return text;
}

void fastDecoder(benchmark::State &state)
{
    const QString input = addressText(state.range(0));
    for (auto _ : state) {
        QString text = input;
        const QString decoded = tavik::percentDecode(text);
        benchmark::DoNotOptimize(decoded.constData());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void literalPasses(benchmark::State &state)
{
    const QString input = addressText(state.range(0));
    for (auto _ : state) {
        const QString decoded = tavik::test::literalDeURLencode(input);
        benchmark::DoNotOptimize(decoded.constData());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// A single-scan percent decoder on the text's bytes (the text is ASCII, so its UTF-8 and Latin-1 bytes
// are the same), without the conversions to and from bytes...
void singleScanBytes(benchmark::State &state)
{
    const QByteArray input = addressText(state.range(0)).toUtf8();
    for (auto _ : state) {
        const QByteArray decoded = QByteArray::fromPercentEncoding(input);
        benchmark::DoNotOptimize(decoded.constData());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// ... and with them, as a caller holding the text would have to.
void singleScanText(benchmark::State &state)
{
    const QString input = addressText(state.range(0));
    for (auto _ : state) {
        const QString decoded = QString::fromUtf8(QByteArray::fromPercentEncoding(input.toUtf8()));
        benchmark::DoNotOptimize(decoded.constData());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(1 << 10)->Arg(100 << 10)->Arg(10 << 20)->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK(fastDecoder)->Apply(sizes);
BENCHMARK(literalPasses)->Apply(sizes);
BENCHMARK(singleScanBytes)->Apply(sizes);
BENCHMARK(singleScanText)->Apply(sizes);

BENCHMARK_MAIN();
