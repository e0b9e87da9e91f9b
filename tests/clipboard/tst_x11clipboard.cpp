// Reading the clipboard under a real X server, with real owners: xclip, and a test owner for the owners
// that answer late, take the clipboard again or leave in the middle of a transfer.
#include "platform/x11clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>

#include <csignal>
#include <memory>

using namespace tavik;

namespace {

// The owner of CLIPBOARD as the server sees it, asked on a connection of the test's own.
class SelectionProbe {
public:
    SelectionProbe() : m_connection(xcb_connect(nullptr, nullptr))
    {
        const char name[] = "CLIPBOARD";
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, sizeof name - 1, name), nullptr);
        m_clipboard = reply ? reply->atom : XCB_NONE;
        free(reply);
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
    xcb_window_t owner() const
    {
        xcb_get_selection_owner_reply_t *reply = xcb_get_selection_owner_reply(
            m_connection, xcb_get_selection_owner(m_connection, m_clipboard), nullptr);
        const xcb_window_t window = reply ? reply->owner : XCB_NONE;
        free(reply);
        return window;
    }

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

// About 10 MB of text with multi-byte characters, so that transfer chunks split characters.
QByteArray largeText()
{
    const QByteArray line = QStringLiteral("http://example.com/é東京/🙂 %1\n").toUtf8();
    QByteArray text;
    text.reserve(10 * 1024 * 1024 + line.size());
    for (int i = 0; text.size() < 10 * 1024 * 1024; ++i)
        text += line;
    return text;
}

} // namespace

class TestX11Clipboard : public QObject {
    Q_OBJECT

    std::unique_ptr<SelectionProbe> probe;
    std::vector<std::unique_ptr<QProcess>> owners;

    // Starts an owner and waits until it holds the clipboard.
    QProcess *startOwner(const QString &program, const QStringList &arguments, const QByteArray &input = {},
                         bool closeInput = true)
    {
        const xcb_window_t before = probe->owner();
        auto process = std::make_unique<QProcess>();
        // xclip tells on stderr that it is waiting; only the test owner has something to say.
        if (program == QLatin1String("xclip"))
            process->setStandardErrorFile(QProcess::nullDevice());
        else
            process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(program, arguments);
        if (!process->waitForStarted(5000))
            return nullptr;
        if (!input.isEmpty())
            process->write(input);
        if (closeInput)
            process->closeWriteChannel();
        QElapsedTimer waited;
        waited.start();
        while (probe->owner() == before || probe->owner() == XCB_NONE) {
            if (waited.elapsed() > 10000 || process->state() != QProcess::Running)
                return nullptr;
            QTest::qWait(5);
        }
        owners.push_back(std::move(process));
        return owners.back().get();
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

    // Reads until an answer comes: a slow machine may need more than one read for a large text.
    static ClipboardRead readAnswered(X11Clipboard &clipboard)
    {
        QElapsedTimer waited;
        waited.start();
        ClipboardRead read = clipboard.text();
        while (!read.ok && waited.elapsed() < 10000) {
            QTest::qWait(20);
            read = clipboard.text();
        }
        return read;
    }

    void stopOwners()
    {
        for (auto &process : owners) {
            ::kill(pid_t(process->processId()), SIGCONT);
            process->kill();
            process->waitForFinished(5000);
        }
        owners.clear();
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        probe = std::make_unique<SelectionProbe>();
        QVERIFY(X11Clipboard().readsSelectionDirectly());
    }

    void cleanup()
    {
        stopOwners();
        QGuiApplication::clipboard()->clear();
        QTRY_COMPARE(probe->owner(), xcb_window_t(XCB_NONE));
    }

    void textOfAnotherProgram_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("reuseUnchanged");

        const QByteArray invalid("ok \xff\xfe \xc3 end");
        const QString nonAscii =
            QStringLiteral("Grüße aus Åre — 東京 🙂\r\nhttp://例え.jp/パス");
        for (const bool reuse : {true, false}) {
            const char *suffix = reuse ? "" : ", transferred every time";
            QTest::addRow("small%s", suffix) << QByteArray("http://www.example.com/") << QString()
                                             << QStringLiteral("http://www.example.com/") << reuse;
            QTest::addRow("non-ASCII%s", suffix) << nonAscii.toUtf8() << QString() << nonAscii << reuse;
            QTest::addRow("10 MB%s", suffix)
                << largeText() << QString() << QString::fromUtf8(largeText()) << reuse;
            QTest::addRow("invalid UTF-8%s", suffix)
                << invalid << QString() << QString::fromUtf8(invalid) << reuse;
            QTest::addRow("picture only%s", suffix)
                << pngBytes() << QStringLiteral("image/png") << QString() << reuse;
            QTest::addRow("Latin-1 STRING only%s", suffix)
                << QByteArray("caf\xe9") << QStringLiteral("STRING") << QStringLiteral("café") << reuse;
        }
    }

    void textOfAnotherProgram()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, target);
        QFETCH(QString, expected);
        QFETCH(bool, reuseUnchanged);

        X11Clipboard clipboard({150, reuseUnchanged});
        QVERIFY(xclip(bytes, target));
        ClipboardRead read = readAnswered(clipboard);
        QVERIFY(read.ok);
        QCOMPARE(read.text.size(), expected.size());
        QVERIFY(read.text == expected); // no 10 MB dump on failure

        // Unchanged: the same again, however it is obtained.
        read = readAnswered(clipboard);
        QVERIFY(read.ok);
        QVERIFY(read.text == expected);
    }

    void noOwnerReadsAsEmpty()
    {
        X11Clipboard clipboard;
        QCOMPARE(probe->owner(), xcb_window_t(XCB_NONE));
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
        again->waitForFinished();
        QTRY_COMPARE(probe->owner(), xcb_window_t(XCB_NONE));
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
        QTRY_COMPARE((said += owner->readAllStandardOutput()).count("owned"), 1);
        owner->write("second\n");
        QTRY_COMPARE((said += owner->readAllStandardOutput()).count("owned"), 2);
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

    void lateAnswerBelongsToItsOwnRead()
    {
        X11Clipboard clipboard({100, true});
        QVERIFY(testOwner(
            {QStringLiteral("late"), QStringLiteral("600"), QStringLiteral("http://late.example/")}));
        QVERIFY(!clipboard.text().ok);
        // Another program copies before the late answer arrives; the late text must never be taken for it.
        QVERIFY(xclip("http://now.example/"));
        QCOMPARE(readAnswered(clipboard).text, QStringLiteral("http://now.example/"));
        QTest::qWait(800); // the late answer has come and gone
        for (int i = 0; i < 3; ++i) {
            const ClipboardRead read = readAnswered(clipboard);
            QVERIFY(read.ok);
            QCOMPARE(read.text, QStringLiteral("http://now.example/"));
        }
    }

    void lateAnswerOfTheSameOwnerIsKept()
    {
        X11Clipboard clipboard({100, true});
        QVERIFY(testOwner(
            {QStringLiteral("late"), QStringLiteral("400"), QStringLiteral("http://slow.example/")}));
        QVERIFY(!clipboard.text().ok);
        QCOMPARE(readAnswered(clipboard).text, QStringLiteral("http://slow.example/"));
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
        QVERIFY(owner->waitForFinished(5000));
        QTRY_COMPARE(probe->owner(), xcb_window_t(XCB_NONE));
        const ClipboardRead after = readAnswered(clipboard);
        QVERIFY(after.ok);
        QCOMPARE(after.text, QString());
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
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        probe->touch(xcb_window_t(window.winId()));
        QTest::qWait(50);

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
        QTRY_COMPARE(clipboard.text().text, QStringLiteral("http://after.example/"));
    }
};

QTEST_MAIN(TestX11Clipboard)
#include "tst_x11clipboard.moc"
