// The product's secret guard, for the wizard and the engine's host alike: on Linux the process is
// marked not dumpable while any of its guards holds, as password managers do. Elsewhere it does nothing.
#pragma once

#include "platform/services.h"

namespace tavik {

class ProcessSecretGuard : public SecretGuard {
public:
    void setHoldingSecret(bool holding) override;

private:
    bool m_holding = false;
};

} // namespace tavik
