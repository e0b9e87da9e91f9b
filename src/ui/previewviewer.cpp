/*
 * Mouse drags and held arrows both end in movePreview, which works out the picture's place, limits
 * it and updates the arrows. A press stores the grab point in the wizard state and later moves are
 * measured from it, so the press has to come first. A held arrow stores a direction instead, and
 * previewTick shifts the picture before movePreview limits the result.
 */
#include "ui/previewviewer.h"

#include "ui/relayout.h"

namespace tavik {

void movePreview(WizardWindow &w, WizardState &s, float x, float y)
{
    // The picture moves by the pointer's distance from the grab point: at -300, grabbed at 1000
    // with the pointer at 1150, its new left is -150. A result outside 32 bits leaves the stored
    // place unchanged.
    PanelControl *box = w.previewBox;
    ImageControl *pic = w.previewPicture;
    ImageControl *up = w.previewArrows[Arrow::Up];
    ImageControl *down = w.previewArrows[Arrow::Down];
    ImageControl *left = w.previewArrows[Arrow::Left];
    ImageControl *right = w.previewArrows[Arrow::Right];

    (void)roundToInt32(double(pic->left() - (float(s.drag.grabX) - x)), s.drag.left);
    (void)roundToInt32(double(pic->top() - (float(s.drag.grabY) - y)), s.drag.top);

    if (box->width() > pic->width()) {
        (void)roundToInt32(double(box->width() / 2 - pic->width() / 2), s.drag.left);
        left->setVisible(false);
        right->setVisible(false);
    } else {
        // The leftmost place allowed, zero or less: a box of 6000 and a picture of 9000 keep left
        // between -3000 and 0.
        const float d = box->width() - pic->width();
        if (s.drag.left > 0)
            s.drag.left = 0;
        else if (float(s.drag.left) < d)
            (void)roundToInt32(double(d), s.drag.left);
        left->setVisible(s.drag.left != 0);
        right->setVisible(!(float(s.drag.left) <= d));
    }

    const float e = box->height() - pic->height();
    if (s.drag.top > 0)
        s.drag.top = 0;
    else if (float(s.drag.top) < e)
        (void)roundToInt32(double(e), s.drag.top);
    up->setVisible(s.drag.top != 0);
    down->setVisible(!(float(s.drag.top) <= e));

    pic->move(float(s.drag.left), float(s.drag.top));

    up->setLeft(box->left() + (box->width() / 2 - up->width() / 2));
    down->setLeft(up->left());
    down->setTop(box->top() + box->height() + 120);
    left->setTop(box->top() + (box->height() / 2 - left->height() / 2));
    right->setTop(left->top());
    right->setLeft(box->left() + box->width() + 120);
}

void onPreviewPressed(WizardWindow &, WizardState &s, int button, float x, float y)
{
    if (button == 1 || button == 2) {
        (void)roundToInt32(double(x), s.drag.grabX);
        (void)roundToInt32(double(y), s.drag.grabY);
    }
}

void onPreviewMoved(WizardWindow &w, WizardState &s, int button, float x, float y)
{
    // Pairs with the x of -15 that previewTick passes: the two cancel in movePreview, so a tick
    // adds no sideways shift of its own.
    if (button == 0)
        s.drag.grabX = -15;
    else if (button == 1 || button == 2)
        movePreview(w, s, x, y);
}

void onPreviewReleased(WizardWindow &, WizardState &s, int button, float, float)
{
    if (button == 1 || button == 2) {
        s.drag.grabX = 0;
        s.drag.grabY = 0;
    }
}

void onArrowPressed(WizardWindow &w, WizardState &s, Arrow arrow)
{
    // The held arrow's index + 1; 0 while none is held.
    s.scrollDirection = std::int16_t(indexNumber(arrow) + 1);
    w.timer->setInterval(1);
}

void onArrowReleased(WizardWindow &w, WizardState &s, Arrow)
{
    s.scrollDirection = 0;
    w.timer->setInterval(0);
}

void previewTick(WizardWindow &w, WizardState &s)
{
    ImageControl *pic = w.previewPicture;
    // The report moves the other way from the arrow held: up shows more of its top.
    switch (s.scrollDirection) {
    // Direction values are the arrow's index + 1, as onArrowPressed stores them. A step may
    // overshoot the edge, because movePreview below brings the picture back.
    case indexNumber(Arrow::Up) + 1:
        pic->setTop(pic->top() + 15);
        break;
    case indexNumber(Arrow::Down) + 1:
        pic->setTop(pic->top() - 15);
        break;
    case indexNumber(Arrow::Left) + 1:
        pic->setLeft(pic->left() + 15);
        break;
    case indexNumber(Arrow::Right) + 1:
        pic->setLeft(pic->left() - 15);
        break;
    default:
        break;
    }
    const float x = -15, y = 0;
    movePreview(w, s, x, y);
}

} // namespace tavik
