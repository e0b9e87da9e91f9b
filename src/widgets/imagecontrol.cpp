#include "widgets/imagecontrol.h"

#include <QPainter>

namespace tavik {

PictureWidget::PictureWidget(QWidget *parent) : QWidget(parent) {}

void PictureWidget::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    update();
}

void PictureWidget::setStretch(bool stretch)
{
    m_stretch = stretch;
    update();
}

void PictureWidget::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    if (m_stretch) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(rect(), m_picture);
    } else {
        painter.drawPixmap(0, 0, m_picture);
    }
}

ImageControl::ImageControl(const QString &name, int index, QWidget *parentWidget, QObject *parent,
                           bool stretch)
    : Control(name, index, new PictureWidget(parentWidget), parent)
{
    pictureWidget()->setStretch(stretch);
}

PictureWidget *ImageControl::pictureWidget() const
{
    return static_cast<PictureWidget *>(m_widget.data());
}

QPixmap ImageControl::picture() const
{
    return pictureWidget()->picture();
}

void ImageControl::setPicture(const QPixmap &picture)
{
    pictureWidget()->setPicture(picture);
}

} // namespace tavik
