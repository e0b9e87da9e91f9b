#pragma once

#include "widgets/control.h"

namespace tavik {

// A frame filled with one colour, on which other controls sit.
class PanelControl : public Control {
    Q_OBJECT
public:
    PanelControl(const QString &name, int index, QWidget *parentWidget, QObject *parent, quint32 backColor);
};

} // namespace tavik
