/*
 * Picks pictures to suit the screen's pixel ratio and registers substitutes for font families.
 * pictureForScreen() has pictureForRatio() choose between the double-size and the plain file, then
 * shrinks a double-size one for ratios between 1 and 2.
 */
#include "model/designassets.h"

#include <QFont>
#include <cmath>

namespace tavik {

namespace {

QString doubleSizeName(const QString &name)
{
    QString twice = name;
    const qsizetype dot = twice.lastIndexOf(QLatin1Char('.'));
    twice.insert(dot < 0 ? twice.size() : dot, QLatin1String("@2x"));
    return twice;
}

} // namespace

QPixmap pictureForRatio(const QString &name, qreal pixelRatio,
                        const std::function<QPixmap(const QString &, qreal)> &load)
{
    if (pixelRatio > 1.0) {
        const QPixmap sharp = load(doubleSizeName(name), 2.0);
        // A null picture means there is no usable double-size file, so the plain one serves.
        if (!sharp.isNull())
            return sharp;
    }
    return load(name, 1.0);
}

QPixmap pictureForScreen(const QString &path, qreal pixelRatio)
{
    const QPixmap picture = pictureForRatio(path, pixelRatio, [](const QString &rendition, qreal ratio) {
        QPixmap pm(rendition);
        pm.setDevicePixelRatio(ratio);
        return pm;
    });
    if (picture.devicePixelRatio() != 2.0 || pixelRatio >= 2.0 || pixelRatio <= 1.0)
        return picture;
    const QSizeF logical = picture.deviceIndependentSize();
    // At ratio 1.5, a 200x80 double-size picture is logically 100x40 and becomes 150x60 pixels;
    // setting the ratio below keeps it at 100x40 on screen.
    const QSize pixels(int(std::lround(logical.width() * pixelRatio)),
                       int(std::lround(logical.height() * pixelRatio)));
    QPixmap scaled = picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(pixelRatio);
    return scaled;
}

void installFontStandIns()
{
    static const struct {
        const char *family;
        const char *standIn;
    } standIns[] = {
        {"Calibri", "Carlito"},
        {"Trebuchet MS", "Carlito"},
        {"Candara", "Carlito"},
        {"Bookman Old Style", "URW Bookman"},
    };
    // The toolkit keeps each stand-in once, however often this runs.
    for (const auto &s : standIns)
        QFont::insertSubstitution(QString::fromLatin1(s.family), QString::fromLatin1(s.standIn));
}

} // namespace tavik
