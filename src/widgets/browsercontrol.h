#pragma once

#include "widgets/control.h"

namespace tavik {

// The embedded browser's place on the window: only a model (no widget), so the relayout can size it.
class BrowserControl : public Control {
    Q_OBJECT
public:
    BrowserControl(const QString &name, QObject *parent);
    // Sends the control behind every other child (ZOrder 1).
    void zOrder(int position);
    bool isAtBack() const { return m_atBack; }

private:
    bool m_atBack = false;
};

} // namespace tavik
