// Orders over https, as the product places them, with the real engine against the stand-in service
// serving certificates of the test's own authority. A certificate the engine trusts (the authority in
// the user's certificate database) or that the system's store vouches for (the authority added the
// Debian way, in a private copy of the store) carries the order; an untrusted, expired or another
// host's certificate ends the connection before any request reaches the service.
#include "order/orderexchange.h"
#include "support/fakes.h"
#include "support/patience.h"
#include "support/require.h"
#include "support/standinservice.h"
#include "support/testauthority.h"

#include <QStandardPaths>
#include <QTest>

using namespace tavik;
using namespace tavik::test;

namespace {

// The service's host, as its certificates name it.
const QString ServiceHost = QStringLiteral("127.0.0.1");

enum class Trust { Nobody, UserDatabase, SystemStore };

// The requests the service answered, one line each (its own remarks left out).
QStringList requests(const StandInService &service)
{
    QStringList lines = service.requestLog().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.removeIf(
        [](const QString &line) { return line.startsWith(QLatin1String("tavik-order-service:")); });
    return lines;
}

} // namespace

class TestHttps : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void order_data();
    void order();

private:
    // Sets the environment the engine's host inherits: whose home, and which system store.
    void trustBy(Trust trust);

    TestAuthority m_authority;
    QString m_trustingHome;
    QString m_plainHome;
    QString m_systemStore;
};

void TestHttps::initTestCase()
{
    TAVIK_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty(), "openssl");
    TAVIK_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("certutil")).isEmpty(),
                  "certutil (libnss3-tools)");
    TAVIK_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("update-ca-certificates"),
                                                  {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
                       .isEmpty(),
                  "update-ca-certificates (ca-certificates)");
    QString why;
    QVERIFY2(m_authority.make(ServiceHost, &why), qPrintable(why));
    m_trustingHome = m_authority.makeTrustingHome(&why);
    QVERIFY2(!m_trustingHome.isEmpty(), qPrintable(why));
    m_plainHome = m_authority.makePlainHome(&why);
    QVERIFY2(!m_plainHome.isEmpty(), qPrintable(why));
    m_systemStore = m_authority.makeSystemStore(&why);
    QVERIFY2(!m_systemStore.isEmpty(), qPrintable(why));
}

void TestHttps::trustBy(Trust trust)
{
    qputenv("HOME", (trust == Trust::UserDatabase ? m_trustingHome : m_plainHome).toUtf8());
    if (trust == Trust::SystemStore) {
        qputenv("SSL_CERT_DIR", m_systemStore.toUtf8());
        qputenv("SSL_CERT_FILE", m_authority.bundleFile().toUtf8());
    } else {
        qunsetenv("SSL_CERT_DIR");
        qunsetenv("SSL_CERT_FILE");
    }
}

void TestHttps::order_data()
{
    QTest::addColumn<TestAuthority::Served>("served");
    QTest::addColumn<Trust>("trust");
    QTest::addColumn<bool>("accepted");
    using Served = TestAuthority::Served;
    QTest::newRow("trusted in the user's database") << Served::Trusted << Trust::UserDatabase << true;
    QTest::newRow("trusted in the system's store") << Served::Trusted << Trust::SystemStore << true;
    QTest::newRow("untrusted") << Served::Trusted << Trust::Nobody << false;
    QTest::newRow("expired, user's database") << Served::Expired << Trust::UserDatabase << false;
    QTest::newRow("expired, system's store") << Served::Expired << Trust::SystemStore << false;
    QTest::newRow("another host's, user's database") << Served::OtherHost << Trust::UserDatabase << false;
    QTest::newRow("another host's, system's store") << Served::OtherHost << Trust::SystemStore << false;
}

void TestHttps::order()
{
    QFETCH(TestAuthority::Served, served);
    QFETCH(Trust, trust);
    QFETCH(bool, accepted);
    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QVERIFY(service.start(m_authority.serviceSwitches(served)));
    trustBy(trust);

    WizardFixture f(WizardConfig{QStringLiteral("tavik.example"), QStringLiteral("www.tavik.example"),
                                 ServiceHost + QStringLiteral(":%1").arg(service.port()),
                                 QStringLiteral("https")});
    f.useEngineModule(QStringLiteral(TAVIK_TEST_ENGINE_MODULE));
    f.start();
    f.fillUpTo(Page::Setup, WizardFixture::sampleAnswers());
    f.wizard->exchange().setWaitLimitMs(HonestWaitLimitMs);
    f.click(Button::Continue);

    QCOMPARE(f.state().orderAccepted, accepted);
    if (accepted) {
        QVERIFY2(f.messageBox.asked.isEmpty(), qPrintable(f.messageBox.asked.value(0).text));
        QCOMPARE(service.orders().size(), 1);
        // The form and the order, and nothing else: no icon, no second request of any kind.
        QVERIFY(service.stop());
        QCOMPARE(requests(service), (QStringList{QStringLiteral("GET /version1.0.0/api.php 200"),
                                                 QStringLiteral("POST /version1.0.0/api.php 200")}));
        return;
    }
    QCOMPARE(f.messageBox.asked.size(), 1);
    QCOMPARE(f.messageBox.asked[0].title, QStringLiteral("Connectivity Issues?"));
    // The details say what failed, and for which host.
    const QString details = f.messageBox.asked[0].details;
    QVERIFY2(details.startsWith(QStringLiteral("The certificate of %1:%2 was not accepted: ")
                                    .arg(ServiceHost)
                                    .arg(service.port())),
             qPrintable(details));
    QCOMPARE(f.state().currentStep, Page::Setup);
    // Refused during the handshake: the service never saw a request.
    QVERIFY(service.stop());
    QCOMPARE(requests(service), QStringList());
    QVERIFY(service.orders().isEmpty());
}

QTEST_MAIN(TestHttps)
#include "tst_https.moc"
