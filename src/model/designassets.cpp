#include "model/designassets.h"

#include <QFont>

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
        if (!sharp.isNull())
            return sharp;
    }
    return load(name, 1.0);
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
