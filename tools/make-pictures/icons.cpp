// The small pictures of the wizard window: background strip, program icon, logo, buttons, arrows,
// spinner dots, button icons and the hand cursor.

#include "canvas.h"
#include "pictures.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace tavik::pictures {

QImage drawStrip()
{
    // A 2/2 twill of four-pixel threads in two near-black greys: the threads that pass over show
    // light with a dark seam, the ones underneath stay dark. Drawn pixel by pixel so it stays two
    // exact colours and tiles without seams at any cut of the window.
    const QRgb dark = qRgb(0x1b, 0x1b, 0x1b);
    const QRgb light = qRgb(0x25, 0x25, 0x25);
    const int thread = 4;
    QImage image(2240, 180, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int gx = x / thread, gy = y / thread;
            const int lx = x % thread, ly = y % thread;
            const bool warpOver = ((gx + gy) & 3) < 2;
            bool lit;
            if (warpOver)
                lit = lx != thread - 1; // vertical thread on top, seam at its right
            else
                lit = ly == 1; // horizontal thread below: only a thin sheen
            row[x] = lit ? light : dark;
        }
    }
    return image;
}

namespace {

// The program icon at 16 pixels, set pixel by pixel: at this size a drawn ring and handle blur.
const char *const kIcon16[] = {
    ".KKKKKKK........", ".KWWWWWKK.......", ".KWWWWWKFK......", ".KWggggKKKK.....",
    ".KWWWWWWWWK.....", ".KWrrrrrPPPP....", ".KWWWWWPPPPPP...", ".KWgggPPHLLLPP..",
    ".KWWWWPPLLLLPP..", ".KWbbbPPccLLPP..", ".KWWWWPPLLLLPP..", ".KWgggWPPPPPP...",
    ".KWWWWWWPPPPDD..", ".KwwwwwwwwK.DDD.", ".KKKKKKKKKK..DDD", "..............DD",
};

QImage pixelArt(const char *const *rows, int count, QSize size, const QHash<char, QRgb> &palette)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < count; ++y) {
        for (int x = 0; rows[y][x]; ++x) {
            const auto it = palette.constFind(rows[y][x]);
            if (it != palette.constEnd())
                image.setPixel(x, y, *it);
        }
    }
    return image;
}

} // namespace

QImage drawAppIcon(int size, int scale)
{
    if (size == 16 && scale == 1) {
        return pixelArt(kIcon16, int(std::size(kIcon16)), QSize(16, 16),
                        {{'K', qRgb(0x6e, 0x6a, 0x72)},
                         {'W', qRgb(0xff, 0xff, 0xff)},
                         {'w', qRgb(0xec, 0xea, 0xee)},
                         {'F', qRgb(0xd4, 0xd0, 0xd8)},
                         {'g', qRgb(0x9a, 0x96, 0x9e)},
                         {'r', qRgb(0xd9, 0x3a, 0x3a)},
                         {'b', qRgb(0x2f, 0x6f, 0xd6)},
                         {'c', qRgb(0xb4, 0xc8, 0xf0)},
                         {'P', kPurple.rgb()},
                         {'D', kDeepPurple.rgb()},
                         {'L', qRgb(0xf6, 0xe4, 0xf6)},
                         {'H', qRgb(0xff, 0xff, 0xff)}});
    }

    QImage canvas = transparentCanvas(QSize(size, size), scale);
    QPainter p;
    beginPainter(p, canvas);
    const qreal u = size / 16.0;
    const qreal hair = qMax(1.0, std::round(u * 0.75)); // outline width in whole pixels

    // The document: a white sheet with a folded corner, lines of colour-coded text. Its edges sit on
    // whole pixels and the outline lies just inside them, so the sheet stays crisp at every size.
    const qreal left = std::floor(1 * u) + hair / 2;
    const qreal top = std::floor(0.5 * u) + hair / 2;
    const qreal right = std::floor(12 * u) - hair / 2;
    const qreal bottom = std::floor(15 * u) - hair / 2;
    const qreal fold = std::floor(3.5 * u);
    QPainterPath sheet;
    sheet.moveTo(left, top);
    sheet.lineTo(right - fold, top);
    sheet.lineTo(right, top + fold);
    sheet.lineTo(right, bottom);
    sheet.lineTo(left, bottom);
    sheet.closeSubpath();
    QLinearGradient paper(0, top, 0, bottom);
    paper.setColorAt(0, QColor(0xff, 0xff, 0xff));
    paper.setColorAt(1, QColor(0xe8, 0xe6, 0xea));
    p.setPen(QPen(QColor(0x6e, 0x6a, 0x72), hair, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(paper);
    p.drawPath(sheet);
    QPainterPath ear;
    ear.moveTo(right - fold, top);
    ear.lineTo(right - fold, top + fold);
    ear.lineTo(right, top + fold);
    ear.closeSubpath();
    p.setBrush(QColor(0xd4, 0xd0, 0xd8));
    p.drawPath(ear);

    // Text lines: whole-pixel bars so they stay crisp at every size.
    const QColor lineColours[] = {QColor(0x9a, 0x96, 0x9e), QColor(0xd9, 0x3a, 0x3a),
                                  QColor(0x9a, 0x96, 0x9e), QColor(0x2f, 0x6f, 0xd6),
                                  QColor(0x9a, 0x96, 0x9e), QColor(0x2e, 0xa0, 0x4a)};
    const int lineThick = qMax(1, int(std::round(u * 0.8)));
    const int pitch = qMax(2, int(std::round(u * 2.0)));
    const int textLeft = int(std::round(3 * u));
    const int firstLine = int(std::round(4 * u));
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        const int y = firstLine + i * pitch;
        if (y + lineThick > bottom - 2 * u)
            break;
        const qreal width = (i == 0 ? 4.0 : (i % 3 == 2 ? 5.0 : 6.5)) * u;
        p.setBrush(lineColours[i]);
        p.drawRect(QRectF(textLeft, y, std::round(width), lineThick));
    }

    // The magnifier over the lower right of the sheet.
    const QPointF centre(std::round(10 * u), std::round(9 * u));
    const qreal radius = 4.0 * u;
    const qreal ring = qMax(1.5, 1.35 * u);
    const qreal handle = qMax(2.2, 2.2 * u);
    const qreal diag = M_SQRT1_2;
    const QPointF handleFrom = centre + QPointF(diag, diag) * (radius + ring * 0.2);
    const QPointF handleTo(15.0 * u - handle * 0.4, 15.0 * u - handle * 0.4);
    p.setPen(QPen(kDeepPurple, handle, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(handleFrom, handleTo);
    QRadialGradient glass(centre - QPointF(radius, radius) * 0.35, radius * 1.4);
    glass.setColorAt(0, QColor(255, 255, 255, 235));
    glass.setColorAt(1, QColor(0xf0, 0xd0, 0xf0, 215));
    p.setBrush(glass);
    p.setPen(QPen(kPurple, ring));
    p.drawEllipse(centre, radius - ring / 2, radius - ring / 2);
    if (size >= 32) {
        // A glint on the glass reads as a lens rather than a ring.
        p.setPen(QPen(QColor(255, 255, 255, 200), qMax(1.0, u * 0.6), Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        const qreal r = radius - ring - u * 0.9;
        p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), 100 * 16, 70 * 16);
    }
    p.end();
    return finished(canvas);
}

QImage drawLogo(int scale)
{
    QImage canvas = transparentCanvas(QSize(72, 72), scale);
    QPainter p;
    beginPainter(p, canvas);

    // A purple tile with a soft bevel; the white magnifier carries the T of the name in its lens.
    const QRectF tile(2, 2, 68, 68);
    softShadow(p, tile.translated(0, 1), 14, 2, 90);
    QLinearGradient body(0, tile.top(), 0, tile.bottom());
    body.setColorAt(0, QColor(0xc0, 0x28, 0xc0));
    body.setColorAt(0.45, kPurple);
    body.setColorAt(1, QColor(0x6c, 0x00, 0x6c));
    p.setPen(QPen(QColor(0x52, 0x00, 0x52), 1));
    p.setBrush(body);
    p.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.setPen(QPen(QColor(255, 255, 255, 70), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(tile.adjusted(1.5, 1.5, -1.5, -1.5), 13, 13);
    // Gloss over the upper half.
    QPainterPath gloss;
    gloss.addRoundedRect(tile.adjusted(2, 2, -2, -2), 12, 12);
    QPainterPath upper;
    upper.addEllipse(QRectF(-20, -46, 112, 84));
    QLinearGradient sheen(0, 4, 0, 38);
    sheen.setColorAt(0, QColor(255, 255, 255, 60));
    sheen.setColorAt(1, QColor(255, 255, 255, 8));
    p.setPen(Qt::NoPen);
    p.setBrush(sheen);
    p.drawPath(gloss.intersected(upper));

    const QPointF centre(31, 30);
    const qreal radius = 16.5;
    // Handle first, with a darker core so it reads as a solid grip.
    const QPointF from = centre + QPointF(M_SQRT1_2, M_SQRT1_2) * (radius + 2);
    const QPointF to(55, 54);
    p.setPen(QPen(QColor(0x3a, 0x00, 0x3a, 90), 10, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from + QPointF(0, 1.2), to + QPointF(0, 1.2));
    p.setPen(QPen(Qt::white, 9, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    // The lens ring, with a faint shadow beneath.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x3a, 0x00, 0x3a, 90), 6));
    p.drawEllipse(centre + QPointF(0, 1.2), radius, radius);
    p.setPen(QPen(Qt::white, 6));
    p.setBrush(QColor(255, 255, 255, 28));
    p.drawEllipse(centre, radius, radius);
    // The T, built from two bars so its edges fall on whole pixels.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(22, 21, 18, 4.5));
    p.drawRect(QRectF(28.75, 21, 4.5, 19));
    p.end();
    return finished(canvas);
}

QImage drawButton(int width, int scale)
{
    const int height = 28;
    QImage canvas = transparentCanvas(QSize(width, height), scale);
    QPainter p;
    beginPainter(p, canvas);
    const QRectF body(1, 0.5, width - 2, height - 3.5);
    const qreal radius = 5;
    softShadow(p, body.translated(0, 1.5), radius, 1.5, 110);

    QLinearGradient fill(0, body.top(), 0, body.bottom());
    fill.setColorAt(0, QColor(0xbc, 0x2a, 0xbc));
    fill.setColorAt(0.5, kPurple);
    fill.setColorAt(0.51, QColor(0x96, 0x00, 0x96));
    fill.setColorAt(1, kDeepPurple);
    p.setPen(QPen(QColor(0x5a, 0x00, 0x5a), 1));
    p.setBrush(fill);
    p.drawRoundedRect(body, radius, radius);
    // A light inner rim along the top edge gives the face its rounding.
    p.setPen(QPen(QColor(255, 255, 255, 80), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(body.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    p.end();
    return finished(canvas);
}

QImage drawDragArrow(Qt::ArrowType direction, int scale)
{
    const bool vertical = direction == Qt::UpArrow || direction == Qt::DownArrow;
    const QSize size = vertical ? QSize(256, 20) : QSize(20, 256);
    QImage canvas = transparentCanvas(size, scale);
    QPainter p;
    beginPainter(p, canvas);
    // Drawn pointing up, then turned into place.
    p.translate(size.width() / 2.0, size.height() / 2.0);
    switch (direction) {
    case Qt::DownArrow:
        p.rotate(180);
        break;
    case Qt::LeftArrow:
        p.rotate(-90);
        break;
    case Qt::RightArrow:
        p.rotate(90);
        break;
    default:
        break;
    }
    p.translate(-128, -10);
    QPainterPath triangle;
    triangle.moveTo(128, 2);
    triangle.lineTo(250, 18);
    triangle.lineTo(6, 18);
    triangle.closeSubpath();
    QLinearGradient shade(0, 2, 0, 18);
    shade.setColorAt(0, QColor(0xd8, 0xd8, 0xd8));
    shade.setColorAt(1, QColor(0xc2, 0xc2, 0xc2));
    p.setPen(QPen(QColor(0xb4, 0xb4, 0xb4), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(shade);
    p.drawPath(triangle);
    p.end();
    return finished(canvas);
}

QImage drawMarkerArrow(int scale)
{
    QImage canvas = transparentCanvas(QSize(15, 12), scale);
    QPainter p;
    beginPainter(p, canvas);
    // Full width along the top row, so it joins the marker bar above it without a gap.
    QPainterPath triangle;
    triangle.moveTo(0, 0);
    triangle.lineTo(15, 0);
    triangle.lineTo(7.5, 11.5);
    triangle.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kPurple);
    p.drawPath(triangle);
    p.end();
    return finished(canvas);
}

QImage drawSpinnerDot(int shade, int scale)
{
    QImage canvas = opaqueCanvas(QSize(15, 15), scale, Qt::white);
    if (shade < 0)
        return finished(canvas);
    QPainter p;
    beginPainter(p, canvas);
    const QColor darkest(0x0d, 0x3b, 0x8c);
    const QColor lightest(0xcd, 0xdd, 0xf4);
    const QColor base = mix(darkest, lightest, shade / 5.0);
    QRadialGradient ball(QPointF(6, 5.5), 7.5, QPointF(5.5, 5));
    ball.setColorAt(0, mix(base, Qt::white, 0.28));
    ball.setColorAt(1, base);
    p.setPen(QPen(mix(base, QColor(0x05, 0x1a, 0x40), 0.18), 0.8));
    p.setBrush(ball);
    p.drawEllipse(QPointF(7.5, 7.5), 5.6, 5.6);
    p.end();
    return finished(canvas);
}

QImage drawGlyph(Glyph glyph, int scale)
{
    QImage canvas = transparentCanvas(QSize(19, 19), scale);
    QPainter p;
    beginPainter(p, canvas);
    QPainterPath shape;
    switch (glyph) {
    case Glyph::Continue:
    case Glyph::Previous: {
        shape.addRect(QRectF(3, 8.25, 8, 2.5));
        QPainterPath head;
        head.moveTo(9, 3.5);
        head.lineTo(15.5, 9.5);
        head.lineTo(9, 15.5);
        head.closeSubpath();
        shape = shape.united(head);
        if (glyph == Glyph::Previous)
            shape = QTransform(-1, 0, 0, 1, 19, 0).map(shape);
        break;
    }
    case Glyph::Cancel: {
        QPainterPathStroker stroker;
        stroker.setWidth(2.8);
        stroker.setCapStyle(Qt::RoundCap);
        QPainterPath cross;
        cross.moveTo(4.5, 4.5);
        cross.lineTo(14.5, 14.5);
        cross.moveTo(14.5, 4.5);
        cross.lineTo(4.5, 14.5);
        shape = stroker.createStroke(cross).simplified();
        break;
    }
    case Glyph::Help: {
        QPainterPathStroker stroker;
        stroker.setWidth(2.6);
        stroker.setCapStyle(Qt::FlatCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        QPainterPath hook;
        hook.moveTo(5.6, 6.4);
        hook.cubicTo(5.6, 2.0, 13.4, 2.0, 13.4, 6.2);
        hook.cubicTo(13.4, 8.6, 9.5, 9.0, 9.5, 11.8);
        shape = stroker.createStroke(hook);
        shape.addEllipse(QPointF(9.5, 15.3), 1.65, 1.65);
        shape = shape.simplified();
        break;
    }
    }
    // A faint dark copy under the glyph lifts it off the button face.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x30, 0x00, 0x30, 110));
    p.drawPath(shape.translated(0, 1));
    p.setBrush(Qt::white);
    p.drawPath(shape);
    p.end();
    return finished(canvas);
}

namespace {

// The hand as pixel art: X outline, o fill, anything else clear. Row 0, column 6 is the fingertip.
const char *const kHand[] = {
    ".....XXX",
    "....XoooX",
    "....XoooX",
    "....XoooX",
    "....XoooX",
    "....XoooX",
    "....XoooXXXX",
    "....XoooXoooXXXX",
    "....XoooXoooXoooXXX",
    "....XoooXoooXoooXooX",
    ".XX.XoooXoooXoooXooX",
    "XooXXoooXoooXoooXooX",
    "XoooXooooooooooooooX",
    ".XooXooooooooooooooX",
    "..XoXooooooooooooooX",
    "..XooooooooooooooooX",
    "...XoooooooooooooooX",
    "...XooooooooooooooX",
    "....XoooooooooooooX",
    "....XoooooooooooooX",
    ".....XooooooooooooX",
    ".....XooooooooooooX",
    ".....XXXXXXXXXXXXXX",
};

// Scale2x: doubles pixel art while rounding its diagonals, without adding a colour.
QImage scale2x(const QImage &src)
{
    QImage out(src.size() * 2, src.format());
    auto at = [&](int x, int y) {
        x = qBound(0, x, src.width() - 1);
        y = qBound(0, y, src.height() - 1);
        return src.pixel(x, y);
    };
    for (int y = 0; y < src.height(); ++y) {
        for (int x = 0; x < src.width(); ++x) {
            const QRgb e = at(x, y), b = at(x, y - 1), h = at(x, y + 1), d = at(x - 1, y), f = at(x + 1, y);
            QRgb e0 = e, e1 = e, e2 = e, e3 = e;
            if (b != h && d != f) {
                e0 = d == b ? d : e;
                e1 = b == f ? f : e;
                e2 = d == h ? d : e;
                e3 = h == f ? f : e;
            }
            out.setPixel(2 * x, 2 * y, e0);
            out.setPixel(2 * x + 1, 2 * y, e1);
            out.setPixel(2 * x, 2 * y + 1, e2);
            out.setPixel(2 * x + 1, 2 * y + 1, e3);
        }
    }
    return out;
}

} // namespace

QImage drawHandCursor(int scale)
{
    const QImage hand = pixelArt(kHand, int(std::size(kHand)), QSize(32, 32),
                                 {{'X', qRgb(0, 0, 0)}, {'o', qRgb(255, 255, 255)}});
    return scale == 2 ? scale2x(hand) : hand;
}

} // namespace tavik::pictures
