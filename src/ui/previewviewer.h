// The sample report on the introduction page: dragged with the mouse, scrolled by holding an arrow.
#pragma once

#include "model/wizardstate.h"
#include "model/wizardwindow.h"

namespace tavik {

// Places the picture for a pointer at (X, Y) in twips relative to the picture, clamps it to the box
// and shows the arrows where there is more to see.
void Form_MoveDragImage(WizardWindow &window, WizardState &state, const float &X, const float &Y);

void DragImage_MouseDown(WizardWindow &window, WizardState &state, int button, float x, float y);
void DragImage_MouseMove(WizardWindow &window, WizardState &state, int button, float x, float y);
void DragImage_MouseUp(WizardWindow &window, WizardState &state, int button, float x, float y);
void DragArrow_MouseDown(WizardWindow &window, WizardState &state, int index);
void DragArrow_MouseUp(WizardWindow &window, WizardState &state, int index);

// The introduction page's work on every tick.
void previewTick(WizardWindow &window, WizardState &state);

} // namespace tavik
