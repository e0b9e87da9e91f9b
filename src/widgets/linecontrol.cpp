/*
 * Turns two end points in twips into a widget just large enough for the line between them, which
 * it draws inside; each setter stores one coordinate and runs applyGeometry() again.
 */
#include "widgets/linecontrol.h"

#include "widgets/accessibility.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>

namespace tavik {

namespace {

class LineWidget : public QWidget {
public:
    LineWidget(QWidget *parent, const QColor &color) : QWidget(parent), m_color(color)
    {
        // The widget covers the whole box around a slanted line, so the mouse has to pass through
        // it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Only an edge drawn between parts of the window.
        setAccessibleHidden(this);
    }
    QPointF from, to;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(QPen(m_color, 0));
        painter.drawLine(from, to);
    }

private:
    QColor m_color;
};

} // namespace

LineControl::LineControl(const QString &name, int index, QWidget *parentWidget, QObject *parent,
                         quint32 color)
    : Control(name, index, new LineWidget(parentWidget, colorFromBgr(color)), parent)
{
}

void LineControl::setX1(float v)
{
    m_x1 = v;
    applyGeometry();
}

void LineControl::setY1(float v)
{
    m_y1 = v;
    applyGeometry();
}

void LineControl::setX2(float v)
{
    m_x2 = v;
    applyGeometry();
}

void LineControl::setY2(float v)
{
    m_y2 = v;
    applyGeometry();
}

void LineControl::applyGeometry()
{
    auto *w = static_cast<LineWidget *>(m_widget.data());
    if (!w)
        return;
    const int x1 = pixelsFromTwips(m_x1), y1 = pixelsFromTwips(m_y1), x2 = pixelsFromTwips(m_x2),
              y2 = pixelsFromTwips(m_y2);
    const int left = std::min(x1, x2), top = std::min(y1, y2);
    // Both end pixels count, hence the + 1: from (30, 5) to (10, 25) the box starts at (10, 5) and
    // is 21 by 21, and the line runs inside it from (20, 0) to (0, 20). A vertical line still gets
    // a width of 1.
    w->setGeometry(left, top, std::abs(x2 - x1) + 1, std::abs(y2 - y1) + 1);
    w->from = QPointF(x1 - left, y1 - top);
    w->to = QPointF(x2 - left, y2 - top);
    w->update();
}

} // namespace tavik
