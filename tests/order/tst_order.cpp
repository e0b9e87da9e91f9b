// Orders placed by the real wizard through the real browser engine with the stand-in service.
#include "engine/client/hostedbrowser.h"
#include "order/orderexchange.h"
#include "support/fakes.h"
#include "support/standinservice.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <csignal>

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
    void waitLimit();
    void retryAfterLostLoad();
    void lateAnswer();
    void hostKilledAfterSubmission_data();
    void hostKilledAfterSubmission();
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
    // A form without an identification is broken: no order goes out under it, nothing counts as
    // accepted, and the last real order's identification stays saved.
    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QVERIFY(service.start({QStringLiteral("--empty-id")}));
    auto f = wizardOnSetup(service.hostAndPort());
    f->settings.setValue(QStringLiteral("LastID"), QStringLiteral("OLD-77"));
    pressAnalyse(*f);
    QCOMPARE(f->messageBox.asked.size(), 1);
    QCOMPARE(f->messageBox.asked[0].title, QStringLiteral("Connectivity Issues?"));
    QVERIFY(!f->messageBox.asked[0].text.contains(QStringLiteral("already")));
    QVERIFY(!f->state().orderAccepted);
    QCOMPARE(f->state().currentStep, Page::Setup);
    for (int i = 0; i < 50; ++i)
        f->wizard->onTimerTick();
    QCOMPARE(f->settings.value(QStringLiteral("LastID")), QStringLiteral("OLD-77"));
    QVERIFY(service.orders().isEmpty());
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

void TestOrder::waitLimit()
{
    // A service that starts the form page and never finishes it: only the limit ends the wait.
    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QVERIFY(
        service.start({QStringLiteral("--endless"), QStringLiteral("--fault-on"), QStringLiteral("form")}));
    auto f = wizardOnSetup(service.hostAndPort());
    const int limitMs = 1500;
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

// The form page's first request is held far beyond the limit; the second is answered at once. Retry
// after the limit loads it: the load given up on does not hold up the one that replaces it.
void TestOrder::retryAfterLostLoad()
{
    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QVERIFY(service.start({QStringLiteral("--late-first-form-ms"), QStringLiteral("45000")}));
    auto f = wizardOnSetup(service.hostAndPort());
    // Long enough for an honest second load on a busy machine, short beside the hold.
    f->wizard->exchange().setWaitLimitMs(10000);
    f->messageBox.setNextAnswer(MessageAnswer::Retry);
    pressAnalyse(*f);
    QCOMPARE(f->messageBox.asked.size(), 1);
    QCOMPARE(f->messageBox.asked[0].title, QStringLiteral("Connectivity Issues?"));
    QVERIFY(f->state().orderAccepted);
    QCOMPARE(service.orders().size(), 1);
    for (int i = 0; i < 50; ++i)
        f->wizard->onTimerTick();
    QCOMPARE(f->state().currentStep, Page::Complete);
}

// The service takes the order at once and answers it later than the form page's limit: the wizard
// waits for the answer, shows the order and keeps its identification.
void TestOrder::lateAnswer()
{
    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QVERIFY(service.start({QStringLiteral("--late-answer-ms"), QStringLiteral("35000")}));
    auto f = wizardOnSetup(service.hostAndPort());
    f->settings.setValue(QStringLiteral("LastID"), QStringLiteral("OLD-77"));
    // The limit as the wizard ships it.
    f->wizard->exchange().setWaitLimitMs(OrderExchange::DefaultWaitLimitMs);
    pressAnalyse(*f);
    QVERIFY2(f->messageBox.asked.isEmpty(), qPrintable(f->messageBox.asked.value(0).text));
    QVERIFY(f->state().orderAccepted);
    QTRY_COMPARE_WITH_TIMEOUT(f->state().currentStep, Page::Complete, 60000);
    const QList<QJsonObject> orders = service.orders();
    QCOMPARE(orders.size(), 1);
    const QString id = orders[0].value("order").toString();
    QCOMPARE(f->window().fields[Field::OrderId]->text(), id);
    QCOMPARE(f->settings.value(QStringLiteral("LastID")), id);
}

void TestOrder::hostKilledAfterSubmission_data()
{
    QTest::addColumn<bool>("retry");
    QTest::newRow("cancel") << false;
    QTest::newRow("retry") << true;
}

// The order is recorded and its answer held back; meanwhile the engine's host dies. No answer can come
// now: the user learns that the order may be placed, and under which identification, and only Retry
// places another.
void TestOrder::hostKilledAfterSubmission()
{
    QFETCH(bool, retry);
    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QVERIFY(service.start({QStringLiteral("--late-answer-ms"), QStringLiteral("600000")}));
    auto f = wizardOnSetup(service.hostAndPort());
    f->settings.setValue(QStringLiteral("LastID"), QStringLiteral("OLD-77"));
    qint64 killed = 0;
    bool cancelled = false;
    f->app.onPump = [&] {
        if (f->state().currentStep != Page::Analysing)
            return;
        const qsizetype placed = service.orders().size();
        if (placed == 1 && !killed) {
            auto *host = qobject_cast<HostedBrowser *>(f->wizard->browser());
            if (host && host->processId() > 0) {
                killed = host->processId();
                ::kill(pid_t(killed), SIGKILL);
            }
        } else if (placed == 2 && !cancelled) {
            // The second order waits for its answer too: the user gives up on it.
            cancelled = true;
            f->messageBox.setNextAnswer(MessageAnswer::Yes);
            f->click(Button::Cancel);
        }
    };
    f->messageBox.setNextAnswer(retry ? MessageAnswer::Retry : MessageAnswer::Cancel);
    pressAnalyse(*f);
    QVERIFY(killed > 0);
    const QList<QJsonObject> orders = service.orders();
    QVERIFY(!orders.isEmpty());
    const QString id = orders[0].value("order").toString();
    QVERIFY(f->messageBox.asked.size() >= 1);
    QCOMPARE(f->messageBox.asked[0].title, QStringLiteral("Connectivity Issues?"));
    QVERIFY2(f->messageBox.asked[0].text.contains(QStringLiteral("may already have been placed, as order ") +
                                                  id + QStringLiteral("\r\n")),
             qPrintable(f->messageBox.asked[0].text));
    QVERIFY(!f->state().orderAccepted);
    QCOMPARE(f->settings.value(QStringLiteral("LastID")), QStringLiteral("OLD-77"));
    if (!retry) {
        QCOMPARE(orders.size(), 1);
        QCOMPARE(f->messageBox.asked.size(), 1);
        QCOMPARE(f->state().currentStep, Page::Setup);
        return;
    }
    QCOMPARE(orders.size(), 2);
    QCOMPARE(f->messageBox.asked.size(), 2);
    QCOMPARE(f->messageBox.asked[1].title, QStringLiteral("Cancel Tavik?"));
    QCOMPARE(f->app.endCount, 1);
    f.reset();
}

void TestOrder::cancelDuringWait_data()
{
    QTest::addColumn<QString>("frozen");
    QTest::addColumn<bool>("closeWindow");
    QTest::newRow("form, cancel") << "form" << false;
    QTest::newRow("form, close") << "form" << true;
    // The answer has no limit: the user still finds the wizard waiting well after the form's.
    QTest::newRow("answer past the limit, cancel") << "answer" << false;
}

void TestOrder::cancelDuringWait()
{
    QFETCH(QString, frozen);
    QFETCH(bool, closeWindow);
    // A page that never completes: the wizard is certainly waiting when the user acts, once the service
    // holds the request.
    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QVERIFY(service.start({QStringLiteral("--endless"), QStringLiteral("--fault-on"), frozen}));
    auto f = wizardOnSetup(service.hostAndPort());
    const int limitMs = 1000;
    bool pressed = false;
    QElapsedTimer holding;
    f->app.onPump = [&] {
        if (f->state().currentStep != Page::Analysing || pressed ||
            !service.requestLog().contains(QStringLiteral("(endless)")))
            return;
        // The form has loaded by now: its generous limit no longer runs, and the answer's would be short.
        f->wizard->exchange().setWaitLimitMs(limitMs);
        if (!holding.isValid())
            holding.start();
        if (frozen == QLatin1String("answer") && holding.elapsed() < 3 * limitMs)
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
