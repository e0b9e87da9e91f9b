#include "ui/previewviewer.h"

#include "ui/relayout.h"

namespace tavik {

void Form_MoveDragImage(WizardWindow &w, WizardState &s, const float &X, const float &Y)
{
    PanelControl *box = w.FrameDragbox;
    ImageControl *pic = w.DragImage;
    ImageControl *up = w.DragArrow[Arrows::Up];
    ImageControl *down = w.DragArrow[Arrows::Down];
    ImageControl *left = w.DragArrow[Arrows::Left];
    ImageControl *right = w.DragArrow[Arrows::Right];

    (void)roundToInt32(double(pic->left() - (float(s.DragState[0]) - X)), s.DragState[2]);
    (void)roundToInt32(double(pic->top() - (float(s.DragState[1]) - Y)), s.DragState[3]);

    if (box->width() > pic->width()) {
        (void)roundToInt32(double(box->width() / 2 - pic->width() / 2), s.DragState[2]);
        left->setVisible(false);
        right->setVisible(false);
    } else {
        const float d = box->width() - pic->width();
        if (s.DragState[2] > 0)
            s.DragState[2] = 0;
        else if (float(s.DragState[2]) < d)
            (void)roundToInt32(double(d), s.DragState[2]);
        left->setVisible(s.DragState[2] != 0);
        right->setVisible(!(float(s.DragState[2]) <= d));
    }

    const float e = box->height() - pic->height();
    if (s.DragState[3] > 0)
        s.DragState[3] = 0;
    else if (float(s.DragState[3]) < e)
        (void)roundToInt32(double(e), s.DragState[3]);
    up->setVisible(s.DragState[3] != 0);
    down->setVisible(!(float(s.DragState[3]) <= e));

    pic->move(float(s.DragState[2]), float(s.DragState[3]));

    up->setLeft(box->left() + (box->width() / 2 - up->width() / 2));
    down->setLeft(up->left());
    down->setTop(box->top() + box->height() + 120);
    left->setTop(box->top() + (box->height() / 2 - left->height() / 2));
    right->setTop(left->top());
    right->setLeft(box->left() + box->width() + 120);
}

void DragImage_MouseDown(WizardWindow &, WizardState &s, int button, float x, float y)
{
    if (button == 1 || button == 2) {
        (void)roundToInt32(double(x), s.DragState[0]);
        (void)roundToInt32(double(y), s.DragState[1]);
    }
}

void DragImage_MouseMove(WizardWindow &w, WizardState &s, int button, float x, float y)
{
    if (button == 0)
        s.DragState[0] = -15;
    else if (button == 1 || button == 2)
        Form_MoveDragImage(w, s, x, y);
}

void DragImage_MouseUp(WizardWindow &, WizardState &s, int button, float, float)
{
    if (button == 1 || button == 2) {
        s.DragState[0] = 0;
        s.DragState[1] = 0;
    }
}

void DragArrow_MouseDown(WizardWindow &w, WizardState &s, int index)
{
    // The held arrow's index + 1; 0 while none is held.
    s.ScrollDirection = std::int16_t(index + 1);
    w.FormScroller->setInterval(1);
}

void DragArrow_MouseUp(WizardWindow &w, WizardState &s, int)
{
    s.ScrollDirection = 0;
    w.FormScroller->setInterval(0);
}

void previewTick(WizardWindow &w, WizardState &s)
{
    ImageControl *pic = w.DragImage;
    // The report moves the other way from the arrow held: up shows more of its top.
    switch (s.ScrollDirection) {
    case Arrows::Up + 1:
        pic->setTop(pic->top() + 15);
        break;
    case Arrows::Down + 1:
        pic->setTop(pic->top() - 15);
        break;
    case Arrows::Left + 1:
        pic->setLeft(pic->left() + 15);
        break;
    case Arrows::Right + 1:
        pic->setLeft(pic->left() - 15);
        break;
    default:
        break;
    }
    const float x = -15, y = 0;
    Form_MoveDragImage(w, s, x, y);
}

} // namespace tavik
