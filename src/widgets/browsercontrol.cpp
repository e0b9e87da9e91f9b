/*
 * Remembers once a control is sent to the back.
 */
#include "widgets/browsercontrol.h"

namespace tavik {

BrowserControl::BrowserControl(const QString &name, QObject *parent) : Control(name, -1, nullptr, parent) {}

void BrowserControl::zOrder(int position)
{
    // Other positions are ignored, so the flag never clears.
    if (position == 1)
        m_atBack = true;
}

} // namespace tavik
