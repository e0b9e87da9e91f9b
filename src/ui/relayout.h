// Places and sizes the controls from the window's client size: the header, strip and button bar on
// every pass, then the page in front.
#pragma once

#include "model/wizardstate.h"
#include "window/wizardwindow.h"

namespace tavik {

void relayout(WizardWindow &window, WizardState &state);

// Rounds to the nearest integer, halves to even, as values stored into integer state are rounded.
// Returns false (and leaves `out` alone) when the value does not fit.
bool roundToInt32(double value, std::int32_t &out);

} // namespace tavik
