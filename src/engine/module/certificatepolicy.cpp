#include "certificatepolicy.h"

#include <QDir>
#include <QSslConfiguration>
#include <QSslError>
#include <QUrl>
#include <QWebEngineCertificateError>

namespace tavik {

CertificatePolicy::CertificatePolicy() : m_authorities(systemCaCertificates())
{
    // QSslCertificate::verify() checks against the default configuration's authorities; this process
    // is the engine's host and verifies nothing else.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates(m_authorities);
    QSslConfiguration::setDefaultConfiguration(config);
}

QList<QSslCertificate> CertificatePolicy::systemCaCertificates()
{
    const QString file = qEnvironmentVariable("SSL_CERT_FILE");
    const QString dir = qEnvironmentVariable("SSL_CERT_DIR");
    if (file.isEmpty() && dir.isEmpty())
        return QSslConfiguration::systemCaCertificates();
    QList<QSslCertificate> authorities;
    if (!file.isEmpty())
        authorities += QSslCertificate::fromPath(file, QSsl::Pem);
    // OpenSSL's list of folders, separated as PATH is.
    for (const QString &folder : dir.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files);
        for (const QFileInfo &entry : entries)
            authorities += QSslCertificate::fromPath(entry.filePath(), QSsl::Pem);
    }
    return authorities;
}

bool CertificatePolicy::verifies(const QList<QSslCertificate> &chain, const QString &hostName) const
{
    if (chain.isEmpty() || hostName.isEmpty() || m_authorities.isEmpty())
        return false;
    return QSslCertificate::verify(chain, hostName).isEmpty();
}

bool CertificatePolicy::decide(const QWebEngineCertificateError &error, bool onSite) const
{
    // Only the service's own pages, and only an error the engine lets anyone override (never one a
    // site pinned or declared strict).
    QWebEngineCertificateError answer = error;
    if (onSite && error.isOverridable() && verifies(error.certificateChain(), error.url().host())) {
        answer.acceptCertificate();
        return true;
    }
    answer.rejectCertificate();
    return false;
}

} // namespace tavik
