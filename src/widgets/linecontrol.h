#pragma once

#include "widgets/control.h"

namespace tavik {

// A line between two end points, in twips of its parent.
class LineControl : public Control {
    Q_OBJECT
public:
    LineControl(const QString &name, int index, QWidget *parentWidget, QObject *parent, quint32 color);
    float x1() const { return m_x1; }
    float y1() const { return m_y1; }
    float x2() const { return m_x2; }
    float y2() const { return m_y2; }
    void setX1(float v);
    void setY1(float v);
    void setX2(float v);
    void setY2(float v);

protected:
    void applyGeometry() override;

private:
    float m_x1 = 0, m_y1 = 0, m_x2 = 0, m_y2 = 0;
};

} // namespace tavik
