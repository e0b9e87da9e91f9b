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
void layoutPage0(WizardWindow &w, WizardState &s, float pw, float ph)
{
    (void)w.FormLabel[4]->setWidth(pw - 960);
    (void)w.FrameDragbox->setWidth(float(0.6 * double(w.FormLabel[4]->width()) - 960));
    (void)w.FrameDragbox->setHeight(ph - w.FrameDragbox->top() - 580);
    const float textLeft = w.FrameDragbox->left() + w.FrameDragbox->width() + 580;
    w.FormLabel[5]->setLeft(textLeft);
    (void)w.FormLabel[5]->setWidth(pw - w.FormLabel[5]->left() - 580);
    w.FormLabel[6]->setLeft(w.FrameDragbox->left() + w.FrameDragbox->width() + 580);
    (void)w.FormLabel[6]->setWidth(pw - w.FormLabel[6]->left() - 580);
    w.FormLabel[7]->setLeft(w.FrameDragbox->left() + w.FrameDragbox->width() + 580);
    (void)w.FormLabel[7]->setWidth(pw - w.FormLabel[6]->left() - 580);
    (void)w.FormLabel[7]->setHeight(ph - w.FormLabel[7]->top() - 480);
    const float x = 0, y = 0;
    Form_MoveDragImage(w, s, x, y);
}

void layoutPage1(WizardWindow &w, float pw, float ph)
{
    ShapeControl *g = w.FrameTextGlow[1];
    (void)g->move(2000, float(0.65 * double(ph)), pw - 4000);
    (void)w.FrameText[1]->move(g->left() + 120, g->top() + 135, g->width() - 240);
    w.FrameImage[0]->setLeft(pw - w.FrameImage[0]->width() - 700);
    w.FormLabel[12]->setLeft(w.FrameImage[0]->left());
    (void)w.FormLabel[11]->setWidth(w.FrameImage[0]->left() - 1400);
    w.FormLabel[10]->move(g->left(), g->top() - w.FormLabel[10]->height());
}

void layoutPage2(WizardWindow &w, float pw, float ph)
{
    ShapeControl *g = w.FrameTextGlow[2];
    (void)w.FormLabel[14]->setWidth(pw - w.FormLabel[14]->left() - 480);
    (void)g->setWidth(pw - 1440);
    (void)g->setHeight(ph - g->top() - 720);
    (void)w.FrameText[2]->setWidth(g->width() - 240);
    (void)w.FrameText[2]->setHeight(g->height() - 240);
    w.FrameCheck[0]->setLeft(g->left() + g->width() - w.FrameCheck[0]->width());
}

void layoutPage3(WizardWindow &w, float pw, float ph)
{
    ShapeControl *g0 = w.FrameTextGlow[0];
    ShapeControl *g4 = w.FrameTextGlow[4];
    (void)w.FormLabel[8]->setWidth(pw - 1400);
    (void)g0->move(2000, float(0.45 * double(ph)), pw - 4000);
    (void)w.FrameText[0]->move(g0->left() + 120, g0->top() + 135, g0->width() - 240);
    w.FormLabel[9]->move(g0->left(), g0->top() - w.FormLabel[9]->height());
    (void)g4->move(2000, g0->top() + g0->height() + 480, pw - 4000);
    (void)w.FrameText[4]->move(g4->left() + 120, g4->top() + 100, g4->width() - 240);
    w.FormLabel[18]->move(g4->left(), g4->top() - w.FormLabel[18]->height());
}

void layoutPage4(WizardWindow &w, float pw, float ph)
{
    (void)w.FormLabel[15]->setWidth(pw - 1400);
    w.FormWaiting->move(pw / 2 - w.FormWaiting->width() / 2, ph / 2);
}

void layoutPage5(WizardWindow &w, float pw, float ph)
{
    ShapeControl *g = w.FrameTextGlow[3];
    (void)g->move(2000, ph / 2, pw - 4000);
    (void)w.FrameText[3]->move(g->left() + 120, g->top() + 135, g->width() - 240);
    (void)w.FormLabel[17]->setWidth(pw - 1400);
    w.FormLabel[16]->move(g->left(), g->top() - w.FormLabel[16]->height());
}

} // namespace

void relayout(WizardWindow &w, WizardState &s)
{
    // Many geometry changes make one repaint.
    const bool updates = w.updatesEnabled();
    w.setUpdatesEnabled(false);

    // Common part.
    (void)w.FormFrameTop->setWidth(w.scaleWidth());
    (void)w.WBrowse->setWidth(float(0.9 * double(w.scaleWidth())));
    (void)w.WBrowse->setHeight(w.scaleHeight() - 3000 - 1200);
    if (roundToInt32(double(w.scaleWidth() - w.FormImageTxt[0]->width() - w.FormLabel[2]->left() - 800),
                     s.LayoutWidth)) {
        if (s.LayoutWidth > 20000)
            s.LayoutWidth = 20000;
    }
    (void)w.FormLabel[2]->setWidth(float(s.LayoutWidth));
    (void)w.FormLabel[3]->setWidth(float(s.LayoutWidth));
    w.FormBackground->setTop(w.scaleHeight() - 1200);
    w.FormImage[0]->setLeft(w.scaleWidth() - w.FormImage[0]->width() - 360);
    w.FormImageTxt[0]->setLeft(w.scaleWidth() - w.FormImage[0]->width() - 360);
    w.FormLine[0]->setX2(w.scaleWidth());
    w.FormLine[1]->setX2(w.scaleWidth());
    w.FormLine[2]->setY1(w.scaleHeight() - 1200);
    w.FormLine[2]->setY2(w.FormLine[2]->y1());
    w.FormLine[2]->setX2(w.scaleWidth());
    w.FormImage[1]->move(w.scaleWidth() - w.FormImage[1]->width() - 400,
                         w.scaleHeight() - w.FormImage[1]->height() - 400);
    w.FormImageTxt[1]->move(w.FormImage[1]->left(), w.FormImage[1]->top() + 60);
    w.FormImageIco[1]->move(float(double(w.FormImage[1]->left()) + 0.75 * double(w.FormImage[1]->width())),
                            w.FormImage[1]->top() + 60);
    w.FormImage[2]->move(w.FormImage[1]->left() - w.FormImage[2]->width() - 400,
                         w.scaleHeight() - w.FormImage[1]->height() - 400);
    w.FormImageTxt[2]->move(w.FormImage[2]->left(), w.FormImage[2]->top() + 60);
    w.FormImageIco[2]->move(float(double(w.FormImage[2]->left()) + 0.15 * double(w.FormImage[2]->width())),
                            w.FormImage[2]->top() + 60);
    w.FormImage[3]->setTop(w.scaleHeight() - w.FormImage[1]->height() - 400);
    w.FormImageTxt[3]->setTop(w.FormImage[3]->top() + 60);
    w.FormImageIco[3]->setTop(w.FormImage[3]->top() + 60);
    w.FormImage[4]->move(w.FormImage[3]->left() + w.FormImage[3]->width() + 400, w.FormImage[3]->top());
    w.FormImageTxt[4]->move(w.FormImage[4]->left(), w.FormImage[4]->top() + 60);
    w.FormImageIco[4]->move(float(double(w.FormImage[4]->left()) + 0.65 * double(w.FormImage[4]->width())),
                            w.FormImage[4]->top() + 60);
    (void)roundToInt32(double(w.scaleWidth()) / 6.0, s.LayoutWidth);
    for (int k = 0; k < 6; ++k) {
        // A 32-bit product; it cannot overflow for any width the window can have.
        const float columnLeft = float(std::int64_t(k) * s.LayoutWidth);
        (void)w.FormShape[size_t(k)]->move(columnLeft, 15, float(s.LayoutWidth));
        (void)w.FormShapeTxt[size_t(k)]->move(columnLeft, 480, float(s.LayoutWidth));
        w.FormShapeArrow[size_t(k)]->setLeft(w.FormShapeTxt[size_t(k)]->left() +
                                             w.FormShapeTxt[size_t(k)]->width() / 2 - 112);
    }

    // The page in front.
    const int step = s.CurrentStep;
    if (step >= 0 && step <= 5) {
        PanelControl *page = w.FormFrame[size_t(step)];
        (void)page->setWidth(w.scaleWidth());
        (void)page->setHeight(w.scaleHeight() - 2640 - 1200);
        const float pw = page->width();
        const float ph = page->height();
        switch (step) {
        case 0:
            layoutPage0(w, s, pw, ph);
            break;
        case 1:
            layoutPage1(w, pw, ph);
            break;
        case 2:
            layoutPage2(w, pw, ph);
            break;
        case 3:
            layoutPage3(w, pw, ph);
            break;
        case 4:
            layoutPage4(w, pw, ph);
            break;
        case 5:
            layoutPage5(w, pw, ph);
            break;
        }
    }

    w.setUpdatesEnabled(updates);
}

} // namespace tavik
