/*
 * Wraps a QCheckBox as a Control, turning its ticked state into an int and back.
 */
#include "widgets/checkboxcontrol.h"

#include <QCheckBox>

namespace tavik {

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
    // Exactly 1 ticks the box; 0, 2 and -1 all untick it.
    checkBox()->setChecked(value == 1);
}

} // namespace tavik
