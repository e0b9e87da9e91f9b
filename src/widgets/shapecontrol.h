#pragma once

#include "widgets/control.h"

#include <QColor>
#include <QWidget>

namespace tavik {

// A rectangle, square or with rounded corners, filled and outlined in the design's colours.
class ShapeWidget : public QWidget {
    Q_OBJECT
public:
    ShapeWidget(QWidget *parent, bool rounded, quint32 fill, quint32 border);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_rounded;
    QColor m_fill, m_border;
};

class ShapeControl : public Control {
    Q_OBJECT
public:
    ShapeControl(const QString &name, int index, QWidget *parentWidget, QObject *parent, bool rounded,
                 quint32 fill, quint32 border);
};

} // namespace tavik
