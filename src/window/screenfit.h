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

// The smallest client size a window lets itself be made: `size` where the work area holds it. On a
// work area too short for it the window keeps at least `widthWhenShort` as well, for pages that make up
// in width for the height they lose.
struct SmallestSize {
    // From a plain size: nothing kept on a short work area.
    SmallestSize(const QSize &size, int widthWhenShort = 0) : size(size), widthWhenShort(widthWhenShort) {}
    QSize size;
    int widthWhenShort;
};

// The smallest size on a work area with `room` for the client: never more than the room, never empty.
QSize smallestIn(const SmallestSize &smallest, const QSize &room);

// Before its first showing: fits `window` to the work area of the screen it opens on, and lets it
// shrink no further than `minimum` allows there.
void fitWindowToScreen(QWidget *window, const SmallestSize &minimum);

} // namespace tavik
