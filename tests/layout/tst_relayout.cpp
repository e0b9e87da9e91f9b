// The relayout's figures, checked against values worked out by hand from the window's client size.
#include "support/fakes.h"
#include "ui/relayout.h"

#include <QFontMetricsF>
#include <QTest>
#include <cmath>

using namespace tavik;
using namespace tavik::test;

namespace {

// A control's place and size in twips, copied out so that a later relayout does not change the
// figures a test has kept.
struct Geometry {
    float left, top, width, height;
};

// Reads the control's own float values and not the widget's geometry, which is in whole pixels and
// would lose halves such as 4621.5.
Geometry geometryOf(const Control *c)
{
    return {c->left(), c->top(), c->width(), c->height()};
}

// Sets the client size in twips and calls the resize handler directly, so the new figures can be
// read as soon as this returns, without an event loop.
void layoutAt(WizardFixture &f, float w, float h)
{
    f.window().setClientSizeOverride(QSizeF(w, h));
    f.wizard->onWindowResized();
}

// The pixels a caption's lines take from its top: what a user reads of it, whatever its control's size.
QRect linesRect(const CaptionWidget *caption)
{
    // Uses the number of lines the caption has broken its text into, so the result depends on the
    // width it was last laid out at.
    const qreal pixels = caption->lines().size() * QFontMetricsF(caption->font()).height();
    // The small amount taken off before rounding up keeps floating-point noise from costing a
    // pixel: 45.0000001 gives 45, while 45.2 still gives 46. The rectangle is in the parent's
    // coordinates, like the geometry of its siblings.
    return QRect(caption->geometry().topLeft(), QSize(caption->width(), int(std::ceil(pixels - 1e-6))));
}

// A macro and not a function, because a failing QCOMPARE reports its own line and returns from the
// function it stands in. This way the report points at the caller's line and the test itself ends.
// The casts let whole numbers and doubles be passed, as QCOMPARE wants both sides of one type.
#define COMPARE_GEOMETRY(control, l, t, w, h)                                                                \
    do {                                                                                                     \
        const Geometry g = geometryOf(control);                                                              \
        QCOMPARE(g.left, float(l));                                                                          \
        QCOMPARE(g.top, float(t));                                                                           \
        QCOMPARE(g.width, float(w));                                                                         \
        QCOMPARE(g.height, float(h));                                                                        \
    } while (0)

} // namespace

// There is no init here: each test builds its own WizardFixture as a local, so no geometry passes
// from one test or data row to the next. That matters because a refused width leaves the earlier
// one standing.
class TestRelayout : public QObject {
    Q_OBJECT

private slots:
    void commonPartAtDesignSize();
    void introductionPageAtDesignSize();
    void pagesAtDesignSize();
    void largeWindow();
    void columnWidthRoundsHalvesToEven_data();
    void columnWidthRoundsHalvesToEven();
    void narrowWindowRefusesNegativeWidths_data();
    void narrowWindowRefusesNegativeWidths();
    void zeroClientSize();
    void shortWindowKeepsPagesUsable_data();
    void shortWindowKeepsPagesUsable();
    void everyCaptionShowsWhole_data();
    void everyCaptionShowsWhole();
    void onlyThePageInFrontIsLaidOut();
    void realResizeRunsTheRelayout();
};

// The parts outside the pages, at a client size of 15120 x 10950. Most figures are the client
// width or height less a fixed distance, which the large and zero sizes further down confirm.
void TestRelayout::commonPartAtDesignSize()
{
    WizardFixture f;
    f.start();
    layoutAt(f, 15120, 10950);
    WizardWindow &w = f.window();
    QCOMPARE(w.progressStrip->width(), 15120.0f);
    // Nine tenths of the client width, while the height below is 10950 - 4200.
    QCOMPARE(w.browserControl->width(), 13608.0f);
    QCOMPARE(w.browserControl->height(), 6750.0f);
    // 15120 - 2255. The shadow must get the same width, or its lines could break at other words
    // than those of the text over it.
    QCOMPARE(w.labels[Label::HeaderText]->width(), 12865.0f);
    QCOMPARE(w.labels[Label::HeaderTextShadow]->width(), 12865.0f);
    // 10950 - 1200. The edge line further down has to lie at the same height, with y1 and y2 equal
    // to keep it level.
    QCOMPARE(w.buttonBarBackground->top(), 9750.0f);
    QCOMPARE(w.buttons[Button::Logo]->left(), 13680.0f);
    QCOMPARE(w.buttonCaptions[Button::Logo]->left(), 13680.0f);
    QCOMPARE(w.lines[Line::StripEdge]->x2(), 15120.0f);
    QCOMPARE(w.lines[Line::StripEdgeLight]->x2(), 15120.0f);
    QCOMPARE(w.lines[Line::ButtonBarEdge]->y1(), 9750.0f);
    QCOMPARE(w.lines[Line::ButtonBarEdge]->y2(), 9750.0f);
    QCOMPARE(w.lines[Line::ButtonBarEdge]->x2(), 15120.0f);
    // The left is 15120 - 2440, which is the button's own 2040 and a margin of 400; the top is
    // 10950 - 820.
    COMPARE_GEOMETRY(w.buttons[Button::Continue], 12680, 10130, 2040, 420);
    COMPARE_GEOMETRY(w.buttonCaptions[Button::Continue], 12680, 10190, 2055, 375);
    QCOMPARE(w.buttonIcons[Button::Continue]->left(), 14210.0f);
    COMPARE_GEOMETRY(w.buttons[Button::Previous], 10240, 10130, 2040, 420);
    QCOMPARE(w.buttonIcons[Button::Previous]->left(), 10546.0f);
    // Previous 400 to the left of Continue; Help 400 to the right of Cancel, whose left never moves.
    QCOMPARE(w.buttons[Button::Continue]->left() -
                 (w.buttons[Button::Previous]->left() + w.buttons[Button::Previous]->width()),
             400.0f);
    COMPARE_GEOMETRY(w.buttons[Button::Cancel], 360, 10130, 1470, 420);
    QCOMPARE(w.buttonCaptions[Button::Cancel]->top(), 10190.0f);
    QCOMPARE(w.buttonIcons[Button::Cancel]->top(), 10190.0f);
    // 360 + 1470 + 400 = 2230. Cancel and Help are placed from the left edge, Continue and
    // Previous from the right.
    COMPARE_GEOMETRY(w.buttons[Button::Help], 2230, 10130, 1470, 420);
    QCOMPARE(w.buttonIcons[Button::Help]->left(), 3185.5f);
    // 15120 / 6, one column for each of the six steps. It is kept as a whole number, and the
    // markers, titles and arrows are placed at multiples of it.
    QCOMPARE(f.state().layoutWidth, 2520);
    for (Page page : every<Page>()) {
        const int k = indexNumber(page);
        COMPARE_GEOMETRY(w.stepMarkers[page], 2520 * k, 15, 2520, 180);
        COMPARE_GEOMETRY(w.stepTitles[page], 2520 * k, 480, 2520, 375);
        // Half the column less 112: 1260 - 112 = 1148. In the large window the same sum is 3000 -
        // 112 = 2888.
        QCOMPARE(w.stepArrows[page]->left(), 2520.0f * k + 1148);
        QCOMPARE(w.stepArrows[page]->top(), 180.0f);
    }
    // Never touched by the relayout.
    COMPARE_GEOMETRY(w.labels[Label::HeaderTitle], 240, 240, 9405, 405);
    QCOMPARE(w.buttons[Button::Logo]->top(), 345.0f);
    QCOMPARE(w.browserControl->left(), 0.0f);
    QCOMPARE(w.browserControl->top(), 2760.0f);
}

void TestRelayout::introductionPageAtDesignSize()
{
    WizardFixture f;
    f.start();
    layoutAt(f, 15120, 10950);
    WizardWindow &w = f.window();
    // The page begins at 2640 and ends where the button bar starts: 10950 - 2640 - 1200 = 7110.
    COMPARE_GEOMETRY(w.pages[Page::Introduction], 0, 2640, 15120, 7110);
    QCOMPARE(w.labels[Label::IntroductionText]->width(), 14160.0f);
    // The width is 0.6 * (15120 - 960) - 960 = 7536 and the height 7110 - 2140 = 4970. The
    // preview's scroll limits follow from these two figures.
    COMPARE_GEOMETRY(w.previewBox, 480, 1560, 7536, 4970);
    for (Label label : {Label::SampleHeading, Label::SampleText, Label::SampleLegend}) {
        // The box ends at 480 + 7536 = 8016 and the column of text starts 580 further on. It ends
        // at 14540, which leaves 580 to the right of it too.
        QCOMPARE(w.labels[label]->left(), 8596.0f);
        QCOMPARE(w.labels[label]->width(), 5944.0f);
    }
    // 3150 as designed, grown by five pixels into the room under it for its eleventh line.
    QCOMPARE(w.labels[Label::SampleLegend]->height(), 3225.0f);
    // The preview at its start place, with the arrows around the box.
    COMPARE_GEOMETRY(w.previewPicture, 0, 0, 10800, 31530);
    // At 0, 0 the picture is already at its top and left limits, so there is only something to see
    // downwards and to the right.
    QVERIFY(!w.previewArrows[Arrow::Up]->isVisible());
    QVERIFY(w.previewArrows[Arrow::Down]->isVisible());
    QVERIFY(!w.previewArrows[Arrow::Left]->isVisible());
    QVERIFY(w.previewArrows[Arrow::Right]->isVisible());
    // Centred on the box: 480 + (7536 - 3840) / 2 = 2328. The side arrows are centred likewise in
    // height: 1560 + (4970 - 3840) / 2 = 2125.
    COMPARE_GEOMETRY(w.previewArrows[Arrow::Up], 2328, 1200, 3840, 300);
    COMPARE_GEOMETRY(w.previewArrows[Arrow::Down], 2328, 6650, 3840, 300);
    COMPARE_GEOMETRY(w.previewArrows[Arrow::Left], 120, 2125, 300, 3840);
    COMPARE_GEOMETRY(w.previewArrows[Arrow::Right], 8136, 2125, 300, 3840);
}

// A page gets its figures when it comes to the front, so each one is opened before it is compared.
// pageChange takes the page being left first, which is why the calls form a chain.
void TestRelayout::pagesAtDesignSize()
{
    WizardFixture f;
    f.start();
    layoutAt(f, 15120, 10950);
    WizardWindow &w = f.window();
    // P.W = 15120, P.H = 7110 on every page.
    f.wizard->pageChange(Page::Introduction, Page::Website);
    // The frame's top is 0.65 * 7110 = 4621.5 and its width 15120 - 4000. The field sits 120
    // inside it on either side, and the title ends exactly at its top.
    COMPARE_GEOMETRY(w.fieldFrames[Field::Website], 2000, 4621.5, 11120, 735);
    COMPARE_GEOMETRY(w.fields[Field::Website], 2120, 4756.5, 10880, 460);
    QCOMPARE(w.illustrations[Illustration::WebsiteCopy]->left(), 9365.0f);
    QCOMPARE(w.labels[Label::PasteHint]->left(), 9365.0f);
    QCOMPARE(w.labels[Label::WebsiteText]->width(), 7965.0f);
    COMPARE_GEOMETRY(w.labels[Label::WebsiteTitle], 2000, 4321.5, 7995, 300);

    f.wizard->pageChange(Page::Website, Page::Competitors);
    QCOMPARE(w.labels[Label::CompetitorsText]->width(), 8160.0f);
    // The list takes the height that is left over: 7110 - 3720 - 720 = 2670. The field inside is
    // 120 smaller on each of its four sides.
    COMPARE_GEOMETRY(w.fieldFrames[Field::Competitors], 720, 3720, 13680, 2670);
    COMPARE_GEOMETRY(w.fields[Field::Competitors], 840, 3840, 13440, 2430);
    QCOMPARE(w.checks[Check::TrayPopup]->left(), 9465.0f);

    f.wizard->pageChange(Page::Competitors, Page::Setup);
    QCOMPARE(w.labels[Label::SetupText]->width(), 13720.0f);
    COMPARE_GEOMETRY(w.fieldFrames[Field::Email], 2000, 3199.5, 11120, 735);
    COMPARE_GEOMETRY(w.fields[Field::Email], 2120, 3334.5, 10880, 460);
    COMPARE_GEOMETRY(w.labels[Label::EmailTitle], 2000, 2899.5, 8000, 300);
    // Placed from the frame above it: 3199.5 + 735 + 480 = 4414.5. Moving the email frame
    // therefore moves the password with it.
    COMPARE_GEOMETRY(w.fieldFrames[Field::Password], 2000, 4414.5, 11120, 735);
    COMPARE_GEOMETRY(w.fields[Field::Password], 2120, 4514.5, 10880, 540);
    COMPARE_GEOMETRY(w.labels[Label::PasswordTitle], 2000, 4114.5, 7995, 300);

    f.wizard->pageChange(Page::Setup, Page::Analysing);
    QCOMPARE(w.labels[Label::AnalysingText]->width(), 13720.0f);
    // Centred across the page, (15120 - 2175) / 2 = 6472.5, but its top edge, not its middle, is
    // at half the height.
    COMPARE_GEOMETRY(w.waitingRing, 6472.5, 3555, 2175, 1215);

    f.wizard->pageChange(Page::Analysing, Page::Complete);
    COMPARE_GEOMETRY(w.fieldFrames[Field::OrderId], 2000, 3555, 11120, 735);
    COMPARE_GEOMETRY(w.fields[Field::OrderId], 2120, 3690, 10880, 460);
    QCOMPARE(w.labels[Label::CompleteText]->width(), 13720.0f);
    COMPARE_GEOMETRY(w.labels[Label::OrderIdTitle], 2000, 3255, 8000, 300);
}

void TestRelayout::largeWindow()
{
    WizardFixture f;
    f.start();
    layoutAt(f, 36000, 24000);
    WizardWindow &w = f.window();
    // The headline never gets wider than 20000 twips.
    QCOMPARE(w.labels[Label::HeaderText]->width(), 20000.0f);
    QCOMPARE(f.state().layoutWidth, 6000);
    // The last of the six columns starts at 5 * 6000.
    QCOMPARE(w.stepMarkers[Page::Complete]->left(), 30000.0f);
    QCOMPARE(w.stepArrows[Page::Complete]->left(), 32888.0f);
    COMPARE_GEOMETRY(w.buttons[Button::Continue], 33560, 23180, 2040, 420);
    QCOMPARE(w.buttonBarBackground->top(), 22800.0f);
    QCOMPARE(w.browserControl->height(), 19800.0f);
    // Page 0: P.H = 20160; box 0.6 * 35040 - 960 = 20064 wide.
    COMPARE_GEOMETRY(w.previewBox, 480, 1560, 20064, 18020);
    // The box is wider than the picture: centred, no side arrows.
    QCOMPARE(w.previewPicture->left(), 4632.0f);
    QVERIFY(!w.previewArrows[Arrow::Left]->isVisible());
    QVERIFY(!w.previewArrows[Arrow::Right]->isVisible());
    f.wizard->pageChange(Page::Introduction, Page::Competitors);
    // Both dimensions grow with the window: 36000 - 1440 = 34560 and 20160 - 3720 - 720 = 15720.
    COMPARE_GEOMETRY(w.fieldFrames[Field::Competitors], 720, 3720, 34560, 15720);
}

void TestRelayout::columnWidthRoundsHalvesToEven_data()
{
    QTest::addColumn<float>("width");
    QTest::addColumn<int>("column");
    // 15123 / 6 is exactly 2520.5 in floating point, so this is a true tie. The last two rows are
    // no ties and go to the nearest whole number, showing that the rule for halves does not spread
    // to them.
    QTest::newRow("2520.5 down to even") << 15123.0f << 2520;
    QTest::newRow("2521.5 up to even") << 15129.0f << 2522;
    QTest::newRow("2520.1666") << 15121.0f << 2520;
    QTest::newRow("2520.8333") << 15125.0f << 2521;
}

void TestRelayout::columnWidthRoundsHalvesToEven()
{
    QFETCH(float, width);
    QFETCH(int, column);
    WizardFixture f;
    f.start();
    layoutAt(f, width, 10950);
    QCOMPARE(f.state().layoutWidth, column);
    // The marker's place is worked out from the rounded column, not from the width: for 15129 it
    // is 5 * 2522 = 12610, while 5 / 6 of the width would be 12607.5.
    QCOMPARE(f.window().stepMarkers[Page::Complete]->left(), float(5 * column));
}

void TestRelayout::narrowWindowRefusesNegativeWidths_data()
{
    // The pages whose frame is 4000 narrower than the window. The competitor list is not among
    // them: its frame is only 1440 narrower, which at 3000 still leaves 1560.
    QTest::addColumn<Page>("page");
    QTest::addColumn<Field>("field");
    QTest::newRow("website") << Page::Website << Field::Website;
    QTest::newRow("setup") << Page::Setup << Field::Email;
    QTest::newRow("complete") << Page::Complete << Field::OrderId;
}

void TestRelayout::narrowWindowRefusesNegativeWidths()
{
    QFETCH(Page, page);
    QFETCH(Field, field);
    WizardFixture f;
    f.start();
    layoutAt(f, 15120, 10950);
    // The page has to be laid out once at the designed size, as the frame's geometry from then is
    // what must survive the narrow layout.
    f.wizard->pageChange(Page::Introduction, page);
    WizardWindow &w = f.window();
    const Field glow = field;
    const Geometry before = geometryOf(w.fieldFrames[glow]);
    layoutAt(f, 3000, 10950);
    // The frame's Move asks for a width of -1000 and is refused whole; the field follows the frame as
    // it stands.
    const Geometry after = geometryOf(w.fieldFrames[glow]);
    QCOMPARE(after.left, before.left);
    // Left and top are checked as well as width because a refused Move changes none of its values,
    // not even those that would have been valid.
    QCOMPARE(after.top, before.top);
    QCOMPARE(after.width, before.width);
    // Worked out from the frame's actual place after the refusal. The field therefore keeps a
    // valid width, 11120 - 240 = 10880, and stays inside its frame.
    QCOMPARE(w.fields[glow]->left(), before.left + 120);
    QCOMPARE(w.fields[glow]->width(), before.width - 240);
    QCOMPARE(w.pages[page]->width(), 3000.0f);
    if (page == Page::Website) {
        // 3000 - 5755. A negative place is accepted; what gets refused is a negative width or
        // height.
        QCOMPARE(w.illustrations[Illustration::WebsiteCopy]->left(), -2755.0f);
        QCOMPARE(w.labels[Label::PasteHint]->left(), -2755.0f);
        QCOMPARE(w.labels[Label::WebsiteText]->width(), 7965.0f); // -4155 refused
    }
    // Later steps of the common part ran all the same.
    QCOMPARE(f.state().layoutWidth, 500);
    QCOMPARE(w.stepMarkers[Page::Complete]->left(), 2500.0f);
}

// The limit case: a size of exactly 0 is accepted, a negative one leaves the old value, and places
// go negative freely.
void TestRelayout::zeroClientSize()
{
    WizardFixture f;
    f.start();
    layoutAt(f, 15120, 10950);
    WizardWindow &w = f.window();
    layoutAt(f, 0, 0);
    QCOMPARE(w.progressStrip->width(), 0.0f);
    QCOMPARE(w.browserControl->width(), 0.0f);
    QCOMPARE(w.browserControl->height(), 6750.0f);            // -4200 refused
    QCOMPARE(w.labels[Label::HeaderText]->width(), 12865.0f); // -2255 refused
    // 0 - 1200. The bar and its buttons move above the top edge, since nothing limits a place.
    QCOMPARE(w.buttonBarBackground->top(), -1200.0f);
    QCOMPARE(w.buttons[Button::Continue]->left(), -2440.0f);
    QCOMPARE(w.buttons[Button::Continue]->top(), -820.0f);
    QCOMPARE(f.state().layoutWidth, 0);
    QCOMPARE(w.pages[Page::Introduction]->height(), 7110.0f); // -3840 refused
    QCOMPARE(w.pages[Page::Introduction]->width(), 0.0f);
    // Back at a normal size everything is recomputed.
    layoutAt(f, 15120, 10950);
    // A refusal leaves no mark on a control: the next relayout with a valid width sets it again.
    QCOMPARE(w.labels[Label::HeaderText]->width(), 12865.0f);
    QCOMPARE(w.previewBox->width(), 7536.0f);
}

void TestRelayout::shortWindowKeepsPagesUsable_data()
{
    QTest::addColumn<float>("height");
    QTest::newRow("designed height") << 10950.0f;
    QTest::newRow("laptop at 125 %") << 8850.0f;
    QTest::newRow("smallest") << WizardWindow::MinimumClientHeight;
}

// Below the designed height each field stays clear of the text above it and on its page, and the
// competitor list keeps four rows; at the designed height everything is where it was designed.
void TestRelayout::shortWindowKeepsPagesUsable()
{
    QFETCH(float, height);
    WizardFixture f;
    f.start();
    WizardWindow &w = f.window();
    layoutAt(f, 15120, height);
    auto bottom = [](const Control *c) { return c->top() + c->height(); };
    // What the header above and the button bar below leave for a page, the same sum that gives
    // 7110 at the designed height.
    const float pageHeight = height - 2640 - 1200;

    f.wizard->pageChange(Page::Introduction, Page::Website);
    const LabelControl *websiteTitle = w.labels[Label::WebsiteTitle];
    // The title stands above its frame, so it is the title that would meet the text first when the
    // page gets shorter.
    QVERIFY(websiteTitle->top() >= bottom(w.labels[Label::PasteHint]));
    QVERIFY(websiteTitle->top() >= bottom(w.labels[Label::WebsiteText]));
    QVERIFY(bottom(w.fieldFrames[Field::Website]) <= pageHeight);

    f.wizard->pageChange(Page::Website, Page::Competitors);
    const ShapeControl *listFrame = w.fieldFrames[Field::Competitors];
    const LabelControl *listTitle = w.labels[Label::CompetitorsTitle];
    // The least height at which the list shows its four rows.
    QVERIFY(w.fields[Field::Competitors]->height() >= 1560);
    // On the page; at the designed height its margin as designed, below it the text above may have
    // taken some of that margin.
    QVERIFY(bottom(listFrame) <= pageHeight - 60);
    // At the designed height this bound is met exactly: 3720 + 2670 = 6390 = 7110 - 720.
    QVERIFY(bottom(listFrame) >= pageHeight - 720);
    QVERIFY(bottom(w.illustrations[Illustration::CompetitorCopy]) <= listTitle->top());
    QVERIFY(bottom(w.labels[Label::CompetitorsText]) <= w.checks[Check::TrayPopup]->top());
    // The inset has to hold at each height, so that list and frame give way together.
    QCOMPARE(w.fields[Field::Competitors]->top(), listFrame->top() + 120);
    // An exact float comparison is enough, because the row holds the very same literal.
    if (height == 10950.0f) {
        COMPARE_GEOMETRY(w.illustrations[Illustration::CompetitorCopy], 480, 360, 5595, 2925);
        COMPARE_GEOMETRY(listFrame, 720, 3720, 13680, 2670);
        QCOMPARE(listTitle->top(), 3360.0f);
        QCOMPARE(w.labels[Label::CompetitorsText]->left(), 6480.0f);
    }

    f.wizard->pageChange(Page::Competitors, Page::Setup);
    QVERIFY(w.labels[Label::EmailTitle]->top() >= bottom(w.labels[Label::SetupText]));
    QVERIFY(bottom(w.fieldFrames[Field::Password]) <= pageHeight);
    if (height == 10950.0f)
        QCOMPARE(w.fieldFrames[Field::Email]->top(), float(0.45 * 7110));
}

void TestRelayout::everyCaptionShowsWhole_data()
{
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("height");
    QTest::newRow("designed") << 15120.0f << 10950.0f;
    QTest::newRow("150 % on 1280x720") << 15120.0f << 10440.0f;
    QTest::newRow("laptop at 125 %") << 15120.0f << 8850.0f;
    QTest::newRow("laptop with a panel") << 15120.0f << 8445.0f;
    QTest::newRow("laptop, a panel and a title bar") << 15120.0f << 8340.0f;
    QTest::newRow("laptop maximised") << 16395.0f << 9210.0f;
    // Each minimum is tried with the other side at its designed size or at its own minimum, as a
    // narrow window breaks captions into more lines and a short one leaves less room for them.
    QTest::newRow("narrowest") << WizardWindow::MinimumClientWidth << 10950.0f;
    QTest::newRow("smallest") << WizardWindow::MinimumClientWidth << WizardWindow::MinimumClientHeight;
    QTest::newRow("large") << 36000.0f << 24000.0f;
}

// A caption is clipped to its control: on every page, at the sizes screens give the window, each one
// in sight has room for all its lines (a pixel of a descender let go, as on the screen), and its lines
// stay on the page and off every other control there. Where the window is no smaller than it lets
// itself be made, the competitor list keeps its four rows all the same.
void TestRelayout::everyCaptionShowsWhole()
{
    QFETCH(float, width);
    QFETCH(float, height);
    WizardFixture f;
    f.start();
    WizardWindow &w = f.window();
    layoutAt(f, width, height);
    // pageChange needs to know the page being left. The first round makes no change, because the
    // wizard starts on the introduction.
    Page shown = Page::Introduction;
    for (Page page : every<Page>()) {
        if (page != shown)
            f.wizard->pageChange(shown, page);
        shown = page;
        const QWidget *panel = w.pages[page]->widget();
        // Goes through the labels of the whole window on each page; those of the pages behind drop
        // out below, as they are not visible.
        for (Label l : every<Label>()) {
            const CaptionWidget *caption = w.labels[l]->label();
            // isVisibleTo asks whether the caption would show if the window did, so the result
            // does not depend on the window being on screen. A caption without text takes up no
            // room worth checking.
            if (!caption->isVisibleTo(&w) || caption->text().trimmed().isEmpty())
                continue;
            const QRect lines = linesRect(caption);
            const QString where =
                QStringLiteral("page %1, caption %2").arg(indexNumber(page)).arg(indexNumber(l));
            QVERIFY2(lines.height() <= caption->height() + 1,
                     qPrintable(QStringLiteral("%1: its lines take %2 pixels, it has %3")
                                    .arg(where)
                                    .arg(lines.height())
                                    .arg(caption->height())));
            // Captions outside the page, such as the header's, are only checked for height. Their
            // coordinates belong to another parent and cannot be compared with the panel's.
            if (caption->parentWidget() != panel)
                continue;
            QVERIFY2(panel->rect().contains(lines), qPrintable(where + QStringLiteral(": off the page")));
            // Direct children only: their geometry is in the panel's coordinates, as the caption's
            // is. Deeper widgets have their place relative to another parent.
            for (const QWidget *other : panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                if (other == caption || !other->isVisibleTo(&w))
                    continue;
                const auto *otherCaption = qobject_cast<const CaptionWidget *>(other);
                // Another caption counts with its lines alone, so the empty part of its control
                // may lie under this one. Other controls count with their full area.
                const QRect taken = otherCaption ? linesRect(otherCaption) : other->geometry();
                QVERIFY2(!lines.intersects(taken),
                         qPrintable(QStringLiteral("%1: over %2 at %3,%4")
                                        .arg(where, QString::fromLatin1(other->metaObject()->className()))
                                        .arg(taken.x())
                                        .arg(taken.y())));
            }
        }
    }
    // The list can still be read after the loop has gone on to later pages, because a page behind
    // keeps the geometry it was last laid out with.
    if (width >= WizardWindow::MinimumClientWidth && height >= WizardWindow::MinimumClientHeight)
        QVERIFY(w.fields[Field::Competitors]->height() >= 1560);
}

void TestRelayout::onlyThePageInFrontIsLaidOut()
{
    WizardFixture f;
    f.start();
    layoutAt(f, 15120, 10950);
    f.wizard->pageChange(Page::Introduction, Page::Website);
    f.wizard->pageChange(Page::Website, Page::Competitors);
    WizardWindow &w = f.window();
    // Read while the website page is already behind, to show below that the new size leaves it
    // alone.
    const float websiteTop = w.fieldFrames[Field::Website]->top();
    layoutAt(f, 20000, 13000);
    // Page 2 follows the new size; page 1 keeps the geometry it was last laid out with.
    QCOMPARE(w.fieldFrames[Field::Competitors]->width(), 18560.0f);
    QCOMPARE(w.fieldFrames[Field::Website]->top(), websiteTop);
    QCOMPARE(w.pages[Page::Website]->width(), 15120.0f);
    // Going back lays page 1 out at the size of that moment.
    f.wizard->pageChange(Page::Competitors, Page::Website);
    QCOMPARE(w.pages[Page::Website]->width(), 20000.0f);
    // 13000 - 2640 - 1200 = 9160 is the new page height, and the frame again stands at 0.65 of it.
    QCOMPARE(w.fieldFrames[Field::Website]->top(), float(0.65 * 9160));
}

void TestRelayout::realResizeRunsTheRelayout()
{
    WizardFixture f;
    f.start();
    // No client size override is set here, so the relayout has to take its figures from the
    // window's real size in pixels.
    f.window().resize(1200, 900);
    // The resize may arrive as a later event, so the test waits for it: 1200 pixels at 15 twips
    // are 18000.
    QTRY_COMPARE_WITH_TIMEOUT(f.window().progressStrip->width(), 18000.0f, 30000);
    // 900 * 15 = 13500, less 1200 for the bar.
    QCOMPARE(f.window().buttonBarBackground->top(), 12300.0f);
    // Twips apply to the widgets at 15 a pixel.
    QCOMPARE(f.window().buttons[Button::Continue]->widget()->geometry(),
             QRect(1200 - 136 - 27, 900 - 28 - 27, 136, 28));
}

QTEST_MAIN(TestRelayout)
#include "tst_relayout.moc"
