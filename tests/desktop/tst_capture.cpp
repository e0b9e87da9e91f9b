// Competitor capture on a real X server: another program (xclip) owns the clipboard, the wizard reads
// it through its own X connection, decodes, unwraps, appends, counts and announces.
#include "capture/clipboardwatcher.h"
#include "platform/x11clipboard.h"
#include "support/fakes.h"
#include "support/require.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryFile>
#include <QTest>
#include <csignal>

using namespace tavik;
using namespace tavik::test;

namespace {

// Puts `data` on the clipboard from another program and waits until the wizard's reader sees it.
class ClipboardOwner {
public:
    ~ClipboardOwner() { stop(); }

    void copy(const QByteArray &data, const QString &type = QStringLiteral("UTF8_STRING"))
    {
        stop();
        m_file = std::make_unique<QTemporaryFile>();
        QVERIFY(m_file->open());
        m_file->write(data);
        m_file->flush();
        // -quiet keeps xclip in the foreground, so its process can be stopped and killed.
        m_process.start(QStringLiteral("xclip"),
                        {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                         QStringLiteral("-t"), type, QStringLiteral("-i"), m_file->fileName()});
        QVERIFY(m_process.waitForStarted());
    }

    void freeze() { ::kill(pid_t(m_process.processId()), SIGSTOP); }
    void thaw() { ::kill(pid_t(m_process.processId()), SIGCONT); }

    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            thaw();
            m_process.kill();
            m_process.waitForFinished();
        }
    }

private:
    QProcess m_process;
    std::unique_ptr<QTemporaryFile> m_file;
};

} // namespace

class TestCapture : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void snapshotOnEntry();
    void sequences_data();
    void sequences();
    void unwrap_data();
    void unwrap();
    void multiLineTextKeepsItsLines();
    void userEditedList();
    void announcements();
    void frozenOwnerDoesNotFreezeTheWizard();
    void largeText();
    void realTimerCaptures();

private:
    // Copies and waits for the reader to see the new text (or `expected`), then runs one tick.
    void copyAndTick(const QByteArray &data, const QString &type = QStringLiteral("UTF8_STRING"));
    QStringList listLines() const;

    std::unique_ptr<X11Clipboard> m_clipboard;
    std::unique_ptr<WizardFixture> m_f;
    ClipboardOwner m_owner;
};

void TestCapture::initTestCase()
{
    TAVIK_REQUIRE(QGuiApplication::platformName() == QLatin1String("xcb"), "the X server");
}

void TestCapture::init()
{
    m_owner.copy("nothing yet");
    m_clipboard = std::make_unique<X11Clipboard>();
    QVERIFY(m_clipboard->readsSelectionDirectly());
    QTRY_COMPARE(m_clipboard->text().text, QStringLiteral("nothing yet"));
    m_f = std::make_unique<WizardFixture>(WizardFixture::testConfig(), m_clipboard.get());
    m_f->start();
    m_f->click(1);
    m_f->window().FrameText[1]->setText(QStringLiteral("http://www.my-shop.example/"));
    m_f->click(1);
    QCOMPARE(int(m_f->state().CurrentStep), 2);
    // The timer would look by itself every half second; the test ticks by hand.
    m_f->window().FormScroller->setInterval(0);
}

void TestCapture::cleanup()
{
    m_f.reset();
    m_clipboard.reset();
    m_owner.stop();
}

void TestCapture::copyAndTick(const QByteArray &data, const QString &type)
{
    m_owner.copy(data, type);
    const bool text = type == QLatin1String("UTF8_STRING");
    const QString expected = text ? QString::fromUtf8(data) : QString();
    QTRY_COMPARE_WITH_TIMEOUT(m_clipboard->text().text, expected, 10000);
    m_f->wizard->FormScroller_Timer();
}

QStringList TestCapture::listLines() const
{
    const QString text = m_f->window().FrameText[2]->text();
    return text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n"));
}

void TestCapture::snapshotOnEntry()
{
    // What was on the clipboard as the page was entered is never captured, not even when copied again.
    m_f.reset();
    m_owner.copy("http://www.my-shop.example/");
    QTRY_COMPARE(m_clipboard->text().text, QStringLiteral("http://www.my-shop.example/"));
    m_f = std::make_unique<WizardFixture>(WizardFixture::testConfig(), m_clipboard.get());
    m_f->start();
    m_f->click(1);
    m_f->window().FrameText[1]->setText(QStringLiteral("http://www.my-shop.example/"));
    m_f->click(1);
    m_f->window().FormScroller->setInterval(0);
    m_f->wizard->FormScroller_Timer();
    copyAndTick("http://www.my-shop.example/");
    QCOMPARE(listLines(), QStringList());
    QCOMPARE(m_f->state().CompetitorCount, 0);
    copyAndTick("http://rival.example/");
    QCOMPARE(listLines(), QStringList{"http://rival.example/"});
}

void TestCapture::sequences_data()
{
    QTest::addColumn<QList<QByteArray>>("copies"); // "<picture>" copies an image
    QTest::addColumn<QStringList>("list");

    QTest::newRow("same text twice") << QList<QByteArray>{"http://a.example/", "http://a.example/"}
                                     << QStringList{"http://a.example/"};
    QTest::newRow("A B A") << QList<QByteArray>{"http://a.example/", "http://b.example/", "http://a.example/"}
                           << QStringList{"http://a.example/", "http://b.example/", "http://a.example/"};
    QTest::newRow("A picture A") << QList<QByteArray>{"http://a.example/", "<picture>", "http://a.example/"}
                                 << QStringList{"http://a.example/", "http://a.example/"};
    QTest::newRow("filter") << QList<QByteArray>{"www.no-scheme.example/page", "http:no-slash.example",
                                                 "http%3A%2F%2Fencoded-slashes.example", "just words",
                                                 "HTTP://CAPS.EXAMPLE/"}
                            << QStringList{"HTTP://CAPS.EXAMPLE/"};
    QTest::newRow("not Latin-1") << QList<QByteArray>{"https://例え.example/パス?q=%E2%80%99"}
                                 << QStringList{QString::fromUtf8("https://例え.example/パス?q=\u2019")};
}

void TestCapture::sequences()
{
    QFETCH(QList<QByteArray>, copies);
    QFETCH(QStringList, list);
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    for (const QByteArray &copy : copies) {
        if (copy == "<picture>")
            copyAndTick(png, QStringLiteral("image/png"));
        else
            copyAndTick(copy);
    }
    QCOMPARE(listLines(), list);
    QCOMPARE(m_f->state().CompetitorCount, int(list.size()));
}

void TestCapture::unwrap_data()
{
    QTest::addColumn<QByteArray>("copied");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("balloon");

    QTest::newRow("search redirect")
        << QByteArray(
               "https://www.google.com/url?sa=t&rct=j&q=&esrc=s&source=web&cd=3&cad=rja&uact=8&ved=2ahUKEwj"
               "&url=https%3A%2F%2Fwww.rival-shop.example%2Fproducts%2Fwidgets.html&usg=AOvVaw0abc")
        << "https://www.rival-shop.example/products/widgets.html"
        << "Added New Competitor URL:\r\n\"https://www.rival-shop.example/products/widgets.html\"";
    QTest::newRow("%26 inside the target stays in it")
        << QByteArray(
               "https://www.google.com/url?q=x&url=https%3A%2F%2Frival.example%2Fa%3Fx%3D1%26y%3D2&ved=1")
        << "https://rival.example/a?x=1&y=2"
        << "Added New Competitor URL:\r\n\"https://rival.example/a?x=1&y=2\"";
    QTest::newRow("returnurl= counts")
        << QByteArray("http://login.example/?ReturnUrl=http%3A%2F%2Ftarget.example%2F&lang=en")
        << "http://target.example/"
        << "Added New Competitor URL:\r\n\"http://target.example/\"";
    QTest::newRow("url= without &")
        << QByteArray("http://x.example/?url=http%3A%2F%2Fy.example%2F")
        << "http://x.example/?url=http://y.example/"
        << "Added New Competitor URL:\r\n\"http://x.example/?url=http://y.example/\"";
    QTest::newRow("url=& gives an empty line")
        << QByteArray("http://x.example/?url=&y=1") << QString() << "Added New Competitor URL:\r\n\"\"";
}

void TestCapture::unwrap()
{
    QFETCH(QByteArray, copied);
    QFETCH(QString, line);
    QFETCH(QString, balloon);
    m_f->window().FrameText[2]->setText(QStringLiteral("typed.example"));
    copyAndTick(copied);
    QCOMPARE(listLines(), (QStringList{"typed.example", line}));
    QCOMPARE(m_f->state().CompetitorCount, 1);
    QCOMPARE(m_f->state().ClipboardText[1], line);
    QVERIFY(m_f->state().TrayShown);
    const NotifyIconData &record = m_f->tray.calls.last().record;
    QCOMPARE(NotifyIconData::fieldText(record.szInfoTitle), QStringLiteral("Tavik Wizard (1)"));
    QCOMPARE(NotifyIconData::fieldText(record.szInfo), balloon.left(255));
    QCOMPARE(NotifyIconData::fieldText(record.szTip), QStringLiteral("Tavik Wizard"));
}

void TestCapture::multiLineTextKeepsItsLines()
{
    // Programs here copy lines with LF; the list shows them as lines and reads them with CR-LF.
    copyAndTick("see these:\nhttp://one.example/\nhttp://two.example/");
    QCOMPARE(listLines(), (QStringList{"see these:", "http://one.example/", "http://two.example/"}));
    copyAndTick("http://three.example/");
    QCOMPARE(m_f->window().FrameText[2]->plainTextEdit()->blockCount(), 4);
    // Its breaks count on Continue like typed ones: 3 + 6 more lines make ten.
    m_f->window().FrameText[2]->setText(m_f->window().FrameText[2]->text() +
                                        QStringLiteral("\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9"));
    m_f->click(1);
    QCOMPARE(int(m_f->state().CurrentStep), 3);
}

void TestCapture::userEditedList()
{
    copyAndTick("http://a.example/");
    m_f->window().FrameText[2]->setText(QString());
    copyAndTick("http://b.example/");
    QCOMPARE(listLines(), QStringList{"http://b.example/"});
    m_f->window().FrameText[2]->setText(QStringLiteral("http://b.example/\r\nmy own"));
    copyAndTick("http://c.example/");
    QCOMPARE(listLines(), (QStringList{"http://b.example/", "my own", "http://c.example/"}));
    // Copying a line of the list itself appends it once more.
    copyAndTick("my own http://b.example/");
    QCOMPARE(listLines().size(), 4);
    QCOMPARE(m_f->state().CompetitorCount, 4);
}

void TestCapture::announcements()
{
    copyAndTick("http://a.example/");
    copyAndTick("http://b.example/");
    QCOMPARE(m_f->tray.calls.size(), 2);
    QCOMPARE(m_f->tray.calls[0].message, TrayMessage::Add);
    QCOMPARE(m_f->tray.calls[1].message, TrayMessage::Modify);
    // Unticked: captured and counted, not announced; the icon stays.
    m_f->window().FrameCheck[0]->setValue(0);
    copyAndTick("http://c.example/");
    QCOMPARE(m_f->tray.calls.size(), 2);
    QCOMPARE(m_f->state().CompetitorCount, 3);
    QVERIFY(m_f->state().TrayShown);
    // Ticked again: the next capture modifies the icon, and the count goes on.
    m_f->window().FrameCheck[0]->setValue(1);
    copyAndTick("http://d.example/");
    QCOMPARE(m_f->tray.calls.last().message, TrayMessage::Modify);
    QCOMPARE(NotifyIconData::fieldText(m_f->tray.calls.last().record.szInfoTitle),
             QStringLiteral("Tavik Wizard (4)"));
    // Leaving the page removes the icon; coming back, the next capture adds it again.
    m_f->click(2);
    QCOMPARE(m_f->tray.calls.last().message, TrayMessage::Delete);
    m_f->window().FrameText[1]->setText(QStringLiteral("http://www.my-shop.example/"));
    m_f->click(1);
    m_f->window().FormScroller->setInterval(0);
    copyAndTick("http://e.example/");
    QCOMPARE(m_f->tray.calls.last().message, TrayMessage::Add);
    QCOMPARE(NotifyIconData::fieldText(m_f->tray.calls.last().record.szInfoTitle),
             QStringLiteral("Tavik Wizard (5)"));
}

void TestCapture::frozenOwnerDoesNotFreezeTheWizard()
{
    copyAndTick("http://a.example/");
    m_owner.copy("http://frozen.example/");
    QTRY_COMPARE(m_clipboard->text().text, QStringLiteral("http://frozen.example/"));
    // A new owner that stops answering: reads give up, nothing is captured.
    m_owner.copy("http://stopped.example/");
    QTest::qWait(200);
    m_owner.freeze();
    // Another owner took over from the first, so the reader must ask the frozen one.
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 3; ++i)
        m_f->wizard->FormScroller_Timer();
    qInfo("three ticks with a frozen owner took %lld ms", timer.elapsed());
    QCOMPARE(listLines(), QStringList{"http://a.example/"});
    m_owner.thaw();
    QTRY_COMPARE_WITH_TIMEOUT(m_clipboard->text().text, QStringLiteral("http://stopped.example/"), 10000);
    m_f->wizard->FormScroller_Timer();
    QCOMPARE(listLines(), (QStringList{"http://a.example/", "http://stopped.example/"}));
}

void TestCapture::largeText()
{
    // A megabyte-long address is captured whole, and the window keeps answering.
    QByteArray big = "http://big.example/";
    big += QByteArray(1024 * 1024 - big.size(), 'x');
    m_owner.copy(big);
    QTRY_COMPARE_WITH_TIMEOUT(m_clipboard->text().text.size(), big.size(), 20000);
    QElapsedTimer tick;
    tick.start();
    m_f->wizard->FormScroller_Timer();
    qInfo("capturing 1 MB took %lld ms", tick.elapsed());
    QCOMPARE(m_f->state().CompetitorCount, 1);
    QCOMPARE(m_f->window().FrameText[2]->text().size(), big.size());

    // Ten megabytes is no address: seen, not captured, and the next copy is captured as usual.
    QByteArray huge = "http://huge.example/";
    huge += QByteArray(10 * 1024 * 1024 - huge.size(), 'y');
    m_owner.copy(huge);
    QTRY_COMPARE_WITH_TIMEOUT(m_clipboard->text().text.size(), huge.size(), 20000);
    tick.restart();
    m_f->wizard->FormScroller_Timer();
    m_f->wizard->FormScroller_Timer();
    qInfo("two ticks with 10 MB took %lld ms", tick.elapsed());
    QCOMPARE(m_f->state().CompetitorCount, 1);
    QCOMPARE(m_f->state().ClipboardText[0].size(), huge.size());
    copyAndTick("http://after.example/");
    QCOMPARE(m_f->state().CompetitorCount, 2);
    QVERIFY(m_f->window().FrameText[2]->text().endsWith(QStringLiteral("\r\nhttp://after.example/")));
}

void TestCapture::realTimerCaptures()
{
    m_f->window().FormScroller->setInterval(500);
    m_owner.copy("http://by-the-timer.example/");
    QTRY_COMPARE_WITH_TIMEOUT(listLines(), QStringList{"http://by-the-timer.example/"}, 10000);
}

QTEST_MAIN(TestCapture)
#include "tst_capture.moc"
