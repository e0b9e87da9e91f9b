// The stand-in order service as a real browser engine meets it: the page's own title, values read and
// written through the document, the form submitted by a click, and what a hostile page attempts.
#include "support/patience.h"
#include "support/standinservice.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <memory>

using tavik::test::MachineWaitMs;
using tavik::test::StandInService;

namespace {

// A page that refuses everything a hostile page may try, and counts the attempts.
class QuietPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    int dialogs = 0;
    int windows = 0;

protected:
    void javaScriptAlert(const QUrl &, const QString &) override { ++dialogs; }
    bool javaScriptConfirm(const QUrl &, const QString &) override { return ++dialogs, false; }
    bool javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *) override
    {
        return ++dialogs, false;
    }
    QWebEnginePage *createWindow(WebWindowType) override { return ++windows, nullptr; }
};

QUrl formUrl(const StandInService &service)
{
    return QUrl(QStringLiteral("http://%1/version1.0.0/api.php").arg(service.hostAndPort()));
}

// A JavaScript string literal for any text: JSON-encoded, never spliced in raw.
QString literal(const QString &text)
{
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

} // namespace

class TestOrderServiceBrowser : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void orderThroughTheEngine_data();
    void orderThroughTheEngine();

private:
    QVariant evaluate(const QString &script);
    // Runs start and waits for the page to finish loading; gives loadFinished's verdict.
    bool load(const std::function<void()> &start);

    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<QuietPage> m_page;
    int m_downloads = 0;
    int m_permissions = 0;
};

void TestOrderServiceBrowser::init()
{
    m_profile = std::make_unique<QWebEngineProfile>(); // off the record
    m_page = std::make_unique<QuietPage>(m_profile.get());
    m_downloads = 0;
    m_permissions = 0;
    connect(m_profile.get(), &QWebEngineProfile::downloadRequested, this,
            [this](QWebEngineDownloadRequest *d) {
                ++m_downloads;
                d->cancel();
            });
    connect(m_page.get(), &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl &origin, QWebEnginePage::Feature feature) {
                ++m_permissions;
                m_page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
}

void TestOrderServiceBrowser::cleanup()
{
    // The page goes before its profile.
    m_page.reset();
    m_profile.reset();
}

QVariant TestOrderServiceBrowser::evaluate(const QString &script)
{
    QVariant result;
    bool done = false;
    m_page->runJavaScript(script, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    (void)QTest::qWaitFor([&] { return done; }, MachineWaitMs);
    return result;
}

bool TestOrderServiceBrowser::load(const std::function<void()> &start)
{
    QSignalSpy finished(m_page.get(), &QWebEnginePage::loadFinished);
    start();
    return finished.wait(MachineWaitMs) && finished.last().at(0).toBool();
}

void TestOrderServiceBrowser::orderThroughTheEngine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("plain") << QStringList{} << "owner@example.com" << true;
    QTest::newRow("filled by script") << QStringList{"--script-fill"} << "owner@example.com" << true;
    QTest::newRow("markup in values") << QStringList{"--markup-values"} << "owner@example.com" << true;
    QTest::newRow("pop-ups") << QStringList{"--popups"} << "owner@example.com" << true;
    QTest::newRow("refused") << QStringList{} << "not an address" << false;
}

void TestOrderServiceBrowser::orderThroughTheEngine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, email);
    QFETCH(bool, accepted);

    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QVERIFY(service.start(arguments));

    QVERIFY(load([&] { m_page->load(formUrl(service)); }));
    QCOMPARE(evaluate("document.title").toString(), QString());
    QCOMPARE(evaluate("document.getElementById('Item2').value").toString(), QStringLiteral("1.0.0"));
    const QString id = evaluate("document.getElementById('Item3').value").toString();
    QVERIFY(id.startsWith(QLatin1String("TVK-")));

    // Written the way the wizard writes: values as literals, lines typed in a text box as CR LF.
    const QString website = QStringLiteral("http://www.example.com/");
    const QString competitors = QStringLiteral("http://a.example/\r\nhttp://b.example/?q=ä ö");
    const QString password = QStringLiteral("pa\"ss\\</script>wörd");
    const QList<QPair<QString, QString>> inputs = {
        {"Item4", email}, {"Item5", website}, {"Item6", competitors}, {"Item7", password}};
    for (const auto &input : inputs)
        evaluate(QStringLiteral("document.getElementById('%1').value = %2;")
                     .arg(input.first, literal(input.second)));
    // A refusal comes with status 400, which the engine reports as a failed load of a page it shows.
    QCOMPARE(load([&] { m_page->runJavaScript("document.getElementById('Submit1').click();"); }), accepted);

    const QString title = evaluate("document.title").toString();
    const QList<QJsonObject> records = service.orders();
    QCOMPARE(records.size(), 1);
    const QJsonObject &record = records.first();
    if (!accepted) {
        QCOMPARE(title, QString());
        QCOMPARE(record.value("result").toString(), QStringLiteral("refused"));
        return;
    }
    QCOMPARE(title, id);
    QCOMPARE(record.value("result").toString(), QStringLiteral("accepted"));
    QCOMPARE(record.value("order").toString(), id);
    QCOMPARE(record.value("competitors").toString(), competitors);
    QCOMPARE(record.value("passwordPbkdf2Sha256").toString(), StandInService::passwordKey(record, password));

    if (arguments.contains("--popups")) {
        // Form page and answer each tried three dialogs, a window, downloads and permissions.
        // Downloads and permission requests reach the page's owner on their own time.
        QTRY_VERIFY_WITH_TIMEOUT(m_page->dialogs >= 6, MachineWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(m_page->windows >= 2, MachineWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(m_downloads >= 2, MachineWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(m_permissions >= 1, MachineWaitMs);
    }
}

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestOrderServiceBrowser test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_orderservicebrowser.moc"
