#include "platform/linux/secretguard.h"

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace tavik {

void ProcessSecretGuard::setHoldingSecret(bool holding)
{
    if (holding == m_holding)
        return;
#ifdef Q_OS_LINUX
    // Not dumpable: no core file; /proc/<pid>/mem, environ and the like, and ptrace, only for root.
    if (holding) {
        const int before = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
        m_before = before < 0 ? 1 : before;
        ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    } else {
        ::prctl(PR_SET_DUMPABLE, m_before, 0, 0, 0);
    }
#endif
    m_holding = holding;
}

} // namespace tavik
