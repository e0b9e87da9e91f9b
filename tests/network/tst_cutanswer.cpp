// An answer cut mid-way: the service announces the whole page, sends part of it and closes the
// connection, as a link that fails does. The user never sees a success without the identification, nor
// a plain failure that hides an order the service has taken: a cut form is a failed connection that
// Retry mends; a cut answer to the order says that the order may already have been placed, and no
// second order goes out but by the user's Retry.
#include "enginewizard.h"
#include "support/require.h"
#include "support/standinservice.h"
#include "support/testauthority.h"

#include <QStandardPaths>
#include <QTest>

using namespace tavik;
using namespace tavik::test;

class TestCutAnswer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cut_data();
    void cut();

private:
    TestAuthority m_authority;
};

void TestCutAnswer::initTestCase()
{
    TAVIK_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("certutil")).isEmpty(),
                  "certutil (libnss3-tools)");
    QString why;
    QVERIFY2(m_authority.makeTrustedAtHome(QStringLiteral("127.0.0.1"), &why), qPrintable(why));
}

void TestCutAnswer::cut_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("target"); // the stand-in's --fault-on: form or answer
    QTest::addColumn<QString>("where");  // its --cut
    for (const char *scheme : {"https", "http"})
        for (const char *target : {"form", "answer"})
            for (const char *where : {"before-id", "after-id"})
                QTest::addRow("%s, %s cut %s", scheme, target, where) << scheme << target << where;
}

void TestCutAnswer::cut()
{
    QFETCH(QString, scheme);
    QFETCH(QString, target);
    QFETCH(QString, where);
    const bool form = target == QLatin1String("form");
    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    // Cut once: a Retry meets the service answering whole again.
    QStringList switches{QStringLiteral("--cut"), where, QStringLiteral("--fault-on"), target,
                         QStringLiteral("--fault-once")};
    if (scheme == QLatin1String("https"))
        switches += m_authority.serviceSwitches(TestAuthority::Served::Trusted);
    QVERIFY(service.start(switches));

    const std::unique_ptr<WizardFixture> wizard = engineWizardOnSetupPage(service.hostAndPort(), scheme);
    WizardFixture &f = *wizard;
    // A cut form is retried; a cut answer is not, so that what the engine sends on its own shows.
    f.messageBox.setNextAnswer(form ? MessageAnswer::Retry : MessageAnswer::Cancel);
    f.click(Button::Continue);

    QCOMPARE(f.messageBox.asked.size(), 1);
    const FakeMessageBox::Question &asked = f.messageBox.asked[0];
    QCOMPARE(asked.title, QStringLiteral("Connectivity Issues?"));
    QVERIFY(service.stop());
    const QString requests = service.requestLog();
    const QList<QJsonObject> orders = service.orders();
    // The cut met the request it was meant for.
    QVERIFY2(requests.contains((form ? QStringLiteral("GET") : QStringLiteral("POST")) +
                               QStringLiteral(" /version1.0.0/api.php 200 (cut)")),
             qPrintable(requests));
    // The details tell a broken connection, not a status the service never sent.
    QVERIFY2(asked.details.startsWith(QStringLiteral("The connection to %1 broke off before its answer was "
                                                     "complete")
                                          .arg(service.hostAndPort())),
             qPrintable(asked.details));
    if (form) {
        // Nothing was sent: the plain question, and the Retry placed the order.
        QVERIFY2(!asked.text.contains(QLatin1String("may already have been placed")), qPrintable(asked.text));
        QVERIFY(f.state().orderAccepted);
        QCOMPARE(requests.count(QStringLiteral("GET ")), 2);
        QCOMPARE(requests.count(QStringLiteral("POST ")), 1);
        QCOMPARE(orders.size(), 1);
        QCOMPARE(orders[0].value(QStringLiteral("order")).toString(), f.state().orderId);
        return;
    }
    // The service took the order before its answer was lost: the user learns under which
    // identification, and only the one order exists.
    QVERIFY(!f.state().orderAccepted);
    QCOMPARE(f.state().currentStep, Page::Setup);
    QVERIFY2(asked.text.contains(QStringLiteral("Your order may already have been placed, as order ") +
                                 f.state().orderId + QStringLiteral("\r\n")),
             qPrintable(asked.text));
    QCOMPARE(requests.count(QStringLiteral("POST ")), 1);
    QCOMPARE(orders.size(), 1);
    QCOMPARE(orders[0].value(QStringLiteral("order")).toString(), f.state().orderId);
}

QTEST_MAIN(TestCutAnswer)
#include "tst_cutanswer.moc"
