// The competitor page's work on every tick: a newly copied web address is decoded, unwrapped from a
// redirect link, appended to the competitor list, counted and announced.
#pragma once

#include "model/wizardstate.h"
#include "platform/services.h"
#include "window/wizardwindow.h"

namespace tavik {

class TrayNotifier;

// Entering the competitor page from the website page: what is on the clipboard now is never captured.
void takeClipboardSnapshot(WizardState &state, const ClipboardRead &read);

// One look at the clipboard.
void clipboardTick(WizardWindow &window, WizardState &state, ClipboardService &clipboard, TrayNotifier &tray);

// Texts longer than this are never taken as an address (no browser accepts one that long): a list box
// takes seconds to lay out a line of several megabytes, and the wizard must keep answering. A read that
// reports its text as too long to read whole (ClipboardRead::tooLong) counts the same: seen, not captured.
inline constexpr qsizetype MaxCaptureChars = 1024 * 1024;

// The candidate taken from a changed clipboard text: decoded and unwrapped. Returns false when the text
// does not look like a web address. Exposed for the fuzzer; the tick uses it.
//  - A search engine's redirect link alone (searchRedirectTarget) gives its decoded target.
//  - Otherwise, when the text holds "url=" (any letter case), the candidate is the decoded part strictly
//    between the first "url=" and the first "&" of the text behind it, or the whole decoded text when no
//    "&" follows; the marks are positions in the copied text.
//  - Otherwise the text is decoded first, and the same cut is made in the decoded text if "url=" and an
//    "&" behind it appear there; the marks are positions in the decoded text.
// Decoding is decodeCapturedText. The marks count from 1, 0 where not found or not looked for.
struct Capture {
    QString candidate;
    std::int32_t urlMark = 0;
    std::int32_t ampersandMark = 0;
};
bool captureFromText(const QString &clipboardText, Capture &capture);

// The balloon's title and text for the n-th capture.
QString captureTrayTitle(std::int32_t count);
QString captureTrayMessage(const QString &candidate);

} // namespace tavik
