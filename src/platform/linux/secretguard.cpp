#include "platform/linux/secretguard.h"

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace tavik {

namespace {

// The setting is the process's, so the holds are counted for the process: it is dumpable again only
// once the last guard let go. Guards are held and released on the main thread only.
int g_holders = 0;
// The process's own setting before the first hold, given back after the last: a process that was not
// dumpable for another reason stays so.
int g_before = 1;

} // namespace

void ProcessSecretGuard::setHoldingSecret(bool holding)
{
    if (holding == m_holding)
        return;
    m_holding = holding;
#ifdef Q_OS_LINUX
    // Not dumpable: no core file; /proc/<pid>/mem, environ, fd and the like, and ptrace, only for root.
    if (holding && g_holders++ == 0) {
        const int before = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
        g_before = before < 0 ? 1 : before;
        ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    } else if (!holding && --g_holders == 0) {
        ::prctl(PR_SET_DUMPABLE, g_before, 0, 0, 0);
    }
#endif
}

} // namespace tavik
