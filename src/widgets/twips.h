// The design's units, shared by the controls: twips (15 to a logical pixel, single precision),
// colours as 0x00BBGGRR and mouse buttons as bits.
#pragma once

#include <QColor>
#include <cmath>

namespace tavik {

inline constexpr float TwipsPerPixel = 15.0f;

// The twips are the truth; the widget gets them rounded to whole pixels when they are applied.
inline int pixelsFromTwips(float twips)
{
    return static_cast<int>(std::lround(twips / TwipsPerPixel));
}

// Colours as the design writes them: 0x00BBGGRR.
inline QColor colorFromBgr(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

inline quint32 bgrFromColor(const QColor &color)
{
    return quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16);
}

// Mouse buttons as the handlers receive them: 1 left, 2 right, 4 middle, added together.
inline int mouseButtonBits(Qt::MouseButtons buttons)
{
    int bits = 0;
    if (buttons & Qt::LeftButton)
        bits |= 1;
    if (buttons & Qt::RightButton)
        bits |= 2;
    if (buttons & Qt::MiddleButton)
        bits |= 4;
    return bits;
}

} // namespace tavik
