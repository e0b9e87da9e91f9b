/*
 * Builds a small certificate authority by running the openssl tool in a temporary folder, then
 * prepares places that trust it. make() comes first: it writes the configuration and database
 * files of `openssl ca`, creates the self-signed root and has issue() sign a certificate for each
 * Served kind. The trusting home and the system store take in that root, so its file must exist by
 * then. The steps hand results to each other as files under m_dir, and a failing step puts its
 * reason in `why` and ends the chain.
 */
#include "support/testauthority.h"
#include "support/patience.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>

namespace tavik::test {

namespace {

// The base name shared by one certificate's files: Expired stands for expired.key, expired.csr,
// expired.ext and expired.pem. issue() writes under this name, and certificateFile() and keyFile()
// look under it.
const char *servedName(TestAuthority::Served served)
{
    switch (served) {
    case TestAuthority::Served::Trusted:
        return "trusted";
    case TestAuthority::Served::Expired:
        return "expired";
    case TestAuthority::Served::OtherHost:
        return "other-host";
    }
    return "trusted";
}

// The count from write() is compared with the size, so a failed write (-1) is not taken for
// success. An empty array gives 0 == 0 and leaves an empty file, as the index of `openssl ca`
// needs.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// -nodes leaves the new key unencrypted, so openssl does not stop to ask for a passphrase.
const QStringList EcKey = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                           QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};

} // namespace

bool TestAuthority::run(const QString &program, const QStringList &args, QString *why)
{
    QProcess process;
    process.start(program, args);
    // A tool that cannot be started ends up here too: waitForFinished() returns false and
    // errorString() tells the reason, while stderr is empty. `why` is written without a check, so
    // it must not be null; on success it stays as it was.
    if (!process.waitForFinished(MachineWaitMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *why = program + QStringLiteral(": ") + process.errorString() + QLatin1Char(' ') +
               QString::fromLocal8Bit(process.readAllStandardError());
        return false;
    }
    return true;
}

QString TestAuthority::certificateFile(Served served) const
{
    return path(QLatin1String(servedName(served)) + QStringLiteral(".pem"));
}

QString TestAuthority::keyFile(Served served) const
{
    return path(QLatin1String(servedName(served)) + QStringLiteral(".key"));
}

QStringList TestAuthority::serviceSwitches(Served served) const
{
    return {QStringLiteral("--tls-cert"), certificateFile(served), QStringLiteral("--tls-key"),
            keyFile(served)};
}

bool TestAuthority::make(const QString &hostName, QString *why)
{
    m_hostName = hostName;
    if (!m_dir.isValid()) {
        *why = QStringLiteral("no temporary folder");
        return false;
    }
    // `openssl ca` keeps a database of what it issued, and takes any validity period, one in the past too.
    const QString config =
        QStringLiteral("[ca]\ndefault_ca = test\n[test]\ndatabase = %1\nnew_certs_dir = %2\n"
                       "serial = %3\ndefault_md = sha256\npolicy = any\nunique_subject = no\n"
                       "[any]\ncommonName = supplied\n")
            .arg(path(QStringLiteral("index.txt")), m_dir.path(), path(QStringLiteral("serial")));
    // `openssl ca` wants both files to exist before its first run: an empty index and a serial
    // number in hex. The first certificate gets serial 1000 and the next 1001. unique_subject = no
    // matters because the trusted and the expired certificate have the same subject, which the
    // index would otherwise refuse the second time.
    if (!writeFile(path(QStringLiteral("ca.cnf")), config.toUtf8()) ||
        !writeFile(path(QStringLiteral("index.txt")), QByteArray()) ||
        !writeFile(path(QStringLiteral("serial")), "1000\n")) {
        *why = QStringLiteral("cannot write the authority's files");
        return false;
    }
    // With -x509 the request is signed with its own key at once, which makes the root. CA:TRUE and
    // keyCertSign let a verifier accept it as the issuer of the other certificates.
    if (!run(QStringLiteral("openssl"),
             QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + EcKey +
                 QStringList{QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                             QStringLiteral("/CN=Tavik Test Root"), QStringLiteral("-addext"),
                             QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                             QStringLiteral("keyUsage=critical,keyCertSign,cRLSign"),
                             QStringLiteral("-keyout"), path(QStringLiteral("ca.key")),
                             QStringLiteral("-out"), authorityFile()},
             why))
        return false;
    const bool address = !QHostAddress(hostName).isNull();
    const QString names = (address ? QStringLiteral("IP:") : QStringLiteral("DNS:")) + hostName;
    const QStringList current = {QStringLiteral("-days"), QStringLiteral("2")};
    const QStringList past = {QStringLiteral("-startdate"), QStringLiteral("20200101000000Z"),
                              QStringLiteral("-enddate"), QStringLiteral("20200201000000Z")};
    // Each bad certificate differs from the good one in one respect: the expired one has the same
    // names but past dates, the other has current dates but another name. A refusal can therefore
    // be put down to that one cause.
    return issue(QLatin1String(servedName(Served::Trusted)), names, current, why) &&
           issue(QLatin1String(servedName(Served::Expired)), names, past, why) &&
           issue(QLatin1String(servedName(Served::OtherHost)), QStringLiteral("DNS:elsewhere.test"), current,
                 why);
}

bool TestAuthority::issue(const QString &name, const QString &subjectAltName, const QStringList &dates,
                          QString *why)
{
    const QString key = path(name + QStringLiteral(".key"));
    const QString request = path(name + QStringLiteral(".csr"));
    const QString extensions = path(name + QStringLiteral(".ext"));
    // Everything after the first colon, further colons included: IP:::1 gives ::1.
    const QString host = subjectAltName.section(QLatin1Char(':'), 1);
    if (!writeFile(extensions, QStringLiteral("subjectAltName=%1\nextendedKeyUsage=serverAuth\n"
                                              "basicConstraints=critical,CA:FALSE\n")
                                   .arg(subjectAltName)
                                   .toUtf8())) {
        *why = QStringLiteral("cannot write ") + extensions;
        return false;
    }
    // The request carries no extensions; `openssl ca` adds them from the -extfile written above.
    // -batch makes it sign without asking for confirmation. The dates come last and are either
    // -days or a start and end date.
    return run(QStringLiteral("openssl"),
               QStringList{QStringLiteral("req")} + EcKey +
                   QStringList{QStringLiteral("-subj"), QStringLiteral("/CN=") + host,
                               QStringLiteral("-keyout"), key, QStringLiteral("-out"), request},
               why) &&
           run(QStringLiteral("openssl"),
               QStringList{QStringLiteral("ca"), QStringLiteral("-batch"), QStringLiteral("-notext"),
                           QStringLiteral("-config"), path(QStringLiteral("ca.cnf")), QStringLiteral("-cert"),
                           authorityFile(), QStringLiteral("-keyfile"), path(QStringLiteral("ca.key")),
                           QStringLiteral("-in"), request, QStringLiteral("-out"),
                           path(name + QStringLiteral(".pem")), QStringLiteral("-extfile"), extensions} +
                   dates,
               why);
}

QString TestAuthority::makeHome(const QString &name, bool trusting, QString *why)
{
    const QString home = path(name);
    const QString database = QStringLiteral("sql:") + home + QStringLiteral("/.pki/nssdb");
    // certutil -N creates the database files but needs the folder to be there.
    if (!QDir().mkpath(home + QStringLiteral("/.pki/nssdb"))) {
        *why = QStringLiteral("cannot make ") + home;
        return {};
    }
    if (!run(QStringLiteral("certutil"),
             {QStringLiteral("-N"), QStringLiteral("-d"), database, QStringLiteral("--empty-password")}, why))
        return {};
    // The three comma-separated trust fields are for TLS, mail and code signing; C in the first
    // trusts the root to issue TLS server certificates and leaves the other two without trust.
    if (trusting && !run(QStringLiteral("certutil"),
                         {QStringLiteral("-A"), QStringLiteral("-d"), database, QStringLiteral("-n"),
                          QStringLiteral("Tavik Test Root"), QStringLiteral("-t"), QStringLiteral("C,,"),
                          QStringLiteral("-i"), authorityFile()},
                         why))
        return {};
    return home;
}

QString TestAuthority::makeTrustingHome(QString *why)
{
    return makeHome(QStringLiteral("home-trusting"), true, why);
}

bool TestAuthority::makeTrustedAtHome(const QString &hostName, QString *why)
{
    if (!make(hostName, why))
        return false;
    const QString home = makeTrustingHome(why);
    if (home.isEmpty())
        return false;
    // Set only after both steps succeeded, so a failure leaves HOME as it was. Processes that are
    // already running keep their old HOME; whatever must trust the root has to start after this.
    qputenv("HOME", home.toUtf8());
    return true;
}

QString TestAuthority::makePlainHome(QString *why)
{
    return makeHome(QStringLiteral("home-plain"), false, why);
}

QString TestAuthority::makeSystemStore(QString *why)
{
    // The machine's list of authorities and its certificates, our root as a local one, and every folder
    // the tool writes to a private one; no hooks run.
    const QString store = path(QStringLiteral("store"));
    const QString certs = store + QStringLiteral("/certs");
    const QString local = store + QStringLiteral("/local");
    const QString hooks = store + QStringLiteral("/hooks");
    const QString list = store + QStringLiteral("/ca-certificates.conf");
    // QFile::copy() does not overwrite, so the store can be made once per object. The root is
    // copied under a .crt name because update-ca-certificates picks up local certificates by that
    // ending.
    if (!QDir().mkpath(certs) || !QDir().mkpath(local) || !QDir().mkpath(hooks) ||
        !QFile::copy(QStringLiteral("/etc/ca-certificates.conf"), list) ||
        !QFile::copy(authorityFile(), local + QStringLiteral("/tavik-test-root.crt"))) {
        *why = QStringLiteral("cannot prepare the private store in ") + store;
        return {};
    }
    // An administrator's tool: outside an ordinary user's PATH, which lacks the sbin folders.
    QString updater = QStandardPaths::findExecutable(QStringLiteral("update-ca-certificates"));
    if (updater.isEmpty())
        updater = QStandardPaths::findExecutable(QStringLiteral("update-ca-certificates"),
                                                 {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    // When the tool was found nowhere, its bare name is run all the same: the start fails and
    // run() puts the name and the reason in `why`.
    if (!run(updater.isEmpty() ? QStringLiteral("update-ca-certificates") : updater,
             {QStringLiteral("--fresh"), QStringLiteral("--certsconf"), list,
              QStringLiteral("--localcertsdir"), local, QStringLiteral("--etccertsdir"), certs,
              QStringLiteral("--hooksdir"), hooks},
             why))
        return {};
    return certs;
}

} // namespace tavik::test
