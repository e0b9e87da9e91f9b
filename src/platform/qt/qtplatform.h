// The product's platform: every outside service as the desktop provides it.
#pragma once

#include "platform/platform.h"

#include <memory>

namespace tavik {

class QtPlatform {
public:
    QtPlatform();
    ~QtPlatform();
    const Platform &platform() const { return m_platform; }

private:
    struct Services;
    std::unique_ptr<Services> m_services;
    Platform m_platform;
};

} // namespace tavik
