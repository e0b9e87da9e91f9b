// The wizard on its competitor page in a Wayland session (headless sway), with the clipboard reader the
// product puts together for the session, its window on a workspace the user has left: another Wayland
// client copies ten addresses, and all ten are in the list, in order. Runs under Xwayland and as a native
// Wayland client (TAVIK_TEST_QPA: xcb or wayland), as the wizard starts on either.
#include "headlesscompositor.h"
#include "platform/qt/qtplatform.h"
#include "support/clipboardsources.h"
#include "support/fakes.h"
#include "support/patience.h"
#include "support/require.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

using namespace tavik;
using namespace tavik::test;

namespace {

HeadlessCompositor *sway = nullptr;

// A tick that waited for the source without a limit would never end; one within the reader's limit
// ends in a fraction of a second. Far above the one, far below the other.
constexpr qint64 AnsweringMs = 5000;

bool swaymsg(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("swaymsg"), arguments) == 0;
}

// The node of sway's tree that has the focus, or nothing when that cannot be read.
std::optional<QJsonObject> focusedNode()
{
    QProcess tree;
    tree.start(QStringLiteral("swaymsg"),
               {QStringLiteral("-t"), QStringLiteral("get_tree"), QStringLiteral("-r")});
    if (!tree.waitForFinished(PatienceMs) || tree.exitCode() != 0)
        return std::nullopt;
    QList<QJsonObject> nodes{QJsonDocument::fromJson(tree.readAllStandardOutput()).object()};
    while (!nodes.isEmpty()) {
        const QJsonObject node = nodes.takeLast();
        if (node.value(QLatin1String("focused")).toBool())
            return node;
        for (const char *children : {"nodes", "floating_nodes"}) {
            for (const QJsonValue child : node.value(QLatin1String(children)).toArray())
                nodes.append(child.toObject());
        }
    }
    return std::nullopt;
}

// Whether the compositor gives this process the keyboard focus, and with it the clipboard of the focused
// client. The compositor is the one to ask: now and then (3 of 13 CI runs, and again later) Qt still took
// its window for the active one minutes after the switch to another workspace had taken the focus away.
bool compositorFocusesUs()
{
    const std::optional<QJsonObject> node = focusedNode();
    return !node || node->value(QLatin1String("pid")).toInteger() == QCoreApplication::applicationPid();
}

} // namespace

class TestWaylandCapture : public QObject {
    Q_OBJECT

    ClipboardSources m_sources;

    QProcess *copy(const QString &program, const QStringList &arguments)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->start(program, arguments);
        if (!process->waitForStarted(PatienceMs))
            return nullptr;
        process->closeWriteChannel();
        return m_sources.keep(std::move(process));
    }

private slots:
    void init()
    {
        TAVIK_REQUIRE(sway && sway->running(), "headless sway");
        TAVIK_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("wl-copy")).isEmpty(), "wl-copy");
        TAVIK_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("swaymsg")).isEmpty(), "swaymsg");
    }

    void cleanup()
    {
        m_sources.endAll();
        swaymsg({QStringLiteral("workspace"), QStringLiteral("1")});
    }

    void copiesMadeWhileTheWizardIsHiddenAreAllCaptured()
    {
        QtPlatform platform;
        WizardFixture f(WizardFixture::testConfig(), platform.platform().clipboard);
        f.start();
        QTRY_VERIFY_WITH_TIMEOUT(f.window().isActiveWindow(), PatienceMs);
        f.click(Button::Continue);
        f.window().fields[Field::Website]->setText(QStringLiteral("http://www.my-shop.example/"));
        f.click(Button::Continue);
        QCOMPARE(f.state().currentStep, Page::Competitors);

        // The user goes to the browser's workspace: the wizard has neither the focus nor a visible window.
        QVERIFY(swaymsg({QStringLiteral("workspace"), QStringLiteral("2")}));
        QTRY_VERIFY_WITH_TIMEOUT(!compositorFocusesUs(), PatienceMs);
        if (f.window().isActiveWindow())
            qInfo("sway has moved the focus away; Qt still takes the window for the active one");

        QStringList expected;
        for (int i = 1; i <= 10; ++i) {
            const QString address = QStringLiteral("https://rival-%1.example/offers").arg(i);
            QVERIFY(copy(QStringLiteral("wl-copy"), {QStringLiteral("--foreground"), address}));
            expected << address;
            QTRY_COMPARE_WITH_TIMEOUT(f.state().competitorCount, i, PatienceMs);
        }
        QVERIFY(!compositorFocusesUs());
        QCOMPARE(f.window().fields[Field::Competitors]->text().split(QStringLiteral("\r\n")), expected);

        // A source that never writes its text: the ticks go on answering, and the next copy is captured.
        QProcess *frozen = copy(qEnvironmentVariable("TAVIK_TEST_DATA_SOURCE"),
                                {QStringLiteral("https://frozen.example/"), QStringLiteral("hold")});
        QVERIFY(frozen);
        QVERIFY(frozen->waitForReadyRead(PatienceMs)); // "offered"
        QDeadlineTimer frozenTicks(2000);
        while (!frozenTicks.hasExpired()) {
            QElapsedTimer took;
            took.start();
            bool answered = false;
            QTimer::singleShot(0, [&] { answered = true; });
            QTRY_VERIFY_WITH_TIMEOUT(answered, PatienceMs);
            QVERIFY2(took.elapsed() < AnsweringMs, qPrintable(QString::number(took.elapsed())));
            QTest::qWait(100);
        }
        QCOMPARE(f.state().competitorCount, 10);
        QVERIFY(copy(QStringLiteral("wl-copy"),
                     {QStringLiteral("--foreground"), QStringLiteral("https://rival-11.example/")}));
        QTRY_COMPARE_WITH_TIMEOUT(f.state().competitorCount, 11, PatienceMs);

        // Back on the wizard, the list goes on to the next page.
        QVERIFY(swaymsg({QStringLiteral("workspace"), QStringLiteral("1")}));
        f.click(Button::Continue);
        QCOMPARE(f.state().currentStep, Page::Setup);
    }
};

int main(int argc, char *argv[])
{
    HeadlessCompositor compositor(HeadlessCompositor::Sway);
    if (compositor.start())
        sway = &compositor;
    else
        qWarning("headless sway: %s", compositor.why().c_str());
    // The window goes to sway: through its Xwayland or as a native Wayland client.
    qputenv("QT_QPA_PLATFORM", sway ? qgetenv("TAVIK_TEST_QPA") : QByteArray("offscreen"));
    QApplication app(argc, argv);
    TestWaylandCapture test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_waylandcapture.moc"
