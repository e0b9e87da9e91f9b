#pragma once

#include <QImage>

namespace tavik::pictures {

// Every picture of the wizard window. Functions taking `scale` draw the same picture at 1 or 2
// device pixels per pixel (the @2x rendition); the others exist at one size only.

QImage drawStrip();                                       // 2240 x 180, header and button bar background
QImage drawAppIcon(int size, int scale);                  // size x size, the program icon drawn for that size
QImage drawLogo(int scale);                               // 72 x 72
QImage drawButton(int width, int scale);                  // width x 28, purple button without a caption
QImage drawDragArrow(Qt::ArrowType direction, int scale); // 256 x 20 or 20 x 256
QImage drawMarkerArrow(int scale);                        // 15 x 12
QImage drawSpinnerDot(int shade, int scale);              // 15 x 15; shade 0 darkest .. 5 lightest, -1 blank
enum class Glyph { Continue, Previous, Cancel, Help };
QImage drawGlyph(Glyph glyph, int scale); // 19 x 19
QImage drawHandCursor(int scale);         // 32 x 32, hot spot (6, 0)

QImage drawWebsiteCopy(int scale);    // 337 x 180
QImage drawCompetitorCopy(int scale); // 373 x 195

QImage drawSampleReport(int scale); // 720 x 2102, no alpha

} // namespace tavik::pictures
