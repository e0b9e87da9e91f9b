// The real wizard process ended at every moment: the window's close box (answered Yes), Cancel
// (answered Yes) and the end of the session on every page, while the order waits for the service, while
// a question is open, after the order was accepted, and Finish. Every time the process ends by itself,
// cleanly (in a sanitizer build: without a report), and leaves no process of its own behind, the
// browser engine's helpers included. Once the service has accepted the order, its identification is in
// the settings file however the wizard ended, and the next start shows it in the caption (kill -9 after
// completion: tst_storefaults).
#include "support/require.h"
#include "support/standinservice.h"
#include "wizardprocess.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSettings>
#include <QTest>

using namespace tavik::test;

namespace {

const QString CancelTitle = QStringLiteral("Cancel Tavik?");

// The order identification in the settings file on disk; nullopt when none was saved.
std::optional<QString> savedId(const WizardProcess &wizard)
{
    QSettings file(wizard.settingsFile(), QSettings::IniFormat);
    const QVariant value = file.value(QStringLiteral("Menu/LastID"));
    return value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// A new start with the settings `ended` left behind shows `id` in its caption.
void verifyNextStartShows(const WizardProcess &ended, const QString &apiHost, const QString &id)
{
    WizardProcess next;
    next.setConfigHome(ended.configHome());
    QVERIFY2(next.start(apiHost), qPrintable(next.transcript()));
    const QJsonObject shown = next.said().constFirst();
    QCOMPARE(shown.value("event").toString(), QStringLiteral("shown"));
    QCOMPARE(shown.value("title").toString(),
             QStringLiteral("Tavik Wizard - powered by tavik.example - [Last ID: %1]").arg(id));
}

} // namespace

class TestClosing : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyMoment_data();
    void everyMoment();
};

void TestClosing::initTestCase()
{
    TAVIK_REQUIRE(!qEnvironmentVariableIsEmpty("DISPLAY"), "the X server");
}

void TestClosing::everyMoment_data()
{
    QTest::addColumn<int>("page");
    // Where the wizard is when it is ended: "" (the page itself), "form wait", "answer wait",
    // "accepted" (completion ticks), "connectivity question", "outdated question", "cancel question".
    QTest::addColumn<QString>("moment");
    // "close" (the close box), "cancel" (the Cancel button), "session" (the session ends), "finish".
    QTest::addColumn<QString>("how");

    const QStringList hows = {"close", "cancel", "session"};
    for (int page = 0; page <= 3; ++page) {
        for (const QString &how : hows)
            QTest::addRow("page %d, %s", page, qPrintable(how)) << page << QString() << how;
    }
    for (const QString moment : {"form wait", "answer wait", "accepted"}) {
        for (const QString &how : hows)
            QTest::addRow("page 4, %s, %s", qPrintable(moment), qPrintable(how)) << 4 << moment << how;
    }
    // A question is modal: the close box and the session's end reach the wizard meanwhile.
    for (const QString moment : {"connectivity question", "outdated question"}) {
        for (const QString how : {"close", "session"})
            QTest::addRow("page 4, %s, %s", qPrintable(moment), qPrintable(how)) << 4 << moment << how;
    }
    QTest::newRow("page 4, cancel question open, session") << 4 << "cancel question"
                                                           << "session";
    for (const QString &how : hows)
        QTest::addRow("page 5, %s", qPrintable(how)) << 5 << QString() << how;
    QTest::newRow("page 5, finish") << 5 << QString() << "finish";
}

void TestClosing::everyMoment()
{
    QFETCH(int, page);
    QFETCH(QString, moment);
    QFETCH(QString, how);

    QStringList switches;
    if (moment == QLatin1String("form wait"))
        switches = {"--endless", "--fault-on", "form"};
    else if (moment == QLatin1String("answer wait"))
        switches = {"--endless", "--fault-on", "answer"};
    else if (moment == QLatin1String("connectivity question"))
        switches = {"--http500"};
    else if (moment == QLatin1String("outdated question"))
        switches = {"--version", "1.0.1"};
    else if (moment == QLatin1String("cancel question"))
        switches = {"--endless", "--fault-on", "form"};
    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QVERIFY(service.start(switches));

    WizardProcess wizard;
    // Between acceptance and completion for as long as the test takes, not by the machine's luck.
    wizard.setHoldCompletion(moment == QLatin1String("accepted"));
    QVERIFY2(wizard.start(service.hostAndPort()), qPrintable(wizard.transcript()));
    QVERIFY2(wizard.walkTo(std::min(page, 4)), qPrintable(wizard.transcript()));

    // Get to the moment.
    QJsonObject openQuestion;
    if (page == 5 || moment == QLatin1String("accepted")) {
        QVERIFY2(wizard.waitFor(QStringLiteral("accepted")), qPrintable(wizard.transcript()));
        if (page == 5) {
            QVERIFY2(wizard.waitFor(QStringLiteral("step"), MachineWaitMs,
                                    [](const QJsonObject &l) { return l.value("step").toInt() == 5; }),
                     qPrintable(wizard.transcript()));
        }
    } else if (moment == QLatin1String("form wait") || moment == QLatin1String("cancel question") ||
               moment == QLatin1String("answer wait")) {
        // The form's load is the first, the order's the second; neither ends.
        const int load = moment == QLatin1String("answer wait") ? 2 : 1;
        QVERIFY2(wizard.waitFor(QStringLiteral("browser"), MachineWaitMs,
                                [load](const QJsonObject &l) { return l.value("load").toInt() == load; }),
                 qPrintable(wizard.transcript()));
    }
    if (moment.endsWith(QLatin1String("question"))) {
        const QString title =
            moment == QLatin1String("connectivity question") ? QStringLiteral("Connectivity Issues?")
            : moment == QLatin1String("outdated question")   ? QStringLiteral("Version Outdated?")
                                                             : CancelTitle;
        if (title == CancelTitle)
            QVERIFY(wizard.click(QStringLiteral("cancel")));
        const std::optional<QJsonObject> question =
            wizard.waitFor(QStringLiteral("message"), MachineWaitMs,
                           [&](const QJsonObject &l) { return l.value("title").toString() == title; });
        QVERIFY2(question, qPrintable(wizard.transcript()));
        openQuestion = *question;
    }

    // End it.
    const qsizetype saidBefore = wizard.said().size();
    QElapsedTimer ending;
    ending.start();
    if (how == QLatin1String("close"))
        QVERIFY(wizard.sendCloseRequest());
    else if (how == QLatin1String("cancel"))
        QVERIFY(wizard.click(QStringLiteral("cancel")));
    else if (how == QLatin1String("finish"))
        QVERIFY(wizard.click(QStringLiteral("continue")));
    else
        wizard.sendSessionEnd();
    // The close box and Cancel ask first (the close box not on the last page); Yes ends the wizard.
    const bool asks = how == QLatin1String("cancel") || (how == QLatin1String("close") && page != 5);
    if (asks) {
        auto cancelQuestion = [](const QJsonObject &l) {
            return l.value("event").toString() == QLatin1String("message") &&
                   l.value("title").toString() == CancelTitle;
        };
        std::optional<QJsonObject> question;
        if (openQuestion.isEmpty()) {
            question = wizard.waitForLine(cancelQuestion);
        } else {
            // A window under an open question takes no close request, as on any desktop: the user
            // answers the question (the wizard goes back to the setup page) and closes again. The
            // answer is a click, which reaches the wizard after the close request, so whichever
            // comes first, the setup page or the Cancel question, shows what became of the request.
            const QJsonObject buttons = openQuestion.value(QStringLiteral("buttons")).toObject();
            QVERIFY(wizard.clickAt(buttons, buttons.contains(QLatin1String("Cancel"))
                                                ? QStringLiteral("Cancel")
                                                : QStringLiteral("No")));
            const std::optional<QJsonObject> next = wizard.waitForLine([&](const QJsonObject &l) {
                return cancelQuestion(l) ||
                       (l.value("event").toString() == QLatin1String("step") && l.value("step").toInt() == 3);
            });
            QVERIFY2(next, qPrintable(wizard.transcript()));
            if (cancelQuestion(*next)) {
                question = next;
            } else {
                qInfo("the close request waited for the open question");
                QVERIFY(wizard.sendCloseRequest());
                question = wizard.waitForLine(cancelQuestion);
            }
        }
        QVERIFY2(question, qPrintable(wizard.transcript()));
        QVERIFY(wizard.clickAt(question->value(QStringLiteral("buttons")).toObject(), QStringLiteral("Yes")));
    }
    QVERIFY2(wizard.waitForExit(), qPrintable(wizard.transcript()));
    qInfo("ended %lld ms after the request", ending.elapsed());
    QCOMPARE(wizard.exitStatus(), QProcess::NormalExit);
    QVERIFY2(wizard.exitCode() == 0, qPrintable(wizard.transcript()));
    QVERIFY2(wizard.hasSaid(QStringLiteral("exited")), qPrintable(wizard.transcript()));
    if (!asks) {
        for (const QJsonObject &line : wizard.said().mid(saidBefore))
            QVERIFY2(line.value("title").toString() != CancelTitle, "asked although it must not");
    }
    const QString errors = wizard.errors();
    for (const char *report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
        QVERIFY2(!errors.contains(QLatin1String(report)), qPrintable(errors));
    // The engine's helpers end with the wizard.
    QVERIFY2(wizard.waitForNoLeftovers(), qPrintable(wizard.describeLeftovers()));

    // An accepted order's identification is kept however the wizard ended; before acceptance nothing is.
    const QList<QJsonObject> orders = service.orders();
    if (page == 5 || moment == QLatin1String("accepted")) {
        QVERIFY2(wizard.hasSaid(QStringLiteral("accepted")), qPrintable(wizard.transcript()));
        if (moment == QLatin1String("accepted")) {
            for (const QJsonObject &line : wizard.said())
                QVERIFY2(line.value("event") != QLatin1String("step") || line.value("step").toInt() != 5,
                         "completed although held");
        }
        QCOMPARE(orders.size(), 1);
        const QString id = orders[0].value("order").toString();
        QVERIFY(!id.isEmpty());
        QCOMPARE(savedId(wizard), std::optional<QString>(id));
        verifyNextStartShows(wizard, service.hostAndPort(), id);
    } else {
        QCOMPARE(savedId(wizard), std::nullopt);
    }
}

QTEST_GUILESS_MAIN(TestClosing)
#include "tst_closing.moc"
