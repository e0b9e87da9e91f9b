/*
 * Makes the fixed light palette that the wizard's window gives its controls, and measures the
 * contrast of two colours from their relative luminances.
 */
#include "window/wizardcolours.h"

#include <cmath>

namespace tavik {

namespace {

double relativeLuminance(const QColor &c)
{
    // Turns an sRGB channel from 0 to 1 into linear light: a straight line near black, a power
    // curve above it.
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    // The weights add up to 1, so black gives 0 and white gives 1.
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

} // namespace

QPalette wizardPalette()
{
    // Built from a light button colour, the toolkit derives the shades of bevels, grooves and the
    // disabled group; the roles that text stands on are then fixed outright.
    QPalette pal(QColor(0xEF, 0xEF, 0xEF));
    // Both groups get the same colours, so nothing changes its look when the window loses the
    // focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::WindowText, Qt::black);
        pal.setColor(group, QPalette::Text, Qt::black);
        pal.setColor(group, QPalette::ButtonText, Qt::black);
        pal.setColor(group, QPalette::Base, Qt::white);
        pal.setColor(group, QPalette::AlternateBase, QColor(0xF7, 0xF7, 0xF7));
        pal.setColor(group, QPalette::Highlight, QColor(0x80, 0x00, 0x80));
        pal.setColor(group, QPalette::HighlightedText, Qt::white);
        pal.setColor(group, QPalette::PlaceholderText, QColor(0x6E, 0x6E, 0x6E));
        pal.setColor(group, QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xDC));
        pal.setColor(group, QPalette::ToolTipText, Qt::black);
        // 7.5:1 and 6.4:1 on white.
        pal.setColor(group, QPalette::Link, QColor(0x00, 0x33, 0xCC));
        pal.setColor(group, QPalette::LinkVisited, QColor(0x66, 0x22, 0x99));
    }
    // Replaces what the constructor derived: a disabled field takes the button colour instead of
    // white.
    pal.setColor(QPalette::Disabled, QPalette::Base, QColor(0xEF, 0xEF, 0xEF));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x76, 0x76, 0x76));
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor(0x76, 0x76, 0x76));
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x76, 0x76, 0x76));
    return pal;
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    // The lighter colour is divided by the darker, so the order of the arguments does not matter.
    // Black on white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace tavik
