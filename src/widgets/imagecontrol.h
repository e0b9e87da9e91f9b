#pragma once

#include "widgets/control.h"

#include <QPixmap>
#include <QWidget>

namespace tavik {

// A picture, drawn stretched to the control or unscaled at its top-left corner.
class PictureWidget : public QWidget {
    Q_OBJECT
public:
    explicit PictureWidget(QWidget *parent);
    QPixmap picture() const { return m_picture; }
    void setPicture(const QPixmap &picture);
    bool isStretched() const { return m_stretch; }
    void setStretch(bool stretch);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
    bool m_stretch = false;
};

class ImageControl : public Control {
    Q_OBJECT
public:
    ImageControl(const QString &name, int index, QWidget *parentWidget, QObject *parent, bool stretch);
    // Assigning shares the picture (QPixmap is implicitly shared; cacheKey() tells identity).
    QPixmap picture() const;
    void setPicture(const QPixmap &picture);
    PictureWidget *pictureWidget() const;
};

} // namespace tavik
