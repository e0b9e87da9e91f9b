// The designed pictures and fonts as this machine shows them: the sharper rendition of a picture on a
// scaled screen, and stand-ins for the designed font families that are not installed.
#pragma once

#include <QPixmap>
#include <QString>
#include <functional>

namespace tavik {

// The picture `name` for a screen of `pixelRatio` device pixels per pixel. Above 1 that is its
// double-size rendition, drawn for screens scaled to 200 % ("name@2x.png" beside "name.png") and marked
// as 2 device pixels per pixel so that it shows at the same size, when there is one; otherwise the
// picture itself. `load(name, ratio)` reads one rendition and marks it with `ratio`, or gives a null
// pixmap when there is none.
QPixmap pictureForRatio(const QString &name, qreal pixelRatio,
                        const std::function<QPixmap(const QString &, qreal)> &load);

// The picture file `path` as a screen of `pixelRatio` device pixels per pixel shows it best: at 1 the
// picture itself, at 2 and above its double-size rendition; in between (125 %, 150 %) the double-size
// rendition scaled down smoothly to the screen's own pixels, so that it is drawn one to one, neither
// blurred up from the small picture nor thinned by the painter. Pictures without a double-size
// rendition come as they are.
QPixmap pictureForScreen(const QString &path, qreal pixelRatio);

// Lets metric-compatible or look-alike families stand in for the designed ones, the wizard's and its
// guide's; the toolkit consults a stand-in only when a family is not installed.
void installFontStandIns();

} // namespace tavik
