/*
 * Draws plain-text captions by laying the text out itself instead of leaving that to QLabel. A
 * caption is cut into paragraphs at its own line breaks, and a QTextLayout then wraps each
 * paragraph. lines() and paintEvent() both take these two steps with the same options, so a change
 * to the wrapping in one has to be made in the other. No layout is kept between paints: the
 * setters store their value and schedule a repaint.
 */
#include "widgets/labelcontrol.h"

#include "widgets/linebreaks.h"

#include <QPainter>
#include <QTextLayout>

namespace tavik {

CaptionWidget::CaptionWidget(QWidget *parent) : QLabel(parent) {}

void CaptionWidget::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text.simplified());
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
    // createLine() returns an invalid line once the text is used up. Each line needs its width
    // before the next is created, since the width decides where the next one starts.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.append(line);
    }
    layout.endLayout();
    // The lines are handles into `layout`, so they may be used only while it lives.
    return lines;
}

QStringList paragraphsOf(const QString &text)
{
    // "a", CR-LF, CR-LF, "b" gives three paragraphs; the empty one still yields a line and so
    // keeps its height.
    return withLineFeeds(text).split(QLatin1Char('\n'));
}

} // namespace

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
            // With a width of 100 and 60 used, centring gives x = 20 and right alignment x = 40. A
            // line wider than the widget gets a negative x, so its start is clipped.
            const qreal used = line.naturalTextWidth();
            if (m_alignment & Qt::AlignHCenter)
                x = (width() - used) / 2;
            else if (m_alignment & Qt::AlignRight)
                x = width() - used;
            // draw() adds the line's own position to the given point, so that position is taken
            // off first.
            line.draw(&painter, QPointF(x - line.x(), y - line.y()));
            y += metrics.height();
            if (y > height())
                return;
        }
    }
}

void CaptionWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        update();
    QLabel::changeEvent(event);
}

LabelControl::LabelControl(const QString &name, int index, QWidget *parentWidget, QObject *parent)
    : Control(name, index, new CaptionWidget(parentWidget), parent)
{
}

CaptionWidget *LabelControl::label() const
{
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

} // namespace tavik
