#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QString>

namespace tavik::pictures {

// The brand colours: the bright purple of bars and buttons and its deep shade.
inline const QColor kPurple(0xa2, 0x00, 0xa2);
inline const QColor kDeepPurple(0x80, 0x00, 0x80);

// The fonts the pictures are drawn with. Carlito has Calibri's metrics, which the window is designed
// for; Liberation Sans stands in for the sans-serif of browser and menu sketches.
inline const QString kCarlito = QStringLiteral("Carlito");
inline const QString kSans = QStringLiteral("Liberation Sans");
inline const QString kDejaVu = QStringLiteral("DejaVu Sans");

// A canvas of `size` logical pixels at `scale` device pixels each. Painters opened on it draw in
// logical pixels, so one drawing serves the normal and the @2x rendition.
QImage transparentCanvas(QSize size, int scale);
QImage opaqueCanvas(QSize size, int scale, const QColor &fill);

// A painter with antialiasing on and the canvas' scale applied.
void beginPainter(QPainter &painter, QImage &canvas);

// Fonts by pixel size, never subpixel-antialiased, so the output is the same on every machine
// with these font files.
QFont pixelFont(const QString &family, qreal pixelSize, int weight = QFont::Normal, bool italic = false);

// Colour between `a` (t = 0) and `b` (t = 1).
QColor mix(const QColor &a, const QColor &b, qreal t);

// A soft shadow under a rounded rectangle: a few widening, fading copies.
void softShadow(QPainter &painter, const QRectF &rect, qreal radius, qreal spread, int alpha,
                const QColor &colour = Qt::black);

// Drops the scale so a writer sees plain pixels.
QImage finished(QImage canvas);

// An icon file holding every image given, as 32-bit bitmaps with a transparency mask.
QByteArray icoFile(const QList<QImage> &images);

} // namespace tavik::pictures
