// The real wizard with the real browser engine against an order service that misbehaves: errors,
// resets, answers that never end, redirects to another host, pop-ups, values full of markup or ten
// megabytes long, and TLS that cannot be trusted. Whatever the service does, the wizard does not crash,
// gives up once its wait limit has passed, shows the service's values as plain text, and sends the form
// (and with it the password) to the service it was built for and nowhere else.
#include "order/orderexchange.h"
#include "platform/qt/qtservices.h"
#include "support/browsercalls.h"
#include "support/fakes.h"
#include "support/patience.h"
#include "support/standinservice.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tavik;
using namespace tavik::test;

namespace {

const QString Competitors = QStringLiteral("http://rival-1.example/\r\nhttp://rival-2.example/\r\nhttp://"
                                           "rival-3.example/\r\nhttp://rival-4.example/\r\n"
                                           "http://rival-5.example/\r\nhttp://rival-6.example/\r\nhttp://"
                                           "rival-7.example/\r\nhttp://rival-8.example/\r\n"
                                           "http://rival-9.example/\r\nhttp://rival-10.example/");
// Easy to find wherever it might turn up.
const QString Password = QStringLiteral("Pa55-only-for-the-service");
const QString Connectivity = QStringLiteral("Connectivity Issues?");
const QString ServicePath = QStringLiteral("/version1.0.0/api.php");
QString orderServiceBinary()
{
    return QStringLiteral(TAVIK_ORDER_SERVICE_BINARY);
}

// A TLS listener with a certificate nobody vouches for; it records whether any request got through.
class UntrustedTlsListener {
public:
    bool start(QString *why)
    {
        if (!m_dir.isValid())
            return false;
        const QString key = m_dir.filePath(QStringLiteral("key.pem"));
        const QString cert = m_dir.filePath(QStringLiteral("cert.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                       QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                       QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                       QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
            *why = QString::fromLocal8Bit(openssl.readAllStandardError());
            return false;
        }
        QFile keyFile(key);
        QFile certFile(cert);
        if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly))
            return false;
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(certFile.readAll()));
        config.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
        m_server.setSslConfiguration(config);
        QObject::connect(&m_server, &QSslServer::startedEncryptionHandshake, [this] { ++handshakes; });
        // A connection becomes pending only once its handshake has succeeded.
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++sessions;
                QObject::connect(socket, &QIODevice::readyRead,
                                 [this, socket] { received += socket->readAll(); });
            }
        });
        if (!m_server.listen(QHostAddress::LocalHost, 0)) {
            *why = m_server.errorString();
            return false;
        }
        return true;
    }
    QString hostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }

    int handshakes = 0;
    int sessions = 0;    // handshakes that succeeded
    QByteArray received; // what arrived through them

private:
    QTemporaryDir m_dir;
    QSslServer m_server;
};

// Serves one page for every request: an order form whose own address for the order is another server.
class FormPostingElsewhere {
public:
    bool start(const QString &target)
    {
        m_page = QStringLiteral(
                     "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>"
                     "<form method=\"post\" action=\"%1\">"
                     "<input id=\"Item1\" name=\"Item1\" value=\"3 days\"><input id=\"Item2\" name=\"Item2\" "
                     "value=\"1.0.0\"><input id=\"Item3\" name=\"Item3\" value=\"TVK-ELSEWHERE\">"
                     "<input id=\"Item4\" name=\"Item4\"><input id=\"Item5\" name=\"Item5\">"
                     "<textarea id=\"Item6\" name=\"Item6\"></textarea>"
                     "<input id=\"Item7\" name=\"Item7\" type=\"password\">"
                     "<input id=\"Submit1\" type=\"submit\" value=\"Order\"></form></body></html>")
                     .arg(target)
                     .toUtf8();
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QIODevice::readyRead, [this, socket] {
                    m_request += socket->readAll();
                    if (!m_request.contains("\r\n\r\n"))
                        return;
                    m_request.clear();
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                        QByteArray::number(m_page.size()) + "\r\nConnection: close\r\n\r\n" + m_page);
                    socket->disconnectFromHost();
                });
            }
        });
        return m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString hostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
    QByteArray m_page;
    QByteArray m_request;
};

} // namespace

class TestHostileService : public QObject {
    Q_OBJECT

private slots:
    void faults_data();
    void faults();
    void sentToAnotherHost_data();
    void sentToAnotherHost();
    void untrustedCertificate();
    void markupInValuesStaysText();
    void markupInVersionStaysText();
    void hugeEstimate_data();
    void hugeEstimate();

private:
    // A wizard against `hostAndPort`, on the setup page with valid input, and its wait limit short.
    std::unique_ptr<WizardFixture> wizardOnSetup(const QString &hostAndPort, const QString &scheme = "http");
    // Places the order (Cancel answers the connectivity question) and says how long the exchange took.
    qint64 placeOrder(WizardFixture &f);
    // Runs the completion ticks the timer would run.
    void complete(WizardFixture &f);
};

std::unique_ptr<WizardFixture> TestHostileService::wizardOnSetup(const QString &hostAndPort,
                                                                 const QString &scheme)
{
    auto f = std::make_unique<WizardFixture>(WizardConfig{
        QStringLiteral("tavik.example"), QStringLiteral("www.tavik.example"), hostAndPort, scheme});
    f->useEngineModule(QStringLiteral(TAVIK_TEST_ENGINE_MODULE));
    f->start();
    f->fillUpTo(Page::Setup, {QStringLiteral("http://www.my-shop.example/page.html"), Competitors,
                              QStringLiteral("me@my-shop.example"), Password});
    f->wizard->exchange().setWaitLimitMs(HonestWaitLimitMs);
    return f;
}

qint64 TestHostileService::placeOrder(WizardFixture &f)
{
    QElapsedTimer took;
    took.start();
    f.click(Button::Continue);
    return took.elapsed();
}

void TestHostileService::complete(WizardFixture &f)
{
    for (int i = 0; i < 50 && f.state().currentStep == Page::Analysing; ++i)
        f.wizard->onTimerTick();
}

void TestHostileService::faults_data()
{
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<bool>("accepted");
    // The service's line for the request that met the fault: the wizard got that far.
    QTest::addColumn<QString>("hit");

    const QString form = QStringLiteral("GET ") + ServicePath;
    const QString order = QStringLiteral("POST ") + ServicePath;
    QTest::newRow("server error on the form")
        << QStringList{"--http500", "--fault-on", "form"} << false << form + " 500";
    QTest::newRow("server error on the order")
        << QStringList{"--http500", "--fault-on", "answer"} << false << order + " 500";
    QTest::newRow("connection reset on the form")
        << QStringList{"--reset", "--fault-on", "form"} << false << form + " reset";
    QTest::newRow("connection reset on the order")
        << QStringList{"--reset", "--fault-on", "answer"} << false << order + " reset";
    // Only the wait limit ends this. An answer that never ends is waited for until the user gives up
    // (the order may be placed by then): tst_order cancels one.
    QTest::newRow("form that never ends")
        << QStringList{"--endless", "--fault-on", "form"} << false << form + " 200 (endless)";
    QTest::newRow("pop-ups, dialogs, downloads, permissions")
        << QStringList{"--popups"} << true << order + " 200";
}

void TestHostileService::faults()
{
    QFETCH(QStringList, switches);
    QFETCH(bool, accepted);
    QFETCH(QString, hit);
    StandInService service(orderServiceBinary());
    QVERIFY(service.start(switches));
    auto f = wizardOnSetup(service.hostAndPort());
    const int windowsBefore = int(QApplication::topLevelWidgets().size());
    if (switches.contains(QLatin1String("--endless"))) {
        // The wizard's own limit, as it ships, ends the wait for the page that never ends; everything
        // honest happens outside that wait, so a slow machine cannot run into it.
        Browser *browser = f->wizard->browser();
        QVERIFY(browser);
        OrderExchange &exchange = f->wizard->exchange();
        // The engine starts before the order: a load that fails at once (nobody listens there).
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        browser->navigate(QStringLiteral("http://127.0.0.1:%1/").arg(port));
        QTRY_VERIFY_WITH_TIMEOUT(browser->readyState() == Browser::ReadyState::Complete && !browser->busy(),
                                 HonestWaitLimitMs);
        exchange.setWaitLimitMs(OrderExchange::DefaultWaitLimitMs);
    }

    qInfo("the exchange took %lld ms", placeOrder(*f));
    QCOMPARE(f->state().orderAccepted, accepted);
    if (accepted) {
        QVERIFY2(f->messageBox.asked.isEmpty(), qPrintable(f->messageBox.asked.value(0).text));
        QCOMPARE(f->state().currentStep, Page::Analysing);
        complete(*f);
        QCOMPARE(f->state().currentStep, Page::Complete);
    } else {
        QCOMPARE(f->messageBox.asked.size(), 1);
        QCOMPARE(f->messageBox.asked[0].title, Connectivity);
        QCOMPARE(f->state().currentStep, Page::Setup);
        QVERIFY(f->window().buttons[Button::Continue]->isVisible());
    }
    // No window of the page's making appeared.
    QCOMPARE(int(QApplication::topLevelWidgets().size()), windowsBefore);
    // The only orders are those the service itself recorded.
    QCOMPARE(int(service.orders().size()), accepted ? 1 : 0);
    // The line may still be on its way through the pipe.
    QTRY_VERIFY2_WITH_TIMEOUT(service.requestLog().contains(hit), qPrintable(service.requestLog()),
                              HonestWaitLimitMs);
}

void TestHostileService::sentToAnotherHost_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("form request redirected") << "form";
    QTest::newRow("order redirected") << "answer";
    QTest::newRow("form that posts to another server") << "action";
}

void TestHostileService::sentToAnotherHost()
{
    // The service sends the wizard on to another server, one that takes orders like the real one. The
    // password must not go there: the page stays on the service's own site, and the order fails.
    QFETCH(QString, how);
    StandInService elsewhere(orderServiceBinary());
    QVERIFY(elsewhere.start());
    const QString target = QStringLiteral("http://") + elsewhere.hostAndPort() + ServicePath;
    StandInService service(orderServiceBinary());
    FormPostingElsewhere posting;
    QString hostAndPort;
    if (how == QLatin1String("action")) {
        QVERIFY(posting.start(target));
        hostAndPort = posting.hostAndPort();
    } else {
        QVERIFY(service.start({QStringLiteral("--redirect-to"), target, QStringLiteral("--fault-on"), how}));
        hostAndPort = service.hostAndPort();
    }
    auto f = wizardOnSetup(hostAndPort);
    qInfo("the exchange took %lld ms", placeOrder(*f));

    QVERIFY(!f->state().orderAccepted);
    QCOMPARE(f->messageBox.asked.size(), 1);
    QCOMPARE(f->messageBox.asked[0].title, Connectivity);
    QCOMPARE(f->state().currentStep, Page::Setup);
    const QString log = elsewhere.requestLog();
    QVERIFY2(!log.contains(QLatin1String("POST")), qPrintable(log));
    QVERIFY2(elsewhere.orders().isEmpty(), "the other server recorded an order");
    if (how != QLatin1String("action"))
        QVERIFY(service.orders().isEmpty());
}

void TestHostileService::untrustedCertificate()
{
    // A TLS server whose certificate nobody vouches for, and https against a plain-http server: the
    // connection fails before any request is sent, and the user is asked whether to retry.
    UntrustedTlsListener tls;
    QString why;
    if (!tls.start(&why))
        QFAIL(qPrintable(QStringLiteral("no TLS listener: ") + why));
    {
        auto f = wizardOnSetup(tls.hostAndPort(), QStringLiteral("https"));
        placeOrder(*f);
        QVERIFY(!f->state().orderAccepted);
        QCOMPARE(f->messageBox.asked.size(), 1);
        QCOMPARE(f->messageBox.asked[0].title, Connectivity);
        QCOMPARE(f->state().currentStep, Page::Setup);
    }
    QVERIFY2(tls.handshakes > 0, "the engine never tried the TLS server");
    QCOMPARE(tls.sessions, 0);
    QVERIFY2(tls.received.isEmpty(), tls.received.constData());

    StandInService plain(orderServiceBinary());
    QVERIFY(plain.start());
    auto f = wizardOnSetup(plain.hostAndPort(), QStringLiteral("https"));
    placeOrder(*f);
    QVERIFY(!f->state().orderAccepted);
    QCOMPARE(f->messageBox.asked.size(), 1);
    QCOMPARE(f->messageBox.asked[0].title, Connectivity);
    const QString log = plain.requestLog();
    QVERIFY2(!log.contains(QLatin1String("POST")), qPrintable(log));
    QVERIFY(plain.orders().isEmpty());
}

void TestHostileService::markupInValuesStaysText()
{
    // Markup, quotes, entities, script and the "$TIME$" mark in the estimate and the identification:
    // the order goes through, and the user sees the values exactly as the service wrote them.
    StandInService service(orderServiceBinary());
    QVERIFY(service.start({QStringLiteral("--markup-values")}));
    auto f = wizardOnSetup(service.hostAndPort());
    const QString designText = f->window().labels[Label::CompleteText]->caption();
    placeOrder(*f);
    QVERIFY2(f->messageBox.asked.isEmpty(), qPrintable(f->messageBox.asked.value(0).text));
    QVERIFY(f->state().orderAccepted);
    complete(*f);
    QCOMPARE(f->state().currentStep, Page::Complete);

    const QString estimate = f->state().estimatedTime;
    QVERIFY2(estimate.startsWith(QLatin1String("<b>3 days</b> & \"soon\" <script>")), qPrintable(estimate));
    const QString id = service.orders().value(0).value(QStringLiteral("order")).toString();
    QVERIFY2(id.contains(QLatin1String("<i>")) && id.contains(QLatin1String("</title><script>")),
             qPrintable(id));
    QCOMPARE(f->state().orderId, id);

    // The identification field shows the identification, character for character.
    QCOMPARE(f->window().fields[Field::OrderId]->text(), id);
    QCOMPARE(f->settings.value(QStringLiteral("LastID")), id);
    // The completion text takes the estimate once, literally; its own "$TIME$" stays as it is.
    QString expected = designText;
    expected.replace(QStringLiteral("$TIME$"), estimate);
    QCOMPARE(f->window().labels[Label::CompleteText]->caption(), expected);
    // What is drawn: the lines of the caption hold every character of the estimate, markup included.
    QString drawn = f->window().labels[Label::CompleteText]->label()->lines().join(QString());
    QString wanted = estimate;
    drawn.remove(QLatin1Char(' '));
    wanted.remove(QLatin1Char(' '));
    QVERIFY2(drawn.contains(wanted), qPrintable(drawn));
}

void TestHostileService::markupInVersionStaysText()
{
    // The announced version appears in the outdated message; the message box shows it as text.
    const QString version = QStringLiteral("<b>9.9</b><img src=x onerror=alert(1)>&amp;");
    StandInService service(orderServiceBinary());
    QVERIFY(service.start({QStringLiteral("--version"), version}));
    auto f = wizardOnSetup(service.hostAndPort());
    placeOrder(*f);
    QCOMPARE(f->messageBox.asked.size(), 1);
    QCOMPARE(f->messageBox.asked[0].title, QStringLiteral("Version Outdated?"));
    const QString text = f->messageBox.asked[0].text;
    QVERIFY2(text.contains(QStringLiteral("a newer version (") + version + QStringLiteral(") is availible?")),
             qPrintable(text));
    QVERIFY(service.orders().isEmpty());

    // The product's message box with that text, as the user meets it.
    QtMessageBox box;
    QString shownText;
    Qt::TextFormat shownFormat = Qt::RichText;
    QTimer::singleShot(0, [&] {
        auto *open = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(open);
        auto *label = open->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label);
        shownText = label->text();
        shownFormat = label->textFormat();
        open->button(QMessageBox::No)->click();
    });
    QCOMPARE(box.show(text, MessageButtons::YesNo, QStringLiteral("Version Outdated?")), MessageAnswer::No);
    QCOMPARE(shownFormat, Qt::PlainText);
    QCOMPARE(shownText, text);
}

void TestHostileService::hugeEstimate_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("accepted");
    // The service takes orders of up to 4 MiB: the larger estimate goes back with the form and is refused.
    QTest::newRow("3 MiB") << 3 * 1024 * 1024 << true;
    QTest::newRow("10 MiB") << 10 * 1024 * 1024 << false;
}

void TestHostileService::hugeEstimate()
{
    // Megabytes where a few words belong: read whole, and the wizard keeps answering, whether the
    // service then accepts the order or refuses it.
    QFETCH(int, bytes);
    QFETCH(bool, accepted);
    StandInService service(orderServiceBinary());
    QVERIFY(service.start({QStringLiteral("--huge-item1=%1").arg(bytes)}));
    auto f = wizardOnSetup(service.hostAndPort());
    qInfo("the exchange took %lld ms", placeOrder(*f));
    QCOMPARE(f->state().estimatedTime.toUtf8().size(), bytes);
    QCOMPARE(f->state().orderAccepted, accepted);
    if (!accepted) {
        QCOMPARE(f->messageBox.asked.size(), 1);
        QCOMPARE(f->messageBox.asked[0].title, Connectivity);
        QCOMPARE(f->state().currentStep, Page::Setup);
        return;
    }
    QVERIFY2(f->messageBox.asked.isEmpty(), qPrintable(f->messageBox.asked.value(0).text));
    QElapsedTimer took;
    took.start();
    complete(*f);
    QCOMPARE(f->state().currentStep, Page::Complete);
    f->window().repaint();
    qInfo("completion and a repaint took %lld ms", took.elapsed());
    QVERIFY(f->window().labels[Label::CompleteText]->caption().contains(
        QStringLiteral("with your report in 3 days 3 days")));
}

QTEST_MAIN(TestHostileService)
#include "tst_hostileservice.moc"
