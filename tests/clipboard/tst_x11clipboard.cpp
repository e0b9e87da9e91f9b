// Reading the clipboard under a real X server, with real owners: xclip, and a test owner for the owners
// that answer late, take the clipboard again or leave in the middle of a transfer.
//
// The read limit is exercised only with owners that are late on purpose (stopped, or holding the request
// until the test lets it go). Texts are checked with a limit the slowest machine meets, so that a large
// transfer on a busy machine is never mistaken for a late owner.
#include "platform/x11/x11clipboard.h"
#include "support/clipboardsources.h"
#include "support/patience.h"
#include "support/x11atoms.h"

#include <QAbstractNativeEventFilter>
#include <QBuffer>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>

#include <csignal>
#include <memory>

using namespace tavik;
using tavik::test::PatienceMs;

namespace {

// The owner of CLIPBOARD as the server sees it, asked on a connection of the test's own.
class SelectionProbe {
public:
    SelectionProbe()
        : m_connection(xcb_connect(nullptr, nullptr)),
          m_clipboard(tavik::test::internAtom(m_connection, "CLIPBOARD"))
    {
    }
    ~SelectionProbe() { xcb_disconnect(m_connection); }
    // Gives a window a property change, whose event carries the server's current time.
    void touch(xcb_window_t window)
    {
        const char value = 1;
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, m_clipboard, XCB_ATOM_STRING, 8, 1,
                            &value);
        xcb_flush(m_connection);
    }
    xcb_window_t owner() const { return tavik::test::selectionOwner(m_connection, m_clipboard); }

private:
    xcb_connection_t *m_connection;
    xcb_atom_t m_clipboard = XCB_NONE;
};

QByteArray pngBytes()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// At least `bytes` of text with multi-byte characters, so that transfer chunks split characters; less
// than one line more.
QByteArray largeText(qsizetype bytes)
{
    const QByteArray line = QStringLiteral("http://example.com/é東京/🙂 %1\n").toUtf8();
    QByteArray text;
    text.reserve(bytes + line.size());
    while (text.size() < bytes)
        text += line;
    return text;
}

// The test process's resident memory, reader thread included.
qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// Tells when the application has handled a property change of one window: Qt takes the time of the
// events it handles as the time of its next clipboard copy.
class PropertyChangeSeen : public QAbstractNativeEventFilter {
public:
    explicit PropertyChangeSeen(xcb_window_t window) : m_window(window)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~PropertyChangeSeen() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if (type == "xcb_generic_event_t" && (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
            reinterpret_cast<const xcb_property_notify_event_t *>(event)->window == m_window)
            seen = true;
        return false;
    }
    bool seen = false;

private:
    xcb_window_t m_window;
};

} // namespace

class TestX11Clipboard : public QObject {
    Q_OBJECT

    std::unique_ptr<SelectionProbe> m_probe;
    tavik::test::ClipboardSources m_owners;

    // Starts an owner and waits until it holds the clipboard.
    QProcess *startOwner(const QString &program, const QStringList &arguments, const QByteArray &input = {},
                         bool closeInput = true)
    {
        const xcb_window_t before = m_probe->owner();
        auto process = std::make_unique<QProcess>();
        // xclip tells on stderr that it is waiting; only the test owner has something to say.
        if (program == QLatin1String("xclip"))
            process->setStandardErrorFile(QProcess::nullDevice());
        else
            process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(program, arguments);
        if (!process->waitForStarted(PatienceMs))
            return nullptr;
        if (!input.isEmpty())
            process->write(input);
        if (closeInput)
            process->closeWriteChannel();
        QElapsedTimer waited;
        waited.start();
        while (m_probe->owner() == before || m_probe->owner() == XCB_NONE) {
            if (waited.elapsed() > PatienceMs || process->state() != QProcess::Running)
                return nullptr;
            QTest::qWait(5);
        }
        return m_owners.keep(std::move(process));
    }

    QProcess *xclip(const QByteArray &data, const QString &target = QString())
    {
        QStringList arguments = {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                 QStringLiteral("-quiet")};
        if (!target.isEmpty())
            arguments << QStringLiteral("-t") << target;
        return startOwner(QStringLiteral("xclip"), arguments, data);
    }

    QProcess *testOwner(const QStringList &arguments, bool keepInputOpen = false)
    {
        return startOwner(qEnvironmentVariable("TAVIK_TEST_SELECTION_OWNER"), arguments, {}, !keepInputOpen);
    }

    // Reads until an answer comes: with the product's short limit a busy machine may need more than one
    // read even for a small text.
    static ClipboardRead readAnswered(X11Clipboard &clipboard)
    {
        QElapsedTimer waited;
        waited.start();
        ClipboardRead read = clipboard.text();
        while (!read.ok && waited.elapsed() < PatienceMs) {
            QTest::qWait(20);
            read = clipboard.text();
        }
        return read;
    }

    void stopOwners() { m_owners.endAll(); }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_probe = std::make_unique<SelectionProbe>();
        QVERIFY(X11Clipboard().readsSelectionDirectly());
    }

    void cleanup()
    {
        stopOwners();
        QGuiApplication::clipboard()->clear();
        QTRY_COMPARE_WITH_TIMEOUT(m_probe->owner(), xcb_window_t(XCB_NONE), PatienceMs);
    }

    void textOfAnotherProgram_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("reuseUnchanged");
        QTest::addColumn<bool>("tooLong");

        const QByteArray invalid("ok \xff\xfe \xc3 end");
        const QString nonAscii =
            QStringLiteral("Grüße aus Åre — 東京 🙂\r\nhttp://例え.jp/パス");
        // Just below the bound, in many chunks; and a text of 10 MB, which is no address.
        const QByteArray large = largeText(qsizetype(X11Clipboard::MaxTextBytes) - 64);
        QVERIFY(large.size() <= qsizetype(X11Clipboard::MaxTextBytes));
        const QByteArray huge = largeText(10 * 1024 * 1024);
        for (const bool reuse : {true, false}) {
            const char *suffix = reuse ? "" : ", transferred every time";
            QTest::addRow("small%s", suffix) << QByteArray("http://www.example.com/") << QString()
                                             << QStringLiteral("http://www.example.com/") << reuse << false;
            QTest::addRow("non-ASCII%s", suffix)
                << nonAscii.toUtf8() << QString() << nonAscii << reuse << false;
            QTest::addRow("4 MB%s", suffix)
                << large << QString() << QString::fromUtf8(large) << reuse << false;
            // xclip loses requests that come while it sends in pieces: a text too long is checked where
            // the second read does not ask it again.
            if (reuse)
                QTest::addRow("10 MB") << huge << QString() << QString() << reuse << true;
            QTest::addRow("invalid UTF-8%s", suffix)
                << invalid << QString() << QString::fromUtf8(invalid) << reuse << false;
            QTest::addRow("picture only%s", suffix)
                << pngBytes() << QStringLiteral("image/png") << QString() << reuse << false;
            QTest::addRow("Latin-1 STRING only%s", suffix)
                << QByteArray("caf\xe9") << QStringLiteral("STRING") << QStringLiteral("café") << reuse
                << false;
        }
    }

    void textOfAnotherProgram()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, target);
        QFETCH(QString, expected);
        QFETCH(bool, reuseUnchanged);
        QFETCH(bool, tooLong);

        // Every read must bring the whole text: the limit is one no transfer reaches, however slow.
        X11Clipboard clipboard({PatienceMs, reuseUnchanged});
        QVERIFY(xclip(bytes, target));
        for (int i = 0; i < 2; ++i) { // unchanged: the same again, however it is obtained
            const ClipboardRead read = clipboard.text();
            QVERIFY(read.ok);
            QCOMPARE(read.tooLong, tooLong);
            QCOMPARE(read.text.size(), expected.size());
            QVERIFY(read.text == expected); // no 4 MB dump on failure
        }
    }

    void noOwnerReadsAsEmpty()
    {
        X11Clipboard clipboard;
        QCOMPARE(m_probe->owner(), xcb_window_t(XCB_NONE));
        const ClipboardRead read = readAnswered(clipboard);
        QVERIFY(read.ok);
        QCOMPARE(read.text, QString());
    }

    void eachNewOwnerIsRead()
    {
        // A, B, A again, then the owner leaves: every change is seen, nothing stale comes back.
        X11Clipboard clipboard;
        QProcess *a = xclip("http://a.example/");
        QVERIFY(a);
        QCOMPARE(readAnswered(clipboard).text, QStringLiteral("http://a.example/"));
        QVERIFY(xclip("http://b.example/"));
        QCOMPARE(readAnswered(clipboard).text, QStringLiteral("http://b.example/"));
        QProcess *again = xclip("http://a.example/");
        QVERIFY(again);
        QCOMPARE(readAnswered(clipboard).text, QStringLiteral("http://a.example/"));
        again->kill();
        again->waitForFinished(PatienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_probe->owner(), xcb_window_t(XCB_NONE), PatienceMs);
        const ClipboardRead read = readAnswered(clipboard);
        QVERIFY(read.ok);
        QCOMPARE(read.text, QString());
    }

    void ownerTakingTheClipboardAgainIsReadAgain()
    {
        // The same window takes the clipboard with new text: the text kept from before must not be used.
        X11Clipboard clipboard;
        QProcess *owner = testOwner({QStringLiteral("reassert"), QStringLiteral("first")}, true);
        QVERIFY(owner);
        QCOMPARE(readAnswered(clipboard).text, QStringLiteral("first"));
        QCOMPARE(readAnswered(clipboard).text, QStringLiteral("first"));
        QByteArray said;
        QTRY_COMPARE_WITH_TIMEOUT((said += owner->readAllStandardOutput()).count("owned"), 1, PatienceMs);
        owner->write("second\n");
        QTRY_COMPARE_WITH_TIMEOUT((said += owner->readAllStandardOutput()).count("owned"), 2, PatienceMs);
        QCOMPARE(readAnswered(clipboard).text, QStringLiteral("second"));
    }

    void stoppedOwnerDoesNotHoldUpTheCaller()
    {
        X11Clipboard clipboard;
        QProcess *owner = xclip("http://stopped.example/");
        QVERIFY(owner);
        QCOMPARE(readAnswered(clipboard).text, QStringLiteral("http://stopped.example/"));
        // A new owner that stops before it can answer.
        QProcess *stopped = xclip("http://later.example/");
        QVERIFY(stopped);
        QCOMPARE(::kill(pid_t(stopped->processId()), SIGSTOP), 0);

        for (int i = 0; i < 3; ++i) {
            QElapsedTimer took;
            took.start();
            const ClipboardRead read = clipboard.text();
            QVERIFY(!read.ok);
            QCOMPARE(read.text, QString());
            // Qt's own read would wait about 15 s here; anything near that is a hang.
            QVERIFY2(took.elapsed() < 5000, qPrintable(QString::number(took.elapsed())));
        }

        // Once it answers, its text comes.
        QCOMPARE(::kill(pid_t(stopped->processId()), SIGCONT), 0);
        QCOMPARE(readAnswered(clipboard).text, QStringLiteral("http://later.example/"));
    }

    // Waits until a holding owner has said "asked" `count` times in all.
    static bool askedTimes(QProcess *owner, QByteArray &said, int count)
    {
        QElapsedTimer waited;
        waited.start();
        while ((said += owner->readAllStandardOutput()).count("asked") < count) {
            if (waited.elapsed() > PatienceMs || owner->state() != QProcess::Running)
                return false;
            owner->waitForReadyRead(100);
        }
        return said.count("asked") == count;
    }

    void lateAnswerBelongsToItsOwnRead()
    {
        X11Clipboard clipboard;
        QProcess *late = testOwner({QStringLiteral("held"), QStringLiteral("http://late.example/")}, true);
        QVERIFY(late);
        QVERIFY(!clipboard.text().ok);
        QByteArray said;
        QVERIFY(askedTimes(late, said, 1));
        // Another program copies before the late answer arrives; the late text must never be taken for it.
        QVERIFY(xclip("http://now.example/"));
        QCOMPARE(readAnswered(clipboard).text, QStringLiteral("http://now.example/"));
        // The late owner answers now and leaves; its answer reaches the reader before any later read.
        late->write("\n");
        QVERIFY(late->waitForFinished(PatienceMs));
        for (int i = 0; i < 3; ++i) {
            const ClipboardRead read = readAnswered(clipboard);
            QVERIFY(read.ok);
            QCOMPARE(read.text, QStringLiteral("http://now.example/"));
        }
    }

    void lateAnswerOfTheSameOwnerIsKept()
    {
        X11Clipboard clipboard;
        QProcess *slow = testOwner({QStringLiteral("held"), QStringLiteral("http://slow.example/")}, true);
        QVERIFY(slow);
        QVERIFY(!clipboard.text().ok);
        QByteArray said;
        QVERIFY(askedTimes(slow, said, 1));
        // Reads while the owner still holds the answer give up at once, without asking again.
        QVERIFY(!clipboard.text().ok);
        slow->write("\n");
        QCOMPARE(readAnswered(clipboard).text, QStringLiteral("http://slow.example/"));
        QCOMPARE(readAnswered(clipboard).text, QStringLiteral("http://slow.example/"));
        QVERIFY(askedTimes(slow, said, 1)); // the answer came from the one request, kept
    }

    void ownerLeavingMidTransfer()
    {
        X11Clipboard clipboard;
        QProcess *owner = testOwner({QStringLiteral("incr-dies"), QStringLiteral("5000000")});
        QVERIFY(owner);
        QElapsedTimer took;
        took.start();
        const ClipboardRead read = clipboard.text();
        QVERIFY2(took.elapsed() < 5000, qPrintable(QString::number(took.elapsed())));
        QVERIFY(!read.ok || read.text.isEmpty());
        QVERIFY(owner->waitForFinished(PatienceMs));
        QTRY_COMPARE_WITH_TIMEOUT(m_probe->owner(), xcb_window_t(XCB_NONE), PatienceMs);
        const ClipboardRead after = readAnswered(clipboard);
        QVERIFY(after.ok);
        QCOMPARE(after.text, QString());
    }

    void textOfOneProperty_data()
    {
        QTest::addColumn<qulonglong>("bytes");
        QTest::addColumn<bool>("tooLong");
        QTest::newRow("at the bound") << qulonglong(X11Clipboard::MaxTextBytes) << false;
        QTest::newRow("one byte more") << qulonglong(X11Clipboard::MaxTextBytes + 1) << true;
    }

    void textOfOneProperty()
    {
        // An owner may put a text of any size in one property instead of an incremental transfer.
        QFETCH(qulonglong, bytes);
        QFETCH(bool, tooLong);
        X11Clipboard clipboard({PatienceMs, true});
        QVERIFY(testOwner({QStringLiteral("plain"), QString::number(bytes)}));
        const ClipboardRead read = clipboard.text();
        QVERIFY(read.ok);
        QCOMPARE(read.tooLong, tooLong);
        QCOMPARE(read.text.size(), tooLong ? 0 : qsizetype(bytes));
    }

    void endlessTransferKeepsMemoryFlat_data()
    {
        // The size an incremental transfer announces is only a lower bound: the chunks are counted too.
        QTest::addColumn<QString>("announced");
        QTest::newRow("announces a small text") << QStringLiteral("1000");
        QTest::newRow("announces 4 GB") << QStringLiteral("4294967295");
    }

    void endlessTransferKeepsMemoryFlat()
    {
        QFETCH(QString, announced);
        // Far more than the bound lets in, far less than what an owner that is never stopped sends.
        constexpr qint64 Allowed = 64 * 1024 * 1024;
        X11Clipboard clipboard;
        QVERIFY(xclip("http://before.example/"));
        QCOMPARE(readAnswered(clipboard).text, QStringLiteral("http://before.example/"));
        const qint64 before = residentBytes();
        QVERIFY(before > 0);

        QProcess *owner = testOwner({QStringLiteral("incr-endless"), announced});
        QVERIFY(owner);
        // Reads with the product's short limit, as the watcher's ticks do, until one tells the text is too
        // long; the memory is looked at all along.
        ClipboardRead read;
        qint64 grown = 0;
        QDeadlineTimer deadline(PatienceMs);
        do {
            QTest::qWait(20);
            read = clipboard.text();
            grown = std::max(grown, residentBytes() - before);
        } while (!read.tooLong && grown <= Allowed && !deadline.hasExpired());
        QVERIFY2(grown <= Allowed, qPrintable(QStringLiteral("grew by %1 bytes").arg(grown)));
        QVERIFY(read.ok);
        QVERIFY(read.tooLong);
        QCOMPARE(read.text, QString());

        // The reader stops listening, the owner sees the window go, having sent no more than the reader
        // drains: the rest of a text too long is taken without being kept, up to a bound of its own.
        QByteArray said;
        QDeadlineTimer told(PatienceMs);
        while (!(said += owner->readAllStandardOutput()).contains("dropped") && !told.hasExpired())
            owner->waitForReadyRead(100);
        const QByteArray dropped = said.mid(said.indexOf("dropped ") + 8).split('\n').value(0);
        QVERIFY2(said.contains("dropped"), said.constData());
        const qulonglong sent = dropped.toULongLong();
        qInfo("owner sent %llu bytes before it was dropped; resident memory grew by at most %lld bytes", sent,
              grown);
        QVERIFY(sent <= X11Clipboard::MaxDrainBytes + 200000);

        // While the owner holds the clipboard, its text stays too long without asking it again.
        for (int i = 0; i < 3; ++i) {
            read = clipboard.text();
            QVERIFY(read.ok && read.tooLong);
        }
        owner->waitForReadyRead(200);
        said += owner->readAllStandardOutput();
        QCOMPARE(said.count("asked"), 1);
        QVERIFY(residentBytes() - before <= Allowed);

        // The next copy is read.
        QVERIFY(xclip("http://next.example/"));
        read = readAnswered(clipboard);
        QVERIFY(!read.tooLong);
        QCOMPARE(read.text, QStringLiteral("http://next.example/"));
    }

    void wizardsOwnCopy()
    {
        X11Clipboard clipboard;
        QVERIFY(xclip("http://other.example/"));
        QCOMPARE(readAnswered(clipboard).text, QStringLiteral("http://other.example/"));

        // Qt takes the clipboard with the time of the last event it saw: a user's copy comes with a key
        // press or a click. Give it an event of now.
        QWindow window;
        window.resize(10, 10);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, PatienceMs));
        PropertyChangeSeen change(xcb_window_t(window.winId()));
        m_probe->touch(xcb_window_t(window.winId()));
        QTRY_VERIFY_WITH_TIMEOUT(change.seen, PatienceMs);

        const QString own = QStringLiteral("http://own.example/ Åre 🙂");
        QGuiApplication::clipboard()->setText(own);
        for (int i = 0; i < 2; ++i) {
            const ClipboardRead read = clipboard.text();
            QVERIFY(read.ok);
            QCOMPARE(read.text, own);
        }
        QGuiApplication::clipboard()->setText(QStringLiteral("http://own.example/2"));
        QCOMPARE(clipboard.text().text, QStringLiteral("http://own.example/2"));

        // Another program copies: the wizard's copy is no longer the answer.
        QVERIFY(xclip("http://after.example/"));
        QTRY_COMPARE_WITH_TIMEOUT(clipboard.text().text, QStringLiteral("http://after.example/"), PatienceMs);
    }
};

QTEST_MAIN(TestX11Clipboard)
#include "tst_x11clipboard.moc"
