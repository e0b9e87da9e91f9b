#include "widgets/buttoncontrol.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

namespace tavik {

namespace {

// A picture button as assistive technology sees it: a push button that can be pressed, with its key.
// A press through it is a short animated click, as Qt's own buttons give: a scroll arrow is held for
// that moment, and a command runs after the caller (a screen reader over D-Bus) has its answer.
class PictureButtonAccessible : public QAccessibleWidget {
public:
    explicit PictureButtonAccessible(PictureButton *button) : QAccessibleWidget(button, QAccessible::Button)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.pressed = button()->isDown();
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Accelerator)
            return button()->key().toString(QKeySequence::NativeText);
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString &actionName) override
    {
        if (actionName != pressAction() || !button()->isVisible())
            return;
        button()->animateClick();
    }

    QStringList keyBindingsForAction(const QString &actionName) const override
    {
        if (actionName != pressAction() || button()->key().isEmpty())
            return {};
        return {button()->key().toString(QKeySequence::NativeText)};
    }

private:
    PictureButton *button() const { return static_cast<PictureButton *>(widget()); }
};

QAccessibleInterface *pictureButtonFactory(const QString &className, QObject *object)
{
    if (className != QLatin1String("tavik::PictureButton") || !object)
        return nullptr;
    return new PictureButtonAccessible(static_cast<PictureButton *>(object));
}

} // namespace

PictureButton::PictureButton(QWidget *parent) : QAbstractButton(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(pictureButtonFactory);
        return true;
    }();
    (void)factoryInstalled;
    // The keyboard's only: a click keeps the focus where it was, as on the design's pictures.
    setFocusPolicy(Qt::TabFocus);
}

void PictureButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawPicture(painter, rect());
    if (!hasFocus())
        return;
    // The focus mark: a dotted white outline just inside the picture's rounded edge, light enough for
    // the caption drawn over it to stay readable.
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(255, 255, 255, 230), 1.0, Qt::DotLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal inset = std::min(width(), height()) >= 24 ? 3.5 : 1.5;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 3, 3);
}

void PictureButton::keyPressEvent(QKeyEvent *event)
{
    // Enter presses as Space does; a held Enter presses once.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!event->isAutoRepeat())
            click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void PictureButton::releaseHeldKey()
{
    if (!isDown())
        return;
    setDown(false);
    emit released();
}

void PictureButton::focusOutEvent(QFocusEvent *event)
{
    releaseHeldKey();
    QAbstractButton::focusOutEvent(event);
}

void PictureButton::hideEvent(QHideEvent *event)
{
    releaseHeldKey();
    QAbstractButton::hideEvent(event);
}

// The mouse reaches the control's hooks through its event filter and then the window, as on a picture.
void PictureButton::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
}

void PictureButton::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
}

void PictureButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
}

void PictureButton::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
}

ButtonControl::ButtonControl(const QString &name, int index, QWidget *parentWidget, QObject *parent,
                             bool stretch)
    : ImageControl(name, index, new PictureButton(parentWidget), parent, stretch)
{
}

PictureButton *ButtonControl::button() const
{
    return static_cast<PictureButton *>(m_widget.data());
}

} // namespace tavik
