// The clipboard reader for Wayland sessions against a real compositor (headless sway): other Wayland
// clients copy (wl-copy, and a data-control source of our own that can hold its answer back), and the
// reader, in a process without any window and so never focused, reads what they copied.
#include "headlesscompositor.h"
#include "platform/wayland/waylandclipboard.h"
#include "support/clipboardsources.h"
#include "support/patience.h"
#include "support/require.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <memory>

using namespace tavik;
using namespace tavik::test;

namespace {

HeadlessCompositor *sway = nullptr;

// A read that waits for no owner is answered long before this; Qt's own read of a stopped owner would
// wait several seconds, and a reader that waits for the source without a limit never returns.
constexpr qint64 AnsweredMs = 5000;

// Reads until a read is answered with `text` (a source may take a moment to be seen), or the time is up.
ClipboardRead readUntil(WaylandClipboard &clipboard, const QString &text)
{
    QDeadlineTimer deadline(PatienceMs);
    ClipboardRead read = clipboard.text();
    while (!(read.ok && read.text == text) && !deadline.hasExpired()) {
        QTest::qWait(20);
        read = clipboard.text();
    }
    return read;
}

} // namespace

class TestWaylandClipboard : public QObject {
    Q_OBJECT

    ClipboardSources m_sources;

    // wl-copy in the foreground: it stays until another copy replaces it, and can be stopped.
    QProcess *wlCopy(const QStringList &arguments, const QByteArray &input = {})
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(QStringLiteral("wl-copy"), QStringList{QStringLiteral("--foreground")} + arguments);
        if (!process->waitForStarted(PatienceMs))
            return nullptr;
        process->write(input);
        process->closeWriteChannel();
        return m_sources.keep(std::move(process));
    }

    // Our own source; returns once its text is the clipboard.
    QProcess *dataSource(const QString &text, bool hold)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->start(qEnvironmentVariable("TAVIK_TEST_DATA_SOURCE"),
                       hold ? QStringList{text, QStringLiteral("hold")} : QStringList{text});
        if (!process->waitForStarted(PatienceMs) || !waitForLine(process.get(), "offered", 1))
            return nullptr;
        return m_sources.keep(std::move(process));
    }

    bool waitForLine(QProcess *process, const QByteArray &line, int count)
    {
        QDeadlineTimer deadline(PatienceMs);
        QByteArray &said = saidBy(process);
        while ((said += process->readAllStandardOutput()).count(QByteArray(line + '\n')) < count) {
            if (deadline.hasExpired() || process->state() != QProcess::Running)
                return false;
            process->waitForReadyRead(50);
        }
        return true;
    }
    // What each source said so far; forgotten with the sources, whose addresses a new one may take.
    std::map<QProcess *, QByteArray> m_said;
    QByteArray &saidBy(QProcess *process) { return m_said[process]; }
    int timesSaid(QProcess *process, const QByteArray &line)
    {
        QByteArray &said = saidBy(process);
        said += process->readAllStandardOutput();
        return int(said.count(QByteArray(line + '\n')));
    }

private slots:
    void init()
    {
        TAVIK_REQUIRE(sway && sway->running(), "headless sway");
        TAVIK_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("wl-copy")).isEmpty(), "wl-copy");
    }

    void cleanup()
    {
        m_sources.endAll();
        m_said.clear();
    }

    void onlyADataControlSession()
    {
        const QByteArray display = qgetenv("WAYLAND_DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");
        QVERIFY(!WaylandClipboard::connect()); // an X11 session
        qputenv("WAYLAND_DISPLAY", "tavik-no-such-display");
        QVERIFY(!WaylandClipboard::connect());
        qputenv("WAYLAND_DISPLAY", display);
        const auto clipboard = WaylandClipboard::connect();
        QVERIFY(clipboard);
        // sway 1.7 offers the wlroots protocol only; one that offers both gets the standard one.
        QVERIFY(QByteArray(clipboard->protocol()).endsWith("data_control_manager_v1"));
    }

    void textOfAnotherClient_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("tooLong");
        const QByteArray atBound(int(WaylandClipboard::MaxTextBytes), 'a');
        QTest::newRow("address") << QStringList{QStringLiteral("https://www.rival.example/a?b=c&d=e")}
                                 << QByteArray() << QStringLiteral("https://www.rival.example/a?b=c&d=e")
                                 << false;
        QTest::newRow("UTF-8") << QStringList{QStringLiteral("https://例え.jp/パス?q=ü")} << QByteArray()
                               << QStringLiteral("https://例え.jp/パス?q=ü") << false;
        QTest::newRow("line breaks kept")
            << QStringList() << QByteArray("a\r\nb\n") << QStringLiteral("a\r\nb\n") << false;
        QTest::newRow("not text") << QStringList{QStringLiteral("--type"), QStringLiteral("image/png")}
                                  << QByteArray("\x89PNG\r\n\x1a\n", 8) << QString() << false;
        QTest::newRow("at the bound") << QStringList() << atBound << QString::fromLatin1(atBound) << false;
        QTest::newRow("beyond the bound") << QStringList() << (atBound + 'a') << QString() << true;
    }

    void textOfAnotherClient()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(QString, text);
        QFETCH(bool, tooLong);
        const auto clipboard = WaylandClipboard::connect();
        QVERIFY(clipboard);
        QVERIFY(wlCopy({QStringLiteral("https://before.example/")}));
        QCOMPARE(readUntil(*clipboard, QStringLiteral("https://before.example/")).text,
                 QStringLiteral("https://before.example/"));
        QVERIFY(wlCopy(arguments, input));
        ClipboardRead read;
        QDeadlineTimer deadline(PatienceMs);
        do {
            QTest::qWait(20);
            read = clipboard->text();
        } while (!(read.ok && read.text != QStringLiteral("https://before.example/")) &&
                 !(read.ok && text.isEmpty() && read.text.isEmpty()) && !deadline.hasExpired());
        QVERIFY(read.ok);
        QCOMPARE(read.tooLong, tooLong);
        QVERIFY2(read.text == text, qPrintable(read.text.left(80)));
    }

    void tenCopiesReadInOrder()
    {
        const auto clipboard = WaylandClipboard::connect();
        QVERIFY(clipboard);
        for (int i = 1; i <= 10; ++i) {
            const QString address = QStringLiteral("https://rival-%1.example/page").arg(i);
            QVERIFY(wlCopy({address}));
            QCOMPARE(readUntil(*clipboard, address).text, address);
        }
        // The clipboard emptied by its source reads as empty.
        QProcess::execute(QStringLiteral("wl-copy"), {QStringLiteral("--clear")});
        QCOMPARE(readUntil(*clipboard, QString()).text, QString());
    }

    void unchangedClipboardIsNotAskedAgain_data()
    {
        QTest::addColumn<bool>("reuseUnchanged");
        QTest::newRow("kept") << true;
        QTest::newRow("read each time") << false;
    }

    void unchangedClipboardIsNotAskedAgain()
    {
        QFETCH(bool, reuseUnchanged);
        WaylandClipboard::Options options;
        options.reuseUnchanged = reuseUnchanged;
        const auto clipboard = WaylandClipboard::connect(options);
        QVERIFY(clipboard);
        QProcess *source = dataSource(QStringLiteral("https://once.example/"), false);
        QVERIFY(source);
        QCOMPARE(readUntil(*clipboard, QStringLiteral("https://once.example/")).text,
                 QStringLiteral("https://once.example/"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(readUntil(*clipboard, QStringLiteral("https://once.example/")).text,
                     QStringLiteral("https://once.example/"));
        QVERIFY(waitForLine(source, "asked", reuseUnchanged ? 1 : 4));
        QCOMPARE(timesSaid(source, "asked"), reuseUnchanged ? 1 : 4);
    }

    void frozenSourceCostsOneRead()
    {
        const auto clipboard = WaylandClipboard::connect();
        QVERIFY(clipboard);
        QProcess *frozen = dataSource(QStringLiteral("https://frozen.example/"), true);
        QVERIFY(frozen);
        for (int i = 0; i < 4; ++i) {
            QElapsedTimer took;
            took.start();
            const ClipboardRead read = clipboard->text();
            QVERIFY2(!read.ok, qPrintable(read.text));
            QCOMPARE(read.text, QString());
            QVERIFY2(took.elapsed() < AnsweredMs, qPrintable(QString::number(took.elapsed())));
        }
        // Only the first read asked; the others knew that the source had not answered yet.
        QVERIFY(waitForLine(frozen, "asked", 1));
        QTest::qWait(200);
        QCOMPARE(timesSaid(frozen, "asked"), 1);

        // The source that answers late: its text is kept for the next read.
        frozen->write("\n");
        QVERIFY(waitForLine(frozen, "answered", 1));
        QCOMPARE(readUntil(*clipboard, QStringLiteral("https://frozen.example/")).text,
                 QStringLiteral("https://frozen.example/"));
        QCOMPARE(timesSaid(frozen, "asked"), 1);
    }

    void copyAfterAFrozenSourceIsRead()
    {
        const auto clipboard = WaylandClipboard::connect();
        QVERIFY(clipboard);
        QProcess *frozen = wlCopy({QStringLiteral("https://stopped.example/")});
        QVERIFY(frozen);
        // Stopped once it has offered its text: the clipboard names it, nobody has read it yet.
        QDeadlineTimer deadline(PatienceMs);
        while (QProcess::execute(QStringLiteral("sh"),
                                 {QStringLiteral("-c"),
                                  QStringLiteral("wl-paste --list-types | grep -q text/plain")}) != 0 &&
               !deadline.hasExpired())
            QTest::qWait(20);
        QCOMPARE(::kill(pid_t(frozen->processId()), SIGSTOP), 0);
        QVERIFY(!clipboard->text().ok);
        QVERIFY(!clipboard->text().ok);
        // The next copy replaces it, and is read at once.
        QVERIFY(wlCopy({QStringLiteral("https://after.example/")}));
        QCOMPARE(readUntil(*clipboard, QStringLiteral("https://after.example/")).text,
                 QStringLiteral("https://after.example/"));
    }
};

int main(int argc, char *argv[])
{
    HeadlessCompositor compositor(HeadlessCompositor::Sway);
    if (compositor.start())
        sway = &compositor;
    else
        qWarning("headless sway: %s", compositor.why().c_str());
    QGuiApplication app(argc, argv);
    TestWaylandClipboard test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_waylandclipboard.moc"
