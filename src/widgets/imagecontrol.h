#pragma once

#include "widgets/control.h"

#include <QPixmap>
#include <QWidget>
#include <type_traits>

class QPainter;

namespace tavik {

// What a picture control draws: a picture stretched to the control or unscaled at its top-left corner.
// Shared by the plain picture and the picture that is a button.
class PictureSurface {
public:
    virtual ~PictureSurface() = default;
    QPixmap picture() const { return m_picture; }
    void setPicture(const QPixmap &picture);
    bool isStretched() const { return m_stretch; }
    void setStretch(bool stretch);

protected:
    void drawPicture(QPainter &painter, const QRect &rect) const;
    virtual void pictureChanged() = 0;

private:
    QPixmap m_picture;
    bool m_stretch = false;
};

class PictureWidget : public QWidget, public PictureSurface {
    Q_OBJECT
public:
    explicit PictureWidget(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void pictureChanged() override { update(); }
};

class ImageControl : public Control {
    Q_OBJECT
public:
    ImageControl(const QString &name, int index, QWidget *parentWidget, QObject *parent, bool stretch);
    // Assigning shares the picture (QPixmap is implicitly shared; cacheKey() tells identity).
    QPixmap picture() const;
    void setPicture(const QPixmap &picture);

protected:
    // For a control whose widget draws its picture otherwise (a button): any QWidget that is a surface.
    template <class Surface, std::enable_if_t<std::is_base_of_v<PictureSurface, Surface>, int> = 0>
    ImageControl(const QString &name, int index, Surface *widget, QObject *parent, bool stretch)
        : Control(name, index, widget, parent), m_surface(widget)
    {
        m_surface->setStretch(stretch);
    }

private:
    PictureSurface *m_surface;
};

} // namespace tavik
