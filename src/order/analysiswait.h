// The analysing page's work on every tick: the spinner turns, and fifty ticks after the order was
// accepted the wizard shows the order's identification and delivery time.
#pragma once

#include "model/wizardstate.h"
#include "platform/services.h"
#include "window/wizardwindow.h"

#include <functional>

namespace tavik {

inline constexpr std::int32_t CompletionTickCount = 50;

// `pageChange` is the controller's page change, asked to show the completion page.
void analysisTick(WizardWindow &window, WizardState &state, SettingsStore &settings,
                  const std::function<void(Page from, Page to)> &pageChange);

} // namespace tavik
