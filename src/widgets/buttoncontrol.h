#pragma once

#include "widgets/imagecontrol.h"

#include <QAbstractButton>
#include <QKeySequence>

namespace tavik {

// A command drawn as the design's picture that is a real button to the keyboard and to assistive
// technology: Tab reaches it, Space or Enter presses it, a focus mark shows where the focus is, and a
// screen reader meets a push button with its name, description and key. The mouse is the control's
// own (Click and DblClick through the control's hooks, as on any picture), so a click neither presses
// the button twice nor takes the focus from a field.
class PictureButton : public QAbstractButton, public PictureSurface {
    Q_OBJECT
public:
    explicit PictureButton(QWidget *parent);
    // The key that presses the button elsewhere (a window shortcut), told to assistive technology.
    QKeySequence key() const { return m_key; }
    void setKey(const QKeySequence &key) { m_key = key; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void pictureChanged() override { update(); }

private:
    // Space held down on a button that goes away: the hold ends there, as a mouse button's would.
    void releaseHeldKey();
    QKeySequence m_key;
};

class ButtonControl : public ImageControl {
    Q_OBJECT
public:
    ButtonControl(const QString &name, int index, QWidget *parentWidget, QObject *parent, bool stretch);
    PictureButton *button() const;
};

} // namespace tavik
