// A session bus of the test's own (dbus-daemon), with nothing on it and nothing it could start: what a
// test puts on it is all there is.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace tavik::test {

class PrivateBus {
public:
    PrivateBus() = default;
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;
    ~PrivateBus();

    // Starts the bus; false when it did not come up.
    bool start();
    // Its address, for DBUS_SESSION_BUS_ADDRESS; empty until it is up.
    QString address() const { return m_address; }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_address;
};

} // namespace tavik::test
