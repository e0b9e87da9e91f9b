// One click of Submit1 reaches the service once. A service that records the order and then loses the
// connection before it answers must not get the same order again from the engine on its own (a browser
// resends a request whose reused connection closed): the user sees the failure, and a second order
// is placed only if the user asks for it with Retry.
#include "enginewizard.h"
#include "support/require.h"
#include "support/standinservice.h"
#include "support/testauthority.h"

#include <QStandardPaths>
#include <QTest>

using namespace tavik;
using namespace tavik::test;

class TestSubmitOnce : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void answerLostAfterTheOrder_data();
    void answerLostAfterTheOrder();

private:
    TestAuthority m_authority;
};

void TestSubmitOnce::initTestCase()
{
    TAVIK_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("certutil")).isEmpty(),
                  "certutil (libnss3-tools)");
    QString why;
    QVERIFY2(m_authority.makeTrustedAtHome(QStringLiteral("127.0.0.1"), &why), qPrintable(why));
}

void TestSubmitOnce::answerLostAfterTheOrder_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::newRow("http") << "http";
    QTest::newRow("https") << "https";
}

void TestSubmitOnce::answerLostAfterTheOrder()
{
    QFETCH(QString, scheme);
    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QStringList switches{QStringLiteral("--close-after-order")};
    if (scheme == QLatin1String("https"))
        switches += m_authority.serviceSwitches(TestAuthority::Served::Trusted);
    QVERIFY(service.start(switches));

    const std::unique_ptr<WizardFixture> wizard = engineWizardOnSetupPage(service.hostAndPort(), scheme);
    WizardFixture &f = *wizard;
    f.click(Button::Continue);

    QVERIFY(!f.state().orderAccepted);
    QCOMPARE(f.messageBox.asked.size(), 1);
    QCOMPARE(f.messageBox.asked[0].title, QStringLiteral("Connectivity Issues?"));
    QVERIFY(service.stop());
    const QString requests = service.requestLog();
    QCOMPARE(requests.count(QStringLiteral("POST ")), 1);
    QCOMPARE(service.orders().size(), 1);
}

QTEST_MAIN(TestSubmitOnce)
#include "tst_submitonce.moc"
