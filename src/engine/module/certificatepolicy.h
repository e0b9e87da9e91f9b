// What the hidden page does with a certificate the engine refused. The engine trusts the roots it was
// built with and the user's own certificate database; a company's root that the administrator installed
// into the system's store (/etc/ssl/certs, the Debian way) is unknown to it, and every order would fail.
// Such a certificate is accepted when its chain verifies against the system's store for the service's
// own host name; every other certificate error (expired, another host's, a root nobody installed, a
// page on another site) stays refused.
#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

class QWebEngineCertificateError;

namespace tavik {

class CertificatePolicy {
public:
    // Reads the system's store once.
    CertificatePolicy();

    // Accepts or refuses `error`, met on the page's own site or not; true when accepted.
    bool decide(const QWebEngineCertificateError &error, bool onSite) const;
    // True when `chain` (the server's certificate first) verifies against the system's store for
    // `hostName`.
    bool verifies(const QList<QSslCertificate> &chain, const QString &hostName) const;

    // The system's store: the files OpenSSL's SSL_CERT_FILE and SSL_CERT_DIR name when set (as every
    // OpenSSL program reads them), or else the folders Qt knows of.
    static QList<QSslCertificate> systemCaCertificates();

private:
    QList<QSslCertificate> m_authorities;
};

} // namespace tavik
