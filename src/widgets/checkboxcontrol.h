#pragma once

#include "widgets/control.h"

class QCheckBox;

namespace tavik {

// A check box, its state read and written as the design's 0 and 1.
class CheckBoxControl : public Control {
    Q_OBJECT
public:
    CheckBoxControl(const QString &name, int index, QWidget *parentWidget, QObject *parent);
    int value() const; // 1 ticked, 0 not
    void setValue(int value);
    QCheckBox *checkBox() const;
};

} // namespace tavik
