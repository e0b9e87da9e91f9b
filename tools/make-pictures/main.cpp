// make-pictures <outdir> [<desktop-icon-dir>]: draws every picture of the wizard window into <outdir>,
// and the larger program icons for the desktop's icon theme into <desktop-icon-dir>.
// The output depends only on this code and the font files, so rerunning it gives the same bytes.

#include "canvas.h"
#include "pictures.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>

#include <cstdio>
#include <functional>

using namespace tavik::pictures;

namespace {

bool writePng(const QDir &dir, const QString &name, const QImage &image)
{
    QImageWriter writer(dir.filePath(name), "png");
    writer.setCompression(100); // Qt 6 reads 0..100 here for PNG; 100 is zlib's strongest level
    if (!writer.write(image)) {
        std::fprintf(stderr, "make-pictures: cannot write %s: %s\n", qPrintable(dir.filePath(name)),
                     qPrintable(writer.errorString()));
        return false;
    }
    std::printf("%-26s %4d x %-4d\n", qPrintable(name), image.width(), image.height());
    return true;
}

// A picture at its natural size and, where asked, again at twice the pixels as name@2x.png.
bool writeBoth(const QDir &dir, const QString &stem, const std::function<QImage(int)> &draw)
{
    return writePng(dir, stem + QStringLiteral(".png"), draw(1)) &&
           writePng(dir, stem + QStringLiteral("@2x.png"), draw(2));
}

// The icon file is put together by hand, so check that an independent reader sees what was drawn.
bool iconReadsBack(const QString &path, const QList<QImage> &drawn)
{
    QImageReader reader(path, "ico");
    for (int i = 0; i < drawn.size(); ++i) {
        const QImage read = reader.read().convertToFormat(QImage::Format_ARGB32);
        if (read != drawn[i].convertToFormat(QImage::Format_ARGB32)) {
            std::fprintf(stderr, "make-pictures: image %d of %s does not read back as drawn\n", i,
                         qPrintable(path));
            return false;
        }
        reader.jumpToNextImage();
    }
    return true;
}

bool fontsPresent()
{
    const QStringList families = QFontDatabase::families();
    bool ok = true;
    for (const QString &family : {kCarlito, kSans, kDejaVu}) {
        if (!families.contains(family)) {
            std::fprintf(stderr, "make-pictures: font family %s is not installed\n", qPrintable(family));
            ok = false;
        }
    }
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: make-pictures <outdir> [<desktop-icon-dir>]\n");
        return 2;
    }
    if (!fontsPresent())
        return 1;
    QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "make-pictures: cannot create %s\n", argv[1]);
        return 1;
    }

    bool ok = writePng(dir, QStringLiteral("strip.png"), drawStrip());

    const int iconSizes[] = {16, 24, 32, 48, 57, 72};
    QList<QImage> iconImages;
    for (int size : iconSizes) {
        iconImages.append(drawAppIcon(size, 1));
        ok = ok &&
             writeBoth(dir, QStringLiteral("app-%1").arg(size), [&](int s) { return drawAppIcon(size, s); });
    }
    // Qt's own icon writer stores a single image per file, so the six-image icon is put together here.
    {
        QFile ico(dir.filePath(QStringLiteral("app.ico")));
        const QByteArray bytes = icoFile(iconImages);
        if (!ico.open(QIODevice::WriteOnly) || ico.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "make-pictures: cannot write %s\n", qPrintable(ico.fileName()));
            ok = false;
        } else {
            ico.close();
            ok = ok && iconReadsBack(ico.fileName(), iconImages);
            std::printf("%-26s %d images\n", "app.ico", int(iconImages.size()));
        }
    }

    // The report is photo-like: at 125 % and 150 % the window shows its double-size rendition scaled down,
    // which stays sharp where the natural one scaled up would blur.
    for (int scale : {1, 2}) {
        const QImage report = drawSampleReport(scale);
        ok = ok && !report.isNull() &&
             writePng(dir,
                      scale == 1 ? QStringLiteral("sample-report.png")
                                 : QStringLiteral("sample-report@2x.png"),
                      report.convertToFormat(QImage::Format_RGB888));
    }

    ok =
        ok && writeBoth(dir, QStringLiteral("arrow-up"), [](int s) { return drawDragArrow(Qt::UpArrow, s); });
    ok = ok &&
         writeBoth(dir, QStringLiteral("arrow-down"), [](int s) { return drawDragArrow(Qt::DownArrow, s); });
    ok = ok &&
         writeBoth(dir, QStringLiteral("arrow-left"), [](int s) { return drawDragArrow(Qt::LeftArrow, s); });
    ok = ok && writeBoth(dir, QStringLiteral("arrow-right"),
                         [](int s) { return drawDragArrow(Qt::RightArrow, s); });

    ok = ok && writeBoth(dir, QStringLiteral("website-copy"), drawWebsiteCopy);
    ok = ok && writeBoth(dir, QStringLiteral("competitor-copy"), drawCompetitorCopy);

    for (int shade = 0; shade <= 5; ++shade)
        ok = ok && writeBoth(dir, QStringLiteral("spinner-%1").arg(shade),
                             [shade](int s) { return drawSpinnerDot(shade, s); });
    ok = ok && writeBoth(dir, QStringLiteral("spinner-blank"), [](int s) { return drawSpinnerDot(-1, s); });

    ok = ok && writeBoth(dir, QStringLiteral("marker-arrow"), drawMarkerArrow);
    ok = ok && writeBoth(dir, QStringLiteral("logo"), drawLogo);
    ok = ok && writeBoth(dir, QStringLiteral("button-wide"), [](int s) { return drawButton(136, s); });
    ok = ok && writeBoth(dir, QStringLiteral("button-narrow"), [](int s) { return drawButton(98, s); });

    ok = ok &&
         writeBoth(dir, QStringLiteral("icon-continue"), [](int s) { return drawGlyph(Glyph::Continue, s); });
    ok = ok &&
         writeBoth(dir, QStringLiteral("icon-previous"), [](int s) { return drawGlyph(Glyph::Previous, s); });
    ok = ok &&
         writeBoth(dir, QStringLiteral("icon-cancel"), [](int s) { return drawGlyph(Glyph::Cancel, s); });
    ok = ok && writeBoth(dir, QStringLiteral("icon-help"), [](int s) { return drawGlyph(Glyph::Help, s); });

    ok = ok && writeBoth(dir, QStringLiteral("hand-cursor"), drawHandCursor);

    // The desktop's icon theme also wants larger renditions than the window carries. They go to a folder
    // of their own, so the program's resources stay as they are.
    if (argc == 3) {
        QDir icons(QString::fromLocal8Bit(argv[2]));
        if (!icons.mkpath(QStringLiteral("."))) {
            std::fprintf(stderr, "make-pictures: cannot create %s\n", argv[2]);
            return 1;
        }
        for (int size : {64, 128, 256})
            ok = ok && writePng(icons, QStringLiteral("app-%1.png").arg(size), drawAppIcon(size, 1));
    }

    return ok ? 0 : 1;
}
