#include "ui/relayout.h"

#include "ui/previewviewer.h"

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

// Every step may be refused by a control (a negative size); a refused step changes nothing and the
// pass goes on with the next one.
void layoutIntroduction(WizardWindow &w, WizardState &s, float pw, float ph)
{
    LabelControl *introduction = w.FormLabel[Labels::IntroductionText];
    LabelControl *heading = w.FormLabel[Labels::SampleHeading];
    LabelControl *text = w.FormLabel[Labels::SampleText];
    LabelControl *legend = w.FormLabel[Labels::SampleLegend];
    (void)introduction->setWidth(pw - 960);
    (void)w.FrameDragbox->setWidth(float(0.6 * double(introduction->width()) - 960));
    (void)w.FrameDragbox->setHeight(ph - w.FrameDragbox->top() - 580);
    const float textLeft = w.FrameDragbox->left() + w.FrameDragbox->width() + 580;
    heading->setLeft(textLeft);
    (void)heading->setWidth(pw - heading->left() - 580);
    text->setLeft(w.FrameDragbox->left() + w.FrameDragbox->width() + 580);
    (void)text->setWidth(pw - text->left() - 580);
    legend->setLeft(w.FrameDragbox->left() + w.FrameDragbox->width() + 580);
    // From the text's left, which is the legend's too.
    (void)legend->setWidth(pw - text->left() - 580);
    (void)legend->setHeight(ph - legend->top() - 480);
    const float x = 0, y = 0;
    movePreview(w, s, x, y);
}

void layoutWebsite(WizardWindow &w, float pw, float ph)
{
    ShapeControl *g = w.FrameTextGlow[Fields::Website];
    ImageControl *illustration = w.FrameImage[Illustrations::WebsiteCopy];
    LabelControl *title = w.FormLabel[Labels::WebsiteTitle];
    (void)g->move(2000, float(0.65 * double(ph)), pw - 4000);
    (void)w.FrameText[Fields::Website]->move(g->left() + 120, g->top() + 135, g->width() - 240);
    illustration->setLeft(pw - illustration->width() - 700);
    w.FormLabel[Labels::PasteHint]->setLeft(illustration->left());
    (void)w.FormLabel[Labels::WebsiteText]->setWidth(illustration->left() - 1400);
    title->move(g->left(), g->top() - title->height());
}

void layoutCompetitors(WizardWindow &w, float pw, float ph)
{
    ShapeControl *g = w.FrameTextGlow[Fields::Competitors];
    TextBoxControl *list = w.FrameText[Fields::Competitors];
    LabelControl *text = w.FormLabel[Labels::CompetitorsText];
    CheckBoxControl *trayPopup = w.FrameCheck[Checks::TrayPopup];
    (void)text->setWidth(pw - text->left() - 480);
    (void)g->setWidth(pw - 1440);
    (void)g->setHeight(ph - g->top() - 720);
    (void)list->setWidth(g->width() - 240);
    (void)list->setHeight(g->height() - 240);
    trayPopup->setLeft(g->left() + g->width() - trayPopup->width());
}

void layoutSetup(WizardWindow &w, float pw, float ph)
{
    ShapeControl *emailBox = w.FrameTextGlow[Fields::Email];
    ShapeControl *passwordBox = w.FrameTextGlow[Fields::Password];
    LabelControl *emailTitle = w.FormLabel[Labels::EmailTitle];
    LabelControl *passwordTitle = w.FormLabel[Labels::PasswordTitle];
    (void)w.FormLabel[Labels::SetupText]->setWidth(pw - 1400);
    (void)emailBox->move(2000, float(0.45 * double(ph)), pw - 4000);
    (void)w.FrameText[Fields::Email]->move(emailBox->left() + 120, emailBox->top() + 135,
                                           emailBox->width() - 240);
    emailTitle->move(emailBox->left(), emailBox->top() - emailTitle->height());
    (void)passwordBox->move(2000, emailBox->top() + emailBox->height() + 480, pw - 4000);
    (void)w.FrameText[Fields::Password]->move(passwordBox->left() + 120, passwordBox->top() + 100,
                                              passwordBox->width() - 240);
    passwordTitle->move(passwordBox->left(), passwordBox->top() - passwordTitle->height());
}

void layoutAnalysing(WizardWindow &w, float pw, float ph)
{
    (void)w.FormLabel[Labels::AnalysingText]->setWidth(pw - 1400);
    w.FormWaiting->move(pw / 2 - w.FormWaiting->width() / 2, ph / 2);
}

void layoutComplete(WizardWindow &w, float pw, float ph)
{
    ShapeControl *g = w.FrameTextGlow[Fields::OrderId];
    LabelControl *title = w.FormLabel[Labels::OrderIdTitle];
    (void)g->move(2000, ph / 2, pw - 4000);
    (void)w.FrameText[Fields::OrderId]->move(g->left() + 120, g->top() + 135, g->width() - 240);
    (void)w.FormLabel[Labels::CompleteText]->setWidth(pw - 1400);
    title->move(g->left(), g->top() - title->height());
}

} // namespace

void relayout(WizardWindow &w, WizardState &s)
{
    // Many geometry changes make one repaint.
    const bool updates = w.updatesEnabled();
    w.setUpdatesEnabled(false);

    // Common part.
    LabelControl *headerText = w.FormLabel[Labels::HeaderText];
    ImageControl *logo = w.FormImage[Buttons::Logo];
    ImageControl *next = w.FormImage[Buttons::Continue];
    ImageControl *previous = w.FormImage[Buttons::Previous];
    ImageControl *cancel = w.FormImage[Buttons::Cancel];
    ImageControl *help = w.FormImage[Buttons::Help];
    LineControl *buttonBarEdge = w.FormLine[Lines::ButtonBarEdge];
    (void)w.FormFrameTop->setWidth(w.scaleWidth());
    (void)w.WBrowse->setWidth(float(0.9 * double(w.scaleWidth())));
    (void)w.WBrowse->setHeight(w.scaleHeight() - 3000 - 1200);
    // The header's text takes the width the logo leaves, up to a limit.
    if (roundToInt32(
            double(w.scaleWidth() - w.FormImageTxt[Buttons::Logo]->width() - headerText->left() - 800),
            s.layoutWidth)) {
        if (s.layoutWidth > 20000)
            s.layoutWidth = 20000;
    }
    (void)headerText->setWidth(float(s.layoutWidth));
    (void)w.FormLabel[Labels::HeaderTextShadow]->setWidth(float(s.layoutWidth));
    w.FormBackground->setTop(w.scaleHeight() - 1200);
    logo->setLeft(w.scaleWidth() - logo->width() - 360);
    w.FormImageTxt[Buttons::Logo]->setLeft(w.scaleWidth() - logo->width() - 360);
    w.FormLine[Lines::StripEdge]->setX2(w.scaleWidth());
    w.FormLine[Lines::StripEdgeLight]->setX2(w.scaleWidth());
    buttonBarEdge->setY1(w.scaleHeight() - 1200);
    buttonBarEdge->setY2(buttonBarEdge->y1());
    buttonBarEdge->setX2(w.scaleWidth());
    // Continue and Previous keep to the bottom right corner, Cancel and Help to the bottom left.
    next->move(w.scaleWidth() - next->width() - 400, w.scaleHeight() - next->height() - 400);
    w.FormImageTxt[Buttons::Continue]->move(next->left(), next->top() + 60);
    w.FormImageIco[Buttons::Continue]->move(float(double(next->left()) + 0.75 * double(next->width())),
                                            next->top() + 60);
    previous->move(next->left() - previous->width() - 400, w.scaleHeight() - next->height() - 400);
    w.FormImageTxt[Buttons::Previous]->move(previous->left(), previous->top() + 60);
    w.FormImageIco[Buttons::Previous]->move(
        float(double(previous->left()) + 0.15 * double(previous->width())), previous->top() + 60);
    cancel->setTop(w.scaleHeight() - next->height() - 400);
    w.FormImageTxt[Buttons::Cancel]->setTop(cancel->top() + 60);
    w.FormImageIco[Buttons::Cancel]->setTop(cancel->top() + 60);
    help->move(cancel->left() + cancel->width() + 400, cancel->top());
    w.FormImageTxt[Buttons::Help]->move(help->left(), help->top() + 60);
    w.FormImageIco[Buttons::Help]->move(float(double(help->left()) + 0.65 * double(help->width())),
                                        help->top() + 60);
    // The progress strip: a column of equal width for each page.
    (void)roundToInt32(double(w.scaleWidth()) / double(Pages::Count), s.layoutWidth);
    for (int k = 0; k < Pages::Count; ++k) {
        // A 32-bit product; it cannot overflow for any width the window can have.
        const float columnLeft = float(std::int64_t(k) * s.layoutWidth);
        (void)w.FormShape[size_t(k)]->move(columnLeft, 15, float(s.layoutWidth));
        (void)w.FormShapeTxt[size_t(k)]->move(columnLeft, 480, float(s.layoutWidth));
        w.FormShapeArrow[size_t(k)]->setLeft(w.FormShapeTxt[size_t(k)]->left() +
                                             w.FormShapeTxt[size_t(k)]->width() / 2 - 112);
    }

    // The page in front.
    const int step = s.currentStep;
    if (step >= 0 && step < Pages::Count) {
        PanelControl *page = w.FormFrame[size_t(step)];
        (void)page->setWidth(w.scaleWidth());
        (void)page->setHeight(w.scaleHeight() - 2640 - 1200);
        const float pw = page->width();
        const float ph = page->height();
        switch (step) {
        case Pages::Introduction:
            layoutIntroduction(w, s, pw, ph);
            break;
        case Pages::Website:
            layoutWebsite(w, pw, ph);
            break;
        case Pages::Competitors:
            layoutCompetitors(w, pw, ph);
            break;
        case Pages::Setup:
            layoutSetup(w, pw, ph);
            break;
        case Pages::Analysing:
            layoutAnalysing(w, pw, ph);
            break;
        case Pages::Complete:
            layoutComplete(w, pw, ph);
            break;
        }
    }

    w.setUpdatesEnabled(updates);
}

} // namespace tavik
