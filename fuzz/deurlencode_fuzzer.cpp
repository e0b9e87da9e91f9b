// Holds the one-scan percent decoder against the literal table passes on any text.
// The first byte chooses how the rest becomes text: '0' UTF-8, '1' Latin-1, '2' UTF-16 (any code
// units, lone surrogates included); other bytes pick the same way by their value modulo 3.
#include "capture/deurlencode.h"
#include "literal_reference.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

QString textFrom(const uint8_t *data, size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    const qsizetype length = qsizetype(size - 1);
    switch (data[0] % 3) {
    case 0:
        return QString::fromUtf8(bytes, length);
    case 1:
        return QString::fromLatin1(bytes, length);
    default: {
        QString text(length / 2, Qt::Uninitialized);
        std::memcpy(text.data(), bytes, size_t(length / 2) * sizeof(char16_t));
        return text;
    }
    }
}

void report(const char *what, const QString &input, const QString &got, const QString &expected)
{
    std::fprintf(stderr, "%s\n input:    %s\n got:      %s\n expected: %s\n", what,
                 input.toUtf8().toPercentEncoding().constData(), got.toUtf8().toPercentEncoding().constData(),
                 expected.toUtf8().toPercentEncoding().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QString input = textFrom(data, size);
    QString inPlace = input;
    const QString returned = tavik::percentDecode(inPlace);
    if (inPlace != returned)
        report("by-reference text differs from the returned text", input, inPlace, returned);
    const QString expected = tavik::test::literalDeURLencode(input);
    if (returned != expected)
        report("decoded text differs from the table passes", input, returned, expected);
    return 0;
}
