/*
 * Draws a filled and outlined rectangle in a widget whose colours and corner style are fixed when
 * it is constructed.
 */
#include "widgets/shapecontrol.h"

#include "widgets/accessibility.h"

#include <QPainter>
#include <algorithm>

namespace tavik {

ShapeWidget::ShapeWidget(QWidget *parent, bool rounded, quint32 fill, quint32 border)
    : QWidget(parent), m_rounded(rounded), m_fill(colorFromBgr(fill)), m_border(colorFromBgr(border))
{
    // A box drawn around a field or a step's marker: decoration only.
    setAccessibleHidden(this);
}

void ShapeWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Half a pixel in on each side keeps the 1-pixel pen, centred on the edge, inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(m_border, 1));
    painter.setBrush(m_fill);
    if (m_rounded) {
        painter.setRenderHint(QPainter::Antialiasing);
        // A quarter of the shorter side, at most 10: a widget 101 by 21 leaves a height of 20 and
        // so a radius of 5.
        const qreal radius = std::min<qreal>(10.0, std::min(r.width(), r.height()) / 4.0);
        painter.drawRoundedRect(r, radius, radius);
    } else {
        painter.drawRect(r);
    }
}

ShapeControl::ShapeControl(const QString &name, int index, QWidget *parentWidget, QObject *parent,
                           bool rounded, quint32 fill, quint32 border)
    : Control(name, index, new ShapeWidget(parentWidget, rounded, fill, border), parent)
{
}

} // namespace tavik
