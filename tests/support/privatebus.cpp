/*
 * Runs dbus-daemon as a child process on a configuration written to a temporary directory, and
 * takes the bus address from its output. start() blocks until that line has come, and the
 * destructor kills the daemon.
 */
#include "support/privatebus.h"
#include "support/patience.h"

#include <QFile>

namespace tavik::test {

PrivateBus::~PrivateBus()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(MachineWaitMs);
    }
}

bool PrivateBus::start()
{
    // Anyone may own any name and see every message: a test's bus has no one else on it.
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>\n"
               "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    // Closing flushes the text, so the daemon finds the whole configuration.
    file.close();
    // --nofork keeps the daemon in the process started here, so that kill() reaches it.
    m_process.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                     QStringLiteral("--print-address=1")});
    if (!m_process.waitForStarted(MachineWaitMs))
        return false;
    // Output may arrive in pieces; only a complete line holds the whole address.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(MachineWaitMs))
            return false;
    }
    m_address = QString::fromUtf8(m_process.readLine()).trimmed();
    return !m_address.isEmpty();
}

} // namespace tavik::test
