#include "widgets/textboxcontrol.h"

#include "widgets/accessibility.h"
#include "widgets/linebreaks.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <optional>

namespace tavik {

TextBoxControl::TextBoxControl(const QString &name, int index, QWidget *parentWidget, QObject *parent,
                               bool multiLine)
    : Control(name, index,
              multiLine ? static_cast<QWidget *>(new QPlainTextEdit(parentWidget))
                        : static_cast<QWidget *>(new QLineEdit(parentWidget)),
              parent),
      m_multiLine(multiLine)
{
    setAccessibleFocusFirst(m_widget);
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
    QLineEdit *edit = lineEdit();
    if (edit->text().isEmpty() && !edit->placeholderText().isEmpty())
        return edit->placeholderText();
    return edit->text();
}

void TextBoxControl::setText(const QString &text)
{
    if (auto *edit = plainTextEdit()) {
        edit->setPlainText(withLineFeeds(text));
        return;
    }
    // The field's hint is drawn as its placeholder: to a screen reader a field that shows its hint is
    // empty, and taking the hint away as the field gets the focus changes no text there (a reader would
    // hear the change and miss the focus). The field still reads back the hint as its text.
    QLineEdit *edit = lineEdit();
    const bool hint = !m_tag.isEmpty() && text == m_tag;
    edit->setPlaceholderText(hint ? text : QString());
    edit->setText(hint ? QString() : text);
}

bool TextBoxControl::isEmpty() const
{
    if (auto *edit = plainTextEdit())
        return edit->document()->isEmpty();
    return text().isEmpty();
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

void TextBoxControl::addLine(const QString &line)
{
    std::optional<AccessibleTextMute> mute;
    if (!m_widget->hasFocus())
        mute.emplace(m_widget);
    if (isEmpty())
        setText(line);
    else
        appendLine(line);
}

void TextBoxControl::announce(const QString &text)
{
    // An empty notification beside the box, shown anew for each text: screen readers speak a
    // notification as it appears. It draws nothing and takes no clicks.
    if (!m_announcement) {
        m_announcement = new QWidget(m_widget->parentWidget());
        m_announcement->setObjectName(m_widget->objectName() + QStringLiteral("Announcement"));
        m_announcement->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_announcement->setGeometry(m_widget->geometry().left(), m_widget->geometry().top(), 0, 0);
        setAccessibleRole(m_announcement, QAccessible::Notification);
    }
    m_announcement->hide();
    m_announcement->setAccessibleName(text);
    m_announcement->show();
}

void TextBoxControl::setForeColor(quint32 bgr)
{
    m_foreColor = bgr;
    QPalette pal = m_widget->palette();
    pal.setColor(QPalette::Text, colorFromBgr(bgr));
    pal.setColor(QPalette::PlaceholderText, colorFromBgr(bgr));
    m_widget->setPalette(pal);
}

} // namespace tavik
