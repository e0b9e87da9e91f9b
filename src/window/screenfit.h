// Where a window opens so that all of it is on its screen: inside the work area (the screen less its
// panels), at its designed size when that fits, else at the largest size that does.
#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace tavik {

// The client geometry for a window whose client area is `client` (its designed size at its first
// place) and whose frame adds `frame` around it, on the work area `available`. The size shrinks to what
// the work area holds; the place moves only when the frame would leave the work area.
QRect fitToWorkArea(const QRect &client, const QMargins &frame, const QRect &available);

// Before its first showing: fits `window` to the work area of the screen it opens on, and lets it
// shrink no further than `minimum` (or the work area, when that is smaller).
void fitWindowToScreen(QWidget *window, const QSize &minimum);

} // namespace tavik
