// The stand-in order service as its own process on loopback, for tests.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace tavik::test {

class StandInService {
public:
    explicit StandInService(const QString &binary) : m_binary(binary) {}
    ~StandInService() { stop(); }

    // Starts with the given switches on a free port; false when it did not come up.
    bool start(const QStringList &switches = {});
    void stop();
    int port() const { return m_port; }
    QString hostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    // One record per order, in the order they were logged.
    QList<QJsonObject> orders() const;
    // What the service wrote about the requests it answered (no form values).
    QString requestLog();

    // The key the service derives from a password (PBKDF2-HMAC-SHA256, hex), computed here from the
    // salt and iteration count of an order's record; empty when the record holds neither.
    static QString passwordKey(const QJsonObject &order, const QString &password);

private:
    QString m_binary;
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    QString m_stderr;
};

} // namespace tavik::test
