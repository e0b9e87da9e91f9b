// The sample report behind the preview on the first page: what a website owner receives, with the
// analysed page text highlighted by what the analysis found. Every figure in it is counted from
// the sample text itself, so the summary, the section bars and the highlights agree.

#include "canvas.h"
#include "pictures.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QLocale>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextDocument>

#include <array>
#include <cstdio>

namespace tavik::pictures {

namespace {

// Draws the report from top to bottom into one 720 x 2102 image, starting from marked-up text.
// parseRuns cuts each paragraph into runs of one Kind and countWords measures them.
// drawSampleReport gathers these per section and for the page before it paints any block, because
// the summary at the top needs totals from the text further down. Painting then carries a running
// y from block to block, with shareBar, keyValues and chips drawing the repeated shapes and
// paragraphHtml turning the same runs into coloured text. Kind values index kTints and
// Counts::words, so enum order, tint rows and Counts::total must change together.
enum Kind { Plain, Duplicated, Similar, Improving, KindCount };

// `text` on `background` is the pair for highlighted words and their legend swatches; `bar` is the
// stronger tone used for the share bars and the percentages beside them.
struct Tint {
    QColor text, background, bar;
};

// One row per Kind in enum order, since the rows are picked by kTints[kind]. The Plain row's text
// and background stay out of the HTML, because plain runs get no span and take the body colour.
const Tint kTints[KindCount] = {
    {QColor(0x33, 0x33, 0x33), Qt::white, QColor(0xd9, 0xd2, 0xdd)},
    {QColor(0x9e, 0x16, 0x16), QColor(0xfb, 0xdc, 0xda), QColor(0xdc, 0x3b, 0x33)},
    {QColor(0x17, 0x4a, 0x96), QColor(0xd9, 0xe7, 0xfb), QColor(0x35, 0x79, 0xd6)},
    {QColor(0x1a, 0x66, 0x2b), QColor(0xd7, 0xf0, 0xdb), QColor(0x2e, 0xa0, 0x4c)},
};

const QColor kHeading(0x6e, 0x00, 0x6e);
const QColor kBody(0x33, 0x33, 0x33);
const QColor kMuted(0x80, 0x7a, 0x84);
const QColor kRule(0xe4, 0xdc, 0xe8);
const QColor kPanel(0xf8, 0xf5, 0xf9);

// The shop's home page as the crawler read it. {r|...} was found elsewhere word for word, {b|...}
// closely matches competitors' pages, {g|...} lifts the page's rank for the chosen searches.
struct Section {
    const char *title;
    const char *role;
    // A section with a single paragraph holds nullptr in the second place, which the counting loop
    // skips. A third paragraph needs a larger array here.
    std::array<const char *, 2> paragraphs;
};

// Marks cannot nest, and marked text cannot contain a closing brace, because parseRuns ends a mark
// at the first one. Longer text pushes the later sections down towards the footer, where
// drawSampleReport gives up if they reach it.
const Section kSections[] = {
    {"Welcome to Example Shop",
     "page heading and introduction",
     {"Welcome to Example Shop, {r|your online tea shop for the finest loose leaf teas from around the "
      "world}. Since 2009 we have bought single-estate teas directly from small growers in Darjeeling, "
      "Assam, "
      "Yunnan and Shizuoka, and {g|we pack every tea fresh in small batches on the day your order leaves "
      "us}. {b|Whether you are looking for a classic breakfast tea, a delicate green tea or a rare oolong, "
      "we "
      "have something for every taste.}",
      "{r|Free UK delivery on all orders over \u00a330.} Order before 2pm on a working day and your tea is "
      "on its way the same afternoon."}},
    {"Our Teas",
     "featured products",
     {"Our best-selling {g|second flush Darjeeling} has a bright, muscat character and a long, clean finish "
      "that needs no milk. For mornings we blend {g|a malty Assam breakfast tea} with a little Ceylon for "
      "brightness, and it stands up well to milk and sugar. {b|Green tea lovers will enjoy our Japanese "
      "sencha, with its fresh, grassy flavour and beautiful jade colour.} {b|Oolong teas sit between green "
      "and black teas and offer a wonderful range of flavours, from floral to toasty.}",
      "Every tea is listed with its garden, its harvest and its tasting notes, so you know exactly what "
      "you are buying. {r|All our teas are carefully selected to bring you the very best quality at the "
      "best possible price.}"}},
    {"Brewing Guide",
     "how-to text",
     {"Good tea is easy to make once you know three things: how much leaf, how hot the water and how long "
      "to wait. {b|As a general rule, use one teaspoon of loose leaf tea per cup and one for the pot.} "
      "Black teas like freshly boiled water and three to four minutes; {g|green teas taste sweeter brewed "
      "at 70 to 80\u00a0\u00b0C for two minutes}, and white teas are best at around 85\u00a0\u00b0C. "
      "{r|Always use fresh, cold water and never re-boil the water in your kettle.}",
      "Our {g|free printable brewing chart} hangs on the fridge door in many of our customers' kitchens, "
      "and every order includes a card with the right times for the teas inside."}},
    {"Tea Gift Sets",
     "products and offers",
     {"{b|Looking for the perfect gift for the tea lover in your life?} Our gift sets come in a recycled "
      "tin with a handwritten card, and {g|each tea gift set can be personalised with a message of up to "
      "200 characters}. The Discovery Set holds six 25\u00a0g pouches, from Darjeeling to jasmine pearls. "
      "{r|Gift wrapping is "
      "available on all orders for just \u00a32.50.} {b|A tea subscription makes a wonderful gift that "
      "lasts all year round.}",
      nullptr}},
    {"Delivery & Returns",
     "service information",
     {"{r|We deliver to all UK addresses, and most orders arrive within 2 to 3 working days.} Orders over "
      "\u00a330 travel free; below that we charge a flat \u00a33.45, whatever the weight. {r|If you are "
      "not completely satisfied with your purchase, you may return it within 30 days for a full refund.} "
      "{b|Please note that opened teas cannot be returned for hygiene reasons.} We send teas to most of "
      "Europe as well; {g|tracked European delivery from \u00a36.90} is shown at the checkout before you "
      "pay.",
      nullptr}},
    {"About Us",
     "company story",
     {"Example Shop began at a market stall in Bristol, where two friends sold tea they had brought back "
      "from a trip to Darjeeling. Today we are a team of eleven, still {g|tasting every harvest ourselves "
      "before it goes on sale}. {b|We believe that great tea should be enjoyed by everyone, and we work hard "
      "to keep our prices fair.} {b|Our passion for tea "
      "drives everything we do.}",
      nullptr}},
    {"Customer Reviews",
     "quotes and rating",
     {"\u201cThe Assam is the best breakfast tea I have found in years, and it arrived the day after I "
      "ordered.\u201d \u2014 Margaret, Leeds. \u201c{g|Lovely fresh sencha, far better than supermarket "
      "green tea}, and the brewing card was really helpful.\u201d \u2014 Tom, Cardiff. {r|Rated 4.8 out of "
      "5 by our customers.} {b|Join thousands of happy tea drinkers and order your tea today.}",
      nullptr}},
};

// A stretch of paragraph text of one kind, with the mark's braces and letter removed. Joining the
// texts of a paragraph's runs in order gives the sentence a reader sees, spaces included.
struct Run {
    Kind kind;
    QString text;
};

// Walks the marks from left to right and keeps in `at` the end of the last one, so the text
// between marks becomes Plain runs. "Try {r|free tea} now" gives Plain "Try ", Duplicated "free
// tea" and Plain " now". A mark with a letter other than r, b or g does not match and stays in the
// text, braces and all. An empty source gives an empty list.
QList<Run> parseRuns(const QString &source)
{
    QList<Run> runs;
    static const QRegularExpression mark(QStringLiteral("\\{([rbg])\\|([^}]*)\\}"));
    qsizetype at = 0;
    for (auto it = mark.globalMatch(source); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Skips the gap when a mark opens the paragraph or directly follows another, so no empty
        // Plain run is added.
        if (m.capturedStart() > at)
            runs.append({Plain, source.mid(at, m.capturedStart() - at)});
        const QChar k = m.captured(1).at(0);
        // The pattern admits just r, b and g, so the last branch can only mean g. A new letter
        // needs both the pattern and this choice extended.
        runs.append({k == QLatin1Char('r')   ? Duplicated
                     : k == QLatin1Char('b') ? Similar
                                             : Improving,
                     m.captured(2)});
        at = m.capturedEnd();
    }
    // Text after the last mark, or the whole paragraph if it has no marks.
    if (at < source.size())
        runs.append({Plain, source.mid(at)});
    return runs;
}

// Counts matches of a word pattern rather than splitting at spaces, so punctuation standing alone
// adds nothing. Runs are counted one by one, so a mark should begin and end at word boundaries: a
// word cut by a mark would count once on each side.
int countWords(const QString &text)
{
    static const QRegularExpression word(QStringLiteral("[\\w\u00a3][\\w'.,\u00a3\u00b0-]*"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    int n = 0;
    for (auto it = word.globalMatch(text); it.hasNext(); it.next())
        ++n;
    return n;
}

// Words per Kind, for one section or for the whole page. The braces after `words` zero the array,
// which the adding up relies on.
struct Counts {
    std::array<int, KindCount> words{};
    int total() const { return words[0] + words[1] + words[2] + words[3]; }
    // Rounded to a whole number for display and for the score. Each kind is rounded by itself, so
    // the four need not add up to 100: words of 1, 1, 1 and 0 give 33, 33, 33 and 0. The qMax
    // keeps an empty count from dividing by zero and yields 0.
    int percent(Kind k) const { return qRound(100.0 * words[k] / qMax(1, total())); }
    void add(const Counts &o)
    {
        for (int k = 0; k < KindCount; ++k)
            words[k] += o.words[k];
    }
};

// Builds the inside of one paragraph; the caller adds the <p> tags. Plain runs go in bare and take
// the colour of the body element.
QString paragraphHtml(const QList<Run> &runs)
{
    QString html;
    for (const Run &run : runs) {
        // Escaped before any tags are added, so that an ampersand or angle bracket in the sample
        // text shows as itself instead of being read as HTML.
        const QString text = run.text.toHtmlEscaped();
        if (run.kind == Plain) {
            html += text;
        } else {
            // The three values go into one arg() call, which replaces all the placeholders in a
            // single pass. With chained calls, a "%1" inside the sample text could be taken for a
            // placeholder.
            html += QStringLiteral("<span style=\"color:%1; background-color:%2\">%3</span>")
                        .arg(kTints[run.kind].text.name(), kTints[run.kind].background.name(), text);
        }
    }
    return html;
}

// A horizontal bar split by the shares of `counts`, unique text first.
void shareBar(QPainter &p, const QRectF &bar, const Counts &counts, bool plainFirst = true)
{
    // The segments are plain rectangles; clipping them to this shape gives the bar its round ends
    // however the shares fall.
    QPainterPath shape;
    shape.addRoundedRect(bar, bar.height() / 2, bar.height() / 2);
    p.save();
    p.setClipPath(shape);
    // The whole bar is first filled as unique text and the other kinds are painted over it, so the
    // Plain share needs no rectangle and a count of zero words still shows a complete bar.
    p.fillRect(bar, kTints[Plain].bar);
    qreal x = bar.left();
    const Kind order[] = {Duplicated, Similar, Improving};
    if (plainFirst)
        x += bar.width() * counts.words[Plain] / qMax(1, counts.total());
    for (Kind k : order) {
        // Widths come from the word counts, not the rounded percentages, so the segments meet the
        // right end exactly. On a 200 pixel bar with 50, 25, 15 and 10 words, painting starts at
        // 100 and adds 50, 30 and 20.
        const qreal w = bar.width() * counts.words[k] / qMax(1, counts.total());
        p.fillRect(QRectF(x, bar.top(), w, bar.height()), kTints[k].bar);
        x += w;
    }
    p.restore();
}

void sectionTitle(QPainter &p, qreal left, qreal baseline, qreal width, const QString &title)
{
    p.setFont(pixelFont(kCarlito, 19, QFont::Bold));
    p.setPen(kHeading);
    p.drawText(QPointF(left, baseline), title);
    p.setPen(QPen(kRule, 1));
    // The half pixel puts the centre of the 1 pixel line in the middle of a pixel row at scale 1,
    // given a whole-number baseline; on a row boundary it would spread over two rows. The rounded
    // outlines further down use 0.5 for the same reason.
    p.drawLine(QPointF(left, baseline + 7.5), QPointF(left + width, baseline + 7.5));
}

// Label and value pairs down one column; returns the bottom.
qreal keyValues(QPainter &p, qreal left, qreal top, qreal labelWidth, qreal pitch,
                const QList<QPair<QString, QString>> &rows)
{
    // `top` is the upper edge of the first row, and the text baseline lies 14 below each row's
    // top. The result is top + rows * pitch, so seven rows of 23 from 168 end at 329. The painter
    // keeps the last font, pen and so on, and callers set their own before drawing more.
    const QFont label = pixelFont(kCarlito, 14);
    const QFont value = pixelFont(kCarlito, 14, QFont::Bold);
    qreal y = top;
    for (const auto &row : rows) {
        p.setFont(label);
        p.setPen(kMuted);
        p.drawText(QPointF(left, y + 14), row.first);
        p.setFont(value);
        p.setPen(kBody);
        p.drawText(QPointF(left + labelWidth, y + 14), row.second);
        y += pitch;
    }
    return y;
}

// Small rounded labels, wrapped into lines; returns the bottom.
qreal chips(QPainter &p, qreal left, qreal top, qreal width, const QStringList &items)
{
    const QFont font = pixelFont(kCarlito, 13);
    const QFontMetricsF fm(font);
    p.setFont(font);
    qreal x = left, y = top;
    const qreal h = 20;
    for (const QString &item : items) {
        // The 16 is padding, 8 on each side of the text.
        const qreal w = fm.horizontalAdvance(item) + 16;
        // Wraps before drawing. With 520 of width, a chip 116 wide that would start at 410 ends at
        // 526 and so moves to the next line, 26 lower.
        if (x + w > left + width) {
            x = left;
            y += h + 6;
        }
        const QRectF chip(x + 0.5, y + 0.5, w, h);
        p.setPen(QPen(QColor(0xe2, 0xd6, 0xe8), 1));
        p.setBrush(QColor(0xf6, 0xf0, 0xf8));
        p.drawRoundedRect(chip, 10, 10);
        p.setPen(QColor(0x4a, 0x3a, 0x52));
        p.drawText(chip, Qt::AlignCenter, item);
        x += w + 6;
    }
    // The bottom of the line last drawn on, without the gap between lines; for an empty list it is
    // still one line below `top`.
    return y + h;
}

QString percent(int v)
{
    return QStringLiteral("%1%").arg(v);
}

} // namespace

// Coordinates are those of the 720 x 2102 layout at either scale; `scale` itself only reaches the
// canvas and the logo. Returns a null image if the text does not fit above the footer, which main
// checks before writing the file.
QImage drawSampleReport(int scale)
{
    const int width = 720, height = 2102;
    const qreal margin = 36, inner = width - 2 * margin;
    QImage canvas = opaqueCanvas(QSize(width, height), scale, Qt::white);
    QPainter p;
    beginPainter(p, canvas);

    // Count what the analysis found, per section and for the page.
    QList<QList<QList<Run>>> sectionRuns;
    // sectionRuns and sectionCounts gain one entry per section, in the order of kSections, so the
    // drawing loop below can use one index for all three.
    QList<Counts> sectionCounts;
    Counts page;
    for (const Section &s : kSections) {
        QList<QList<Run>> paragraphs;
        Counts c;
        for (const char *text : s.paragraphs) {
            if (!text)
                continue;
            paragraphs.append(parseRuns(QString::fromUtf8(text)));
            for (const Run &run : paragraphs.last())
                c.words[run.kind] += countWords(run.text);
        }
        sectionRuns.append(paragraphs);
        sectionCounts.append(c);
        // The page adds up words and does not average the sections' percentages: 10 words with
        // half duplicated and 90 with none make 5 % for the page, not 25 %.
        page.add(c);
    }
    // Duplicated text costs its full percentage, similar text half, and rank-improving text earns
    // back a quarter. Shares of 20, 24 and 16 give 100 - 20 - 12 + 4 = 72. It starts from the
    // rounded percentages, the same figures the breakdown prints.
    const int score =
        qRound(100 - page.percent(Duplicated) - page.percent(Similar) / 2.0 + page.percent(Improving) / 4.0);

    // Header band.
    QLinearGradient band(0, 0, width, 110);
    band.setColorAt(0, kPurple);
    band.setColorAt(1, QColor(0x6a, 0x00, 0x6a));
    p.fillRect(QRectF(0, 0, width, 104), band);
    p.fillRect(QRectF(0, 104, width, 4), QColor(0x4e, 0x00, 0x4e));
    // A large faint lens on the right of the band.
    p.save();
    // The circle rises above the image and the handle runs down to y = 118, so without the clip
    // the handle would cross the darker line under the band and reach the white page.
    p.setClipRect(QRectF(0, 0, width, 104));
    p.setPen(QPen(QColor(255, 255, 255, 22), 14));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(640, 38), 58, 58);
    p.drawLine(QPointF(684, 82), QPointF(720, 118));
    p.restore();
    // Requested at twice the canvas scale, so the 64 x 64 target has more source pixels than it
    // needs.
    const QImage logo = drawLogo(2 * scale);
    p.drawImage(QRectF(margin - 4, 20, 64, 64), logo);
    p.setPen(Qt::white);
    p.setFont(pixelFont(kCarlito, 30, QFont::Bold));
    p.drawText(QPointF(margin + 72, 52), QStringLiteral("Content Analysis Report"));
    p.setFont(pixelFont(kCarlito, 16));
    p.setPen(QColor(0xf4, 0xd8, 0xf4));
    p.drawText(QPointF(margin + 73, 78),
               QStringLiteral("Tavik Content Analysis  \u00b7  www.example-shop.test"));
    p.setFont(pixelFont(kCarlito, 13));
    p.setPen(QColor(0xf4, 0xd8, 0xf4));
    p.drawText(QRectF(0, 30, width - margin, 16), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Report TW-240316-4821"));
    p.drawText(QRectF(0, 48, width - margin, 16), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("16 March 2024"));

    // Summary.
    qreal y = 146;
    sectionTitle(p, margin, y, inner, QStringLiteral("Report Summary"));
    y += 22;
    // Only the word total is computed; the other values are literals. The 12 queries and 9
    // competitor sites match the chips listed under the settings, so change them together. The
    // fixed English locale keeps the thousands separator the same on every machine.
    const qreal summaryBottom =
        keyValues(p, margin, y, 118, 23,
                  {{QStringLiteral("Website"), QStringLiteral("http://www.example-shop.test/")},
                   {QStringLiteral("Page analysed"), QStringLiteral("Home page (/)")},
                   {QStringLiteral("Pages crawled"), QStringLiteral("148")},
                   {QStringLiteral("Search queries"), QStringLiteral("12")},
                   {QStringLiteral("Competitor sites"), QStringLiteral("9 sites, 214 pages")},
                   {QStringLiteral("Words analysed"), QLocale(QLocale::English).toString(page.total())},
                   {QStringLiteral("Report date"), QStringLiteral("16 March 2024")}});
    // Score card.
    const QRectF card(width - margin - 206, y + 2, 206, 152);
    p.setPen(QPen(kRule, 1));
    p.setBrush(kPanel);
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.setPen(kMuted);
    p.setFont(pixelFont(kCarlito, 13, QFont::Bold));
    p.drawText(QRectF(card.left(), card.top() + 12, card.width(), 16), Qt::AlignCenter,
               QStringLiteral("CONTENT SCORE"));
    // Centre of the gauge; the arc, the score and the caption below it are all placed from this
    // point.
    const QPointF dial(card.center().x(), card.top() + 82);
    p.setPen(QPen(QColor(0xe6, 0xdc, 0xea), 9, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const QRectF arc(dial.x() - 46, dial.y() - 46, 92, 92);
    // Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock. The track
    // starts at 200 degrees, lower left, and its negative span runs 220 degrees clockwise over the
    // top to the lower right.
    p.drawArc(arc, 200 * 16, -220 * 16);
    p.setPen(QPen(kPurple, 9, Qt::SolidLine, Qt::RoundCap));
    // The same start with the span cut to the score: 50 gives -1760, or 110 degrees, which ends at
    // the very top. The caption below the dial is fixed text and does not follow the score.
    p.drawArc(arc, 200 * 16, qRound(-220 * 16 * score / 100.0));
    p.setPen(kHeading);
    p.setFont(pixelFont(kCarlito, 40, QFont::Bold));
    p.drawText(QRectF(dial.x() - 50, dial.y() - 28, 100, 44), Qt::AlignCenter, QString::number(score));
    p.setFont(pixelFont(kCarlito, 12));
    p.setPen(kMuted);
    p.drawText(QRectF(dial.x() - 50, dial.y() + 12, 100, 14), Qt::AlignCenter, QStringLiteral("out of 100"));
    p.setFont(pixelFont(kCarlito, 13, QFont::Bold, true));
    p.setPen(QColor(0x1a, 0x66, 0x2b));
    p.drawText(QRectF(card.left(), card.bottom() - 26, card.width(), 16), Qt::AlignCenter,
               QStringLiteral("Good \u2013 room to improve"));

    // Breakdown of the whole page.
    y = qMax(summaryBottom, card.bottom()) + 20;
    p.setFont(pixelFont(kCarlito, 14, QFont::Bold));
    p.setPen(kBody);
    p.drawText(QPointF(margin, y + 12), QStringLiteral("Content breakdown"));
    y += 22;
    shareBar(p, QRectF(margin, y, inner, 14), page);
    y += 24;
    {
        // Same order as the segments of the bar above, and `names` runs parallel to it.
        const Kind order[] = {Plain, Duplicated, Similar, Improving};
        const QString names[] = {QStringLiteral("Unique"), QStringLiteral("Duplicated"),
                                 QStringLiteral("Similar to competitors"), QStringLiteral("Rank-improving")};
        qreal x = margin;
        for (int i = 0; i < 4; ++i) {
            p.setPen(Qt::NoPen);
            p.setBrush(kTints[order[i]].bar);
            p.drawRoundedRect(QRectF(x, y + 2, 12, 12), 3, 3);
            p.setFont(pixelFont(kCarlito, 14));
            p.setPen(kBody);
            const QString label = names[i] + QStringLiteral("  ");
            p.drawText(QPointF(x + 18, y + 13), label);
            // Measured while the regular font is still set, because the share that follows is
            // bold. The label's two trailing spaces are part of the width and make the gap before
            // the figure.
            x += 18 + QFontMetricsF(p.font()).horizontalAdvance(label);
            p.setFont(pixelFont(kCarlito, 14, QFont::Bold));
            const QString share = percent(page.percent(order[i]));
            p.drawText(QPointF(x, y + 13), share);
            x += QFontMetricsF(p.font()).horizontalAdvance(share) + 26;
        }
    }
    y += 48;

    // Settings.
    sectionTitle(p, margin, y, inner, QStringLiteral("Analysis Settings"));
    y += 22;
    const qreal column = inner / 2 + 10;
    keyValues(p, margin, y, 128, 23,
              {{QStringLiteral("Search region"), QStringLiteral("United Kingdom (English)")},
               {QStringLiteral("Crawl depth"), QStringLiteral("3 links from the home page")},
               {QStringLiteral("Page language"), QStringLiteral("English")}});
    // y follows the right-hand column alone, which works because both columns have three rows. If
    // the left one grows longer, take the larger of the two bottoms.
    y = keyValues(p, margin + column, y, 138, 23,
                  {{QStringLiteral("Similarity threshold"), QStringLiteral("70%")},
                   {QStringLiteral("Shortest phrase"), QStringLiteral("6 words")},
                   {QStringLiteral("Rank test"), QStringLiteral("Top 50 results per query")}});
    y += 8;
    p.setFont(pixelFont(kCarlito, 14));
    p.setPen(kMuted);
    p.drawText(QPointF(margin, y + 14), QStringLiteral("Search queries"));
    y = chips(p, margin + 128, y, inner - 128,
              {QStringLiteral("loose leaf tea"), QStringLiteral("buy loose tea online"),
               QStringLiteral("green tea uk"), QStringLiteral("oolong tea"), QStringLiteral("darjeeling tea"),
               QStringLiteral("tea gift sets"), QStringLiteral("breakfast tea"),
               QStringLiteral("earl grey loose leaf"), QStringLiteral("japanese sencha"),
               QStringLiteral("herbal tea blends"), QStringLiteral("tea subscription"),
               QStringLiteral("fresh tea delivery")});
    y += 12;
    p.setFont(pixelFont(kCarlito, 14));
    p.setPen(kMuted);
    p.drawText(QPointF(margin, y + 14), QStringLiteral("Competitor sites"));
    y = chips(p, margin + 128, y, inner - 128,
              {QStringLiteral("teacaddy-co.test"), QStringLiteral("leafandkettle.test"),
               QStringLiteral("greenhillteas.test"), QStringLiteral("the-tea-room.test"),
               QStringLiteral("steepandpour.test"), QStringLiteral("oolongshop.test"),
               QStringLiteral("brewmaster-teas.test"), QStringLiteral("kettleblack.test"),
               QStringLiteral("yorkshiretea-house.test")});
    y += 28;

    // Legend.
    const QRectF legend(margin, y, inner, 96);
    p.setPen(QPen(kRule, 1));
    p.setBrush(kPanel);
    p.drawRoundedRect(legend.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.setFont(pixelFont(kCarlito, 14, QFont::Bold));
    p.setPen(kBody);
    p.drawText(QPointF(legend.left() + 16, legend.top() + 22),
               QStringLiteral("How to read the highlighted text"));
    {
        const Kind kinds[] = {Duplicated, Similar, Improving};
        const QString names[] = {QStringLiteral("Duplicated"), QStringLiteral("Similar"),
                                 QStringLiteral("Rank-improving")};
        const QString notes[] = {QStringLiteral("found word for word on other pages of your site or the web"),
                                 QStringLiteral("closely matches text on your competitors\u2019 pages"),
                                 QStringLiteral("lifts your rank when combined with your search keywords")};
        qreal ly = legend.top() + 32;
        for (int i = 0; i < 3; ++i) {
            const QFont bold = pixelFont(kCarlito, 14, QFont::Bold);
            p.setFont(bold);
            // The swatch is fitted to its name with 6 of padding on each side, while the notes
            // start at a fixed offset so that they line up.
            const qreal w = QFontMetricsF(bold).horizontalAdvance(names[i]) + 12;
            const QRectF swatch(legend.left() + 16, ly, w, 18);
            p.setPen(Qt::NoPen);
            p.setBrush(kTints[kinds[i]].background);
            p.drawRoundedRect(swatch, 3, 3);
            p.setPen(kTints[kinds[i]].text);
            p.drawText(swatch, Qt::AlignCenter, names[i]);
            p.setFont(pixelFont(kCarlito, 14));
            p.setPen(kBody);
            p.drawText(QPointF(legend.left() + 16 + 128, ly + 14), notes[i]);
            ly += 20;
        }
        p.setFont(pixelFont(kCarlito, 13, QFont::Normal, true));
        p.setPen(kMuted);
        p.drawText(QRectF(legend.left(), legend.top() + 8, legend.width() - 16, 18),
                   Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("Unmarked text is unique to your page."));
    }
    y = legend.bottom() + 40;

    // The analysed text, section by section.
    sectionTitle(p, margin, y, inner, QStringLiteral("Analysed Page Content"));
    p.setFont(pixelFont(kCarlito, 13));
    p.setPen(kMuted);
    p.drawText(
        QRectF(margin, y - 16, inner, 18), Qt::AlignRight | Qt::AlignVCenter,
        QStringLiteral("http://www.example-shop.test/  \u00b7  %1 sections").arg(int(std::size(kSections))));
    y += 26;
    // One document serves all the sections, since setHtml replaces its content each time.
    QTextDocument doc;
    // Drops the document's own margin, so the text lines up with the headings at `margin`.
    doc.setDocumentMargin(0);
    doc.setDefaultFont(pixelFont(kCarlito, 15));
    doc.setTextWidth(inner);
    // Has to be set before setHtml, because the default style sheet does not affect content
    // already in the document.
    doc.setDefaultStyleSheet(QStringLiteral("p { margin-top: 0px; margin-bottom: 8px; }"));
    for (int i = 0; i < int(std::size(kSections)); ++i) {
        const Counts &c = sectionCounts[i];
        // Number, title and what the crawler took the section to be.
        const QRectF number(margin, y, 22, 22);
        p.setPen(Qt::NoPen);
        p.setBrush(kPurple);
        p.drawEllipse(number);
        p.setPen(Qt::white);
        p.setFont(pixelFont(kCarlito, 13, QFont::Bold));
        p.drawText(number.adjusted(0, 0, 0, 1), Qt::AlignCenter, QString::number(i + 1));
        // Kept in a variable because the title's width is measured further down, after the painter
        // has moved on to the smaller italic font.
        const QFont titleFont = pixelFont(kCarlito, 16, QFont::Bold);
        p.setFont(titleFont);
        p.setPen(kBody);
        const QString title = QString::fromUtf8(kSections[i].title);
        p.drawText(QPointF(margin + 30, y + 16), title);
        p.setFont(pixelFont(kCarlito, 13, QFont::Normal, true));
        p.setPen(kMuted);
        p.drawText(QPointF(margin + 38 + QFontMetricsF(titleFont).horizontalAdvance(title), y + 16),
                   QStringLiteral("%1 words").arg(c.total()));
        // Its shares, as figures and as a bar.
        const QRectF bar(width - margin - 110, y + 7, 110, 9);
        shareBar(p, bar, c);
        // The figures are set from right to left, each moving x back by its own width plus 12.
        // Starting with Improving makes them read Duplicated, Similar, Improving from the left,
        // the order of the bar's segments.
        qreal x = bar.left() - 12;
        const Kind kinds[] = {Improving, Similar, Duplicated};
        p.setFont(pixelFont(kCarlito, 13, QFont::Bold));
        for (Kind k : kinds) {
            const QString share = percent(c.percent(k));
            const qreal w = QFontMetricsF(p.font()).horizontalAdvance(share);
            x -= w;
            p.setPen(kTints[k].bar);
            p.drawText(QPointF(x, y + 16), share);
            x -= 12;
        }
        y += 30;

        QString html;
        for (const QList<Run> &runs : sectionRuns[i])
            html += QStringLiteral("<p>") + paragraphHtml(runs) + QStringLiteral("</p>");
        // Only the short body tag goes through arg(); the sample text is joined on afterwards, so
        // a percent sign in it is left alone.
        doc.setHtml(QStringLiteral("<body style=\"color:%1\">").arg(kBody.name()) + html +
                    QStringLiteral("</body>"));
        p.save();
        // drawContents paints from the document's own origin, so the painter is moved to where the
        // section's text belongs.
        p.translate(margin, y);
        doc.drawContents(&p);
        p.restore();
        // The laid-out height depends on the line wrapping and the font, which is why the end of
        // the page is checked after the loop and not known beforehand.
        y += doc.size().height() + 14;
    }

    // Footer.
    const qreal footerTop = height - 52;
    // y already includes the gap of 14 after the last section, so the text has to end that far
    // above the footer, which starts at 2050.
    if (y > footerTop) {
        // The sample text has grown beyond the page: shorten it rather than ship a clipped report.
        std::fprintf(stderr, "make-pictures: the sample report's text runs %.0f pixels into its footer\n",
                     y - footerTop);
        // Leaving here is fine with the painter still active: it was declared after the canvas and
        // is therefore destroyed first.
        return QImage();
    }
    p.fillRect(QRectF(0, footerTop, width, height - footerTop), kPanel);
    p.fillRect(QRectF(0, footerTop, width, 3), kPurple);
    p.setFont(pixelFont(kCarlito, 13));
    p.setPen(kMuted);
    const QRectF line1(margin, footerTop + 12, inner, 16);
    p.drawText(line1, Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Tavik Content Analysis  \u00b7  www.tavik.example"));
    p.drawText(line1, Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Report TW-240316-4821  \u00b7  Page 1 of 1"));
    p.setFont(pixelFont(kCarlito, 12, QFont::Normal, true));
    p.drawText(QRectF(margin, footerTop + 30, inner, 14), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Sample report: the shop, its competitors and every figure in it are invented "
                              "for illustration."));
    // Ends painting before the canvas is handed on, so no painter is still active on the image
    // that is returned.
    p.end();
    return finished(canvas);
}

} // namespace tavik::pictures
