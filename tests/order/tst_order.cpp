// Orders placed by the real wizard through the real browser engine with the stand-in service.
#include "order/orderexchange.h"
#include "support/fakes.h"
#include "support/standinservice.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

using namespace tavik;
using namespace tavik::test;

namespace {

const QString Competitors = QStringLiteral(
    "http://rival-1.example/\r\nhttp://rival-2.example/a?b=c&d=e\r\nhttp://rival-3.example/\r\n"
    "http://rival-4.example/\r\nhttp://rival-5.example/\r\nhttp://rival-6.example/\r\nhttp://rival-7.example/"
    "\r\n"
    "http://rival-8.example/\r\nhttp://rival-9.example/\r\n  http://rival-10.example/ ");
const QString Password = QStringLiteral("p\"a'ss\\word</script>\u00FC\u20AC");

WizardConfig configFor(const QString &hostAndPort)
{
    return {QStringLiteral("tavik.example"), QStringLiteral("www.tavik.example"), hostAndPort,
            QStringLiteral("http")};
}

constexpr int GenerousWaitMs = 180000;

int closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort(); // closed again when the server goes
}

} // namespace

class TestOrder : public QObject {
    Q_OBJECT

private slots:
    void acceptedOrderEndToEnd();
    void outdatedVersion();
    void unreachableHostRetryThenCancel();
    void titleDifferingInCase();
    void confirmationTitleAsItReads_data();
    void confirmationTitleAsItReads();
    void emptyIdentification();
    void retryAfterFailedConfirmationReadsAfresh();
    void valuesFilledByScript();
    void missingElement();
    void waitLimit_data();
    void waitLimit();
    void cancelDuringWait_data();
    void cancelDuringWait();

private:
    // A wizard against `service`, on the setup page with valid input.
    std::unique_ptr<WizardFixture> wizardOnSetup(const QString &hostAndPort);
    void pressAnalyse(WizardFixture &f) { f.click(Button::Continue); }
};

std::unique_ptr<WizardFixture> TestOrder::wizardOnSetup(const QString &hostAndPort)
{
    auto f = std::make_unique<WizardFixture>(configFor(hostAndPort));
    f->useEngineModule(QStringLiteral(TAVIK_TEST_ENGINE_MODULE));
    // An honest load in a sanitizer build on a busy machine may take longer than the wizard's own limit;
    // only waitLimit() is about that limit, with a service that never answers.
    f->wizard->exchange().setWaitLimitMs(GenerousWaitMs);
    f->start();
    f->fillUpTo(Page::Setup, {QStringLiteral("  http://www.my-shop.example/page.html "), Competitors,
                              QStringLiteral(" me@my-shop.example "),
                              QStringLiteral("  ") + Password + QStringLiteral(" ")});
    return f;
}

void TestOrder::acceptedOrderEndToEnd()
{
    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QVERIFY(service.start());
    auto f = wizardOnSetup(service.hostAndPort());
    pressAnalyse(*f);
    QVERIFY2(f->messageBox.asked.isEmpty(), qPrintable(f->messageBox.asked.value(0).text));
    QCOMPARE(f->state().currentStep, Page::Analysing);
    QVERIFY(f->state().orderAccepted);
    QCOMPARE(f->settings.value(QStringLiteral("Email")), QStringLiteral(" me@my-shop.example "));

    // The real timer completes the order 50 ticks later.
    QTRY_COMPARE_WITH_TIMEOUT(f->state().currentStep, Page::Complete, 60000);
    const QList<QJsonObject> orders = service.orders();
    QCOMPARE(orders.size(), 1);
    const QJsonObject order = orders[0];
    QCOMPARE(order.value("result").toString(), QStringLiteral("accepted"));
    QCOMPARE(order.value("email").toString(), QStringLiteral("me@my-shop.example"));
    QCOMPARE(order.value("website").toString(), QStringLiteral("http://www.my-shop.example/page.html"));
    // Only spaces at the ends are trimmed; the list keeps its CR-LF breaks.
    QCOMPARE(order.value("competitors").toString(), Competitors.left(Competitors.size() - 1));
    QCOMPARE(order.value("passwordPbkdf2Sha256").toString(), StandInService::passwordKey(order, Password));
    QCOMPARE(order.value("host").toString(), service.hostAndPort());

    const QString id = order.value("order").toString();
    QVERIFY(!id.isEmpty());
    QCOMPARE(f->window().fields[Field::OrderId]->text(), id);
    QCOMPARE(f->settings.value(QStringLiteral("LastID")), id);
    QVERIFY(f->window().labels[Label::CompleteText]->caption().contains(
        QStringLiteral("with your report in 3 days. During")));
    QCOMPARE(f->window().buttonCaptions[Button::Continue]->caption(), QStringLiteral("Finish"));
}

void TestOrder::outdatedVersion()
{
    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QVERIFY(service.start({QStringLiteral("--version"), QStringLiteral("1.0.1")}));
    auto f = wizardOnSetup(service.hostAndPort());
    f->messageBox.setNextAnswer(MessageAnswer::Yes);
    pressAnalyse(*f);
    QCOMPARE(f->messageBox.asked.size(), 1);
    QCOMPARE(f->messageBox.asked[0].title, QStringLiteral("Version Outdated?"));
    QVERIFY(f->messageBox.asked[0].text.contains(QStringLiteral("a newer version (1.0.1) is availible?")));
    QCOMPARE(f->launcher.opened, QList<QString>{"http://www.tavik.example/downloads/"});
    QCOMPARE(f->state().currentStep, Page::Setup);
    QVERIFY(service.orders().isEmpty());
}

void TestOrder::unreachableHostRetryThenCancel()
{
    auto f = wizardOnSetup(QStringLiteral("127.0.0.1:%1").arg(closedPort()));
    f->messageBox.setNextAnswer(MessageAnswer::Retry);
    f->messageBox.setNextAnswer(MessageAnswer::Cancel);
    pressAnalyse(*f);
    QCOMPARE(f->messageBox.asked.size(), 2);
    QCOMPARE(f->messageBox.asked[1].title, QStringLiteral("Connectivity Issues?"));
    QCOMPARE(f->state().currentStep, Page::Setup);
    QVERIFY(f->window().buttons[Button::Continue]->isVisible());
    QCOMPARE(f->window().buttonCaptions[Button::Continue]->caption(), QStringLiteral("ANALYSE!"));
}

void TestOrder::titleDifferingInCase()
{
    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QVERIFY(service.start({QStringLiteral("--case-title")}));
    auto f = wizardOnSetup(service.hostAndPort());
    pressAnalyse(*f);
    QCOMPARE(f->messageBox.asked.size(), 1);
    QCOMPARE(f->messageBox.asked[0].title, QStringLiteral("Connectivity Issues?"));
    QVERIFY(!f->state().orderAccepted);
    QCOMPARE(f->state().currentStep, Page::Setup);
}

void TestOrder::confirmationTitleAsItReads_data()
{
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("title between line breaks") << QStringList{"--title-lines"} << true;
    QTest::newRow("identification with runs of blanks") << QStringList{"--spaced-id"} << true;
    QTest::newRow("both") << QStringList{"--spaced-id", "--title-lines"} << true;
    // White space is all that is forgiven.
    QTest::newRow("between line breaks, other letter case")
        << QStringList{"--title-lines", "--case-title"} << false;
}

// A title is read as every browser reads it (white space collapsed, none at the ends); the service's
// identification is compared in the same form, and kept as the form page gave it.
void TestOrder::confirmationTitleAsItReads()
{
    QFETCH(QStringList, switches);
    QFETCH(bool, accepted);
    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QVERIFY(service.start(switches));
    auto f = wizardOnSetup(service.hostAndPort());
    f->messageBox.setNextAnswer(MessageAnswer::Cancel);
    pressAnalyse(*f);
    const QList<QJsonObject> orders = service.orders();
    QCOMPARE(orders.size(), 1);
    const QString id = orders[0].value("order").toString();
    QCOMPARE(f->state().orderId, id);
    if (switches.contains(QStringLiteral("--spaced-id")))
        QVERIFY2(id.contains(QStringLiteral("  ")), qPrintable(id));
    QCOMPARE(f->state().orderAccepted, accepted);
    if (!accepted) {
        QCOMPARE(f->messageBox.asked.size(), 1);
        QCOMPARE(f->messageBox.asked[0].title, QStringLiteral("Connectivity Issues?"));
        QCOMPARE(f->state().currentStep, Page::Setup);
        return;
    }
    QVERIFY2(f->messageBox.asked.isEmpty(), qPrintable(f->messageBox.asked.value(0).text));
    for (int i = 0; i < 50; ++i)
        f->wizard->onTimerTick();
    QCOMPARE(f->state().currentStep, Page::Complete);
    QCOMPARE(f->window().fields[Field::OrderId]->text(), id);
    QCOMPARE(f->settings.value(QStringLiteral("LastID")), id);
}

void TestOrder::emptyIdentification()
{
    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QVERIFY(service.start({QStringLiteral("--empty-id")}));
    auto f = wizardOnSetup(service.hostAndPort());
    f->settings.setValue(QStringLiteral("LastID"), QStringLiteral("OLD-1"));
    pressAnalyse(*f);
    QVERIFY(f->messageBox.asked.isEmpty());
    QVERIFY(f->state().orderAccepted);
    for (int i = 0; i < 50; ++i)
        f->wizard->onTimerTick();
    QCOMPARE(f->state().currentStep, Page::Complete);
    QCOMPARE(f->window().fields[Field::OrderId]->text(), QString());
    QVERIFY(f->settings.values.contains(QStringLiteral("Tavik Wizard/Menu/LastID")));
    QCOMPARE(f->settings.value(QStringLiteral("LastID")), QString());
}

void TestOrder::retryAfterFailedConfirmationReadsAfresh()
{
    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QVERIFY(service.start({QStringLiteral("--wrong-title")}));
    auto f = wizardOnSetup(service.hostAndPort());
    f->messageBox.setNextAnswer(MessageAnswer::Retry);
    f->messageBox.setNextAnswer(MessageAnswer::Cancel);
    pressAnalyse(*f);
    QCOMPARE(f->messageBox.asked.size(), 2);
    const QList<QJsonObject> orders = service.orders();
    QCOMPARE(orders.size(), 2);
    QVERIFY(orders[0].value("order") != orders[1].value("order"));
    QCOMPARE(f->state().orderId, orders[1].value("order").toString());
    QCOMPARE(f->state().currentStep, Page::Setup);
}

void TestOrder::valuesFilledByScript()
{
    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QVERIFY(service.start(
        {QStringLiteral("--script-fill"), QStringLiteral("--estimate"), QStringLiteral("5 working days")}));
    auto f = wizardOnSetup(service.hostAndPort());
    pressAnalyse(*f);
    QVERIFY(f->messageBox.asked.isEmpty());
    QVERIFY(f->state().orderAccepted);
    QCOMPARE(f->state().estimatedTime, QStringLiteral("5 working days"));
    QCOMPARE(f->state().orderId, service.orders().value(0).value("order").toString());
}

void TestOrder::missingElement()
{
    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QVERIFY(service.start({QStringLiteral("--missing"), QStringLiteral("Item5")}));
    auto f = wizardOnSetup(service.hostAndPort());
    pressAnalyse(*f);
    QCOMPARE(f->messageBox.asked.size(), 1);
    QCOMPARE(f->messageBox.asked[0].title, QStringLiteral("Connectivity Issues?"));
    QVERIFY(service.orders().isEmpty());
}

void TestOrder::waitLimit_data()
{
    QTest::addColumn<QString>("frozen");
    // The limit holds for every wait: where the answer is frozen, the form before it must load within
    // it, which on a busy machine with the sanitizers takes seconds.
    QTest::addColumn<int>("limitMs");
    QTest::newRow("form page") << "form" << 1500;
    QTest::newRow("answer") << "answer" << 8000;
}

void TestOrder::waitLimit()
{
    QFETCH(QString, frozen);
    QFETCH(int, limitMs);
    // A service that starts its page and never finishes it: only the limit ends the wait.
    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QVERIFY(service.start({QStringLiteral("--endless"), QStringLiteral("--fault-on"), frozen}));
    auto f = wizardOnSetup(service.hostAndPort());
    f->wizard->exchange().setWaitLimitMs(limitMs);
    // Should the limit not work, the test ends the wizard instead of hanging until CTest kills it.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] { f->app.endNow(); });
    watchdog.start(GenerousWaitMs);
    QElapsedTimer timer;
    timer.start();
    pressAnalyse(*f);
    QCOMPARE(f->app.endCount, 0);
    QCOMPARE(f->messageBox.asked.size(), 1);
    QCOMPARE(f->messageBox.asked[0].title, QStringLiteral("Connectivity Issues?"));
    QCOMPARE(f->state().currentStep, Page::Setup);
    QVERIFY(!f->state().orderAccepted);
    QVERIFY(service.requestLog().contains(QStringLiteral("(endless)")));
    // It never gives up before the limit.
    QVERIFY2(timer.elapsed() >= limitMs, qPrintable(QString::number(timer.elapsed())));
}

void TestOrder::cancelDuringWait_data()
{
    QTest::addColumn<bool>("closeWindow");
    QTest::newRow("cancel") << false;
    QTest::newRow("close") << true;
}

void TestOrder::cancelDuringWait()
{
    QFETCH(bool, closeWindow);
    // A form page that never completes: the wizard is certainly waiting when the user acts, once the
    // service holds the request.
    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QVERIFY(
        service.start({QStringLiteral("--endless"), QStringLiteral("--fault-on"), QStringLiteral("form")}));
    auto f = wizardOnSetup(service.hostAndPort());
    bool pressed = false;
    f->app.onPump = [&] {
        if (f->state().currentStep != Page::Analysing || pressed ||
            !service.requestLog().contains(QStringLiteral("(endless)")))
            return;
        pressed = true;
        f->messageBox.setNextAnswer(MessageAnswer::Yes);
        if (closeWindow)
            f->window().requestClose(CloseReason::User);
        else
            f->click(Button::Cancel);
    };
    pressAnalyse(*f);
    QCOMPARE(f->app.endCount, 1);
    QCOMPARE(f->messageBox.asked.size(), 1);
    QCOMPARE(f->messageBox.asked[0].title, QStringLiteral("Cancel Tavik?"));
    QVERIFY(!f->state().orderAccepted);
    // The engine goes with the wizard, before the application.
    f.reset();
}

QTEST_MAIN(TestOrder)
#include "tst_order.moc"
