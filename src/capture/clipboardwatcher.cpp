#include "capture/clipboardwatcher.h"

#include "capture/addressdecode.h"
#include "capture/redirects.h"
#include "model/textrules.h"
#include "notify/traynotifier.h"

namespace tavik {

namespace {

// What a read stands for, as remembered and compared. A text too long to be read whole is remembered as
// one text no read ever gives (a lone low surrogate: UTF-8 and Latin-1 never decode to one), so that it
// counts as seen, never as captured, and any copy after it is new, as when the text itself is kept.
QString seenText(const ClipboardRead &read)
{
    if (!read.tooLong)
        return read.text;
    static const QString tooLong(1, QChar(0xDC00));
    return tooLong;
}

} // namespace

void takeClipboardSnapshot(WizardState &state, const ClipboardRead &read)
{
    if (read.ok) {
        state.clipboard.seenText = seenText(read);
        state.clipboardSnapshotPending = false;
    } else {
        state.clipboardSnapshotPending = true;
    }
}

bool captureFromText(const QString &clipboardText, Capture &capture)
{
    if (clipboardText.size() > MaxCaptureChars)
        return false;
    const QString lowered = lowerInPlace(clipboardText);
    if (!lowered.contains(QLatin1String("http")) || !lowered.contains(QLatin1Char('/')))
        return false;
    capture.urlMark = 0;
    capture.ampersandMark = 0;
    // A search engine's result link gives the result, found by the engine's own row.
    if (std::optional<QString> target = searchRedirectTarget(clipboardText)) {
        capture.candidate = *target;
        return true;
    }
    // Positions count from 1 (0: not found). Lower-casing character by character keeps every character
    // in its place, so a position found in the lower-cased text holds for the text itself.
    const qsizetype url = lowered.indexOf(QLatin1String("url="));
    if (url >= 0) {
        // The copied text names its target: cut it out before decoding, so that an encoded "&" (%26)
        // inside the target stays in it. Without an "&" behind "url=" the whole text is the candidate.
        capture.urlMark = std::int32_t(url + 1);
        const qsizetype ampersand = clipboardText.indexOf(QLatin1Char('&'), url + 1);
        capture.ampersandMark = std::int32_t(ampersand + 1);
        capture.candidate = decodeCapturedText(
            ampersand < 0 ? clipboardText : clipboardText.mid(url + 4, ampersand - url - 4));
        return true;
    }
    // Only decoding makes "url=" appear (url%3D...): look for it in the decoded text.
    capture.candidate = decodeCapturedText(clipboardText);
    capture.urlMark = std::int32_t(lowerInPlace(capture.candidate).indexOf(QLatin1String("url=")) + 1);
    // The first "&" at or after position urlMark + 1, that is from index urlMark.
    capture.ampersandMark = std::int32_t(capture.candidate.indexOf(QLatin1Char('&'), capture.urlMark) + 1);
    if (capture.urlMark != 0 && capture.ampersandMark != 0) {
        // The characters strictly between "url=" and that "&".
        capture.candidate =
            capture.candidate.mid(capture.urlMark + 3, capture.ampersandMark - capture.urlMark - 4);
    }
    return true;
}

QString captureTrayTitle(std::int32_t count)
{
    return ProgramName + QStringLiteral(" (") + QString::number(count) + QStringLiteral(")");
}

QString captureTrayMessage(const QString &candidate)
{
    return QStringLiteral("Added New Competitor URL:\r\n\"") + candidate + QStringLiteral("\"");
}

void clipboardTick(WizardWindow &window, WizardState &state, ClipboardService &clipboard, TrayNotifier &tray)
{
    // While nothing changes a tick costs one read and one comparison.
    const ClipboardRead first = clipboard.text();
    if (!first.ok)
        return; // the owner did not answer in time: look again at the next tick
    if (state.clipboardSnapshotPending) {
        takeClipboardSnapshot(state, first);
        return;
    }
    if (seenText(first) == state.clipboard.seenText)
        return;
    // Changed: a second read gives the text that is examined and remembered as seen.
    const ClipboardRead second = clipboard.text();
    if (!second.ok)
        return;
    state.clipboard.seenText = seenText(second);
    if (second.tooLong)
        return; // no address is that long
    // Not an address: it stays remembered as seen, so it is not looked at again while it is on the
    // clipboard.
    Capture capture;
    if (!captureFromText(state.clipboard.seenText, capture))
        return;
    state.clipboard.candidate = capture.candidate;
    state.urlMarks.url = capture.urlMark;
    state.urlMarks.ampersand = capture.ampersandMark;
    // An empty "url=" names no competitor: an empty line would only count toward the ten the page asks
    // for.
    if (capture.candidate.isEmpty())
        return;
    // The newest capture is always the last line.
    TextBoxControl *list = window.fields[Field::Competitors];
    list->addLine(state.clipboard.candidate);
    // Heard by a screen reader wherever the user is, whether or not the tray shows it.
    list->announce(QStringLiteral("Added to your competitor list: ") + state.clipboard.candidate);
    // Counted for the balloon's title, and announced there when the user asked for it.
    ++state.competitorCount;
    if (window.checks[Check::TrayPopup]->value() == 1) {
        const QString name = ProgramName;
        const QString title = captureTrayTitle(state.competitorCount);
        const QString message = captureTrayMessage(state.clipboard.candidate);
        if (state.trayShown)
            tray.updateIcon(name, title, message);
        else
            tray.showIcon(name, title, message);
    }
}

} // namespace tavik
