// Why an order failed, as the connectivity message's details tell it: the real wizard and the real
// engine against a name that cannot be found, a port nobody listens on, a service that never finishes,
// a page that is not the form, and a server error. The message itself (title, text, buttons) stays the
// same for all of them; the details name what failed, the host, and what to check.
#include "order/orderexchange.h"
#include "platform/qt/qtservices.h"
#include "support/fakes.h"
#include "support/patience.h"
#include "support/standinservice.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

using namespace tavik;
using namespace tavik::test;

class TestCauses : public QObject {
    Q_OBJECT

private slots:
    void causeInDetails_data();
    void causeInDetails();
    void detailsBehindShowDetails();
};

void TestCauses::causeInDetails_data()
{
    QTest::addColumn<QStringList>("switches"); // the stand-in's; empty: no service at all
    QTest::addColumn<QString>("host");         // the wizard's API host; empty: the stand-in's
    QTest::addColumn<int>("waitLimitMs");
    QTest::addColumn<QString>("expected"); // the details start with this; %1 stands for the host

    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const QString nobody = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
    closed.close();

    // A machine with no network but loopback (a namespace of its own) cannot ask any name server, and
    // the engine says so instead.
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    const bool offline = std::none_of(interfaces.begin(), interfaces.end(), [](const QNetworkInterface &i) {
        return i.type() != QNetworkInterface::Loopback && i.flags().testFlag(QNetworkInterface::IsUp);
    });
    QTest::newRow("name not found") << QStringList() << QStringLiteral("service.invalid") << HonestWaitLimitMs
                                    << (offline
                                            ? QStringLiteral(
                                                  "%1 cannot be reached: this computer has no route")
                                            : QStringLiteral("The name service.invalid could not be found"));
    QTest::newRow("connection refused")
        << QStringList() << nobody << HonestWaitLimitMs << QStringLiteral("%1 refused the connection.");
    QTest::newRow("time-out") << QStringList{QStringLiteral("--delay-ms"), QStringLiteral("600000")}
                              << QString() << 2000
                              << QStringLiteral("%1 did not finish its page within 2 seconds.");
    QTest::newRow("sign-in page instead of the form")
        << QStringList{QStringLiteral("--titled-form")} << QString() << HonestWaitLimitMs
        << QStringLiteral("%1 answered with a page that is not the order form");
    QTest::newRow("server error") << QStringList{QStringLiteral("--http500"), QStringLiteral("--fault-on"),
                                                 QStringLiteral("form")}
                                  << QString() << HonestWaitLimitMs
                                  << QStringLiteral(
                                         "%1 answered with the HTTP status 500 instead of the order form.");
}

void TestCauses::causeInDetails()
{
    QFETCH(QStringList, switches);
    QFETCH(QString, host);
    QFETCH(int, waitLimitMs);
    QFETCH(QString, expected);
    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    if (host.isEmpty()) {
        QVERIFY(service.start(switches));
        host = service.hostAndPort();
    }
    WizardFixture f(WizardConfig{QStringLiteral("tavik.example"), QStringLiteral("www.tavik.example"), host,
                                 QStringLiteral("http")});
    f.useEngineModule(QStringLiteral(TAVIK_TEST_ENGINE_MODULE));
    f.start();
    f.fillUpTo(Page::Setup, WizardFixture::sampleAnswers());
    f.wizard->exchange().setWaitLimitMs(waitLimitMs);
    f.click(Button::Continue);

    QVERIFY(!f.state().orderAccepted);
    QCOMPARE(f.messageBox.asked.size(), 1);
    const FakeMessageBox::Question &asked = f.messageBox.asked[0];
    // The message as it always was: only its details are new.
    QCOMPARE(asked.title, QStringLiteral("Connectivity Issues?"));
    QCOMPARE(asked.text,
             QStringLiteral("Failed to connect to www.tavik.example? Please check your internet "
                            "connection settings?\r\n\r\nWould you like us to retry the connection?"));
    QCOMPARE(asked.buttons, MessageButtons::RetryCancel);
    QVERIFY2(asked.details.startsWith(expected.arg(host)), qPrintable(asked.details));
    // And what to check.
    QVERIFY2(asked.details.contains(QLatin1String("\n\n")), qPrintable(asked.details));
}

void TestCauses::detailsBehindShowDetails()
{
    // The product's box keeps its text and buttons, and holds the cause behind its details button.
    const QString details =
        QStringLiteral("127.0.0.1:1 refused the connection.\n\nCheck <b>the</b> firewall.");
    QtMessageBox box;
    QString shownDetails;
    QString shownText;
    bool hasDetailsButton = false;
    QTimer::singleShot(0, [&] {
        auto *open = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(open);
        shownText = open->text();
        shownDetails = open->detailedText();
        for (QAbstractButton *button : open->buttons())
            hasDetailsButton = hasDetailsButton || open->buttonRole(button) == QMessageBox::ActionRole;
        open->button(QMessageBox::Cancel)->click();
    });
    QCOMPARE(box.showWithDetails(QStringLiteral("Failed to connect?"), MessageButtons::RetryCancel,
                                 QStringLiteral("Connectivity Issues?"), details),
             MessageAnswer::Cancel);
    QCOMPARE(shownText, QStringLiteral("Failed to connect?"));
    QCOMPARE(shownDetails, details);
    QVERIFY(hasDetailsButton);
}

QTEST_MAIN(TestCauses)
#include "tst_causes.moc"
