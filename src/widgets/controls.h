// Controls that speak the wizard's design geometry: twips (15 to a logical pixel), single precision.
// The twips are the truth; the widget gets them rounded to whole pixels when they are applied.
#pragma once

#include <QColor>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QCheckBox;
class QTimer;
class QMouseEvent;

namespace tavik {

inline constexpr float TwipsPerPixel = 15.0f;

// Colours as the design writes them: 0x00BBGGRR.
QColor colorFromBgr(quint32 bgr);
quint32 bgrFromColor(const QColor &color);

// Mouse buttons as the handlers receive them: 1 left, 2 right, 4 middle, added together.
int mouseButtonBits(Qt::MouseButtons buttons);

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
    // The control that took a press takes its release, as the design's toolkit routes it. Qt forgets
    // the pressed widget when it is hidden (an arrow hiding itself at the edge while held), so from that
    // moment the release is taken from the window and handed over here.
    void relayRelease(const QMouseEvent &windowEvent);
    Qt::MouseButtons m_held;    // pressed here and not yet released
    Qt::MouseButtons m_relayed; // released through the relay; Qt may still deliver them here
};

class PanelControl : public Control {
    Q_OBJECT
public:
    PanelControl(const QString &name, int index, QWidget *parentWidget, QObject *parent, quint32 backColor);
};

// A caption drawn the way the design's labels draw: plain text only (an "&" is an "&", "<b>" is text),
// wrapped at word boundaries within the width, each line one font height below the last (no extra
// leading), clipped to the control.
class CaptionWidget : public QWidget {
    Q_OBJECT
public:
    explicit CaptionWidget(QWidget *parent);
    QString text() const { return m_text; }
    void setText(const QString &text);
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool wrap);
    // The lines the caption is drawn in at the current width (for tests and checks of the layout).
    QStringList lines() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_text;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignTop;
    bool m_wordWrap = true;
};

class LabelControl : public Control {
    Q_OBJECT
public:
    LabelControl(const QString &name, int index, QWidget *parentWidget, QObject *parent);
    QString caption() const;
    void setCaption(const QString &caption);
    CaptionWidget *label() const;
};

class TextBoxControl : public Control {
    Q_OBJECT
public:
    TextBoxControl(const QString &name, int index, QWidget *parentWidget, QObject *parent, bool multiLine);
    // Multi-line boxes read and write their line breaks as CR-LF.
    QString text() const;
    void setText(const QString &text);
    bool isEmpty() const;
    // Adds a line break and `line` at the end: the same text as setText(text() + CR-LF + line), without
    // laying the whole list out again or moving the user's cursor.
    void appendLine(const QString &line);
    quint32 foreColor() const { return m_foreColor; }
    void setForeColor(quint32 bgr);
    QString tag() const { return m_tag; }
    void setTag(const QString &tag) { m_tag = tag; }
    bool isMultiLine() const { return m_multiLine; }
    QLineEdit *lineEdit() const;
    QPlainTextEdit *plainTextEdit() const;

private:
    bool m_multiLine;
    quint32 m_foreColor = 0;
    QString m_tag;
};

class CheckBoxControl : public Control {
    Q_OBJECT
public:
    CheckBoxControl(const QString &name, int index, QWidget *parentWidget, QObject *parent);
    int value() const; // 1 ticked, 0 not
    void setValue(int value);
    QCheckBox *checkBox() const;
};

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

// The window's one timer. An interval of 0 stops it; any other value (re)starts it. Intervals shorter
// than the classic desktop timer's granularity (1/64 s) are served at that granularity, so scrolling
// keeps the pace it was designed at instead of running fourteen times too fast.
class TimerControl : public QObject {
    Q_OBJECT
public:
    static constexpr double ClassicGranularityMs = 1000.0 / 64.0;

    explicit TimerControl(QObject *parent);
    int interval() const { return m_interval; }
    void setInterval(int ms);
    // The period the timer really runs at, in milliseconds (0 when stopped).
    double period() const;
    bool isActive() const;

    std::function<void()> onTick;

private:
    void arm();
    void fire();

    QTimer *m_timer;
    int m_interval = 0;
    double m_period = 0;
    qint64 m_startNs = 0;
    qint64 m_ticks = 0;
};

// The embedded browser's place on the window: only a model (no widget), so the relayout can size it.
class BrowserControl : public Control {
    Q_OBJECT
public:
    BrowserControl(const QString &name, QObject *parent);
    // Sends the control behind every other child (ZOrder 1).
    void zOrder(int position);
    bool isAtBack() const { return m_atBack; }

private:
    bool m_atBack = false;
};

} // namespace tavik
