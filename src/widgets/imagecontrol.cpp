/*
 * Keeps a picture and its stretch flag in a PictureSurface, whose setters store the value and then
 * call pictureChanged(), which in PictureWidget schedules the repaint that ends in drawPicture().
 */
#include "widgets/imagecontrol.h"

#include <QPainter>

namespace tavik {

void PictureSurface::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    pictureChanged();
}

void PictureSurface::setStretch(bool stretch)
{
    m_stretch = stretch;
    pictureChanged();
}

void PictureSurface::drawPicture(QPainter &painter, const QRect &rect) const
{
    if (m_picture.isNull())
        return;
    if (m_stretch) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(rect, m_picture);
    } else {
        // Only the corner of `rect` counts here: a larger picture runs on past it until the
        // painter's clipping cuts it.
        painter.drawPixmap(rect.topLeft(), m_picture);
    }
}

PictureWidget::PictureWidget(QWidget *parent) : QWidget(parent) {}

void PictureWidget::paintEvent(QPaintEvent *)
{
    if (picture().isNull())
        return;
    QPainter painter(this);
    drawPicture(painter, rect());
}

// The new widget goes to the templated constructor, which keeps it both as the control's widget
// and as m_surface.
ImageControl::ImageControl(const QString &name, int index, QWidget *parentWidget, QObject *parent,
                           bool stretch)
    : ImageControl(name, index, new PictureWidget(parentWidget), parent, stretch)
{
}

QPixmap ImageControl::picture() const
{
    return m_surface->picture();
}

void ImageControl::setPicture(const QPixmap &picture)
{
    m_surface->setPicture(picture);
}

} // namespace tavik
