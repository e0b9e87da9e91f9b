#pragma once

#include "widgets/control.h"

#include <QString>

class QLineEdit;
class QPlainTextEdit;

namespace tavik {

// A text box without a frame: one line, or many with both scroll bars and no wrapping.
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
    // Adds `line` as the box's last line (its only one when the box is empty), as the program's own
    // change: while the user is elsewhere, no screen reader hears the text change (see announce()).
    void addLine(const QString &line);
    // Tells a screen reader `text` about the box (a line the program added to a list the user is not in),
    // as a notification it speaks wherever the focus is.
    void announce(const QString &text);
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
    QWidget *m_announcement = nullptr;
};

} // namespace tavik
