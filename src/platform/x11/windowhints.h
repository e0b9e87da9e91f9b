// Window-manager hints on an X11 desktop (also Xwayland), through the EWMH properties.
#pragma once

#include "platform/services.h"

namespace tavik {

class X11WindowHints : public WindowHints {
public:
    void keepOutOfTaskBar(QWidget *window) override;
};

} // namespace tavik
