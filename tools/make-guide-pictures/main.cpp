// Draws the three diagrams of the user guide (at 100 % and, as name@2x.png, at 200 %) and the help
// window's icon (16, 24 and 32 pixels) into the folder given on the command line.
//
// Every drawing works in the picture's logical pixels; the 200 % rendition paints the same strokes into
// an image with twice the pixels, so it is sharp rather than enlarged.
#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QtMath>
#include <cstdio>
#include <functional>

namespace {

const QColor Ink(0x2b, 0x2f, 0x36);
const QColor Muted(0x6b, 0x72, 0x80);
const QColor Rule(0xc9, 0xcf, 0xd8);
const QColor Paper(0xf6, 0xf8, 0xfb);
const QColor Blue(0x2f, 0x6f, 0xd6);
const QColor Green(0x2e, 0x9d, 0x5b);
const QColor Amber(0xe0, 0x9a, 0x1f);
const QColor Red(0xd6, 0x45, 0x41);
const QColor Purple(0x8a, 0x4f, 0xc6);
const QColor Teal(0x1f, 0x9a, 0xa8);

// Both font() and the installation check in main() read this name, so a change here moves the two
// together.
QString g_family = QStringLiteral("Carlito");

// The size is rounded to whole pixels because setPixelSize() takes an int: qRound(12.5) is 13, so
// 12.5 and 13 give the same size. Hinting is turned down because it fits glyphs to the pixel grid,
// which differs between the 100 % and 200 % renditions and could shift text against the shapes
// around it.
QFont font(qreal pixelSize, bool bold = false, bool italic = false)
{
    QFont f(g_family);
    f.setPixelSize(qRound(pixelSize));
    f.setBold(bold);
    f.setItalic(italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Each channel moves the given share of its distance to 1. Blue's red channel is 0x2f, about 0.18,
// so an amount of 0.88 lifts it to about 0.90. The amount has to stay between 0 and 1 to keep the
// channels in the range fromRgbF() accepts. The result is opaque, as no alpha is passed on.
QColor tint(const QColor &c, qreal amount)
{
    // Mixes the colour with white: 0 keeps it, 1 gives white.
    return QColor::fromRgbF(c.redF() + (1 - c.redF()) * amount, c.greenF() + (1 - c.greenF()) * amount,
                            c.blueF() + (1 - c.blueF()) * amount);
}

// Only the direction of `from` counts, not its distance: the head is a triangle with its point on
// `tip` and two side edges of length `size`, each 0.42 radians (about 24 degrees) off the line
// back to `from`. It changes the painter's pen and brush and does not restore them, so callers set
// their own before drawing on.
void arrowHead(QPainter &p, QPointF tip, QPointF from, const QColor &color, qreal size = 9)
{
    const QLineF back(tip, from);
    const qreal angle = qDegreesToRadians(back.angle());
    // QLineF::angle() counts anticlockwise with y pointing up, while the painter's y points down,
    // hence the minus before the sine. The same sign flip appears wherever a point is placed by
    // angle in the drawings below.
    auto corner = [&](qreal delta) {
        return tip + QPointF(std::cos(angle + delta) * size, -std::sin(angle + delta) * size);
    };
    QPolygonF head;
    head << tip << corner(0.42) << corner(-0.42);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(head);
}

// ---------------------------------------------------------------------------------------------------
// Tip 1: every part of a page feeds the one topic that the page as a whole is about.

void drawHolistic(QPainter &p)
{
    // Has to match the size main() passes to render() for this picture, since the image is made
    // from that one and the layout below from this one.
    const QSizeF size(680, 246);
    p.fillRect(QRectF(QPointF(0, 0), size), Qt::white);

    // A web page in a browser frame.
    const QRectF frame(14, 12, 250, 222);
    p.setPen(QPen(Rule, 1.2));
    p.setBrush(Paper);
    p.drawRoundedRect(frame, 8, 8);
    p.setBrush(QColor(0xe4, 0xe8, 0xee));
    QPainterPath bar;
    bar.addRoundedRect(QRectF(frame.left(), frame.top(), frame.width(), 24), 8, 8);
    bar.addRect(QRectF(frame.left(), frame.top() + 14, frame.width(), 10));
    p.setPen(Qt::NoPen);
    p.drawPath(bar.simplified());
    for (int i = 0; i < 3; ++i) {
        p.setBrush(QList<QColor>{Red, Amber, Green}[i]);
        p.drawEllipse(QPointF(frame.left() + 13 + i * 12, frame.top() + 12), 3.6, 3.6);
    }
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(frame.left() + 52, frame.top() + 6, frame.width() - 62, 12), 6, 6);

    // The name is more than a label: the loop below compares it with fixed strings to pick the
    // miniature for each box, so renaming a part also means changing those comparisons. The colour
    // is used again for the part's ring arc and its arrow.
    struct Part {
        QString name;
        QColor color;
        QRectF box;
    };
    const qreal x = frame.left() + 12, w = frame.width() - 24;
    // The order runs from top to bottom and also decides the clockwise order of the ring arcs and
    // the landing points of the arrows. The boxes are stacked by hand with gaps of 8: Title ends
    // at 44 + 24 = 68 and Headings starts at 76. A taller box means moving all boxes below it.
    const QList<Part> parts = {
        {QStringLiteral("Title"), Blue, QRectF(x, 44, w, 24)},
        {QStringLiteral("Headings"), Purple, QRectF(x, 76, w, 22)},
        {QStringLiteral("Paragraphs"), Teal, QRectF(x, 106, w, 44)},
        {QStringLiteral("Pictures & captions"), Amber, QRectF(x, 158, w, 38)},
        {QStringLiteral("Link texts"), Green, QRectF(x, 204, w, 22)},
    };

    // What each part looks like on the page: bars of text, a picture, underlined links.
    for (const Part &part : parts) {
        p.setPen(QPen(tint(part.color, 0.35), 1));
        p.setBrush(tint(part.color, 0.88));
        p.drawRoundedRect(part.box, 4, 4);
        p.setPen(Qt::NoPen);
        p.setBrush(tint(part.color, 0.55));
        // The miniatures start at fixed offsets from the left of this inner box (92 or more) to
        // leave room for the label that is drawn there last.
        const QRectF inner = part.box.adjusted(8, 0, -8, 0);
        if (part.name == QLatin1String("Paragraphs")) {
            // Four bars, 9 apart, the last at 55 % of the width like the end of a paragraph. The
            // last one ends 8 + 3 * 9 + 4 = 39 below the top of a box 44 high.
            for (int line = 0; line < 4; ++line)
                p.drawRoundedRect(QRectF(inner.left() + 104, part.box.top() + 8 + line * 9,
                                         (line == 3 ? 0.55 : 1.0) * (inner.width() - 104), 4),
                                  2, 2);
        } else if (part.name == QLatin1String("Pictures & captions")) {
            const QRectF pic(inner.right() - 44, part.box.top() + 5, 40, 20);
            p.drawRect(pic);
            p.setBrush(Qt::white);
            QPolygonF hill;
            hill << QPointF(pic.left() + 4, pic.bottom() - 3) << QPointF(pic.left() + 16, pic.top() + 7)
                 << QPointF(pic.left() + 24, pic.top() + 13) << QPointF(pic.left() + 30, pic.top() + 9)
                 << QPointF(pic.right() - 3, pic.bottom() - 3);
            p.drawPolygon(hill);
            // The hill was painted with a white brush, so the part's tint has to be set again for
            // the caption bar.
            p.setBrush(tint(part.color, 0.55));
            p.drawRoundedRect(QRectF(inner.left() + 132, part.box.center().y() - 2, 40, 4), 2, 2);
        } else if (part.name == QLatin1String("Link texts")) {
            p.setPen(QPen(part.color, 1.4));
            for (int i = 0; i < 3; ++i) {
                const qreal lx = inner.left() + 92 + i * 44;
                p.drawLine(QPointF(lx, part.box.center().y() + 4),
                           QPointF(lx + 34, part.box.center().y() + 4));
            }
        } else {
            const qreal barWidth = part.name == QLatin1String("Title") ? 0.9 : 0.75;
            p.drawRoundedRect(
                QRectF(inner.left() + 92, part.box.center().y() - 3, barWidth * (inner.width() - 92), 6), 3,
                3);
        }
        p.setPen(part.color.darker(125));
        p.setFont(font(12.5, true));
        // The pictures label is broken over two lines to stay narrow beside its miniature; the
        // part's name itself stays whole because the comparisons above depend on it.
        p.drawText(inner.adjusted(0, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   part.name == QLatin1String("Pictures & captions") ? QStringLiteral("Pictures,\ncaptions")
                                                                     : part.name);
    }

    // The topic: a ring made of the same colours, one arc for each part.
    const QPointF hub(548, 123);
    const qreal outer = 92, inner = 72;
    // Qt counts arc angles anticlockwise from three o'clock, so 90 is the top and the negative
    // sweep goes clockwise. With five parts the span is 72 degrees and the arcs start at 90, 18,
    // -54, -126 and -198.
    qreal start = 90;
    const qreal span = 360.0 / parts.size();
    for (const Part &part : parts) {
        QPainterPath arc;
        const QRectF o(hub.x() - outer, hub.y() - outer, 2 * outer, 2 * outer);
        const QRectF i(hub.x() - inner, hub.y() - inner, 2 * inner, 2 * inner);
        // Traces one ring segment: along the outer edge clockwise, then back along the inner edge.
        // arcTo() joins the two with a straight line by itself, and closing the path adds the
        // other straight side. The white pen then leaves a thin gap between neighbours.
        arc.arcMoveTo(o, start);
        arc.arcTo(o, start, -span);
        arc.arcTo(i, start - span, span);
        arc.closeSubpath();
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(part.color);
        p.drawPath(arc);
        start -= span;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Paper);
    p.drawEllipse(hub, inner - 3, inner - 3);
    p.setPen(Ink);
    p.setFont(font(17, true));
    p.drawText(QRectF(hub.x() - 64, hub.y() - 44, 128, 22), Qt::AlignCenter, QStringLiteral("One topic"));
    p.setPen(Muted);
    p.setFont(font(12.5, false, true));
    p.drawText(QRectF(hub.x() - 62, hub.y() - 20, 124, 52), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("what the page\nas a whole\nis about"));

    // Every part flows into the topic.
    for (int k = 0; k < parts.size(); ++k) {
        const Part &part = parts[k];
        const QPointF from(part.box.right() + 4, part.box.center().y());
        // Spreads the arrow tips over the left side of the ring, 17 degrees apart: part 0 lands at
        // 146 degrees (upper left), part 2 at 180 and part 4 at 214 (lower left), so the arrows
        // keep the order of the boxes and do not cross. The 2 is the middle index of five parts
        // and has to change with their number.
        const qreal angle = qDegreesToRadians(180.0 + (k - 2) * 17.0);
        const QPointF to = hub + QPointF(std::cos(angle) * (outer + 8), -std::sin(angle) * (outer + 8));
        QPainterPath curve(from);
        // The curve leaves the box level. The second control point is moved away from the hub's
        // height by 0.4 of the tip's offset, so the outer arrows come in at a slant towards the
        // hub: a tip 56 above the hub gets a control point another 22 higher.
        curve.cubicTo(from + QPointF(80, 0), to + QPointF(-70, (to.y() - hub.y()) * 0.4), to);
        p.setPen(QPen(tint(part.color, 0.15), 2.2, Qt::SolidLine, Qt::RoundCap));
        // drawPath() also fills with the current brush, and arrowHead() leaves one set from the
        // previous round, so it has to be cleared each time.
        p.setBrush(Qt::NoBrush);
        p.drawPath(curve);
        // The head takes its direction from a point near the end of the curve; the start of the
        // curve would give the direction of the straight chord instead.
        arrowHead(p, to, curve.pointAtPercent(0.94), tint(part.color, 0.15));
    }

    p.setPen(Muted);
    p.setFont(font(12, false, true));
    p.drawText(QRectF(270, 24, 180, 20), Qt::AlignHCenter | Qt::AlignVCenter,
               QStringLiteral("read together, as a whole"));
    p.drawText(QRectF(440, 222, 216, 20), Qt::AlignHCenter | Qt::AlignVCenter,
               QStringLiteral("decides the searches it can rank for"));
}

// ---------------------------------------------------------------------------------------------------
// Tip 3: the relevancy bases around one keyword, how well a page covers each, and the best competitor.

void drawRelevancy(QPainter &p)
{
    // Has to agree with the size main() gives to render() for this picture.
    const QSizeF size(680, 680);
    p.fillRect(QRectF(QPointF(0, 0), size), Qt::white);

    p.setPen(Ink);
    p.setFont(font(22, true));
    p.drawText(QRectF(0, 14, size.width(), 30), Qt::AlignCenter,
               QStringLiteral("Relevancy bases of one keyword"));
    p.setPen(Muted);
    p.setFont(font(14, false, true));
    p.drawText(QRectF(0, 44, size.width(), 22), Qt::AlignCenter,
               QStringLiteral("how far your page covers each base, against the best competing page"));

    struct Base {
        QString name;
        int yours; // 0 missing, 1 mentioned, 2 explained, 3 in depth
        // Same scale as `yours`; it sets how many rings out the dashed outline runs for this base.
        int competitor;
    };
    // The bases go clockwise from twelve o'clock in this order. Their number sets the angle of
    // each wedge, 360 / 8 = 45 degrees here.
    const QList<Base> bases = {
        {QStringLiteral("Sizes"), 3, 3},    {QStringLiteral("Materials"), 3, 2},
        {QStringLiteral("Prices"), 2, 3},   {QStringLiteral("Delivery"), 1, 3},
        {QStringLiteral("Assembly"), 2, 2}, {QStringLiteral("Foundations"), 0, 2},
        {QStringLiteral("Security"), 1, 1}, {QStringLiteral("Care and\ntreatment"), 3, 2},
    };

    const QPointF c(340, 350);
    const qreal hubRadius = 72, ring = 54;
    // One ring for each step above 0 on the coverage scale. A further level also needs a name in
    // ringNames, which is indexed by level, and room around the wheel: the radius is now 72 + 3 *
    // 54 = 234.
    const int levels = 3;
    const qreal outer = hubRadius + levels * ring;
    const qreal span = 360.0 / bases.size();
    // The colour depends on the level a base reaches as a whole, not on the ring being painted, so
    // all bands of one base share a hue.
    auto colorFor = [](int level) { return level >= 3 ? Green : level == 2 ? Amber : Red; };
    auto circle = [&](qreal r) { return QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r); };
    // A ring segment between radii r0 and r1. It starts at a0 degrees and a positive sweep goes
    // anticlockwise.
    auto wedge = [&](qreal r0, qreal r1, qreal a0, qreal sweep) {
        QPainterPath path;
        path.arcMoveTo(circle(r1), a0);
        path.arcTo(circle(r1), a0, sweep);
        path.arcTo(circle(r0), a0 + sweep, -sweep);
        path.closeSubpath();
        return path;
    };

    // Empty rings first, so a base that is not covered still shows where it belongs.
    for (int k = 0; k < bases.size(); ++k) {
        // Bases go clockwise but wedge() sweeps anticlockwise, so the start angle is the far edge
        // of the wedge. Base 0 starts at 90 - 45 = 45 and sweeps up to 90, which puts it just
        // right of twelve o'clock.
        const qreal a0 = 90 - (k + 1) * span;
        for (int level = 0; level < levels; ++level) {
            p.setPen(QPen(Rule, 1));
            p.setBrush(Paper);
            p.drawPath(wedge(hubRadius + level * ring, hubRadius + (level + 1) * ring, a0, span));
        }
    }
    // The page's coverage: filled bands from the hub out.
    for (int k = 0; k < bases.size(); ++k) {
        const Base &b = bases[k];
        const qreal a0 = 90 - (k + 1) * span;
        for (int level = 0; level < b.yours; ++level) {
            p.setPen(QPen(Qt::white, 1.5));
            // Bands get stronger towards the rim: with three levels the amounts of white are 0.54,
            // 0.32 and 0.10 from the hub out. A base that is only mentioned has just the palest
            // band.
            p.setBrush(tint(colorFor(b.yours), 0.1 + 0.22 * (levels - 1 - level)));
            // Starting 1.2 degrees late and sweeping 2.4 less leaves a small gap on both sides,
            // where the empty ring beneath shows through.
            p.drawPath(wedge(hubRadius + level * ring, hubRadius + (level + 1) * ring, a0 + 1.2, span - 2.4));
        }
        // With level 0 the loop above paints nothing, so the innermost ring gets a dashed frame
        // and a word instead. The frame is set in by 2 pixels and 2 degrees to stay clear of the
        // ring's own lines.
        if (b.yours == 0) {
            p.setPen(QPen(Red, 2, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawPath(wedge(hubRadius + 2, hubRadius + ring - 2, a0 + 2, span - 4));
            p.setPen(Red);
            p.setFont(font(13, true));
            const qreal mid = qDegreesToRadians(a0 + span / 2);
            const qreal r = hubRadius + ring / 2;
            p.drawText(QRectF(c.x() + std::cos(mid) * r - 30, c.y() - std::sin(mid) * r - 10, 60, 20),
                       Qt::AlignCenter, QStringLiteral("gap"));
        }
    }
    // The best competitor's coverage: one dashed outline around the wheel.
    QPainterPath outline;
    for (int k = 0; k < bases.size(); ++k) {
        // This path goes clockwise, so unlike the wedges it starts at the near edge of each base:
        // 90 for base 0, 45 for base 1.
        const qreal a0 = 90 - k * span;
        const qreal r = hubRadius + bases[k].competitor * ring;
        if (k == 0)
            outline.arcMoveTo(circle(r), a0);
        else
            outline.lineTo(
                c + QPointF(std::cos(qDegreesToRadians(a0)) * r, -std::sin(qDegreesToRadians(a0)) * r));
        outline.arcTo(circle(r), a0, -span);
    }
    outline.closeSubpath();
    p.setPen(QPen(Ink, 2.2, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin));
    // Without this the outline would be filled and hide the coverage painted beneath it.
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);

    // Hub: the keyword itself.
    p.setPen(Qt::NoPen);
    p.setBrush(Blue);
    p.drawEllipse(c, hubRadius - 4, hubRadius - 4);
    p.setPen(Qt::white);
    p.setFont(font(18, true));
    p.drawText(QRectF(c.x() - 64, c.y() - 24, 128, 26), Qt::AlignCenter, QStringLiteral("garden sheds"));
    p.setFont(font(13, false, true));
    p.drawText(QRectF(c.x() - 64, c.y() + 2, 128, 20), Qt::AlignCenter, QStringLiteral("main keyword"));

    // Names of the bases around the rim.
    for (int k = 0; k < bases.size(); ++k) {
        // The middle of the wedge, 67.5 degrees for base 0; this has to follow the same clockwise
        // order as the wedges so that each name stands beside its own base.
        const qreal mid = qDegreesToRadians(90 - (k + 0.5) * span);
        const QPointF at = c + QPointF(std::cos(mid) * (outer + 30), -std::sin(mid) * (outer + 30));
        p.setPen(Ink);
        p.setFont(font(16, true));
        p.drawText(QRectF(at.x() - 60, at.y() - 22, 120, 44), Qt::AlignCenter, bases[k].name);
    }

    // Ring scale along the gap at twelve o'clock.
    p.setFont(font(13, false, true));
    p.setPen(Muted);
    const QStringList ringNames = {QStringLiteral("mentioned"), QStringLiteral("explained"),
                                   QStringLiteral("in depth")};
    for (int level = 0; level < levels; ++level) {
        const qreal r = hubRadius + (level + 0.5) * ring;
        // The origin moves to the middle of one ring, so the label can use the same small
        // rectangle each time. Restoring the painter undoes the shift, which would otherwise add
        // up from ring to ring.
        p.save();
        p.translate(c + QPointF(0, -r));
        p.setPen(Qt::NoPen);
        // Partly see-through white, so the text is readable while the lines below still show
        // faintly.
        p.setBrush(QColor(255, 255, 255, 200));
        const QRectF label(-36, -9, 72, 18);
        p.drawRoundedRect(label, 4, 4);
        p.setPen(Muted);
        p.drawText(label, Qt::AlignCenter, ringNames[level]);
        p.restore();
    }

    // Legend.
    const qreal ly = 636;
    struct Key {
        QColor color;
        QString text;
        bool dashed;
    };
    const QList<Key> keys = {{Green, QStringLiteral("covered in depth"), false},
                             {Amber, QStringLiteral("explained"), false},
                             {Red, QStringLiteral("thin or missing"), false},
                             {Ink, QStringLiteral("best competitor"), true}};
    // Has to be set before the widths are measured, as the metrics below are taken from the
    // painter's current font.
    p.setFont(font(14));
    qreal lx = 0;
    QList<qreal> widths;
    // Each entry takes 26 for the swatch and its gap, the text, and 26 of space before the next
    // entry.
    for (const Key &key : keys)
        widths << 26 + QFontMetricsF(p.font()).horizontalAdvance(key.text) + 26;
    for (qreal w : widths)
        lx += w;
    // Up to here lx holds the sum of the widths; now it becomes the left edge of the centred row.
    // The 26 is the space behind the last entry, which should not count: a sum of 600 gives (680 -
    // 600 + 26) / 2 = 53, and the visible 574 pixels leave 53 on the right as well.
    lx = (size.width() - lx + 26) / 2;
    for (int i = 0; i < keys.size(); ++i) {
        const Key &key = keys[i];
        if (key.dashed) {
            p.setPen(QPen(key.color, 2.2, Qt::DashLine));
            p.drawLine(QPointF(lx, ly + 9), QPointF(lx + 18, ly + 9));
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(tint(key.color, 0.1));
            p.drawRoundedRect(QRectF(lx, ly + 2, 16, 14), 3, 3);
        }
        p.setPen(Ink);
        p.drawText(QRectF(lx + 24, ly, widths[i], 18), Qt::AlignLeft | Qt::AlignVCenter, key.text);
        lx += widths[i];
    }
}

// ---------------------------------------------------------------------------------------------------
// Tip 4: three wordings of one sentence carry the same four ideas, and are recognised as one content.

struct Run {
    QString text;
    int idea; // -1 plain words, otherwise the index of the idea the words carry
};

// The position is the idea's number: it is what Run::idea refers to, and the list of ideas in
// drawRestructuring() has to keep the same order. The colours must be defined above this line,
// since globals in one source file are initialised from top to bottom.
const QList<QColor> IdeaColors = {Blue, Green, Amber, Purple};

// Lays out runs of words inside `box`, wrapping at word boundaries, with each idea on a tinted marker.
// Returns the height used.
qreal drawRuns(QPainter &p, const QRectF &box, const QList<Run> &runs, bool paint)
{
    const QFontMetricsF fm(p.font());
    const qreal lineHeight = fm.height() + 5;
    qreal x = box.left(), y = box.top();
    for (const Run &run : runs) {
        const QStringList words = run.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (int i = 0; i < words.size(); ++i) {
            const QString word = words[i];
            const qreal w = fm.horizontalAdvance(word);
            // The first word of a line is never moved down, so a word wider than the box overflows
            // it instead of leaving an empty line behind.
            if (x > box.left() && x + w > box.right()) {
                x = box.left();
                y += lineHeight;
            }
            if (paint) {
                if (run.idea >= 0) {
                    // The marker also covers the space before the next word of the same run, so an
                    // idea of several words gets one unbroken band. The last word stops short of
                    // the space that separates it from the next run.
                    const bool joinNext = i + 1 < words.size();
                    const qreal extra = joinNext ? fm.horizontalAdvance(QLatin1Char(' ')) : 0;
                    p.setPen(Qt::NoPen);
                    p.setBrush(tint(IdeaColors[run.idea], 0.78));
                    p.drawRect(QRectF(x - 1.5, y + 1, w + extra + 3, fm.height() + 1));
                    p.setPen(QPen(IdeaColors[run.idea], 2));
                    p.drawLine(QPointF(x - 1.5, y + fm.height() + 2),
                               QPointF(x + w + extra + 1.5, y + fm.height() + 2));
                }
                p.setPen(Ink);
                // Drawing at a point places the baseline there, hence the ascent; the extra 1
                // matches the top of the marker.
                p.drawText(QPointF(x, y + fm.ascent() + 1), word);
            }
            x += w + fm.horizontalAdvance(QLatin1Char(' '));
        }
    }
    // y is the top of the last line, so one more line height is added. With no words at all the
    // result is still one line.
    return y + lineHeight - box.top();
}

void drawRestructuring(QPainter &p)
{
    // Has to agree with the size main() gives to render(). The cards grow with their text and are
    // not checked against this height, so longer sentences or a wider font can push the last one
    // past the bottom.
    const QSizeF size(680, 340);
    p.fillRect(QRectF(QPointF(0, 0), size), Qt::white);

    struct Version {
        QString label;
        QList<Run> runs;
    };
    // Each version uses each of the ideas 0 to 3 exactly once. The ticks and the \"4 of 4\" text
    // further down are fixed and not counted from these lists, so they have to be changed by hand
    // if an idea is dropped or a version added.
    const QList<Version> versions = {
        {QStringLiteral("Original"),
         {{QStringLiteral("Our"), -1},
          {QStringLiteral("oak sheds"), 0},
          {QStringLiteral("are"), -1},
          {QStringLiteral("delivered free"), 1},
          {QStringLiteral("and"), -1},
          {QStringLiteral("built on site"), 2},
          {QStringLiteral("within a week."), 3}}},
        {QStringLiteral("Clauses swapped"),
         {{QStringLiteral("Within a week,"), 3},
          {QStringLiteral("our"), -1},
          {QStringLiteral("oak sheds"), 0},
          {QStringLiteral("are"), -1},
          {QStringLiteral("built on site"), 2},
          {QStringLiteral("and"), -1},
          {QStringLiteral("delivered free of charge."), 1}}},
        {QStringLiteral("New words, passive voice"),
         {{QStringLiteral("Free delivery"), 1},
          {QStringLiteral("is included, and every"), -1},
          {QStringLiteral("oak shed"), 0},
          {QStringLiteral("is"), -1},
          {QStringLiteral("assembled at your home"), 2},
          {QStringLiteral("in seven days."), 3}}},
    };

    const qreal cardLeft = 14, cardWidth = 352, textInset = 12;
    qreal y = 14;
    QList<QPointF> exits;
    for (const Version &v : versions) {
        p.setFont(font(15));
        const QRectF textBox(cardLeft + textInset, y + 26, cardWidth - 2 * textInset, 200);
        // Measured before anything is painted, because the card needs the text's height and has to
        // be painted first to lie beneath it. The 200 in the box is only a placeholder, as
        // drawRuns() ignores the height.
        const qreal textHeight = drawRuns(p, textBox, v.runs, false);
        const QRectF card(cardLeft, y, cardWidth, 26 + textHeight + 8);
        p.setPen(QPen(Rule, 1.2));
        p.setBrush(Paper);
        p.drawRoundedRect(card, 7, 7);
        p.setPen(Muted);
        p.setFont(font(12.5, true, true));
        p.drawText(QRectF(card.left() + textInset, card.top() + 5, card.width(), 18),
                   Qt::AlignLeft | Qt::AlignVCenter, v.label);
        // The label changed the font; without setting 15 again the words would wrap differently
        // from the measured layout and no longer fit the card.
        p.setFont(font(15));
        drawRuns(p, textBox, v.runs, true);
        exits << QPointF(card.right(), card.center().y());
        y = card.bottom() + 14;
    }

    // The comparison: the ideas behind the words, found in every version.
    const QRectF engine(436, 36, 230, 210);
    p.setPen(QPen(Rule, 1.2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(engine, 9, 9);
    p.setPen(Ink);
    p.setFont(font(15, true));
    p.drawText(QRectF(engine.left(), engine.top() + 8, engine.width(), 20), Qt::AlignCenter,
               QStringLiteral("What a search engine reads"));
    const QStringList ideas = {QStringLiteral("oak sheds"), QStringLiteral("free delivery"),
                               QStringLiteral("assembly on site"), QStringLiteral("one week")};
    for (int i = 0; i < ideas.size(); ++i) {
        // Chips are 28 high and 36 apart. The fourth ends 40 + 3 * 36 + 28 = 176 below the top of
        // the panel, which is 210 high.
        const QRectF chip(engine.left() + 16, engine.top() + 40 + i * 36, engine.width() - 32, 28);
        p.setPen(Qt::NoPen);
        p.setBrush(tint(IdeaColors[i], 0.78));
        p.drawRoundedRect(chip, 14, 14);
        p.setBrush(IdeaColors[i]);
        p.drawEllipse(QPointF(chip.left() + 14, chip.center().y()), 5, 5);
        p.setPen(Ink);
        p.setFont(font(15));
        p.drawText(chip.adjusted(28, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, ideas[i]);
        // Three ticks: the idea was found in each of the three versions.
        p.setPen(QPen(IdeaColors[i].darker(120), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (int t = 0; t < 3; ++t) {
            const QPointF o(chip.right() - 58 + t * 16, chip.center().y());
            QPolygonF tick;
            tick << o + QPointF(0, 0) << o + QPointF(3.5, 4) << o + QPointF(10, -4.5);
            p.drawPolyline(tick);
        }
    }

    for (const QPointF &from : exits) {
        // Draws the arrow tips together: a card whose centre is 100 above the panel's centre gets
        // its tip only 35 above it, so the tips stay in order but close together on the panel's
        // edge.
        const QPointF to(engine.left() - 4, engine.center().y() + (from.y() - engine.center().y()) * 0.35);
        QPainterPath curve(from + QPointF(4, 0));
        // Both control points are level with their ends, so the curve leaves the card and reaches
        // the panel horizontally.
        curve.cubicTo(from + QPointF(40, 0), to - QPointF(36, 0), to);
        p.setPen(QPen(Muted, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawPath(curve);
        arrowHead(p, to, curve.pointAtPercent(0.92), Muted);
    }

    // The verdict.
    const QRectF verdict(engine.left() + 12, engine.bottom() + 18, engine.width() - 24, 56);
    p.setPen(Qt::NoPen);
    p.setBrush(Red);
    p.drawRoundedRect(verdict, 9, 9);
    p.setPen(Qt::white);
    p.setFont(font(17, true));
    p.drawText(verdict.adjusted(0, 6, 0, -26), Qt::AlignCenter, QStringLiteral("Same content"));
    p.setFont(font(13, false, true));
    p.drawText(verdict.adjusted(0, 28, 0, -6), Qt::AlignCenter,
               QStringLiteral("4 of 4 ideas match: duplicate"));
    p.setPen(QPen(Red, 2));
    // The line stops 8 above the box and the head's point reaches to 2 above it, so the head
    // covers the end of the line and its tip stays sharp.
    p.drawLine(QPointF(engine.center().x(), engine.bottom() + 2),
               QPointF(engine.center().x(), verdict.top() - 8));
    arrowHead(p, QPointF(engine.center().x(), verdict.top() - 2),
              QPointF(engine.center().x(), engine.bottom()), Red, 8);
}

// ---------------------------------------------------------------------------------------------------
// The help window's icon: a blue book with a question mark, drawn for each size rather than scaled.

QImage drawIcon(int px)
{
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it has to be cleared before painting.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qreal s = px / 32.0;
    p.scale(s, s);

    // Pages, seen at the fore-edge and the foot of the book.
    p.setPen(QPen(QColor(0x9a, 0xa3, 0xb0), 1.0 / s));
    p.setBrush(QColor(0xfb, 0xfb, 0xf8));
    p.drawRoundedRect(QRectF(6.5, 4.5, 23, 26), 2, 2);
    p.setPen(QPen(QColor(0xc4, 0xc9, 0xd1), 1.0 / s));
    // At 16 pixels these lines would be only 1.1 pixels apart and run into one another.
    if (px >= 24) {
        for (int i = 1; i <= 2; ++i)
            p.drawLine(QPointF(8, 30.5 - i * 2.2), QPointF(29, 30.5 - i * 2.2));
    }
    // Cover, with a darker spine.
    const QColor cover(0x1f, 0x5f, 0xbf);
    p.setPen(QPen(cover.darker(140), 1.0 / s));
    p.setBrush(cover);
    // Painted over the pages and offset to the upper left, so that only a strip of 3 units at the
    // right and 4 at the foot of them stays visible.
    p.drawRoundedRect(QRectF(2.5, 1.5, 24, 25), 2.5, 2.5);
    p.setPen(Qt::NoPen);
    p.setBrush(cover.darker(135));
    p.drawRoundedRect(QRectF(2.5, 1.5, 5, 25), 2.5, 2.5);
    // Squares off the right half of the spine, whose corners are rounded by the same 2.5 units, so
    // it meets the cover in a straight edge.
    p.drawRect(QRectF(5, 1.5, 2.5, 25));

    // The question mark, as strokes so it stays crisp at 16 pixels.
    const qreal stroke = px <= 16 ? 3.6 : px <= 24 ? 3.4 : 3.2;
    QPainterPath mark;
    mark.moveTo(12.0, 9.5);
    mark.cubicTo(12.0, 5.2, 21.6, 4.8, 21.6, 9.8);
    mark.cubicTo(21.6, 13.2, 17.0, 13.4, 17.0, 17.0);
    mark.lineTo(17.0, 18.0);
    p.setPen(QPen(Qt::white, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The hook is an open path, and a brush would fill the area between its ends.
    p.setBrush(Qt::NoBrush);
    p.drawPath(mark);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(17.0, 22.6), stroke * 0.62, stroke * 0.62);
    p.end();
    return image;
}

// Reports a failure and returns false without stopping the program, so the caller can go on with
// the other pictures. The folder has to exist already, as it is not created here.
bool save(const QImage &image, const QString &path)
{
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s (%dx%d)\n", qPrintable(path), image.width(), image.height());
    return true;
}

// Calls `draw` once for each scale with a fresh painter, so the function has to set up its own
// pens, brushes and fonts and draw the same thing both times. Returns true only if both files were
// written.
bool render(const QString &dir, const QString &name, QSize size, const std::function<void(QPainter &)> &draw)
{
    bool ok = true;
    for (int scale : {1, 2}) {
        QImage image(size * scale, QImage::Format_RGB32);
        // Has to be set before the painter is created: it lets the painter keep the logical
        // coordinates. For a size of 680 x 246 at scale 2 the image has 1360 x 492 pixels, but the
        // drawing still works in 680 x 246.
        image.setDevicePixelRatio(scale);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        draw(p);
        p.end();
        image.setDevicePixelRatio(1);
        const QString file = scale == 1 ? name + QStringLiteral(".png") : name + QStringLiteral("@2x.png");
        // save() comes first in the condition, so the second file is still written when the first
        // one failed; the other way round, && would skip it.
        ok = save(image, QDir(dir).filePath(file)) && ok;
    }
    return ok;
}

} // namespace

// Exit codes: 0 when all files were written, 1 when at least one failed, 2 for a wrong number of
// arguments.
int main(int argc, char **argv)
{
    // Has to exist before the font database is queried and before text is drawn, since Qt's font
    // handling needs the application object.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-guide-pictures <assets/guide folder>\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // Only a warning: the pictures are still drawn, but another font has other widths, so words
    // may wrap elsewhere and cards change height.
    if (!QFontDatabase::families().contains(g_family))
        std::fprintf(stderr, "warning: %s is not installed; the pictures use a fallback font\n",
                     qPrintable(g_family));

    bool ok = render(dir, QStringLiteral("tip-holistic"), QSize(680, 246), drawHolistic);
    ok = render(dir, QStringLiteral("tip-relevancy"), QSize(680, 680), drawRelevancy) && ok;
    ok = render(dir, QStringLiteral("tip-restructuring"), QSize(680, 340), drawRestructuring) && ok;
    // The icons are painted in premultiplied format and converted to plain ARGB before saving. As
    // above, the call comes before `ok`, so that one failure does not keep the remaining sizes
    // from being written.
    for (int px : {16, 24, 32})
        ok = save(drawIcon(px).convertToFormat(QImage::Format_ARGB32),
                  QDir(dir).filePath(QStringLiteral("help-%1.png").arg(px))) &&
             ok;
    return ok ? 0 : 1;
}
