// A certificate authority of the test's own, made with openssl in a temporary folder, with the
// certificates a TLS service may present: one it vouches for, one that expired, one for another host.
// It can be trusted the two ways a desktop trusts a company's root: in the user's certificate database
// (the engine's, under $HOME/.pki/nssdb) or in a private copy of the system's store, built as
// update-ca-certificates builds /etc/ssl/certs. The machine's own stores are never touched.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tavik::test {

class TestAuthority {
public:
    enum class Served { Trusted, Expired, OtherHost };

    // Makes the authority and the three certificates for `hostName` (a name or an IP address; the
    // other host's for elsewhere.test); false, with why, when openssl failed.
    bool make(const QString &hostName, QString *why);

    QString authorityFile() const { return path(QStringLiteral("ca.pem")); }
    QString certificateFile(Served served) const;
    QString keyFile(Served served) const;
    // The stand-in service's switches to serve https with that certificate.
    QStringList serviceSwitches(Served served) const;

    // A home folder whose user certificate database trusts the authority (empty on failure).
    QString makeTrustingHome(QString *why);
    // make(), then a home that trusts the authority, made HOME for this process and what it starts (the
    // engine's host among them): what a test of orders over https needs first. False, with why, when
    // a tool failed.
    bool makeTrustedAtHome(const QString &hostName, QString *why);
    // A home folder with an empty certificate database.
    QString makePlainHome(QString *why);
    // A private copy of the system's store with the authority added as a local certificate; the
    // folder as SSL_CERT_DIR names it (empty on failure). Its bundle is bundleFile().
    QString makeSystemStore(QString *why);
    QString bundleFile() const { return path(QStringLiteral("store/certs/ca-certificates.crt")); }

    // Runs a tool, true when it exits with 0; why gets its error output otherwise.
    static bool run(const QString &program, const QStringList &args, QString *why);

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    bool issue(const QString &name, const QString &subjectAltName, const QStringList &dates, QString *why);
    QString makeHome(const QString &name, bool trusting, QString *why);

    QTemporaryDir m_dir;
    QString m_hostName;
};

} // namespace tavik::test
