#include "widgets/textboxcontrol.h"

#include "widgets/linebreaks.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

namespace tavik {

TextBoxControl::TextBoxControl(const QString &name, int index, QWidget *parentWidget, QObject *parent,
                               bool multiLine)
    : Control(name, index,
              multiLine ? static_cast<QWidget *>(new QPlainTextEdit(parentWidget))
                        : static_cast<QWidget *>(new QLineEdit(parentWidget)),
              parent),
      m_multiLine(multiLine)
{
    if (auto *edit = plainTextEdit()) {
        edit->setFrameShape(QFrame::NoFrame);
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        edit->setTabChangesFocus(true);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Focus events arrive at the viewport's owner; keep the hooks on the editor itself.
    } else {
        lineEdit()->setFrame(false);
    }
}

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
        QString text = edit->toPlainText();
        text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        return text;
    }
    return lineEdit()->text();
}

void TextBoxControl::setText(const QString &text)
{
    if (auto *edit = plainTextEdit()) {
        edit->setPlainText(withLineFeeds(text));
        return;
    }
    lineEdit()->setText(text);
}

bool TextBoxControl::isEmpty() const
{
    if (auto *edit = plainTextEdit())
        return edit->document()->isEmpty();
    return lineEdit()->text().isEmpty();
}

void TextBoxControl::appendLine(const QString &line)
{
    if (auto *edit = plainTextEdit()) {
        QTextCursor end(edit->document());
        end.movePosition(QTextCursor::End);
        end.insertText(QLatin1Char('\n') + withLineFeeds(line));
        return;
    }
    setText(text() + QLatin1String("\r\n") + line);
}

void TextBoxControl::setForeColor(quint32 bgr)
{
    m_foreColor = bgr;
    QPalette pal = m_widget->palette();
    pal.setColor(QPalette::Text, colorFromBgr(bgr));
    m_widget->setPalette(pal);
}

} // namespace tavik
