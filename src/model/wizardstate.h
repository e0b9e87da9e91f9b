// The wizard's window-level variables. All start zero, empty or false.
#pragma once

#include "model/controlindexes.h"
#include "platform/trayshell.h"

#include <QString>
#include <cstdint>

namespace tavik {

// The sample report's drag: where the pointer took hold of the picture, and where the picture sits in its
// box, in twips.
struct PreviewDrag {
    std::int32_t grabX = 0;
    std::int32_t grabY = 0;
    std::int32_t left = 0;
    std::int32_t top = 0;
};

// The clipboard as the watcher last saw it, and the address it found in that text.
struct SeenClipboard {
    QString seenText;
    QString candidate;
};

// Where the captured address's "url=" and its first "&" after it were found.
struct UrlMarks {
    std::int32_t url = 0;
    std::int32_t ampersand = 0;
};

struct WizardState {
    QString settingValue;
    std::int32_t layoutWidth = 0;
    bool trayShown = false;
    PreviewDrag drag;
    std::int16_t scrollDirection = 0;
    Page currentStep = Page::Introduction;
    QString competitorText;
    std::int32_t separatorCount = 0;
    SeenClipboard clipboard;
    std::int32_t competitorCount = 0;
    UrlMarks urlMarks;
    QString estimatedTime;
    QString latestVersion;
    QString orderId;
    bool orderAccepted = false;
    std::int32_t completionTicks = 0;
    NotifyIconData notifyData;

    // Not a designed variable: set when the clipboard could not be read as page 2 was entered, so the
    // first text read afterwards is taken as the snapshot instead of being captured.
    bool clipboardSnapshotPending = false;
};

} // namespace tavik
