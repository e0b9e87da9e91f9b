// Holds the one-scan percent decoder against the literal table passes on any text.
// The fuzzer's bytes become text as fuzztext.h says.
#include "capture/deurlencode.h"
#include "fuzztext.h"
#include "literal_reference.h"

#include <cstdio>
#include <cstdlib>

namespace {

void report(const char *what, const QString &input, const QString &got, const QString &expected)
{
    std::fprintf(stderr, "%s\n input:    %s\n got:      %s\n expected: %s\n", what,
                 tavik::fuzz::printable(input).constData(), tavik::fuzz::printable(got).constData(),
                 tavik::fuzz::printable(expected).constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QString input = tavik::fuzz::textFrom(data, size);
    QString inPlace = input;
    const QString returned = tavik::percentDecode(inPlace);
    if (inPlace != returned)
        report("by-reference text differs from the returned text", input, inPlace, returned);
    const QString expected = tavik::test::literalDeURLencode(input);
    if (returned != expected)
        report("decoded text differs from the table passes", input, returned, expected);
    return 0;
}
