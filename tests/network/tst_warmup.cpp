// What the engine's host does on the setup page, seen from the service over https: it starts and gets
// the engine ready while the user types, and sends nothing to the service, not a single request,
// before ANALYSE!. Then the form and the order, each on a connection set up for it: the order never
// goes out on a connection that was waiting idle, which the engine would send it on again if the
// service closed it before answering.
#include "enginewizard.h"
#include "support/require.h"
#include "support/standinservice.h"
#include "support/testauthority.h"

#include <QStandardPaths>
#include <QTest>

using namespace tavik;
using namespace tavik::test;

namespace {

// What the service said: the handshakes it completed and the requests it answered, in its order.
QStringList events(const StandInService &service)
{
    QStringList found;
    for (const QString &line : service.requestLog().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.contains(QLatin1String("handshake with")))
            found.append(QStringLiteral("handshake"));
        else if (!line.startsWith(QLatin1String("tavik-order-service:")))
            found.append(line);
    }
    return found;
}

} // namespace

class TestWarmUp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void nothingSentOnTheSetupPage();

private:
    TestAuthority m_authority;
};

void TestWarmUp::initTestCase()
{
    TAVIK_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("certutil")).isEmpty(),
                  "certutil (libnss3-tools)");
    QString why;
    QVERIFY2(m_authority.makeTrustedAtHome(QStringLiteral("127.0.0.1"), &why), qPrintable(why));
}

void TestWarmUp::nothingSentOnTheSetupPage()
{
    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QVERIFY(service.start(QStringList{QStringLiteral("--log-handshakes")} +
                          m_authority.serviceSwitches(TestAuthority::Served::Trusted)));
    const std::unique_ptr<WizardFixture> wizard =
        engineWizardOnSetupPage(service.hostAndPort(), QStringLiteral("https"));
    WizardFixture &f = *wizard;

    // The host started with the setup page; it has had its engine running for a while, as a user typing.
    QTest::qWait(3000);
    QCOMPARE(events(service), QStringList());

    f.click(Button::Continue);
    QVERIFY2(f.messageBox.asked.isEmpty(), qPrintable(f.messageBox.asked.value(0).details));
    QVERIFY(f.state().orderAccepted);
    QVERIFY(service.stop());
    // The service says a handshake as it ends and a request once answered, on the connection's own
    // thread: the form's answer and the order's connection are said by two threads, in either order.
    const QString form = QStringLiteral("GET /version1.0.0/api.php 200");
    const QString order = QStringLiteral("POST /version1.0.0/api.php 200");
    const QString handshake = QStringLiteral("handshake");
    const QStringList said = events(service);
    QVERIFY2(said == (QStringList{handshake, form, handshake, order}) ||
                 said == (QStringList{handshake, handshake, form, order}),
             qPrintable(said.join(QLatin1String(", "))));
}

QTEST_MAIN(TestWarmUp)
#include "tst_warmup.moc"
