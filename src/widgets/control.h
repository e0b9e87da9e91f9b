// The base of the controls that speak the wizard's design geometry in twips: position, size,
// visibility and the mouse and focus hooks the window routes to the controller.
#pragma once

#include "widgets/twips.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QFocusEvent;
class QMouseEvent;

namespace tavik {

class ReleaseRelay;

class Control : public QObject {
    Q_OBJECT
    friend class ReleaseRelay;

public:
    Control(const QString &name, int index, QWidget *widget, QObject *parent);

    QString name() const { return m_name; }
    int index() const { return m_index; }
    QWidget *widget() const { return m_widget; }

    float left() const { return m_left; }
    float top() const { return m_top; }
    float width() const { return m_width; }
    float height() const { return m_height; }
    void setLeft(float left);
    void setTop(float top);
    // A negative size is refused, as the toolkit would: the call returns false and changes nothing.
    bool setWidth(float width);
    bool setHeight(float height);
    void move(float left, float top);
    bool move(float left, float top, float width);
    bool move(float left, float top, float width, float height);
    // Sets the design geometry without applying checks; used while the window is built.
    void setGeometryTwips(float left, float top, float width, float height);

    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);

    // Event hooks; the window routes them to the controller.
    std::function<void()> onClick;
    std::function<void()> onDblClick;
    std::function<void(int button, float x, float y)> onMouseDown;
    std::function<void(int button, float x, float y)> onMouseMove;
    std::function<void(int button, float x, float y)> onMouseUp;
    std::function<void()> onGotFocus;
    std::function<void()> onLostFocus;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    virtual void applyGeometry();

    QString m_name;
    int m_index;
    QPointer<QWidget> m_widget;
    float m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    bool m_visible = true;
    bool m_swallowRelease = false;

private:
    // The parts of eventFilter; each that returns says whether the event was taken (a click or double
    // click that ran its handler).
    void mousePressed(QMouseEvent *e);
    bool mouseDoubleClicked(QMouseEvent *e);
    bool mouseReleased(QMouseEvent *e);
    void focusMoved(QFocusEvent *e);
    // The control that took a press takes its release, as the design's toolkit routes it. Qt forgets
    // the pressed widget when it is hidden (an arrow hiding itself at the edge while held), so from that
    // moment the release is taken from the window and handed over here.
    void relayRelease(const QMouseEvent &windowEvent);
    Qt::MouseButtons m_held;    // pressed here and not yet released
    Qt::MouseButtons m_relayed; // released through the relay; Qt may still deliver them here
};

} // namespace tavik
