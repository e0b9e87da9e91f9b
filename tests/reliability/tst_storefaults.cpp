// The settings file of the real wizard process when it is broken, and when the process is killed.
// A corrupt, unreadable or read-only file, or a configuration folder that cannot be written: the wizard
// starts, reads what it cannot read as empty, places and completes an order, and never says a word
// about its store. Killed with SIGKILL right after Continue on the setup page, the e-mail address is on
// disk; right after the order completes, its identification is; either way no process of it is left.
#include "support/require.h"
#include "support/standinservice.h"
#include "wizardprocess.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavik::test;

namespace {

const QString DesignCaption = QStringLiteral("Tavik Wizard - powered by tavik.example");
const QString EmailHint = QStringLiteral("your.name@your-website.example");

// What a settings file holds, read the way any program reads an INI file.
QString storedValue(const QString &file, const QString &key)
{
    QSettings settings(file, QSettings::IniFormat);
    return settings.value(QStringLiteral("Menu/") + key).toString();
}

// What the file holds, though its owner may have been kept out of it: the tests may run as the user
// the wizard runs as.
// (Mode bits through chmod: QFile::permissions() adds what the running user may do, which root may always.)
QByteArray contentOf(const QString &file)
{
    const QByteArray path = QFile::encodeName(file);
    struct stat info {};
    const bool exists = ::stat(path.constData(), &info) == 0;
    if (exists)
        ::chmod(path.constData(), (info.st_mode & 07777) | S_IRUSR);
    QFile f(file);
    const QByteArray content = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    if (exists)
        ::chmod(path.constData(), info.st_mode & 07777);
    return content;
}

} // namespace

class TestStoreFaults : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void brokenStore_data();
    void brokenStore();
    void killedRightAfter_data();
    void killedRightAfter();

private:
    StandInService m_service{QStringLiteral(TAVIK_ORDER_SERVICE_BINARY)};
};

void TestStoreFaults::initTestCase()
{
    TAVIK_REQUIRE(!qEnvironmentVariableIsEmpty("DISPLAY"), "the X server");
    QVERIFY(m_service.start());
}

void TestStoreFaults::brokenStore_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("caption"); // the caption the wizard starts with
    QTest::addColumn<bool>("unprivileged");

    // The wizard runs as an ordinary user where permissions are the fault: root reads and writes anyway.
    QTest::newRow("corrupt file") << "corrupt" << DesignCaption << false;
    QTest::newRow("unreadable file") << "unreadable" << DesignCaption << true;
    QTest::newRow("read-only file") << "read-only" << DesignCaption + " - [Last ID: TVK-OLD]" << true;
    QTest::newRow("configuration folder not writable") << "folder not writable" << DesignCaption << true;
    QTest::newRow("configuration folder is a file") << "folder is a file" << DesignCaption << false;
}

void TestStoreFaults::brokenStore()
{
    QFETCH(QString, fault);
    QFETCH(QString, caption);
    QFETCH(bool, unprivileged);
    TAVIK_REQUIRE(!unprivileged || ::geteuid() != 0 ||
                      !QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty(),
                  "setpriv");
    TAVIK_REQUIRE(!unprivileged || WizardProcess::unprivilegedCanRun(),
                  "a build folder that the user nobody can read");

    WizardProcess wizard;
    const QString file = wizard.settingsFile();
    const QString goodFile = "[Menu]\nLastID=TVK-OLD\nEmail=old@my-shop.example\n";
    if (fault == QLatin1String("corrupt")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\x00\xff[[[Menu\nEmail\n=\x01\xfe\nLastID==\n[", 26));
    } else if (fault == QLatin1String("unreadable") || fault == QLatin1String("read-only")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(goodFile.toUtf8());
        f.close();
        QVERIFY(f.setPermissions(fault == QLatin1String("unreadable")
                                     ? QFile::Permissions()
                                     : QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    } else if (fault == QLatin1String("folder not writable")) {
        QVERIFY(QFile::setPermissions(wizard.configHome(), QFile::ReadOwner | QFile::ExeOwner |
                                                               QFile::ReadGroup | QFile::ExeGroup |
                                                               QFile::ReadOther | QFile::ExeOther));
    } else if (fault == QLatin1String("folder is a file")) {
        QVERIFY(QDir(wizard.configHome()).removeRecursively());
        QFile f(wizard.configHome());
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QByteArray before = contentOf(file);

    QVERIFY2(wizard.start(m_service.hostAndPort(), QStringLiteral("http"), {}, unprivileged),
             qPrintable(wizard.transcript()));
    const QJsonObject shown = wizard.said().constFirst();
    QCOMPARE(shown.value("title").toString(), caption);
    // The saved address of the read-only file is shown; elsewhere the field holds its hint.
    QCOMPARE(shown.value("email").toString(),
             fault == QLatin1String("read-only") ? QStringLiteral("old@my-shop.example") : EmailHint);

    // On with an order, to its completion and Finish, and not one message on the way.
    QVERIFY2(wizard.walkTo(4), qPrintable(wizard.transcript()));
    QVERIFY2(wizard.waitFor(QStringLiteral("step"), MachineWaitMs,
                            [](const QJsonObject &l) { return l.value("step").toInt() == 5; }),
             qPrintable(wizard.transcript()));
    QVERIFY(wizard.click(QStringLiteral("continue")));
    QVERIFY2(wizard.waitForExit(), "the wizard did not end after Finish");
    QCOMPARE(wizard.exitStatus(), QProcess::NormalExit);
    QVERIFY2(wizard.exitCode() == 0, qPrintable(wizard.transcript()));
    QVERIFY2(!wizard.hasSaid(QStringLiteral("message")), qPrintable(wizard.transcript()));

    // What could not be written was lost, and nothing else was touched.
    if (fault == QLatin1String("corrupt")) {
        qInfo("after the run the corrupt file holds Email \"%s\" and LastID \"%s\"",
              qPrintable(storedValue(file, QStringLiteral("Email"))),
              qPrintable(storedValue(file, QStringLiteral("LastID"))));
    } else {
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(contentOf(file), before);
    }
    QFile::setPermissions(wizard.configHome(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestStoreFaults::killedRightAfter_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("key");
    // Each row orders for an address of its own: the order of a wizard killed on the analysing page may
    // still reach the service while the next row runs.
    QTest::addColumn<QString>("email");
    QTest::newRow("Continue on the setup page") << 4 << "Email"
                                                << "setup@my-shop.example";
    QTest::newRow("the order's completion") << 5 << "LastID"
                                            << "completion@my-shop.example";
}

void TestStoreFaults::killedRightAfter()
{
    QFETCH(int, step);
    QFETCH(QString, key);
    QFETCH(QString, email);
    WizardProcess wizard;
    QVERIFY2(wizard.start(m_service.hostAndPort()), qPrintable(wizard.transcript()));
    QVERIFY2(wizard.walkTo(3), qPrintable(wizard.transcript()));
    QVERIFY(wizard.click(QStringLiteral("email")));
    QVERIFY(wizard.type(QLatin1Char(' ') + email + QLatin1Char(' ')));
    QVERIFY(wizard.click(QStringLiteral("password")));
    QVERIFY(wizard.type(QStringLiteral("secret-word")));
    QVERIFY(wizard.click(QStringLiteral("continue")));
    // Killed as soon as the page shows; nothing gets the chance to save on the way out.
    QVERIFY2(wizard.waitFor(QStringLiteral("step"), MachineWaitMs,
                            [step](const QJsonObject &l) { return l.value("step").toInt() == step; }),
             qPrintable(wizard.transcript()));
    wizard.kill9();
    QVERIFY(wizard.waitForExit());
    QCOMPARE(wizard.exitStatus(), QProcess::CrashExit);
    // The engine's host and its processes end with the wizard: nothing of it goes on alone.
    QVERIFY2(wizard.waitForNoLeftovers(), qPrintable(wizard.describeLeftovers()));

    const QString file = wizard.settingsFile();
    if (key == QLatin1String("Email")) {
        QCOMPARE(storedValue(file, key), QLatin1Char(' ') + email + QLatin1Char(' '));
    } else {
        QStringList ids;
        for (const QJsonObject &order : m_service.orders()) {
            if (order.value(QStringLiteral("email")).toString().trimmed() == email)
                ids << order.value(QStringLiteral("order")).toString();
        }
        QCOMPARE(ids.size(), 1);
        QCOMPARE(storedValue(file, key), ids.constFirst());
    }
    // The file was replaced whole: no temporary file is left beside it.
    QCOMPARE(QDir(wizard.configHome()).entryList(QDir::Files),
             QStringList{QStringLiteral("Tavik Wizard.ini")});
}

QTEST_GUILESS_MAIN(TestStoreFaults)
#include "tst_storefaults.moc"
