/*
 * Puts Qt widgets behind controls that are placed in twips and report mouse and focus events
 * through std::function hooks. A setter stores twips and calls the virtual applyGeometry, which
 * rounds them to pixels for the widget. Input takes the other way: the event filter each Control
 * installs on its widget turns Qt events into hook calls, and ReleaseRelay supplies the releases
 * of buttons held while a widget was hidden. Captions, pictures, shapes and lines paint themselves
 * from stored state. TimerControl stands apart from Control and schedules its ticks against one
 * shared clock.
 */
#include "widgets/controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <cmath>

namespace tavik {

namespace {

// std::lround takes halves away from zero, so positions left of or above the origin round as
// mirror images of the positive ones.
int toPixels(float twips)
{
    return static_cast<int>(std::lround(twips / TwipsPerPixel));
}

// Started on first use and then shared, so the start times stored by different timers count from
// the same zero.
QElapsedTimer &monotonicClock()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock;
}

} // namespace

// Red sits in the lowest byte, the reverse of Qt's own QRgb order: 0x0000FF is pure red and
// 0xFF0000 pure blue. Bits above the low 24 are ignored.
QColor colorFromBgr(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

quint32 bgrFromColor(const QColor &color)
{
    return quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16);
}

// Left and right held together give 1 + 2 = 3. Buttons other than these three add nothing, so a
// side button alone gives 0.
int mouseButtonBits(Qt::MouseButtons buttons)
{
    int bits = 0;
    if (buttons & Qt::LeftButton)
        bits |= 1;
    if (buttons & Qt::RightButton)
        bits |= 2;
    if (buttons & Qt::MiddleButton)
        bits |= 4;
    return bits;
}

// ---------------------------------------------------------------------------------------------------

// Watches the application's windows for button releases while a control that was hidden under a held
// button still owes its release; installed only while one does.
class ReleaseRelay : public QObject {
public:
    static ReleaseRelay &instance()
    {
        // The relay is a child of qApp and dies with it; the QPointer then reads null, so a later
        // call builds a new relay instead of returning a dangling one.
        static QPointer<ReleaseRelay> relay;
        if (!relay)
            relay = new ReleaseRelay(qApp);
        return *relay;
    }

    void owe(Control *control)
    {
        // A control hidden twice under the same held button is listed once, so its release is
        // handed over once.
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
        // Iterates over a copy because relayRelease runs onMouseUp, and a handler that hides
        // another held control appends to m_owing during the loop.
        const QList<QPointer<Control>> owing = m_owing;
        for (const QPointer<Control> &control : owing) {
            // The pointer is tested at each step, since an earlier handler may have deleted a
            // control further down the list.
            if (control && (control->m_held & e->button()))
                control->relayRelease(*e);
        }
        // A control stays listed while another of its buttons is down: hidden with left and right
        // held, it leaves after the second release.
        m_owing.removeIf([](const QPointer<Control> &c) { return !c || !c->m_held; });
        if (m_owing.isEmpty())
            qApp->removeEventFilter(this);
        // The release goes on to its normal target. If that is the reappeared control, m_relayed
        // keeps it from being reported twice.
        return false;
    }

private:
    using QObject::QObject;
    QList<QPointer<Control>> m_owing;
};

Control::Control(const QString &name, int index, QWidget *widget, QObject *parent)
    : QObject(parent), m_name(name), m_index(index), m_widget(widget)
{
    // A control may have no widget, as BrowserControl does; it then keeps its geometry and
    // visibility as plain values. With a widget, index 2 gives an object name like "name(2)" and a
    // negative index the bare name.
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
    // Checked before anything is stored, so a refused call leaves the position as it was too.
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
    // Keeps the requested state, which can differ from QWidget::isVisible() while a parent is
    // hidden.
    m_visible = visible;
    if (m_widget)
        m_widget->setVisible(visible);
}

void Control::applyGeometry()
{
    if (!m_widget)
        return;
    // Round the edges, not the size, so neighbours that meet in twips meet in pixels.
    const int x = toPixels(m_left);
    const int y = toPixels(m_top);
    // With edges at 10.4 and 15.8 pixels the widget spans 10 to 16, 6 pixels wide, although its
    // width of 5.4 alone would round to 5.
    const int right = toPixels(m_left + m_width);
    const int bottom = toPixels(m_top + m_height);
    // setGeometryTwips accepts negative sizes, so the clamp keeps the widget's pixel size at zero
    // or more.
    m_widget->setGeometry(x, y, std::max(0, right - x), std::max(0, bottom - y));
}

void Control::relayRelease(const QMouseEvent &windowEvent)
{
    // Both masks change before the hook runs: clearing m_held lets the relay drop this control,
    // and setting m_relayed makes mouseButtonRelease handling discard a second delivery by Qt. No
    // click follows a relayed release.
    m_held &= ~windowEvent.button();
    m_relayed |= windowEvent.button();
    if (!onMouseUp)
        return;
    // The event's local position belongs to the window, so the global one is mapped into the
    // widget. With the widget gone, the hook gets 0, 0.
    const QPointF at = m_widget ? m_widget->mapFromGlobal(windowEvent.globalPosition()) : QPointF();
    onMouseUp(mouseButtonBits(windowEvent.button()), float(at.x()) * TwipsPerPixel,
              float(at.y()) * TwipsPerPixel);
}

// Returning true keeps the event from the widget, false lets the widget handle it after the hooks
// have run.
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
        break;
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        // A new press starts clean. A relayed bit left over because Qt did not deliver that
        // release again would otherwise swallow the release of this press.
        m_swallowRelease = false;
        m_relayed = Qt::NoButton;
        m_held |= e->button();
        if (onMouseDown)
            onMouseDown(mouseButtonBits(e->button()), float(e->position().x()) * TwipsPerPixel,
                        float(e->position().y()) * TwipsPerPixel);
        break;
    }
    case QEvent::MouseButtonDblClick: {
        // Qt replaces the second press of a double click with this event. The first click has run
        // already; this one runs the double-click handler and its release runs nothing.
        auto *e = static_cast<QMouseEvent *>(event);
        m_relayed = Qt::NoButton;
        m_held |= e->button();
        if (onMouseDown)
            onMouseDown(mouseButtonBits(e->button()), float(e->position().x()) * TwipsPerPixel,
                        float(e->position().y()) * TwipsPerPixel);
        if (e->button() == Qt::LeftButton) {
            // A full left double click therefore runs down, up, click, down, double click, up. The
            // flag is set even without an onDblClick handler, so the second release gives no click
            // either way.
            m_swallowRelease = true;
            if (onDblClick) {
                onDblClick();
                return true;
            }
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (m_relayed & e->button()) {
            // Handed over already; the control reappeared under the pointer before the release.
            m_relayed &= ~e->button();
            m_swallowRelease = false;
            return true;
        }
        m_held &= ~e->button();
        // onMouseUp may destroy the widget. The event then counts as taken, so Qt does not go on
        // to deliver it to the dead object and no click is reported.
        QPointer<QWidget> alive = m_widget;
        if (onMouseUp)
            onMouseUp(mouseButtonBits(e->button()), float(e->position().x()) * TwipsPerPixel,
                      float(e->position().y()) * TwipsPerPixel);
        if (!alive)
            return true;
        // Read and reset before onClick, so no member has to be touched once that handler has run.
        const bool swallow = m_swallowRelease;
        m_swallowRelease = false;
        // Releasing outside the widget cancels the click, though onMouseUp has already been called
        // with the outside position.
        if (e->button() == Qt::LeftButton && !swallow && onClick &&
            alive->rect().contains(e->position().toPoint())) {
            onClick();
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        // Uses buttons(), the set held during the move, since button() is empty for move events.
        // Moves with nothing held report 0 and arrive just when the widget has mouse tracking on.
        if (onMouseMove)
            onMouseMove(mouseButtonBits(e->buttons()), float(e->position().x()) * TwipsPerPixel,
                        float(e->position().y()) * TwipsPerPixel);
        break;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        // Only moves between the wizard's own controls count: a message box, another program or the
        // window being deactivated takes the focus away without the field being left.
        auto *e = static_cast<QFocusEvent *>(event);
        const Qt::FocusReason reason = e->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            break;
        if (event->type() == QEvent::FocusIn && onGotFocus)
            onGotFocus();
        else if (event->type() == QEvent::FocusOut && onLostFocus)
            onLostFocus();
        break;
    }
    default:
        break;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------

PanelControl::PanelControl(const QString &name, int index, QWidget *parentWidget, QObject *parent,
                           quint32 backColor)
    : Control(name, index, new QWidget(parentWidget), parent)
{
    QPalette pal = m_widget->palette();
    pal.setColor(QPalette::Window, colorFromBgr(backColor));
    m_widget->setPalette(pal);
    // A plain QWidget does not paint its palette's Window colour unless this is set.
    m_widget->setAutoFillBackground(true);
}

// ---------------------------------------------------------------------------------------------------

CaptionWidget::CaptionWidget(QWidget *parent) : QWidget(parent) {}

void CaptionWidget::setText(const QString &text)
{
    if (text == m_text)
        return;
    // The text is painted by hand, so the accessible name is what lets a screen reader read it;
    // both change together here.
    m_text = text;
    setAccessibleName(text);
    update();
}

void CaptionWidget::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void CaptionWidget::setWordWrap(bool wrap)
{
    m_wordWrap = wrap;
    update();
}

namespace {

// Splits a caption into the lines it is drawn in: its own line breaks (CR-LF, LF or CR), then word
// wrapping within `width` pixels. A word longer than the width stays whole and is clipped.
QList<QTextLine> layoutLines(QTextLayout &layout, qreal width)
{
    QList<QTextLine> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Setting the width decides how much text the line takes, and the next createLine()
        // continues from there. The lines get no position, and they refer to the layout, which
        // must outlive them.
        line.setLineWidth(width);
        lines.append(line);
    }
    layout.endLayout();
    return lines;
}

// CR-LF must be replaced first, or each would turn into two breaks. "a\r\nb\rc" gives a, b, c, and
// "a\n\nb" keeps its blank middle line.
QStringList paragraphsOf(const QString &text)
{
    QString normal = text;
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return normal.split(QLatin1Char('\n'));
}

} // namespace

// Breaks lines with the same font, wrap mode and width as paintEvent, so the two must change
// together. Lines below the bottom edge are included here although paintEvent stops before them.
QStringList CaptionWidget::lines() const
{
    QStringList result;
    QTextOption option;
    option.setWrapMode(m_wordWrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    for (const QString &paragraph : paragraphsOf(m_text)) {
        QTextLayout layout(paragraph, font());
        layout.setTextOption(option);
        for (const QTextLine &line : layoutLines(layout, m_wordWrap ? width() : 1e6))
            result.append(paragraph.mid(line.textStart(), line.textLength()));
    }
    return result;
}

void CaptionWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (autoFillBackground())
        painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    QTextOption option;
    option.setWrapMode(m_wordWrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    qreal y = 0;
    for (const QString &paragraph : paragraphsOf(m_text)) {
        QTextLayout layout(paragraph, font());
        layout.setTextOption(option);
        for (const QTextLine &line : layoutLines(layout, m_wordWrap ? width() : 1e6)) {
            qreal x = 0;
            // The layout is given no alignment, so the offset is worked out here: in a widget 100
            // pixels wide, a line using 60 starts at 20 when centred and at 40 when right-aligned.
            const qreal used = line.naturalTextWidth();
            if (m_alignment & Qt::AlignHCenter)
                x = (width() - used) / 2;
            else if (m_alignment & Qt::AlignRight)
                x = width() - used;
            // QTextLine::draw adds the line's own position, so it is subtracted to land exactly on
            // x, y.
            line.draw(&painter, QPointF(x - line.x(), y - line.y()));
            y += metrics.height();
            // A line cut by the bottom edge is still drawn. At height 30 with 13-pixel lines,
            // those at 0, 13 and 26 are painted, and 39 ends the loop.
            if (y > height())
                return;
        }
    }
}

void CaptionWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

LabelControl::LabelControl(const QString &name, int index, QWidget *parentWidget, QObject *parent)
    : Control(name, index, new CaptionWidget(parentWidget), parent)
{
}

CaptionWidget *LabelControl::label() const
{
    // The cast holds because the constructor creates a CaptionWidget. caption() and setCaption()
    // dereference the result, so the widget must still exist when they are called.
    return static_cast<CaptionWidget *>(m_widget.data());
}

QString LabelControl::caption() const
{
    return label()->text();
}

void LabelControl::setCaption(const QString &caption)
{
    label()->setText(caption);
}

// ---------------------------------------------------------------------------------------------------

TextBoxControl::TextBoxControl(const QString &name, int index, QWidget *parentWidget, QObject *parent,
                               bool multiLine)
    : Control(name, index,
              multiLine ? static_cast<QWidget *>(new QPlainTextEdit(parentWidget))
                        : static_cast<QWidget *>(new QLineEdit(parentWidget)),
              parent),
      m_multiLine(multiLine)
{
    // m_multiLine is already set here, and plainTextEdit() depends on it to choose the cast.
    if (auto *edit = plainTextEdit()) {
        edit->setFrameShape(QFrame::NoFrame);
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        // Tab moves on to the next field instead of inserting a tab character.
        edit->setTabChangesFocus(true);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Focus events arrive at the viewport's owner; keep the hooks on the editor itself.
    } else {
        lineEdit()->setFrame(false);
    }
}

// m_multiLine, fixed at construction, decides which accessor gives the widget; the other returns
// null. Callers test plainTextEdit() first and fall back to this one.
QLineEdit *TextBoxControl::lineEdit() const
{
    return m_multiLine ? nullptr : static_cast<QLineEdit *>(m_widget.data());
}

QPlainTextEdit *TextBoxControl::plainTextEdit() const
{
    return m_multiLine ? static_cast<QPlainTextEdit *>(m_widget.data()) : nullptr;
}

QString TextBoxControl::text() const
{
    if (auto *edit = plainTextEdit()) {
        // The editor hands out lines separated by LF, and callers get CR-LF. Text set as "a\rb"
        // therefore reads back as "a\r\nb", one character longer.
        QString text = edit->toPlainText();
        text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        return text;
    }
    return lineEdit()->text();
}

void TextBoxControl::setText(const QString &text)
{
    if (auto *edit = plainTextEdit()) {
        QString plain = text;
        plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        edit->setPlainText(plain);
        return;
    }
    lineEdit()->setText(text);
}

bool TextBoxControl::isEmpty() const
{
    // Asks the document directly, which spares building and converting the whole text as text()
    // does.
    if (auto *edit = plainTextEdit())
        return edit->document()->isEmpty();
    return lineEdit()->text().isEmpty();
}

void TextBoxControl::appendLine(const QString &line)
{
    if (auto *edit = plainTextEdit()) {
        QString plain = line;
        plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        // A cursor of its own adds the text at the end without replacing what is there. The break
        // always comes first, so appending "b" to "a" gives two lines, and appending to an empty
        // box leaves a blank first line.
        QTextCursor end(edit->document());
        end.movePosition(QTextCursor::End);
        end.insertText(QLatin1Char('\n') + plain);
        return;
    }
    setText(text() + QLatin1String("\r\n") + line);
}

void TextBoxControl::setForeColor(quint32 bgr)
{
    m_foreColor = bgr;
    QPalette pal = m_widget->palette();
    // Editors draw their content with the Text role, unlike CaptionWidget, which paints with
    // WindowText.
    pal.setColor(QPalette::Text, colorFromBgr(bgr));
    m_widget->setPalette(pal);
}

// ---------------------------------------------------------------------------------------------------

CheckBoxControl::CheckBoxControl(const QString &name, int index, QWidget *parentWidget, QObject *parent)
    : Control(name, index, new QCheckBox(parentWidget), parent)
{
}

QCheckBox *CheckBoxControl::checkBox() const
{
    return static_cast<QCheckBox *>(m_widget.data());
}

int CheckBoxControl::value() const
{
    return checkBox()->isChecked() ? 1 : 0;
}

void CheckBoxControl::setValue(int value)
{
    // Values other than 1 untick the box, so 2 or -1 reads back as 0.
    checkBox()->setChecked(value == 1);
}

// ---------------------------------------------------------------------------------------------------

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
    // Without a picture nothing is painted, and whatever lies behind the widget shows through.
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    if (m_stretch) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Fills the whole widget and ignores the picture's proportions. The other branch draws at
        // natural size from the top left, cut off at the widget's edges.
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

// ---------------------------------------------------------------------------------------------------

ShapeWidget::ShapeWidget(QWidget *parent, bool rounded, quint32 fill, quint32 border)
    : QWidget(parent), m_rounded(rounded), m_fill(colorFromBgr(fill)), m_border(colorFromBgr(border))
{
}

void ShapeWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The pen is one pixel wide and centred on the outline, so a half-pixel inset keeps it inside
    // the widget: at width 20 the outline runs from 0.5 to 19.5 and the stroke covers 0 to 20.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(m_border, 1));
    painter.setBrush(m_fill);
    if (m_rounded) {
        painter.setRenderHint(QPainter::Antialiasing);
        // A quarter of the shorter side, at most 10. A 60 by 20 widget has an outline of 59 by 19
        // and gets 4.75.
        const qreal radius = std::min<qreal>(10.0, std::min(r.width(), r.height()) / 4.0);
        painter.drawRoundedRect(r, radius, radius);
    } else {
        painter.drawRect(r);
    }
}

ShapeControl::ShapeControl(const QString &name, int index, QWidget *parentWidget, QObject *parent,
                           bool rounded, quint32 fill, quint32 border)
    : Control(name, index, new ShapeWidget(parentWidget, rounded, fill, border), parent)
{
}

// ---------------------------------------------------------------------------------------------------

namespace {

class LineWidget : public QWidget {
public:
    LineWidget(QWidget *parent, const QColor &color) : QWidget(parent), m_color(color)
    {
        // The widget covers the line's whole bounding box, so without this a diagonal line would
        // catch clicks meant for the controls beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // End points in the widget's own pixels, set by LineControl::applyGeometry.
    QPointF from, to;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(QPen(m_color, 0));
        painter.drawLine(from, to);
    }

private:
    QColor m_color;
};

} // namespace

LineControl::LineControl(const QString &name, int index, QWidget *parentWidget, QObject *parent,
                         quint32 color)
    : Control(name, index, new LineWidget(parentWidget, colorFromBgr(color)), parent)
{
}

void LineControl::setX1(float v)
{
    m_x1 = v;
    applyGeometry();
}

void LineControl::setY1(float v)
{
    m_y1 = v;
    applyGeometry();
}

void LineControl::setX2(float v)
{
    m_x2 = v;
    applyGeometry();
}

void LineControl::setY2(float v)
{
    m_y2 = v;
    applyGeometry();
}

// Places the widget from the two end points alone. The base class's left, top, width and height
// have no effect on a line, although their setters still end up here.
void LineControl::applyGeometry()
{
    auto *w = static_cast<LineWidget *>(m_widget.data());
    if (!w)
        return;
    const int x1 = toPixels(m_x1), y1 = toPixels(m_y1), x2 = toPixels(m_x2), y2 = toPixels(m_y2);
    const int left = std::min(x1, x2), top = std::min(y1, y2);
    // Both end pixels count, hence the + 1; a horizontal line would otherwise have height 0. From
    // pixel (10, 5) to (4, 5) the widget sits at (4, 5), 7 by 1, with the line running from (6, 0)
    // to (0, 0).
    w->setGeometry(left, top, std::abs(x2 - x1) + 1, std::abs(y2 - y1) + 1);
    w->from = QPointF(x1 - left, y1 - top);
    w->to = QPointF(x2 - left, y2 - top);
    // Swapping the slope of a diagonal leaves the rectangle unchanged, and setGeometry alone would
    // then cause no repaint.
    w->update();
}

// ---------------------------------------------------------------------------------------------------

TimerControl::TimerControl(QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setTimerType(Qt::PreciseTimer);
    // Each tick computes its own wait in arm(), so the QTimer must not repeat by itself.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &TimerControl::fire);
}

void TimerControl::setInterval(int ms)
{
    m_interval = ms;
    if (ms <= 0) {
        // An interval of 0 means stopped; a QTimer at 0 would fire on every pass of the loop.
        m_timer->stop();
        m_period = 0;
        return;
    }
    m_period = ms < ClassicGranularityMs ? ClassicGranularityMs : double(ms);
    // The start and the tick count must be reset before arm() reads them. Setting the same
    // interval again also restarts the wait.
    m_startNs = monotonicClock().nsecsElapsed();
    m_ticks = 0;
    arm();
}

double TimerControl::period() const
{
    return m_period;
}

bool TimerControl::isActive() const
{
    return m_timer->isActive();
}

void TimerControl::arm()
{
    // Each tick is scheduled against the start, so a fractional period keeps its average rate and a
    // slow handler does not make the timer drift.
    const qint64 dueNs = m_startNs + qint64((m_ticks + 1) * m_period * 1e6);
    const qint64 nowNs = monotonicClock().nsecsElapsed();
    // Rounds up to whole milliseconds so a tick is not asked for early. A period of 15.5 ms is due
    // at 15.5, 31 and 46.5, giving waits of 16, 15 and 16 when each fires on time. A tick late by
    // less than about 2 ms gives 0 here and keeps the schedule.
    qint64 waitMs = (dueNs - nowNs + 999999) / 1000000;
    if (waitMs < 0) {
        // Fell behind (a long handler or a blocked loop): start counting afresh instead of bursting.
        m_startNs = nowNs;
        m_ticks = 0;
        waitMs = qint64(std::ceil(m_period));
    }
    m_timer->start(int(waitMs));
}

void TimerControl::fire()
{
    // Catches a timeout that arrives after setInterval has stopped the timer.
    if (m_period <= 0)
        return;
    ++m_ticks;
    // Armed before the handler runs, so the handler's time counts towards the next period and a
    // setInterval(0) inside it stays in force. A handler that runs its own event loop can be
    // entered again by the next tick.
    arm();
    if (onTick)
        onTick();
}

// ---------------------------------------------------------------------------------------------------

BrowserControl::BrowserControl(const QString &name, QObject *parent) : Control(name, -1, nullptr, parent) {}

// Position 1 is recorded as being at the back; other values change nothing and do not clear the
// flag. There is no widget to restack.
void BrowserControl::zOrder(int position)
{
    if (position == 1)
        m_atBack = true;
}

} // namespace tavik
