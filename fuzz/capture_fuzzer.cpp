// Holds the watcher's step from a changed clipboard text to the appended line and the balloon, and the
// tray record's fixed-width fields, on any text:
//  - a text is taken exactly when it is short enough and holds "http" and "/" (in any letter case);
//  - a text that names no search engine, holds no "url=" and no percent-encoded byte that could start a
//    UTF-8 character gives what it always gave: the table's decoding of it, or the part strictly between
//    the first "url=" and the first "&" behind it there; with "url=" but no such byte, the table's
//    decoding of the copied text's part between "url=" and its first "&" behind it (or all of it);
//  - a candidate is never longer than the copied text;
//  - the balloon's title and text, and the tooltip, become fields of exactly their width with their NUL
//    inside it, holding the start of the text and never half of a surrogate pair.
// The fuzzer's bytes become text as fuzztext.h says. The capture count
// for the title comes from the first four bytes of the rest.
#include "capture/clipboardwatcher.h"
#include "capture/deurlencode.h"
#include "fuzztext.h"
#include "model/textrules.h"
#include "notify/traynotifier.h"

#include <QRegularExpression>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace tavik;

namespace {

[[noreturn]] void fail(const char *what, const QString &input, const QString &detail = QString())
{
    std::fprintf(stderr, "%s\n input:  %s\n detail: %s\n", what, fuzz::printable(input).constData(),
                 fuzz::printable(detail).constData());
    std::abort();
}

// The field's promises, whatever the text: exactly its width; the start of the text, as much of it as
// fits before the NUL, less one character only where the cut would split a surrogate pair; the NUL;
// spaces to the end. The shell reads up to the first NUL, which is then always within the width.
void checkField(const QString &text, int width, const QString &input)
{
    const QString field = TrayNotifier::fixedField(text, width);
    if (field.size() != width)
        fail("field is not exactly its width", input, QString::number(field.size()));
    qsizetype kept = std::min<qsizetype>(text.size(), width - 1);
    if (kept < text.size() && kept > 0 && text.at(kept - 1).isHighSurrogate())
        --kept;
    const QString expected = text.left(kept) + QChar(0) + QString(width - kept - 1, QLatin1Char(' '));
    if (field != expected)
        fail("field is not the text's start, a NUL and spaces", input, field);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QString input = fuzz::textFrom(data, size);

    Capture capture;
    const bool taken = captureFromText(input, capture);
    const QString lowered = lowerInPlace(input);
    const bool looksLikeAddress = input.size() <= MaxCaptureChars &&
                                  lowered.contains(QLatin1String("http")) &&
                                  lowered.contains(QLatin1Char('/'));
    if (taken != looksLikeAddress)
        fail(taken ? "taken although it is no address" : "an address was not taken", input);

    if (taken) {
        if (capture.candidate.size() > input.size())
            fail("candidate is longer than the copied text", input, capture.candidate);
        static const QRegularExpression utf8Lead(QStringLiteral("%(25)?[C-Fc-f][0-9A-Fa-f]"));
        static const QRegularExpression engine(QStringLiteral("google|bing|duckduckgo|yahoo"));
        const bool plain = !lowered.contains(engine) && !input.contains(utf8Lead);
        const qsizetype copiedUrl = lowered.indexOf(QLatin1String("url="));
        if (plain && copiedUrl >= 0) {
            const qsizetype amp = input.indexOf(QLatin1Char('&'), copiedUrl + 1);
            QString piece = amp < 0 ? input : input.mid(copiedUrl + 4, amp - copiedUrl - 4);
            percentDecode(piece);
            if (capture.urlMark != std::int32_t(copiedUrl + 1) ||
                capture.ampersandMark != std::int32_t(amp + 1))
                fail("marks are not the positions of url= and the & behind it in the copied text", input,
                     QStringLiteral("%1 %2").arg(capture.urlMark).arg(capture.ampersandMark));
            if (capture.candidate != piece)
                fail("candidate is not the decoded part between url= and &", input, capture.candidate);
        } else if (plain) {
            QString decoded = input;
            percentDecode(decoded);
            const qsizetype url = lowerInPlace(decoded).indexOf(QLatin1String("url="));
            const qsizetype amp =
                url < 0 ? decoded.indexOf(QLatin1Char('&')) : decoded.indexOf(QLatin1Char('&'), url + 1);
            if (capture.urlMark != std::int32_t(url + 1) || capture.ampersandMark != std::int32_t(amp + 1))
                fail("marks are not the positions of url= and the & behind it", input,
                     QStringLiteral("%1 %2").arg(capture.urlMark).arg(capture.ampersandMark));
            if (url >= 0 && amp >= 0) {
                // Strictly between: never the marks themselves, never past the "&".
                if (capture.candidate != decoded.mid(url + 4, amp - url - 4) ||
                    capture.candidate.contains(QLatin1Char('&')))
                    fail("unwrapped candidate is not the part between url= and &", input, capture.candidate);
            } else if (capture.candidate != decoded) {
                fail("candidate is not the decoded text", input, capture.candidate);
            }
        }
    }

    // The balloon and the tooltip, for this text as the capture and as any other text.
    std::int32_t count = 0;
    std::memcpy(&count, data + 1, std::min<size_t>(size - 1, sizeof count));
    const QString title = captureTrayTitle(count);
    if (!title.startsWith(QLatin1String("Tavik Wizard (")) || !title.endsWith(QLatin1Char(')')))
        fail("title is not the wizard's", input, title);
    checkField(title, NotifyIconData::InfoTitleChars, input);
    const QString message = captureTrayMessage(taken ? capture.candidate : input);
    checkField(message, NotifyIconData::InfoChars, input);
    checkField(input, NotifyIconData::TipChars, input);
    checkField(input, NotifyIconData::InfoTitleChars, input);
    return 0;
}
