#include "widgets/control.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <algorithm>

namespace tavik {

// Watches the application's windows for button releases while a control that was hidden under a held
// button still owes its release; installed only while one does.
class ReleaseRelay : public QObject {
public:
    static ReleaseRelay &instance()
    {
        static QPointer<ReleaseRelay> relay;
        if (!relay)
            relay = new ReleaseRelay(qApp);
        return *relay;
    }

    void owe(Control *control)
    {
        if (!m_owing.contains(control))
            m_owing.append(control);
        if (m_owing.size() == 1)
            qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The window sees each release once, before any widget does.
        if (event->type() != QEvent::MouseButtonRelease || !watched->isWindowType())
            return false;
        const auto *e = static_cast<QMouseEvent *>(event);
        const QList<QPointer<Control>> owing = m_owing;
        for (const QPointer<Control> &control : owing) {
            if (control && (control->m_held & e->button()))
                control->relayRelease(*e);
        }
        m_owing.removeIf([](const QPointer<Control> &c) { return !c || !c->m_held; });
        if (m_owing.isEmpty())
            qApp->removeEventFilter(this);
        return false;
    }

private:
    using QObject::QObject;
    QList<QPointer<Control>> m_owing;
};

Control::Control(const QString &name, int index, QWidget *widget, QObject *parent)
    : QObject(parent), m_name(name), m_index(index), m_widget(widget)
{
    if (widget) {
        widget->installEventFilter(this);
        widget->setObjectName(index >= 0 ? QStringLiteral("%1(%2)").arg(name).arg(index) : name);
    }
}

void Control::setLeft(float left)
{
    m_left = left;
    applyGeometry();
}

void Control::setTop(float top)
{
    m_top = top;
    applyGeometry();
}

bool Control::setWidth(float width)
{
    if (width < 0)
        return false;
    m_width = width;
    applyGeometry();
    return true;
}

bool Control::setHeight(float height)
{
    if (height < 0)
        return false;
    m_height = height;
    applyGeometry();
    return true;
}

void Control::move(float left, float top)
{
    m_left = left;
    m_top = top;
    applyGeometry();
}

bool Control::move(float left, float top, float width)
{
    if (width < 0)
        return false;
    m_left = left;
    m_top = top;
    m_width = width;
    applyGeometry();
    return true;
}

bool Control::move(float left, float top, float width, float height)
{
    if (width < 0 || height < 0)
        return false;
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    applyGeometry();
    return true;
}

void Control::setGeometryTwips(float left, float top, float width, float height)
{
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    applyGeometry();
}

void Control::setVisible(bool visible)
{
    m_visible = visible;
    if (m_widget)
        m_widget->setVisible(visible);
}

void Control::applyGeometry()
{
    if (!m_widget)
        return;
    // Round the edges, not the size, so neighbours that meet in twips meet in pixels.
    const int x = pixelsFromTwips(m_left);
    const int y = pixelsFromTwips(m_top);
    const int right = pixelsFromTwips(m_left + m_width);
    const int bottom = pixelsFromTwips(m_top + m_height);
    m_widget->setGeometry(x, y, std::max(0, right - x), std::max(0, bottom - y));
}

void Control::relayRelease(const QMouseEvent &windowEvent)
{
    m_held &= ~windowEvent.button();
    m_relayed |= windowEvent.button();
    if (!onMouseUp)
        return;
    const QPointF at = m_widget ? m_widget->mapFromGlobal(windowEvent.globalPosition()) : QPointF();
    onMouseUp(mouseButtonBits(windowEvent.button()), float(at.x()) * TwipsPerPixel,
              float(at.y()) * TwipsPerPixel);
}

bool Control::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_widget)
        return false;
    switch (event->type()) {
    case QEvent::Hide:
        // Only buttons still down are owed; a release Qt gave elsewhere (a popup) is not waited for.
        m_held &= QGuiApplication::mouseButtons();
        if (m_held)
            ReleaseRelay::instance().owe(this);
        return false;
    case QEvent::MouseButtonPress:
        mousePressed(static_cast<QMouseEvent *>(event));
        return false;
    case QEvent::MouseButtonDblClick:
        return mouseDoubleClicked(static_cast<QMouseEvent *>(event));
    case QEvent::MouseButtonRelease:
        return mouseReleased(static_cast<QMouseEvent *>(event));
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (onMouseMove)
            onMouseMove(mouseButtonBits(e->buttons()), float(e->position().x()) * TwipsPerPixel,
                        float(e->position().y()) * TwipsPerPixel);
        return false;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        focusMoved(static_cast<QFocusEvent *>(event));
        return false;
    default:
        return false;
    }
}

void Control::mousePressed(QMouseEvent *e)
{
    m_swallowRelease = false;
    m_relayed = Qt::NoButton;
    m_held |= e->button();
    if (onMouseDown)
        onMouseDown(mouseButtonBits(e->button()), float(e->position().x()) * TwipsPerPixel,
                    float(e->position().y()) * TwipsPerPixel);
}

bool Control::mouseDoubleClicked(QMouseEvent *e)
{
    // Qt replaces the second press of a double click with this event. The first click has run
    // already; this one runs the double-click handler and its release runs nothing.
    m_relayed = Qt::NoButton;
    m_held |= e->button();
    if (onMouseDown)
        onMouseDown(mouseButtonBits(e->button()), float(e->position().x()) * TwipsPerPixel,
                    float(e->position().y()) * TwipsPerPixel);
    if (e->button() == Qt::LeftButton) {
        m_swallowRelease = true;
        if (onDblClick) {
            onDblClick();
            return true;
        }
    }
    return false;
}

bool Control::mouseReleased(QMouseEvent *e)
{
    if (m_relayed & e->button()) {
        // Handed over already; the control reappeared under the pointer before the release.
        m_relayed &= ~e->button();
        m_swallowRelease = false;
        return true;
    }
    m_held &= ~e->button();
    QPointer<QWidget> alive = m_widget;
    if (onMouseUp)
        onMouseUp(mouseButtonBits(e->button()), float(e->position().x()) * TwipsPerPixel,
                  float(e->position().y()) * TwipsPerPixel);
    if (!alive)
        return true;
    const bool swallow = m_swallowRelease;
    m_swallowRelease = false;
    if (e->button() == Qt::LeftButton && !swallow && onClick &&
        alive->rect().contains(e->position().toPoint())) {
        onClick();
        return true;
    }
    return false;
}

void Control::focusMoved(QFocusEvent *e)
{
    // Only moves between the wizard's own controls count: a message box, another program or the
    // window being deactivated takes the focus away without the field being left.
    const Qt::FocusReason reason = e->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    if (e->type() == QEvent::FocusIn && onGotFocus)
        onGotFocus();
    else if (e->type() == QEvent::FocusOut && onLostFocus)
        onLostFocus();
}

} // namespace tavik
