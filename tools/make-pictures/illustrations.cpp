// The two how-to illustrations of the wizard: copying a page address from a browser's address bar,
// and copying a competitor's link from a page of search results.

#include "canvas.h"
#include "pictures.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>

namespace tavik::pictures {

namespace {

// Shared by both illustrations, so their windows match. kSelection marks the focused address field
// and kHover the highlighted menu row.
const QColor kChrome(0xde, 0xe1, 0xe6);
const QColor kIconGrey(0x5f, 0x63, 0x68);
const QColor kInk(0x20, 0x21, 0x24);
const QColor kSelection(0x33, 0x74, 0xd6);
const QColor kHover(0xf6, 0xe0, 0xf6);

// The outline of a browser window with one tab and a toolbar; returns the page area.
QRectF browserWindow(QPainter &p, const QRectF &frame, const QString &tabTitle, const QColor &favicon,
                     const QString &faviconLetter)
{
    // Painted before the clip is set, because the shadow spreads up to 4 pixels past the shifted
    // frame and the clip would cut that off.
    softShadow(p, frame.translated(0, 2), 6, 4, 70);
    QPainterPath outline;
    outline.addRoundedRect(frame, 6, 6);
    p.save();
    p.setClipPath(outline);
    p.fillRect(frame, Qt::white);
    const QRectF tabStrip(frame.left(), frame.top(), frame.width(), 24);
    p.fillRect(tabStrip, kChrome);

    // The active tab.
    const QRectF tab(frame.left() + 8, frame.top() + 5, 140, 19);
    QPainterPath tabShape;
    // The shape runs 6 pixels below the tab strip, where its white merges with the white toolbar.
    // The lower rounded corners vanish there and just the upper two show.
    tabShape.addRoundedRect(tab.adjusted(0, 0, 0, 6), 6, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(tabShape);
    p.setBrush(favicon);
    p.drawEllipse(QPointF(tab.left() + 12, tab.center().y() + 0.5), 4.5, 4.5);
    p.setPen(Qt::white);
    p.setFont(pixelFont(kSans, 7, QFont::Bold));
    // This box shares its centre with the favicon disc, 12 pixels in from the tab's left edge, so
    // the letter sits in the middle of it.
    p.drawText(QRectF(tab.left() + 7.5, tab.top() + 5, 9, 10), Qt::AlignCenter, faviconLetter);
    p.setPen(kInk);
    p.setFont(pixelFont(kSans, 10));
    // The box starts right of the favicon and stops 15 pixels short of the tab's right edge, which
    // leaves room for the closing cross. At a tab width of 140 that is 104 pixels for the title;
    // longer titles end in an ellipsis, measured with the font set just above.
    const QRectF titleBox(tab.left() + 21, tab.top(), tab.width() - 36, tab.height());
    p.drawText(titleBox, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(p.font()).elidedText(tabTitle, Qt::ElideRight, titleBox.width()));
    p.setPen(QPen(kIconGrey, 1.1, Qt::SolidLine, Qt::RoundCap));
    const QPointF x(tab.right() - 9, tab.center().y() + 0.5);
    p.drawLine(x + QPointF(-2.5, -2.5), x + QPointF(2.5, 2.5));
    p.drawLine(x + QPointF(2.5, -2.5), x + QPointF(-2.5, 2.5));

    // Window controls at the far right.
    const qreal cy = frame.top() + 12;
    // The controls are placed from the right edge, so they keep their distance from the corner in
    // windows of different widths.
    const qreal right = frame.right();
    p.drawLine(QPointF(right - 50, cy), QPointF(right - 43, cy));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(right - 33.5, cy - 3.5, 7, 7));
    p.drawLine(QPointF(right - 16, cy - 3.5), QPointF(right - 9, cy + 3.5));
    p.drawLine(QPointF(right - 9, cy - 3.5), QPointF(right - 16, cy + 3.5));

    // Toolbar: back, forward, reload.
    const qreal ty = frame.top() + 24 + 13;
    p.setPen(QPen(kIconGrey, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // `dir` mirrors the arrow around `cx`: 1 puts the tip at cx - 5, pointing left, and -1 puts it
    // at cx + 5, pointing right.
    auto arrow = [&](qreal cx, int dir, const QColor &c) {
        p.setPen(QPen(c, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(cx - 5 * dir, ty), QPointF(cx + 5 * dir, ty));
        p.drawLine(QPointF(cx - 5 * dir, ty), QPointF(cx - 1 * dir, ty - 4));
        p.drawLine(QPointF(cx - 5 * dir, ty), QPointF(cx - 1 * dir, ty + 4));
    };
    arrow(frame.left() + 16, 1, kIconGrey);
    // The paler grey makes the forward arrow read as inactive.
    arrow(frame.left() + 36, -1, QColor(0xb8, 0xbb, 0xbf));
    p.setPen(QPen(kIconGrey, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QRectF reload(frame.left() + 51, ty - 5, 10, 10);
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. This one runs
    // from 60 to 350 degrees and leaves a gap of 70 at the upper right, where the arrow tip goes.
    p.drawArc(reload, 60 * 16, 290 * 16);
    QPainterPath tip;
    tip.moveTo(reload.right() + 1.2, reload.top() - 0.6);
    tip.lineTo(reload.right() + 1.2, reload.top() + 4);
    tip.lineTo(reload.right() - 3.4, reload.top() + 4);
    tip.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kIconGrey);
    p.drawPath(tip);

    // The line under the toolbar.
    p.setPen(QPen(QColor(0xda, 0xdc, 0xe0), 1));
    p.drawLine(QPointF(frame.left(), frame.top() + 50.5), QPointF(frame.right(), frame.top() + 50.5));
    // Drops the clip before the outline is stroked. With the clip still on, the outer half of the
    // one-pixel pen would be lost.
    p.restore();

    p.setPen(QPen(QColor(0xa8, 0xab, 0xb0), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, 6, 6);
    // The tab strip, toolbar and dividing line take the top 51 pixels, and one pixel is left for
    // the outline on the other three sides. A frame of 324 by 166 gives a page of 322 by 114.
    // Callers clip to this rectangle themselves.
    return QRectF(frame.left() + 1, frame.top() + 51, frame.width() - 2, frame.height() - 52);
}

// The address field of the toolbar; `selected` shows its text selected, as after a click into it.
void addressField(QPainter &p, const QRectF &field, const QString &address, bool selected)
{
    p.setPen(Qt::NoPen);
    p.setBrush(selected ? Qt::white : QColor(0xf1, 0xf3, 0xf4));
    // A radius of half the height makes both ends full semicircles.
    p.drawRoundedRect(field, field.height() / 2, field.height() / 2);
    if (selected) {
        p.setPen(QPen(kSelection, 1.6));
        p.setBrush(Qt::NoBrush);
        // The inset is half the pen width of 1.6, so the ring stays inside the field; the radius
        // shrinks by the same amount to keep the curves parallel.
        p.drawRoundedRect(field.adjusted(0.8, 0.8, -0.8, -0.8), field.height() / 2 - 0.8,
                          field.height() / 2 - 0.8);
    }
    p.setFont(pixelFont(kSans, 10.5));
    const QFontMetricsF fm(p.font());
    const qreal textLeft = field.left() + 10;
    // Centres the font's full height on the field. With an ascent of 9 and a descent of 3 the
    // baseline lies 3 pixels below the middle, so the text reaches 6 pixels up and 6 down from
    // there.
    const qreal baseline = field.center().y() + (fm.ascent() - fm.descent()) / 2;
    if (selected) {
        // The band follows the measured text with one pixel to spare on either side. Neither band
        // nor text is shortened or clipped here, so the address has to fit the field.
        const QRectF band(textLeft - 1, field.center().y() - fm.height() / 2,
                          fm.horizontalAdvance(address) + 2, fm.height());
        p.fillRect(band, kSelection);
        p.setPen(Qt::white);
    } else {
        p.setPen(kInk);
    }
    p.drawText(QPointF(textLeft, baseline), address);
}

// A context menu; `entries` holds "label\tshortcut", an empty entry is a separator.
QRectF contextMenu(QPainter &p, const QPointF &topLeft, qreal width, const QStringList &entries, int hot,
                   qreal rowHeight = 16)
{
    // The height must be known before the box is painted, so the entries are walked twice. The 8
    // is the padding of 4 above and below, and the 7 for a separator must match the step in the
    // drawing loop. Six rows of 16 and two separators come to 118.
    qreal height = 8;
    for (const QString &e : entries)
        height += e.isEmpty() ? 7 : rowHeight;
    const QRectF menu(topLeft, QSizeF(width, height));
    softShadow(p, menu.translated(1, 2), 3, 3, 80);
    p.setPen(QPen(QColor(0xbd, 0xbd, 0xbd), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(menu, 3, 3);
    p.setFont(pixelFont(kSans, 10.5));
    qreal y = menu.top() + 4;
    // `hot` is an index into `entries` with separators counted. One that points at a separator
    // highlights nothing, as separators skip the rest of the loop body.
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].isEmpty()) {
            p.setPen(QPen(QColor(0xe0, 0xe0, 0xe0), 1));
            p.drawLine(QPointF(menu.left() + 1, y + 3.5), QPointF(menu.right() - 1, y + 3.5));
            y += 7;
            continue;
        }
        // One pixel narrower than the menu on both sides, so the highlight does not paint over the
        // border.
        const QRectF row(menu.left() + 1, y, width - 2, rowHeight);
        if (i == hot) {
            p.setPen(Qt::NoPen);
            p.setBrush(kHover);
            p.drawRect(row);
        }
        // An entry without a tab gives a single part and gets no shortcut. The first part exists
        // because empty entries were dealt with above.
        const QStringList parts = entries[i].split(QLatin1Char('\t'));
        p.setPen(i == hot ? QColor(0x50, 0x00, 0x50) : kInk);
        p.drawText(row.adjusted(12, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, parts[0]);
        if (parts.size() > 1) {
            p.setPen(QColor(0x80, 0x80, 0x80));
            p.drawText(row.adjusted(12, 0, -10, 0), Qt::AlignVCenter | Qt::AlignRight, parts[1]);
        }
        y += rowHeight;
    }
    // The rectangle lets callers place the pointer and step marks relative to the menu.
    return menu;
}

// The usual arrow pointer, tip at `tip`.
void mousePointer(QPainter &p, const QPointF &tip)
{
    QPainterPath arrow;
    // The outline is built with its tip at the origin, so moving it by `tip` puts the tip exactly
    // on that point.
    arrow.moveTo(0, 0);
    arrow.lineTo(0, 15);
    arrow.lineTo(3.6, 11.6);
    arrow.lineTo(6.2, 17.4);
    arrow.lineTo(8.6, 16.4);
    arrow.lineTo(6.1, 10.8);
    arrow.lineTo(11, 10.8);
    arrow.closeSubpath();
    arrow.translate(tip);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawPath(arrow.translated(1, 1.2));
    p.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::white);
    p.drawPath(arrow);
}

// A numbered step mark in the brand colour.
void stepBadge(QPainter &p, const QPointF &centre, int number)
{
    // The box is centred one pixel below the badge, and its radius of half the side turns it into
    // a circle. The shadow therefore shows mostly along the lower edge.
    softShadow(p, QRectF(centre.x() - 7, centre.y() - 6, 14, 14), 7, 1.5, 60);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(kPurple);
    p.drawEllipse(centre, 7.5, 7.5);
    p.setPen(Qt::white);
    p.setFont(pixelFont(kCarlito, 11, QFont::Bold));
    p.drawText(QRectF(centre.x() - 7, centre.y() - 7, 14, 14.5), Qt::AlignCenter, QString::number(number));
}

// Grey bars that stand for lines of text too small to read.
void textLines(QPainter &p, qreal left, qreal top, qreal width, int lines, qreal pitch, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    for (int i = 0; i < lines; ++i) {
        // The last bar is 60 percent wide, like the end of a paragraph. The others cycle through
        // 92, 100 and 96 percent: at width 160 that is 147.2, 160 and 153.6. The pattern depends
        // on the index alone, so the picture comes out the same on each run.
        const qreal w = (i == lines - 1) ? width * 0.6 : width * (0.92 + 0.08 * ((i * 5) % 3) / 2.0);
        p.drawRoundedRect(QRectF(left, top + i * pitch, w, 3), 1.5, 1.5);
    }
}

} // namespace

// Paints from back to front: window, shop page, address field, menu, pointer, step marks. Later
// parts cover earlier ones, so the order matters. Coordinates are logical pixels and `scale`
// affects the canvas alone.
QImage drawWebsiteCopy(int scale)
{
    QImage canvas = opaqueCanvas(QSize(337, 180), scale, Qt::white);
    QPainter p;
    beginPainter(p, canvas);
    // The half-pixel origin lets the one-pixel outline fill whole pixels at scale 1: the left edge
    // at 6.5 covers 6 to 7.
    const QRectF frame(6.5, 5.5, 324, 166);
    const QRectF page = browserWindow(p, frame, QStringLiteral("Example Shop \u2013 Fine Loose-Leaf Teas"),
                                      QColor(0x2e, 0x8b, 0x57), QStringLiteral("E"));

    // The shop's own page, only sketched: name, menu, a picture and some text.
    p.save();
    p.setClipRect(page);
    p.setPen(QColor(0x2e, 0x7d, 0x4f));
    p.setFont(pixelFont(kCarlito, 14, QFont::Bold));
    p.drawText(QPointF(page.left() + 14, page.top() + 20), QStringLiteral("Example Shop"));
    p.setPen(QColor(0x70, 0x70, 0x70));
    p.setFont(pixelFont(kSans, 9));
    p.drawText(QRectF(page.left(), page.top() + 8, page.width() - 14, 14), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Teas    Gifts    Brewing    About"));
    const QRectF hero(page.left() + 14, page.top() + 30, 118, 76);
    QLinearGradient sky(0, hero.top(), 0, hero.bottom());
    sky.setColorAt(0, QColor(0xd9, 0xee, 0xdc));
    sky.setColorAt(1, QColor(0xa9, 0xd4, 0xb0));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRoundedRect(hero, 3, 3);
    // Rows of tea bushes on a hillside.
    p.setClipRect(hero.intersected(page));
    for (int i = 0; i < 4; ++i) {
        QPainterPath hill;
        // Each hill starts 12 pixels lower and is filled down to the picture's bottom, covering
        // the lower part of the one before. Drawn in this order they leave four bands, darkening
        // from back to front as the mix runs from 0 to 1.
        const qreal y = hero.top() + 34 + i * 12;
        hill.moveTo(hero.left(), y + 8);
        hill.cubicTo(hero.left() + 40, y - 6, hero.left() + 80, y + 10, hero.right(), y - 2);
        hill.lineTo(hero.right(), hero.bottom());
        hill.lineTo(hero.left(), hero.bottom());
        hill.closeSubpath();
        p.setBrush(mix(QColor(0x6c, 0xb3, 0x78), QColor(0x2f, 0x72, 0x45), i / 3.0));
        p.drawPath(hill);
    }
    p.setClipRect(page);
    p.setPen(QColor(0x33, 0x33, 0x33));
    p.setFont(pixelFont(kCarlito, 11, QFont::Bold));
    p.drawText(QPointF(hero.right() + 12, hero.top() + 9), QStringLiteral("Fresh from the garden"));
    textLines(p, hero.right() + 12, hero.top() + 16, 160, 6, 8, QColor(0xd3, 0xd3, 0xd3));
    p.restore();

    // The address selected by a click, and the menu of a right click on it.
    const QRectF field(frame.left() + 70, frame.top() + 29, frame.width() - 80, 17);
    // The field lies in the toolbar, above the page area, so it can be drawn only after the
    // restore has lifted the page clip.
    addressField(p, field, QStringLiteral("http://www.example-shop.test/"), true);
    // The highlighted index counts the separator: Undo is 0, the separator 1, Cut 2 and Copy 3.
    const QRectF menu =
        contextMenu(p, QPointF(150, 54), 132,
                    {QStringLiteral("Undo\tCtrl+Z"), QString(), QStringLiteral("Cut\tCtrl+X"),
                     QStringLiteral("Copy\tCtrl+C"), QStringLiteral("Paste\tCtrl+V"),
                     QStringLiteral("Delete"), QString(), QStringLiteral("Select All\tCtrl+A")},
                    3);
    mousePointer(p, QPointF(menu.left() + 58, 94));
    stepBadge(p, QPointF(field.right() - 11, field.center().y()), 1);
    stepBadge(p, QPointF(menu.left() - 1, 95), 2);
    p.end();
    return finished(canvas);
}

// Follows the same back-to-front order as drawWebsiteCopy, but here the steps happen inside the
// page, so the address field is drawn unselected.
QImage drawCompetitorCopy(int scale)
{
    QImage canvas = opaqueCanvas(QSize(373, 195), scale, Qt::white);
    QPainter p;
    beginPainter(p, canvas);
    const QRectF frame(6.5, 5.5, 360, 182);
    const QRectF page = browserWindow(p, frame, QStringLiteral("loose leaf tea - Search"),
                                      QColor(0x42, 0x6a, 0xc8), QStringLiteral("s"));
    const QRectF field(frame.left() + 70, frame.top() + 29, frame.width() - 80, 17);
    addressField(p, field, QStringLiteral("http://search.example/?q=loose+leaf+tea"), false);

    p.save();
    // Titles and snippets are drawn at full length without eliding; this clip cuts off whatever
    // runs past the page.
    p.setClipRect(page);
    // The search box.
    const qreal left = page.left() + 14;
    p.setFont(pixelFont(kCarlito, 15, QFont::Bold, true));
    p.setPen(QColor(0x42, 0x6a, 0xc8));
    p.drawText(QPointF(left, page.top() + 18), QStringLiteral("search"));
    const QRectF box(left + 52, page.top() + 5, 190, 18);
    p.setPen(QPen(QColor(0xc4, 0xc7, 0xcc), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(box, 9, 9);
    p.setPen(kInk);
    p.setFont(pixelFont(kSans, 10));
    p.drawText(box.adjusted(10, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("loose leaf tea"));
    p.setPen(QPen(QColor(0x42, 0x6a, 0xc8), 1.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(box.right() - 13, box.center().y() - 1), 3.5, 3.5);
    // The handle starts 2.5 pixels right of and below the circle's centre, about 3.5 away along
    // the diagonal, and so meets the rim.
    p.drawLine(QPointF(box.right() - 10.5, box.center().y() + 1.5),
               QPointF(box.right() - 7.5, box.center().y() + 4.5));
    p.setPen(QColor(0x70, 0x75, 0x7a));
    p.setFont(pixelFont(kSans, 8.5));
    p.drawText(QPointF(left, page.top() + 35), QStringLiteral("About 1,240,000 results (0.41 seconds)"));

    // The results: a title link, the site's address, a line of its text.
    struct Result {
        QString title, site, snippet;
    };
    // The site names end in .test, a top-level domain reserved for testing, so they cannot belong
    // to registered sites.
    const Result results[] = {
        {QStringLiteral("The Tea Caddy Company | Buy Loose Leaf Tea"), QStringLiteral("www.teacaddy-co.test"),
         QStringLiteral("Award-winning black, green and oolong teas delivered to your door.")},
        {QStringLiteral("Leaf & Kettle \u2013 Loose Leaf Tea Online"),
         QStringLiteral("www.leafandkettle.test \u203a teas"),
         QStringLiteral("Over 200 loose leaf teas, blended in small batches and sent out fresh.")},
        {QStringLiteral("Green Hill Teas \u2013 Oolong, Green & Black Teas"),
         QStringLiteral("www.greenhillteas.test \u203a shop"),
         QStringLiteral("Single-estate teas from growers we know by name. Free samples.")},
    };
    const QFont titleFont = pixelFont(kSans, 11.5);
    const QFont smallFont = pixelFont(kSans, 9);
    qreal y = page.top() + 52;
    QRectF hotTitle;
    // Titles sit 38 pixels apart, with the site 12 and the snippet 24 below. The page is 130 high,
    // so the third title at 128 still shows while its site at 140 and snippet at 152 are clipped,
    // as on a page that scrolls on.
    for (int i = 0; i < 3; ++i) {
        // A copy, so the underline stays on the first title.
        QFont f = titleFont;
        f.setUnderline(i == 0);
        p.setFont(f);
        p.setPen(i == 0 ? QColor(0x5a, 0x1f, 0xa8) : QColor(0x1a, 0x3d, 0xb8));
        p.drawText(QPointF(left, y), results[i].title);
        if (i == 0)
            hotTitle = QRectF(left, y - 10, QFontMetricsF(f).horizontalAdvance(results[i].title), 13);
        p.setFont(smallFont);
        p.setPen(QColor(0x0b, 0x7a, 0x3b));
        p.drawText(QPointF(left, y + 12), results[i].site);
        p.setPen(QColor(0x55, 0x58, 0x5c));
        p.drawText(QPointF(left, y + 24), results[i].snippet);
        y += 38;
    }
    p.restore();

    // A right click on the first title: its menu, with the copy command under the pointer.
    const QPointF click(hotTitle.left() + 112, hotTitle.center().y() + 1);
    // Used for the menu and for `copyRow`, so both agree on the row height.
    const qreal row = 15;
    const QRectF menu =
        contextMenu(p, click + QPointF(2, 2), 160,
                    {QStringLiteral("Open link in new tab"), QStringLiteral("Open link in new window"),
                     QString(), QStringLiteral("Save link as\u2026"), QStringLiteral("Copy link address")},
                    4, row);
    // Repeats contextMenu's layout to find the middle of the last row: padding 4, two rows, a
    // separator of 7, one more row and half a row, or 63.5 pixels below the menu's top. Change it
    // together with the entries above or the spacing in contextMenu, or the pointer and second
    // mark miss the copy command.
    const qreal copyRow = menu.top() + 4 + row * 2 + 7 + row + row / 2;
    mousePointer(p, QPointF(menu.left() + 118, copyRow - 2));
    stepBadge(p, QPointF(hotTitle.right() + 11, hotTitle.center().y()), 1);
    stepBadge(p, QPointF(menu.right() + 4, copyRow), 2);
    // The painter is ended before the canvas is copied out through finished.
    p.end();
    return finished(canvas);
}

} // namespace tavik::pictures
