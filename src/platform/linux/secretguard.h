// The product's secret guard, for the wizard and the engine's host alike: on Linux the process is
// marked not dumpable while it holds the password, as password managers do. Elsewhere it does nothing.
#pragma once

#include "platform/services.h"

namespace tavik {

class ProcessSecretGuard : public SecretGuard {
public:
    void setHoldingSecret(bool holding) override;

private:
    bool m_holding = false;
    // The process's own setting before the first hold, given back on release: a process that was not
    // dumpable for another reason stays so.
    int m_before = 1;
};

} // namespace tavik
