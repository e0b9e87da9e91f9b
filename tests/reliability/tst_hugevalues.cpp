// Values of ten megabytes where a few characters belong, through the real wizard process: the latest
// version that the outdated message names, and the order identification that is saved and shown in the
// next start's caption. The wizard keeps answering, the message box and the caption show the value
// shortened in the middle, and what is saved is the whole value.
#include "support/require.h"
#include "support/standinservice.h"
#include "wizardprocess.h"

#include <QSettings>
#include <QTest>

using namespace tavik::test;

namespace {

constexpr int HugeBytes = 10 * 1024 * 1024;
const QString DesignCaption = QStringLiteral("Tavik Wizard - powered by tavik.example");
const QString Ellipsis = QString(QChar(0x2026));
// A shortened value and the text around it stay far below this.
constexpr qsizetype UsableLength = 2400;
// The engine takes many seconds over a page of ten megabytes, and a sanitizer build on a busy machine
// many times longer: even the limit for honest loads of ordinary pages would give up on these.
constexpr int HugeLoadWaitLimitMs = 5 * HonestWaitLimitMs;

bool isStep(const QJsonObject &line, int step)
{
    return line.value("event").toString() == QLatin1String("step") && line.value("step").toInt() == step;
}

} // namespace

class TestHugeValues : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void hugeVersion();
    void hugeOrderId();
};

void TestHugeValues::initTestCase()
{
    TAVIK_REQUIRE(!qEnvironmentVariableIsEmpty("DISPLAY"), "the X server");
}

void TestHugeValues::hugeVersion()
{
    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QVERIFY(service.start({QStringLiteral("--huge-item2")}));
    WizardProcess wizard;
    wizard.setWaitLimitMs(HugeLoadWaitLimitMs);
    QVERIFY2(wizard.start(service.hostAndPort()), qPrintable(wizard.transcript()));
    QVERIFY2(wizard.walkTo(4), qPrintable(wizard.transcript()));

    const std::optional<QJsonObject> question =
        wizard.waitFor(QStringLiteral("message"), HugeLoadWaitLimitMs, [](const QJsonObject &l) {
            return l.value("title").toString() == QLatin1String("Version Outdated?");
        });
    QVERIFY2(question, qPrintable(wizard.transcript()));
    const QString text = question->value("text").toString();
    qInfo("the message holds %lld characters", qint64(text.size()));
    QVERIFY2(text.size() < UsableLength, qPrintable(text.left(UsableLength)));
    // The value's start and end around the mark, in the message's own words.
    QVERIFY2(text.startsWith(QLatin1String("This version of Tavik Wizard is out of date and a newer version "
                                           "(1.0.0 1.0.0 1.0.0 ")),
             qPrintable(text));
    QString version;
    while (version.size() < HugeBytes)
        version += QStringLiteral("1.0.0 ");
    version.truncate(HugeBytes);
    QVERIFY2(text.contains(Ellipsis) && text.contains(version.right(20) + QStringLiteral(") is availible?")),
             qPrintable(text));
    // The box's own loop answers at once.
    const std::optional<qint64> answered = wizard.ping();
    QVERIFY2(answered, qPrintable(wizard.transcript()));
    qInfo("the event loop under the message answered in %lld ms", *answered);

    QVERIFY(wizard.clickAt(question->value("buttons").toObject(), QStringLiteral("No")));
    QVERIFY2(wizard.waitForLine([](const QJsonObject &l) { return isStep(l, 3); }),
             qPrintable(wizard.transcript()));
    // Back on the setup page without the page that was read.
    QVERIFY2(wizard.waitFor(QStringLiteral("released")), qPrintable(wizard.transcript()));
    QVERIFY(wizard.ping());
    QVERIFY(service.orders().isEmpty());
}

void TestHugeValues::hugeOrderId()
{
    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QVERIFY(service.start({QStringLiteral("--huge-item3")}));
    WizardProcess wizard;
    wizard.setWaitLimitMs(HugeLoadWaitLimitMs);
    QVERIFY2(wizard.start(service.hostAndPort()), qPrintable(wizard.transcript()));
    QVERIFY2(wizard.walkTo(4), qPrintable(wizard.transcript()));
    // While the engine loads the form and the answer, the wizard answers.
    const std::optional<qint64> waiting = wizard.ping();
    QVERIFY2(waiting, qPrintable(wizard.transcript()));
    qInfo("during the exchange the event loop answered in %lld ms", *waiting);
    QVERIFY2(wizard.waitForLine([](const QJsonObject &l) { return isStep(l, 5); }, 2 * HugeLoadWaitLimitMs),
             qPrintable(wizard.transcript()));
    const std::optional<qint64> answered = wizard.ping();
    QVERIFY2(answered, qPrintable(wizard.transcript()));
    qInfo("on the completion page the event loop answered in %lld ms", *answered);

    // The service took the order with its whole identification, and the wizard saved it as it was.
    const QList<QJsonObject> orders = service.orders();
    QCOMPARE(orders.size(), 1);
    const QString id = orders[0].value("order").toString();
    QCOMPARE(id.toUtf8().size(), HugeBytes);
    QVERIFY(wizard.click(QStringLiteral("continue"))); // Finish
    QVERIFY2(wizard.waitForExit(), qPrintable(wizard.transcript()));
    QCOMPARE(wizard.exitCode(), 0);
    {
        QSettings file(wizard.settingsFile(), QSettings::IniFormat);
        const QString saved = file.value(QStringLiteral("Menu/LastID")).toString();
        QCOMPARE(saved.size(), id.size());
        QVERIFY(saved == id);
    }

    // The next start shows it in the caption, shortened; the window answers.
    WizardProcess next;
    next.setConfigHome(wizard.configHome());
    QVERIFY2(next.start(service.hostAndPort()), qPrintable(next.transcript()));
    const QString caption = next.said().constFirst().value("title").toString();
    qInfo("the caption holds %lld characters", qint64(caption.size()));
    QVERIFY2(caption.size() < UsableLength, qPrintable(caption.left(UsableLength)));
    QVERIFY2(caption.startsWith(DesignCaption + QStringLiteral(" - [Last ID: ") + id.left(20)),
             qPrintable(caption));
    QVERIFY2(caption.contains(Ellipsis) && caption.endsWith(id.right(20) + QStringLiteral("]")),
             qPrintable(caption));
    const std::optional<qint64> again = next.ping();
    QVERIFY2(again, qPrintable(next.transcript()));
    qInfo("after the start the event loop answered in %lld ms", *again);
    // Nothing changed what was saved.
    QVERIFY(next.sendCloseRequest());
    const std::optional<QJsonObject> cancel = next.waitFor(QStringLiteral("message"));
    QVERIFY2(cancel, qPrintable(next.transcript()));
    QVERIFY(next.clickAt(cancel->value("buttons").toObject(), QStringLiteral("Yes")));
    QVERIFY2(next.waitForExit(), qPrintable(next.transcript()));
    QSettings file(next.settingsFile(), QSettings::IniFormat);
    QVERIFY(file.value(QStringLiteral("Menu/LastID")).toString() == id);
}

QTEST_GUILESS_MAIN(TestHugeValues)
#include "tst_hugevalues.moc"
