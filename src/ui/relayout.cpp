#include "ui/relayout.h"

#include "ui/previewviewer.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cfenv>
#include <cmath>

namespace tavik {

bool roundToInt32(double value, std::int32_t &out)
{
    // std::nearbyint follows the current rounding mode, which is to-nearest-even unless changed.
    const double rounded = std::nearbyint(value);
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
        return false;
    out = std::int32_t(rounded);
    return true;
}

namespace {

// The competitor list's frame that holds four rows and the scroll bars.
constexpr float ListFrameForFourRows = 1800;

// The least room a text leaves between its last line and the lower edge of its page (4 pixels).
constexpr float BottomRoom = 60;

// The height that shows every line of a caption at its present width, in whole pixels.
float linesHeight(const LabelControl *label)
{
    const CaptionWidget *caption = label->label();
    const qreal pixels = qreal(caption->lines().size()) * QFontMetricsF(caption->font()).height();
    return float(std::ceil(pixels - 1e-6)) * TwipsPerPixel;
}

// How far the texts beside the sample report close up when their lines need more room than the design
// leaves them, each step keeping the ones before it.
enum class Compaction {
    None,         // as designed; the last text grows down into the room at the page's foot
    UnderText,    // the last text rises to a paragraph's gap under the lines of the one above it
    UnderHeading, // the heading rises under the introduction's lines, the first text under its line
    NarrowerGaps, // the gaps between them halve
};

// The heights the lines of the heading and the two texts beside the sample report take.
struct SampleLines {
    float heading, text, legend;
};

// Gives the sample-report box its width and the column beside it what is left; returns the heights
// the column's lines then take.
SampleLines widenSampleColumn(WizardWindow &w, float pw, float boxWidth)
{
    LabelControl *heading = w.labels[Label::SampleHeading];
    LabelControl *text = w.labels[Label::SampleText];
    LabelControl *legend = w.labels[Label::SampleLegend];
    (void)w.previewBox->setWidth(boxWidth);
    const float textLeft = w.previewBox->left() + w.previewBox->width() + 580;
    heading->setLeft(textLeft);
    (void)heading->setWidth(pw - heading->left() - 580);
    text->setLeft(w.previewBox->left() + w.previewBox->width() + 580);
    (void)text->setWidth(pw - text->left() - 580);
    legend->setLeft(w.previewBox->left() + w.previewBox->width() + 580);
    // From the text's left, which is the legend's too.
    (void)legend->setWidth(pw - text->left() - 580);
    return {linesHeight(heading), linesHeight(text), linesHeight(legend)};
}

// Places the heading and the two texts down the column, closed up as `compaction` says, under the
// introduction's last line at `introductionBottom`; returns whether each of them shows all its lines.
bool placeSampleColumn(WizardWindow &w, float ph, float introductionBottom, const SampleLines &lines,
                       Compaction compaction)
{
    constexpr float headingTop = 1320, headingHeight = 405, textTop = 1800, textHeight = 1725,
                    legendTop = 3480;
    LabelControl *heading = w.labels[Label::SampleHeading];
    LabelControl *text = w.labels[Label::SampleText];
    LabelControl *legend = w.labels[Label::SampleLegend];
    const float gap = compaction >= Compaction::NarrowerGaps ? 105 : 210;
    // A text never starts above the last line of the one over it.
    if (compaction >= Compaction::UnderHeading) {
        (void)heading->move(heading->left(),
                            std::max(introductionBottom, std::min(headingTop, introductionBottom + gap)),
                            heading->width(), lines.heading);
        (void)text->move(text->left(), heading->top() + heading->height(), text->width(), lines.text);
    } else {
        (void)heading->move(heading->left(), std::max(headingTop, introductionBottom), heading->width(),
                            headingHeight);
        (void)text->move(text->left(), std::max(textTop, heading->top() + lines.heading), text->width(),
                         compaction >= Compaction::UnderText ? lines.text : textHeight);
    }
    const float textBottom = text->top() + lines.text;
    legend->setTop(compaction >= Compaction::UnderText ? std::min(legendTop, textBottom + gap)
                                                       : std::max(legendTop, textBottom));
    const float designed = ph - legend->top() - 480;
    (void)legend->setHeight(std::max(designed, std::min(lines.legend, ph - legend->top() - BottomRoom)));
    return lines.heading <= heading->height() && lines.text <= text->height() &&
           lines.legend <= legend->height();
}

// The sample-report box keeps its designed width where the texts beside it show whole in the page's
// height. Where they do not (a short window, or fonts that need more room than the design's), the
// texts first close up; only then does the box narrow, in whole pixels, to the widest that lets them
// show whole, and no narrower than a box that still shows something of the report to drag about.
void fitSampleColumn(WizardWindow &w, float pw, float ph, float designedBox)
{
    constexpr float narrowestBox = 1800;
    const LabelControl *introduction = w.labels[Label::IntroductionText];
    const float introductionBottom = introduction->top() + linesHeight(introduction);
    auto placed = [&](float box) {
        const SampleLines lines = widenSampleColumn(w, pw, box);
        for (Compaction c :
             {Compaction::None, Compaction::UnderText, Compaction::UnderHeading, Compaction::NarrowerGaps}) {
            if (placeSampleColumn(w, ph, introductionBottom, lines, c))
                return true;
        }
        return false;
    };
    if (placed(designedBox) || designedBox <= narrowestBox)
        return;
    // A wider column never takes more lines, so the widest box that fits is found by halving.
    int fits = int(narrowestBox / TwipsPerPixel) - 1;
    int fails = int(std::ceil(designedBox / TwipsPerPixel));
    while (fails - fits > 1) {
        const int middle = (fits + fails) / 2;
        const SampleLines lines = widenSampleColumn(w, pw, float(middle) * TwipsPerPixel);
        if (placeSampleColumn(w, ph, introductionBottom, lines, Compaction::NarrowerGaps))
            fits = middle;
        else
            fails = middle;
    }
    (void)placed(float(std::max(fits, int(narrowestBox / TwipsPerPixel))) * TwipsPerPixel);
}

// The designed length of the arrows that scroll the sample report.
constexpr float ArrowLength = 3840;

// Every step may be refused by a control (a negative size); a refused step changes nothing and the
// pass goes on with the next one.
void layoutIntroduction(WizardWindow &w, WizardState &s, float pw, float ph)
{
    LabelControl *introduction = w.labels[Label::IntroductionText];
    (void)introduction->setWidth(pw - 960);
    const float box = float(0.6 * double(introduction->width()) - 960);
    (void)w.previewBox->setHeight(ph - w.previewBox->top() - 580);
    fitSampleColumn(w, pw, ph, box);
    // The arrows along the box's edges are no longer than those edges: a narrow or short box would
    // otherwise have them reach out over the page's edge and the texts.
    for (Arrow arrow : {Arrow::Up, Arrow::Down})
        (void)w.previewArrows[arrow]->setWidth(std::min(ArrowLength, w.previewBox->width()));
    for (Arrow arrow : {Arrow::Left, Arrow::Right})
        (void)w.previewArrows[arrow]->setHeight(std::min(ArrowLength, w.previewBox->height()));
    const float x = 0, y = 0;
    movePreview(w, s, x, y);
}

// Below the designed height a field's frame would rise into the text above it: it keeps below the
// lowest of `above` with room for its title, as far as the page's height allows (`below` is what the
// page holds under the frame's top). At the designed height and above, `top` stands.
float clearOf(float top, float ph, float below, const LabelControl *title,
              std::initializer_list<Control *> above)
{
    float lowest = 0;
    for (const Control *c : above)
        lowest = std::max(lowest, c->top() + c->height());
    return std::max(top, std::min(lowest + 60 + title->height(), ph - below));
}

// Below the designed height the field would rise into the picture above it: it stays on the page, and
// the picture with its caption shrinks (in whole pixels, keeping its proportions) so that the field's
// title stays clear of them. At the designed height and above everything is as designed.
void layoutWebsite(WizardWindow &w, float pw, float ph)
{
    ShapeControl *g = w.fieldFrames[Field::Website];
    ImageControl *illustration = w.illustrations[Illustration::WebsiteCopy];
    LabelControl *title = w.labels[Label::WebsiteTitle];
    LabelControl *hint = w.labels[Label::PasteHint];
    constexpr float pictureTop = 720, pictureWidth = 5055, pictureHeight = 2700, gap = 60;
    const float clear = pictureTop + pictureHeight + gap + hint->height() + gap + title->height();
    const float top = std::max(float(0.65 * double(ph)), std::min(clear, ph - g->height() - 120));
    const float height = std::max(pictureHeight / 2, pictureHeight - std::max(0.0f, clear - top));
    const float width = float(std::nearbyint(double(pictureWidth * height / pictureHeight) / 15) * 15);
    (void)illustration->setWidth(width);
    (void)illustration->setHeight(height);
    hint->setTop(pictureTop + height + gap);
    (void)g->move(2000, top, pw - 4000);
    (void)w.fields[Field::Website]->move(g->left() + 120, g->top() + 135, g->width() - 240);
    illustration->setLeft(pw - illustration->width() - 700);
    // The caption stays centred under the picture (at its designed width, flush with it).
    hint->setLeft(illustration->left() + illustration->width() / 2 - hint->width() / 2);
    (void)w.labels[Label::WebsiteText]->setWidth(illustration->left() - 1400);
    title->move(g->left(), g->top() - title->height());
}

// Below the designed height the list keeps four rows and its scroll bars: its frame rises, the picture
// above it shrinks to the room that leaves (in whole pixels, keeping its proportions), and the text
// beside the picture follows its edge. At the designed height and above everything is as designed.
void fitCompetitorsHeading(WizardWindow &w, float ph)
{
    constexpr float designTop = 3720, lowestTop = 1560;
    constexpr float pictureWidth = 5595, pictureHeight = 2925;
    const float top = std::max(lowestTop, std::min(designTop, ph - 720 - ListFrameForFourRows));
    const float height = top - 795;
    const float width = float(std::nearbyint(double(pictureWidth * height / pictureHeight) / 15) * 15);
    (void)w.illustrations[Illustration::CompetitorCopy]->move(480, 360, width, height);
    LabelControl *text = w.labels[Label::CompetitorsText];
    text->setLeft(480 + width + 405);
    (void)text->setHeight(top - 675);
    w.labels[Label::CompetitorsTitle]->setTop(top - 360);
    w.checks[Check::TrayPopup]->setTop(top - 315);
    w.fieldFrames[Field::Competitors]->setTop(top);
    w.fields[Field::Competitors]->setTop(top + 120);
}

// The text beside the picture shows all its lines, and they end above the list's title (beside a
// shrunken picture the title stands under the text's first words): where they need more room than
// that (a short window, a narrow one, or fonts that need more room than the design's), the list's
// title, the check box and the list move down by what is missing.
void moveListUnderText(WizardWindow &w, LabelControl *text)
{
    const float missing = linesHeight(text) - (w.labels[Label::CompetitorsTitle]->top() - text->top());
    if (missing <= 0)
        return;
    (void)text->setHeight(text->height() + missing);
    for (Control *c :
         std::initializer_list<Control *>{w.labels[Label::CompetitorsTitle], w.checks[Check::TrayPopup],
                                          w.fieldFrames[Field::Competitors], w.fields[Field::Competitors]})
        c->setTop(c->top() + missing);
}

void layoutCompetitors(WizardWindow &w, float pw, float ph)
{
    ShapeControl *g = w.fieldFrames[Field::Competitors];
    TextBoxControl *list = w.fields[Field::Competitors];
    LabelControl *text = w.labels[Label::CompetitorsText];
    CheckBoxControl *trayPopup = w.checks[Check::TrayPopup];
    fitCompetitorsHeading(w, ph);
    (void)text->setWidth(pw - text->left() - 480);
    moveListUnderText(w, text);
    (void)g->setWidth(pw - 1440);
    // Where the text took room from above the list, the list takes it from the room at the page's
    // foot, keeping its four rows while that room lasts.
    (void)g->setHeight(
        std::max(ph - g->top() - 720, std::min(ListFrameForFourRows, ph - g->top() - BottomRoom)));
    (void)list->setWidth(g->width() - 240);
    (void)list->setHeight(g->height() - 240);
    trayPopup->setLeft(g->left() + g->width() - trayPopup->width());
}

void layoutSetup(WizardWindow &w, float pw, float ph)
{
    ShapeControl *emailBox = w.fieldFrames[Field::Email];
    ShapeControl *passwordBox = w.fieldFrames[Field::Password];
    LabelControl *emailTitle = w.labels[Label::EmailTitle];
    LabelControl *passwordTitle = w.labels[Label::PasswordTitle];
    (void)w.labels[Label::SetupText]->setWidth(pw - 1400);
    const float top =
        clearOf(float(0.45 * double(ph)), ph, emailBox->height() + 480 + passwordBox->height() + 120,
                emailTitle, {w.labels[Label::SetupText]});
    (void)emailBox->move(2000, top, pw - 4000);
    (void)w.fields[Field::Email]->move(emailBox->left() + 120, emailBox->top() + 135,
                                       emailBox->width() - 240);
    emailTitle->move(emailBox->left(), emailBox->top() - emailTitle->height());
    (void)passwordBox->move(2000, emailBox->top() + emailBox->height() + 480, pw - 4000);
    (void)w.fields[Field::Password]->move(passwordBox->left() + 120, passwordBox->top() + 100,
                                          passwordBox->width() - 240);
    passwordTitle->move(passwordBox->left(), passwordBox->top() - passwordTitle->height());
}

void layoutAnalysing(WizardWindow &w, float pw, float ph)
{
    (void)w.labels[Label::AnalysingText]->setWidth(pw - 1400);
    w.waitingRing->move(pw / 2 - w.waitingRing->width() / 2, ph / 2);
}

void layoutComplete(WizardWindow &w, float pw, float ph)
{
    ShapeControl *g = w.fieldFrames[Field::OrderId];
    LabelControl *title = w.labels[Label::OrderIdTitle];
    (void)g->move(2000, ph / 2, pw - 4000);
    (void)w.fields[Field::OrderId]->move(g->left() + 120, g->top() + 135, g->width() - 240);
    (void)w.labels[Label::CompleteText]->setWidth(pw - 1400);
    title->move(g->left(), g->top() - title->height());
}

// The header: the progress strip's and the browser's sizes, and the header's text beside the logo.
void layoutHeader(WizardWindow &w, WizardState &s)
{
    LabelControl *headerText = w.labels[Label::HeaderText];
    (void)w.progressStrip->setWidth(w.scaleWidth());
    (void)w.browserControl->setWidth(float(0.9 * double(w.scaleWidth())));
    (void)w.browserControl->setHeight(w.scaleHeight() - 3000 - 1200);
    // The header's text takes the width the logo leaves, up to a limit.
    if (roundToInt32(
            double(w.scaleWidth() - w.buttonCaptions[Button::Logo]->width() - headerText->left() - 800),
            s.layoutWidth)) {
        if (s.layoutWidth > 20000)
            s.layoutWidth = 20000;
    }
    (void)headerText->setWidth(float(s.layoutWidth));
    (void)w.labels[Label::HeaderTextShadow]->setWidth(float(s.layoutWidth));
}

// The edges that follow the window's size: the button bar's background and top line, the logo in the
// top right corner, the progress strip's lines.
void layoutEdges(WizardWindow &w)
{
    ImageControl *logo = w.buttons[Button::Logo];
    LineControl *buttonBarEdge = w.lines[Line::ButtonBarEdge];
    w.buttonBarBackground->setTop(w.scaleHeight() - 1200);
    logo->setLeft(w.scaleWidth() - logo->width() - 360);
    w.buttonCaptions[Button::Logo]->setLeft(w.scaleWidth() - logo->width() - 360);
    w.lines[Line::StripEdge]->setX2(w.scaleWidth());
    w.lines[Line::StripEdgeLight]->setX2(w.scaleWidth());
    buttonBarEdge->setY1(w.scaleHeight() - 1200);
    buttonBarEdge->setY2(buttonBarEdge->y1());
    buttonBarEdge->setX2(w.scaleWidth());
}

void layoutButtons(WizardWindow &w)
{
    ImageControl *next = w.buttons[Button::Continue];
    ImageControl *previous = w.buttons[Button::Previous];
    ImageControl *cancel = w.buttons[Button::Cancel];
    ImageControl *help = w.buttons[Button::Help];
    // Continue and Previous keep to the bottom right corner, Cancel and Help to the bottom left.
    next->move(w.scaleWidth() - next->width() - 400, w.scaleHeight() - next->height() - 400);
    w.buttonCaptions[Button::Continue]->move(next->left(), next->top() + 60);
    w.buttonIcons[Button::Continue]->move(float(double(next->left()) + 0.75 * double(next->width())),
                                          next->top() + 60);
    previous->move(next->left() - previous->width() - 400, w.scaleHeight() - next->height() - 400);
    w.buttonCaptions[Button::Previous]->move(previous->left(), previous->top() + 60);
    w.buttonIcons[Button::Previous]->move(float(double(previous->left()) + 0.15 * double(previous->width())),
                                          previous->top() + 60);
    cancel->setTop(w.scaleHeight() - next->height() - 400);
    w.buttonCaptions[Button::Cancel]->setTop(cancel->top() + 60);
    w.buttonIcons[Button::Cancel]->setTop(cancel->top() + 60);
    help->move(cancel->left() + cancel->width() + 400, cancel->top());
    w.buttonCaptions[Button::Help]->move(help->left(), help->top() + 60);
    w.buttonIcons[Button::Help]->move(float(double(help->left()) + 0.65 * double(help->width())),
                                      help->top() + 60);
}

void layoutProgressStrip(WizardWindow &w, WizardState &s)
{
    // The progress strip: a column of equal width for each page.
    (void)roundToInt32(double(w.scaleWidth()) / double(countOf<Page>()), s.layoutWidth);
    for (Page column : every<Page>()) {
        // A 32-bit product; it cannot overflow for any width the window can have.
        const float columnLeft = float(std::int64_t(indexNumber(column)) * s.layoutWidth);
        (void)w.stepMarkers[column]->move(columnLeft, 15, float(s.layoutWidth));
        (void)w.stepTitles[column]->move(columnLeft, 480, float(s.layoutWidth));
        w.stepArrows[column]->setLeft(w.stepTitles[column]->left() + w.stepTitles[column]->width() / 2 - 112);
    }
}

void layoutPageInFront(WizardWindow &w, WizardState &s)
{
    const Page step = s.currentStep;
    if (indexNumber(step) >= 0 && step < Page::Count) {
        PanelControl *page = w.pages[step];
        (void)page->setWidth(w.scaleWidth());
        (void)page->setHeight(w.scaleHeight() - 2640 - 1200);
        const float pw = page->width();
        const float ph = page->height();
        switch (step) {
        case Page::Introduction:
            layoutIntroduction(w, s, pw, ph);
            break;
        case Page::Website:
            layoutWebsite(w, pw, ph);
            break;
        case Page::Competitors:
            layoutCompetitors(w, pw, ph);
            break;
        case Page::Setup:
            layoutSetup(w, pw, ph);
            break;
        case Page::Analysing:
            layoutAnalysing(w, pw, ph);
            break;
        case Page::Complete:
            layoutComplete(w, pw, ph);
            break;
        case Page::Count:
            break;
        }
    }
}

} // namespace

void relayout(WizardWindow &w, WizardState &s)
{
    // Many geometry changes make one repaint.
    const bool updates = w.updatesEnabled();
    w.setUpdatesEnabled(false);
    layoutHeader(w, s);
    layoutEdges(w);
    layoutButtons(w);
    layoutProgressStrip(w, s);
    layoutPageInFront(w, s);
    w.setUpdatesEnabled(updates);
}

} // namespace tavik
