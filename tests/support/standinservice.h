// The stand-in order service as its own process on loopback, for tests.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace tavik::test {

class StandInService {
public:
    // Listens on `host` (loopback unless told otherwise).
    explicit StandInService(const QString &binary, const QString &host = QStringLiteral("127.0.0.1"))
        : m_binary(binary), m_host(host)
    {
    }
    ~StandInService() { stop(); }

    // Starts on a free port, with its order log and what it writes about requests in a folder of its
    // own, and the given switches last (so that they win); false when it did not come up.
    bool start(const QStringList &switches = {});
    // Ends it the way scripts do; true when it ended cleanly (and when it had ended so before).
    bool stop();
    bool isRunning() const { return m_port > 0 && m_process.state() == QProcess::Running; }
    int port() const { return m_port; }
    QString hostAndPort() const { return m_host + QStringLiteral(":%1").arg(m_port); }
    // The order log: one record per order, in the order they were logged, or its bytes as written.
    QString logPath() const { return m_dir.filePath(QStringLiteral("orders.jsonl")); }
    QList<QJsonObject> orders() const;
    QByteArray logBytes() const;
    // What the service wrote about the requests it answered (no form values).
    QString requestLog() const;

    // The key the service derives from a password (PBKDF2-HMAC-SHA256, hex), computed here from the
    // salt and iteration count of an order's record; empty when the record holds neither.
    static QString passwordKey(const QJsonObject &order, const QString &password);

private:
    QString m_binary;
    QString m_host;
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    bool m_stoppedCleanly = false;
};

} // namespace tavik::test
