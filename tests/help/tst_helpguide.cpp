// The guide as the Help window shows it: its headings in order, its typography, the pictures below the
// right tips, and the vendor's addresses as plain text.
#include "model/config.h"
#include "ui/helpwindow.h"

#include <QFontInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <memory>

using tavik::HelpWindow;
using tavik::WizardConfig;

namespace {

// Tests also use this list by position: index 2 is the section with the numbered considerations
// and index 4 the one that holds the tips. Reordering it shifts those expectations as well.
const QStringList SectionHeadings = {
    QStringLiteral("Tavik Instruction Guide"),
    QStringLiteral("Getting My Content Analysed?"),
    QStringLiteral("Get Your Free Content Analysis"),
    QStringLiteral("Downloading the Tavik Wizard"),
    QStringLiteral("5 Tips for Successful Website Content."),
};

// The picture rows pick their tips from here by index (0, 2 and 3), so the order matters beyond
// headingsInOrder().
const QStringList TipHeadings = {
    QStringLiteral("The Golden Rule: You are what you say... All content is Holistic."),
    QStringLiteral("Diversity is the key to being competitive!"),
    QStringLiteral("Covering all the Relevancy bases."),
    QStringLiteral("Search engines see through changing sentence structures."),
    QStringLiteral("Do not take chances."),
};

// Heading and Tip come from HTML heading levels 1 and 2, Picture from an inline image, and Lead
// from a first text run of 14 points. Other text is Body.
enum class Kind { Heading, Tip, Lead, Body, Picture };

// One paragraph of the guide, classified by what the document says about it.
struct Paragraph {
    Kind kind;
    // A QTextBlock is a light handle into its document, not a copy, so a Paragraph must not
    // outlive the document it was taken from.
    QTextBlock block;
    QString text;
};

// Stops at the first image fragment. The out parameter is written just before true is returned, so
// after false it still holds what the caller put there; pass nothing to use this as a plain test.
bool containsImage(const QTextBlock &block, QTextImageFormat *image = nullptr)
{
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().isImageFormat()) {
            if (image)
                *image = it.fragment().charFormat().toImageFormat();
            return true;
        }
    }
    return false;
}

// Blank runs are skipped so that a leading space with a different format can't decide how the
// paragraph is classified. A block without visible text falls back to the block's own character
// format.
QTextCharFormat firstTextFormat(const QTextBlock &block)
{
    for (auto it = block.begin(); !it.atEnd(); ++it)
        if (!it.fragment().text().trimmed().isEmpty())
            return it.fragment().charFormat();
    return block.charFormat();
}

// The order of the tests decides the result. Heading levels come first because a tip is also 14
// points and would otherwise pass for a lead. Images come before the text tests because an inline
// image occupies one character of the block's text, so such a block isn't empty and would end up
// as Body. Blocks with neither image nor text are dropped.
QList<Paragraph> paragraphs(const QTextDocument *doc)
{
    QList<Paragraph> list;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text().trimmed();
        const int level = block.blockFormat().headingLevel();
        if (level == 1)
            list.append({Kind::Heading, block, text});
        else if (level == 2)
            list.append({Kind::Tip, block, text});
        else if (containsImage(block))
            list.append({Kind::Picture, block, text});
        else if (text.isEmpty())
            continue;
        else if (firstTextFormat(block).fontPointSize() == 14)
            list.append({Kind::Lead, block, text});
        else
            list.append({Kind::Body, block, text});
    }
    return list;
}

// A format without families yields an empty list, and value(0) on that gives an empty string, so a
// missing font shows up as a failed comparison and not as an out-of-range access.
QStringList families(const QTextCharFormat &format)
{
    return format.fontFamilies().toStringList();
}

} // namespace

// The guide is parsed once, in initTestCase(), and the test slots then read the resulting
// m_paragraphs. The host tests are the exception: they parse a document of their own for each row.
class TestHelpGuide : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void headingsInOrder();
    void sectionsHaveTheirParagraphs();
    void typography();
    void picturesAreCentredBelowTheirTips_data();
    void picturesAreCentredBelowTheirTips();
    void picturesHaveSharpDoubleSizeRenditions();
    void considerationsAreNumberedInBoldItalic();
    void addressesAreBlueUnderlinedPlainText();
    void nothingInTheGuideIsALink();
    void webHostIsInsertedAsText_data();
    void webHostIsInsertedAsText();

private:
    // Keeps the Help window alive for the whole run. m_text is borrowed from that window and
    // dangles once this is reset.
    std::unique_ptr<QWidget> m_owner;
    QTextBrowser *m_text = nullptr;
    // The guide as stored, before the window fits its pictures to the width of the text.
    QTextDocument *m_doc = nullptr;
    // Its blocks point into m_doc, so m_doc must not be given new content after this list is
    // filled.
    QList<Paragraph> m_paragraphs;
};

void TestHelpGuide::initTestCase()
{
    m_owner = std::make_unique<QWidget>();
    const WizardConfig config{QStringLiteral("example.test"), QStringLiteral("www.example.test"),
                              QStringLiteral("api.example.test"), QStringLiteral("https")};
    HelpWindow *help = HelpWindow::open(m_owner.get(), config);
    QVERIFY(help);
    m_text = help->textBrowser(0);
    m_doc = new QTextDocument(this);
    // Set before the HTML is read, so that text without a font of its own starts from the same
    // default in both documents.
    m_doc->setDefaultFont(m_text->document()->defaultFont());
    m_doc->setHtml(HelpWindow::guideHtml(config.webHost));
    // Must follow setHtml(), which replaces the blocks of the document.
    m_paragraphs = paragraphs(m_doc);
    // The window shows that same guide.
    QCOMPARE(m_text->toPlainText(), m_doc->toPlainText());
    // Later tests call first() on this list, which needs at least one entry. A failure here stops
    // the run before they start.
    QVERIFY(!m_paragraphs.isEmpty());
}

void TestHelpGuide::cleanupTestCase()
{
    // Takes the Help window and its text area along. m_doc is a child of the test object and goes
    // with that instead.
    m_owner.reset();
}

void TestHelpGuide::headingsInOrder()
{
    QStringList headings, tips;
    for (const Paragraph &p : m_paragraphs) {
        if (p.kind == Kind::Heading)
            headings << p.text;
        else if (p.kind == Kind::Tip)
            tips << p.text;
    }
    // Comparing whole lists catches a missing, extra, renamed or swapped heading in one step.
    QCOMPARE(headings, SectionHeadings);
    QCOMPARE(tips, TipHeadings);
    // Nothing, not even a stray body paragraph, may come before the title.
    QCOMPARE(m_paragraphs.first().kind, Kind::Heading);
    // Every tip sits in the last section.
    const auto lastSection = std::find_if(m_paragraphs.begin(), m_paragraphs.end(), [](const Paragraph &p) {
        return p.kind == Kind::Heading && p.text == SectionHeadings.last();
    });
    // Without this check a renamed last heading would show up below as a puzzling count of zero
    // tips.
    QVERIFY(lastSection != m_paragraphs.end());
    // The tips list compared above has five entries in the whole guide, so finding five from here
    // on means that none sits in an earlier section.
    QCOMPARE(std::count_if(lastSection, m_paragraphs.end(),
                           [](const Paragraph &p) { return p.kind == Kind::Tip; }),
             5);
}

// One index walks the whole guide and each entry consumes its heading, an optional lead, its body
// paragraphs and any pictures. The first entry takes paragraph 0 as heading, 1 as lead and 2 to 4
// as body, so the second heading must be paragraph 5.
void TestHelpGuide::sectionsHaveTheirParagraphs()
{
    // What follows each heading up to the next: a lead sentence and body paragraphs.
    struct Expect {
        QString heading;
        bool lead;
        // Both limits are inclusive. Equal values demand an exact count, while 99 leaves the
        // number practically open.
        int minBody;
        int maxBody;
    };
    const QList<Expect> expected = {
        {SectionHeadings[0], true, 3, 3},  {SectionHeadings[1], true, 2, 2},
        {SectionHeadings[2], true, 6, 99}, {SectionHeadings[3], true, 1, 1},
        {SectionHeadings[4], false, 0, 0}, {TipHeadings[0], false, 1, 99},
        {TipHeadings[1], false, 1, 99},    {TipHeadings[2], false, 1, 99},
        {TipHeadings[3], false, 1, 99},    {TipHeadings[4], false, 1, 99},
    };
    int i = 0;
    for (const Expect &e : expected) {
        QVERIFY(i < m_paragraphs.size());
        // Anything the previous entry didn't consume, such as a second lead or body text after a
        // picture, is still at this index and fails the comparison here.
        QCOMPARE(m_paragraphs[i].text, e.heading);
        ++i;
        // The bounds check comes first because a heading may be the last paragraph, in which case
        // there is nothing to look at.
        const bool lead = i < m_paragraphs.size() && m_paragraphs[i].kind == Kind::Lead;
        QVERIFY2(lead == e.lead, qPrintable(e.heading));
        if (lead)
            ++i;
        int body = 0;
        for (; i < m_paragraphs.size() && m_paragraphs[i].kind == Kind::Body; ++i)
            ++body;
        QVERIFY2(body >= e.minBody && body <= e.maxBody,
                 qPrintable(e.heading + QStringLiteral(": ") + QString::number(body)));
        while (i < m_paragraphs.size() && m_paragraphs[i].kind == Kind::Picture)
            ++i;
    }
    // Paragraphs left over after the last tip would otherwise go unnoticed.
    QCOMPARE(i, m_paragraphs.size());
    // A lead sentence is one sentence.
    for (const Paragraph &p : m_paragraphs)
        if (p.kind == Kind::Lead)
            QVERIFY2(p.text.count(QRegularExpression(QStringLiteral("[.!?](\\s|$)"))) == 1,
                     qPrintable(p.text));
}

void TestHelpGuide::typography()
{
    struct Style {
        QString family;
        qreal points;
        bool italic;
    };
    // The default branch serves Body. Pictures are skipped before the lambda is called, so they
    // need no style.
    auto styleOf = [](Kind kind) -> Style {
        switch (kind) {
        case Kind::Heading:
            return {QStringLiteral("Bookman Old Style"), 22, true};
        case Kind::Tip:
        case Kind::Lead:
            return {QStringLiteral("Candara"), 14, true};
        default:
            return {QStringLiteral("Calibri"), 12, false};
        }
    };
    for (const Paragraph &p : m_paragraphs) {
        if (p.kind == Kind::Picture)
            continue;
        const Style style = styleOf(p.kind);
        // Every run of text of the paragraph, except deliberate emphasis in body text.
        for (auto it = p.block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (it.fragment().text().trimmed().isEmpty())
                continue;
            const QString where = p.text.left(40) + QStringLiteral(" / ") + it.fragment().text().left(20);
            // Just the first family counts as the guide's choice; further names may follow it as
            // fallbacks.
            QVERIFY2(families(f).value(0) == style.family,
                     qPrintable(where + QStringLiteral(": ") + families(f).join(QLatin1Char(','))));
            // Whole point sizes are exact in floating point, so a plain comparison is enough.
            QVERIFY2(f.fontPointSize() == style.points, qPrintable(where));
            // Body text is left out because it may carry emphasis: the numbers of the
            // considerations are bold italic, as another test demands.
            if (p.kind != Kind::Body)
                QVERIFY2(f.fontItalic() == style.italic && f.fontWeight() == QFont::Normal,
                         qPrintable(where));
        }
    }
    // Where the guide's fonts are missing, their stand-ins draw it, not whatever the system falls back to.
    const QList<QStringList> resolvable = {
        {QStringLiteral("Bookman Old Style"), QStringLiteral("URW Bookman")},
        {QStringLiteral("Candara"), QStringLiteral("Carlito")},
        {QStringLiteral("Calibri"), QStringLiteral("Carlito")},
    };
    for (const QStringList &family : resolvable) {
        QFont font;
        font.setFamilies({family.first()});
        // Qt names the foundry where two provide a family: "URW Bookman [urw]".
        const QString used = QFontInfo(font).family().section(QStringLiteral(" ["), 0, 0);
        QVERIFY2(family.contains(used), qPrintable(family.first() + QStringLiteral(" drawn with ") + used));
    }
    // Headings have room above and below; the title is the first line of the window.
    for (const Paragraph &p : m_paragraphs) {
        // The title is exempt because it opens the document and has no text above it to keep clear
        // of.
        if (p.kind == Kind::Heading && p.text != SectionHeadings[0]) {
            QVERIFY(p.block.blockFormat().topMargin() > 0);
            QVERIFY(p.block.blockFormat().bottomMargin() > 0);
        }
    }
}

void TestHelpGuide::picturesAreCentredBelowTheirTips_data()
{
    QTest::addColumn<QString>("tip");
    // In pixels, at 15 twips to a pixel: 10200 / 15 = 680 wide, and 3690 / 15 = 246, 10200 / 15 =
    // 680 and 5100 / 15 = 340 high.
    QTest::addColumn<QSize>("size");
    // 10200 twips wide; 3690, 10200 and 5100 twips high.
    QTest::newRow("holistic") << TipHeadings[0] << QSize(680, 246);
    QTest::newRow("relevancy") << TipHeadings[2] << QSize(680, 680);
    QTest::newRow("restructuring") << TipHeadings[3] << QSize(680, 340);
}

void TestHelpGuide::picturesAreCentredBelowTheirTips()
{
    QFETCH(QString, tip);
    QFETCH(QSize, size);

    // The picture closes its tip: after the tip's paragraphs, before the next heading.
    int at = -1;
    for (int i = 0; i < m_paragraphs.size(); ++i)
        if (m_paragraphs[i].kind == Kind::Tip && m_paragraphs[i].text == tip)
            at = i;
    QVERIFY(at >= 0);
    int i = at + 1;
    while (i < m_paragraphs.size() && m_paragraphs[i].kind == Kind::Body)
        ++i;
    // The index must have moved, which means that at least one body paragraph stands between the
    // tip and its picture.
    QVERIFY(i > at + 1);
    QVERIFY(i < m_paragraphs.size());
    QCOMPARE(m_paragraphs[i].kind, Kind::Picture);
    // The size test short-circuits, so a picture that ends the guide doesn't cause a read past the
    // list.
    QVERIFY(i + 1 == m_paragraphs.size() || m_paragraphs[i + 1].kind == Kind::Tip);

    QTextImageFormat image;
    QVERIFY(containsImage(m_paragraphs[i].block, &image));
    // The alignment value can carry vertical flags too; the mask leaves the horizontal part for
    // the comparison.
    QCOMPARE(m_paragraphs[i].block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(QSizeF(image.width(), image.height()), QSizeF(size));
    // An inline image appears in the text as one object replacement character. Once that is
    // removed nothing may remain, so the picture shares its paragraph with no caption or other
    // text. This edits the string kept in m_paragraphs, not the document.
    QVERIFY(m_paragraphs[i].text.remove(QChar::ObjectReplacementCharacter).trimmed().isEmpty());

    // The text area finds the picture, drawn at that size.
    const QVariant data = m_text->loadResource(QTextDocument::ImageResource, QUrl(image.name()));
    // The resource arrives as the bytes of the image file and is decoded here. If it isn't found,
    // decoding gives a null image of size 0 x 0, which fails the comparison.
    QCOMPARE(QImage::fromData(data.toByteArray()).size(), size);

    // Exactly three pictures in the whole guide.
    const int pictures = int(std::count_if(m_paragraphs.begin(), m_paragraphs.end(),
                                           [](const Paragraph &p) { return p.kind == Kind::Picture; }));
    QCOMPARE(pictures, 3);
}

void TestHelpGuide::picturesHaveSharpDoubleSizeRenditions()
{
    for (const Paragraph &p : m_paragraphs) {
        QTextImageFormat image;
        if (p.kind != Kind::Picture || !containsImage(p.block, &image))
            continue;
        QString twice = image.name();
        twice.insert(twice.lastIndexOf(QLatin1Char('.')), QStringLiteral("@2x"));
        const QImage big(twice);
        // A picture of 680 x 246 needs a rendition of 1360 x 492. An absent file loads as a null
        // image of size 0 x 0 and fails.
        QCOMPARE(big.size(), QImage(image.name()).size() * 2);
    }
}

void TestHelpGuide::considerationsAreNumberedInBoldItalic()
{
    // The four considerations belong to "Get Your Free Content Analysis".
    int section = -1;
    QStringList numbers;
    // Remembers the latest section while walking, so that each numbered paragraph can be tied to
    // the section it stands in.
    for (const Paragraph &p : m_paragraphs) {
        if (p.kind == Kind::Heading)
            section = int(SectionHeadings.indexOf(p.text));
        // An opening bracket is what marks a consideration, so an ordinary body paragraph that
        // starts with one would be counted too and break the list of numbers.
        if (p.kind != Kind::Body || !p.text.startsWith(QLatin1Char('(')))
            continue;
        QCOMPARE(section, 2);
        // Fragments break where the character format changes. The first one equals "(1)" just when
        // the number alone is emphasised, without the space or the words after it.
        const QTextFragment first = p.block.begin().fragment();
        numbers << first.text();
        QVERIFY(first.charFormat().fontItalic());
        QCOMPARE(first.charFormat().fontWeight(), int(QFont::Bold));
    }
    // The outer parentheses keep the preprocessor from splitting the braced list at its commas
    // into extra macro arguments.
    QCOMPARE(numbers, (QStringList{QStringLiteral("(1)"), QStringLiteral("(2)"), QStringLiteral("(3)"),
                                   QStringLiteral("(4)")}));
}

void TestHelpGuide::addressesAreBlueUnderlinedPlainText()
{
    const QStringList addresses = {QStringLiteral("http://www.example.test/"),
                                   QStringLiteral("http://www.example.test/downloads/wizard.php")};
    // Both in the first body paragraph of "Getting My Content Analysed?".
    int at = int(std::find_if(m_paragraphs.begin(), m_paragraphs.end(),
                              [](const Paragraph &p) { return p.text == SectionHeadings[1]; }) -
                 m_paragraphs.begin());
    // Skips the heading and its lead. If the heading isn't found, at equals the size of the list
    // and this check fails before the index is used.
    QVERIFY(at + 2 < m_paragraphs.size());
    const Paragraph &body = m_paragraphs[at + 2];
    QCOMPARE(body.kind, Kind::Body);

    for (const QString &address : addresses) {
        // The angle brackets are part of the text the reader sees, but the fragment comparison
        // below shows that they stay outside the blue underlined run.
        QVERIFY2(body.text.contains(QLatin1Char('<') + address + QLatin1Char('>')), qPrintable(address));
        bool found = false;
        for (auto it = body.block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().text() != address)
                continue;
            found = true;
            const QTextCharFormat f = it.fragment().charFormat();
            QCOMPARE(f.foreground().color(), QColor(0, 0, 255));
            QVERIFY(f.fontUnderline());
            QVERIFY(!f.isAnchor());
            QVERIFY(f.anchorHref().isEmpty());
        }
        // Without this, an address split over several fragments would skip the format checks above
        // and still pass.
        QVERIFY2(found, qPrintable(address));
    }
}

void TestHelpGuide::nothingInTheGuideIsALink()
{
    // Walks the document itself, not m_paragraphs, so that blocks left out of that list are
    // covered as well.
    for (QTextBlock block = m_doc->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            QVERIFY2(!it.fragment().charFormat().isAnchor(), qPrintable(it.fragment().text()));
    // Doubled opening braces must not reach the text the reader sees either.
    QVERIFY(!m_doc->toPlainText().contains(QStringLiteral("{{")));
}

// The markup row mixes tags, an entity, a link and a quote. Inserted as raw HTML, its tags would
// vanish from the text, the entity would shrink to a bare ampersand and the link would become an
// anchor.
void TestHelpGuide::webHostIsInsertedAsText_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("plain") << QStringLiteral("www.vendor.example");
    QTest::newRow("with port") << QStringLiteral("127.0.0.1:8080");
    QTest::newRow("markup") << QStringLiteral("x<b>y</b>&amp;<a href=\"http://evil/\">z</a>\"");
}

void TestHelpGuide::webHostIsInsertedAsText()
{
    QFETCH(QString, host);
    // A document of its own for each row, so that m_doc and the blocks taken from it stay as they
    // were.
    QTextDocument doc;
    doc.setHtml(HelpWindow::guideHtml(host));
    const QString text = doc.toPlainText();
    QVERIFY(text.contains(QLatin1Char('<') + QStringLiteral("http://") + host + QStringLiteral("/>")));
    QVERIFY(text.contains(QLatin1Char('<') + QStringLiteral("http://") + host +
                          QStringLiteral("/downloads/wizard.php>")));
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            QVERIFY(!it.fragment().charFormat().isAnchor());
}

// Supplies main() with an application object, which the widgets and fonts used here need. The moc
// output is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TestHelpGuide)
#include "tst_helpguide.moc"
