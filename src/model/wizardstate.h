// The wizard's window-level variables. All start zero, empty or false.
#pragma once

#include "platform/trayshell.h"

#include <QString>
#include <array>
#include <cstdint>

namespace tavik {

struct WizardState {
    QString SettingValue;
    std::int32_t LayoutWidth = 0;
    bool TrayShown = false;
    std::array<std::int32_t, 4> DragState{};
    std::int16_t ScrollDirection = 0;
    std::int16_t CurrentStep = 0;
    QString CompetitorText;
    std::int32_t SeparatorCount = 0;
    std::array<QString, 2> ClipboardText;
    std::int32_t CompetitorCount = 0;
    std::array<std::int32_t, 2> UrlMarks{};
    QString EstimatedTime;
    QString LatestVersion;
    QString OrderId;
    bool OrderAccepted = false;
    std::int32_t CompletionTicks = 0;
    NotifyIconData NotifyData;

    // Not a designed variable: set when the clipboard could not be read as page 2 was entered, so the
    // first text read afterwards is taken as the snapshot instead of being captured.
    bool ClipboardSnapshotPending = false;
};

} // namespace tavik
