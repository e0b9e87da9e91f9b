#pragma once

#include "widgets/control.h"

#include <QLabel>
#include <QString>
#include <QStringList>

namespace tavik {

// A caption drawn the way the design's labels draw: plain text only (an "&" is an "&", "<b>" is text),
// wrapped at word boundaries within the width, each line one font height below the last (no extra
// leading), clipped to the control. It is a QLabel only to read as a label to assistive technology, its
// text as the name with its padding and line breaks folded, and to name the field it is the buddy of;
// QLabel's own text stays empty and draws nothing.
class CaptionWidget : public QLabel {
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

// A label, its caption drawn by a CaptionWidget.
class LabelControl : public Control {
    Q_OBJECT
public:
    LabelControl(const QString &name, int index, QWidget *parentWidget, QObject *parent);
    QString caption() const;
    void setCaption(const QString &caption);
    CaptionWidget *label() const;
};

} // namespace tavik
