// The sample report on the introduction page: dragged with the mouse, scrolled by holding an arrow.
#pragma once

#include "model/wizardstate.h"
#include "window/wizardwindow.h"

namespace tavik {

// Places the picture for a pointer at (x, y) in twips relative to the picture, clamps it to the box
// and shows the arrows where there is more to see.
void movePreview(WizardWindow &window, WizardState &state, float x, float y);

void onPreviewPressed(WizardWindow &window, WizardState &state, int button, float x, float y);
void onPreviewMoved(WizardWindow &window, WizardState &state, int button, float x, float y);
void onPreviewReleased(WizardWindow &window, WizardState &state, int button, float x, float y);
void onArrowPressed(WizardWindow &window, WizardState &state, Arrow arrow);
void onArrowReleased(WizardWindow &window, WizardState &state, Arrow arrow);

// The introduction page's work on every tick.
void previewTick(WizardWindow &window, WizardState &state);

} // namespace tavik
