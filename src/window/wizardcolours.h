// The wizard's own colours. The window draws its own backgrounds (white pages and strip, dark header
// and bar), so whatever sits on them takes these colours rather than the desktop's: a dark desktop
// palette would put light text on the white strip.
#pragma once

#include <QColor>
#include <QPalette>

namespace tavik {

// A complete light palette: dark text on light fields, light scroll bars and check boxes, links in a
// blue that reads on white. Message boxes are the desktop's and keep its palette.
QPalette wizardPalette();

// WCAG's contrast ratio of two colours, from 1 (the same) to 21 (black on white).
double contrastRatio(const QColor &a, const QColor &b);

} // namespace tavik
