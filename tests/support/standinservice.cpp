#include "support/standinservice.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QThread>

#include <openssl/evp.h>

namespace tavik::test {

namespace {

// A sanitizer build of the service on a busy machine starts and stops many times slower than usual;
// the waits end as soon as it is up or gone.
constexpr int MachineWaitMs = 120000;

} // namespace

bool StandInService::start(const QStringList &switches)
{
    const QString ready = m_dir.filePath(QStringLiteral("ready"));
    QFile::remove(ready);
    QStringList args = {QStringLiteral("--port"),
                        QStringLiteral("0"),
                        QStringLiteral("--ready-file"),
                        ready,
                        QStringLiteral("--log"),
                        m_dir.filePath(QStringLiteral("orders.jsonl")),
                        QStringLiteral("--exit-with-parent")};
    args += switches;
    m_process.start(m_binary, args);
    if (!m_process.waitForStarted(MachineWaitMs))
        return false;
    const QDeadlineTimer deadline(MachineWaitMs);
    while (!deadline.hasExpired()) {
        QFile file(ready);
        if (file.open(QIODevice::ReadOnly)) {
            bool ok = false;
            m_port = file.readAll().trimmed().toInt(&ok);
            if (ok && m_port > 0)
                return true;
        }
        if (m_process.state() == QProcess::NotRunning)
            return false;
        QThread::msleep(20);
    }
    return false;
}

void StandInService::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(MachineWaitMs)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
}

QList<QJsonObject> StandInService::orders() const
{
    QList<QJsonObject> result;
    QFile file(m_dir.filePath(QStringLiteral("orders.jsonl")));
    if (!file.open(QIODevice::ReadOnly))
        return result;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            result.append(QJsonDocument::fromJson(line).object());
    return result;
}

QString StandInService::requestLog()
{
    m_stderr += QString::fromUtf8(m_process.readAllStandardError());
    return m_stderr;
}

QString StandInService::passwordKey(const QJsonObject &order, const QString &password)
{
    const QByteArray salt =
        QByteArray::fromHex(order.value(QStringLiteral("passwordSalt")).toString().toLatin1());
    const int iterations = order.value(QStringLiteral("passwordIterations")).toInt();
    if (salt.isEmpty() || iterations <= 0)
        return {};
    const QByteArray utf8 = password.toUtf8();
    QByteArray key(32, '\0');
    if (PKCS5_PBKDF2_HMAC(utf8.constData(), int(utf8.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                          iterations, EVP_sha256(), int(key.size()),
                          reinterpret_cast<unsigned char *>(key.data())) != 1)
        return {};
    return QString::fromLatin1(key.toHex());
}

} // namespace tavik::test
