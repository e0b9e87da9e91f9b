/*
 * Prepares images to draw on, paints shared effects and packs images into an icon file. A drawing
 * takes a canvas from transparentCanvas or opaqueCanvas, opens a painter on it with beginPainter,
 * draws in logical pixels, ends the painter and passes the canvas through finished. The device
 * pixel ratio stored in the image carries the scale along that path. icoFile turns its images into
 * bitmap blocks first, because the directory ahead of them needs their sizes. No state is kept
 * between calls.
 */
#include "canvas.h"

#include <QBuffer>
#include <QDataStream>
#include <QtEndian>

namespace tavik::pictures {

QImage transparentCanvas(QSize size, int scale)
{
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so the fill must come before any drawing.
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    return image;
}

QImage opaqueCanvas(QSize size, int scale, const QColor &fill)
{
    QImage image(size * scale, QImage::Format_RGB32);
    image.fill(fill);
    image.setDevicePixelRatio(scale);
    return image;
}

void beginPainter(QPainter &painter, QImage &canvas)
{
    // The painter refers to this canvas from here on, so the canvas must outlive it.
    painter.begin(&canvas);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
}

QFont pixelFont(const QString &family, qreal pixelSize, int weight, bool italic)
{
    QFont font(family);
    // setPixelSize takes whole numbers above zero. For 10.5 the point size below replaces it:
    // 7.875 points, which is 10.5 pixels at 96 dpi.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    if (!qFuzzyCompare(pixelSize, qreal(qRound(pixelSize))))
        font.setPointSizeF(pixelSize * 72.0 / 96.0);
    font.setWeight(QFont::Weight(weight));
    font.setItalic(italic);
    font.setStyleStrategy(
        QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias | QFont::NoFontMerging));
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(
        float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
        float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

void softShadow(QPainter &painter, const QRectF &rect, qreal radius, qreal spread, int alpha,
                const QColor &colour)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    // Spread 4 with alpha 70 gives 8 copies of alpha 8, growing by 4 down to 0.5 pixels. They
    // overlap, so the shadow darkens towards the rectangle.
    const int steps = qMax(1, qRound(spread * 2));
    for (int i = steps; i >= 1; --i) {
        const qreal grow = spread * i / steps;
        QColor c = colour;
        // The floor of 1 keeps the shadow visible when alpha is smaller than the number of steps.
        c.setAlpha(qMax(1, alpha / steps));
        painter.setBrush(c);
        painter.drawRoundedRect(rect.adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
    }
    painter.restore();
}

QImage finished(QImage canvas)
{
    canvas.setDevicePixelRatio(1);
    return canvas;
}

namespace {

void putLe16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void putLe32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// One icon image as the shell reads it: a bitmap header with doubled height, the colour rows
// bottom-up, then the one-bit AND mask (1 = transparent), rows padded to 32 bits.
QByteArray bitmapEntry(const QImage &source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();
    // A width of 48 needs 48 bits, rounded up to two 32-bit words, or 8 bytes.
    const int maskStride = ((w + 31) / 32) * 4;

    QByteArray out;
    putLe32(out, 40);
    putLe32(out, quint32(w));
    putLe32(out, quint32(h * 2));
    putLe16(out, 1);
    putLe16(out, 32);
    putLe32(out, 0);
    // At 16 by 16 this is 1024 colour bytes plus 64 mask bytes.
    putLe32(out, quint32(w * h * 4 + maskStride * h));
    putLe32(out, 0);
    putLe32(out, 0);
    putLe32(out, 0);
    putLe32(out, 0);
    for (int y = h - 1; y >= 0; --y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            putLe32(out, row[x]); // ARGB32 in memory order is B, G, R, A on little-endian
    }
    for (int y = h - 1; y >= 0; --y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        QByteArray bits(maskStride, '\0');
        for (int x = 0; x < w; ++x) {
            // Partly transparent pixels stay unmasked and rely on their alpha byte.
            if (qAlpha(row[x]) == 0)
                bits[x / 8] = char(bits[x / 8] | (0x80 >> (x % 8)));
        }
        out.append(bits);
    }
    return out;
}

} // namespace

QByteArray icoFile(const QList<QImage> &images)
{
    QByteArray out;
    putLe16(out, 0);
    putLe16(out, 1); // icon, not cursor
    putLe16(out, quint16(images.size()));
    QList<QByteArray> entries;
    for (const QImage &image : images)
        entries.append(bitmapEntry(image));
    // Image data starts after the 6-byte header and 16 bytes per image: three images put the first
    // at 54.
    quint32 offset = quint32(6 + 16 * images.size());
    for (int i = 0; i < images.size(); ++i) {
        // One byte cannot hold 256, which the format writes as 0.
        out.append(char(images[i].width() >= 256 ? 0 : images[i].width()));
        out.append(char(images[i].height() >= 256 ? 0 : images[i].height()));
        out.append(char(0)); // no palette
        out.append(char(0));
        putLe16(out, 1);  // planes
        putLe16(out, 32); // bits per pixel
        putLe32(out, quint32(entries[i].size()));
        putLe32(out, offset);
        offset += quint32(entries[i].size());
    }
    for (const QByteArray &entry : entries)
        out.append(entry);
    return out;
}

} // namespace tavik::pictures
