#include "support/standinservice.h"
#include "support/patience.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QThread>

#include <openssl/evp.h>

namespace tavik::test {

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

bool StandInService::start(const QStringList &switches)
{
    const QString ready = m_dir.filePath(QStringLiteral("ready"));
    // A ready file left by an earlier start() would hand out the old port at once, before the new
    // process has written its own.
    QFile::remove(ready);
    QStringList args = {
        QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--ready-file"),      ready,
        QStringLiteral("--log"),  logPath(),           QStringLiteral("--exit-with-parent")};
    if (m_host != QLatin1String("127.0.0.1"))
        args += {QStringLiteral("--host"), m_host, QStringLiteral("--allow-remote")};
    args += switches;
    m_process.setStandardErrorFile(m_dir.filePath(QStringLiteral("requests.txt")));
    m_process.start(m_binary, args);
    if (!m_process.waitForStarted(MachineWaitMs))
        return false;
    const QDeadlineTimer deadline(MachineWaitMs);
    while (!deadline.hasExpired()) {
        QFile file(ready);
        if (file.open(QIODevice::ReadOnly)) {
            bool ok = false;
            // A file seen before its content is there gives an empty text, toInt() fails, and the
            // loop tries again.
            m_port = file.readAll().trimmed().toInt(&ok);
            if (ok && m_port > 0)
                return true;
        }
        // A service that ended before it was ready will not write a port any more, so the rest of
        // the deadline is not waited out.
        if (m_process.state() == QProcess::NotRunning)
            return false;
        QThread::msleep(20);
    }
    return false;
}

bool StandInService::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(MachineWaitMs)) {
            m_process.kill();
            m_process.waitForFinished();
        }
        // Kept in a member because a later call, such as the destructor's after an explicit
        // stop(), skips this block and still needs the answer. A process that had to be killed
        // does not report NormalExit.
        m_stoppedCleanly = m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    return m_stoppedCleanly;
}

QList<QJsonObject> StandInService::orders() const
{
    QList<QJsonObject> result;
    for (const QByteArray &line : logBytes().split('\n'))
        if (!line.trimmed().isEmpty())
            result.append(QJsonDocument::fromJson(line).object());
    return result;
}

QByteArray StandInService::logBytes() const
{
    return readAll(logPath());
}

QString StandInService::requestLog() const
{
    return QString::fromUtf8(readAll(m_dir.filePath(QStringLiteral("requests.txt"))));
}

QString StandInService::passwordKey(const QJsonObject &order, const QString &password)
{
    const QByteArray salt =
        QByteArray::fromHex(order.value(QStringLiteral("passwordSalt")).toString().toLatin1());
    const int iterations = order.value(QStringLiteral("passwordIterations")).toInt();
    // Fields the record lacks read as an empty salt and 0 iterations.
    if (salt.isEmpty() || iterations <= 0)
        return {};
    const QByteArray utf8 = password.toUtf8();
    QByteArray key(32, '\0');
    if (PKCS5_PBKDF2_HMAC(utf8.constData(), int(utf8.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                          iterations, EVP_sha256(), int(key.size()),
                          reinterpret_cast<unsigned char *>(key.data())) != 1)
        return {};
    // 32 key bytes give 64 lower-case hex digits.
    return QString::fromLatin1(key.toHex());
}

} // namespace tavik::test
