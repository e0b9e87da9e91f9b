// Competitor capture on a real X server: another program (xclip; a GTK 3 program, a Qt program and xsel
// for the way each offers its text) owns the clipboard, the wizard reads it through its own X
// connection, decodes, unwraps, appends, counts and announces.
#include "capture/clipboardwatcher.h"
#include "platform/x11/x11clipboard.h"
#include "support/clipboardsources.h"
#include "support/fakes.h"
#include "support/patience.h"
#include "support/require.h"
#include "support/x11atoms.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTest>
#include <csignal>
#include <xcb/xcb.h>

using namespace tavik;
using namespace tavik::test;

namespace {

// Another program that copies: `data` goes on the clipboard from an xclip of its own, which the test can
// stop (freeze) so that it holds the clipboard without answering.
class ClipboardOwner {
public:
    ClipboardOwner()
        : m_connection(xcb_connect(nullptr, nullptr)), m_clipboard(internAtom(m_connection, "CLIPBOARD"))
    {
    }
    ~ClipboardOwner()
    {
        stop();
        xcb_disconnect(m_connection);
    }

    // Returns once the new xclip holds the clipboard; the one before loses it to it, as with a user's copy.
    bool copy(const QByteArray &data, const QString &type = QStringLiteral("UTF8_STRING"))
    {
        auto file = std::make_unique<QTemporaryFile>();
        if (!file->open())
            return false;
        file->write(data);
        file->flush();
        // -quiet keeps xclip in the foreground, so its process can be stopped and killed.
        if (!start(QStringLiteral("xclip"),
                   {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                    QStringLiteral("-t"), type, QStringLiteral("-i"), file->fileName()}))
            return false;
        m_file = std::move(file);
        return true;
    }

    // Another program that copies as it starts and stays, given `input` on its standard input; returns
    // once it holds the clipboard.
    bool start(const QString &program, const QStringList &arguments, const QByteArray &input = {})
    {
        const xcb_window_t before = owner();
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(program, arguments);
        if (!process->waitForStarted(PatienceMs))
            return false;
        process->write(input);
        process->closeWriteChannel();
        QDeadlineTimer deadline(PatienceMs);
        for (xcb_window_t now = owner(); now == before || now == XCB_NONE; now = owner()) {
            if (deadline.hasExpired() || process->state() != QProcess::Running)
                return false;
            QTest::qWait(5);
        }
        endSource(m_process.get());
        m_process = std::move(process);
        return true;
    }

    // Returns once the owner is stopped, so that nothing asked from now on is answered.
    bool freeze() { return stopSource(m_process.get()); }
    void thaw() { ::kill(pid_t(m_process->processId()), SIGCONT); }

    // Ends the owner and waits until the server has seen it go, so that the next one is surely new.
    void stop()
    {
        if (!m_process)
            return;
        endSource(m_process.get());
        m_process.reset();
        QDeadlineTimer deadline(PatienceMs);
        while (owner() != XCB_NONE && !deadline.hasExpired())
            QTest::qWait(5);
    }

private:
    xcb_window_t owner() const { return selectionOwner(m_connection, m_clipboard); }

    xcb_connection_t *m_connection;
    xcb_atom_t m_clipboard = XCB_NONE;
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QTemporaryFile> m_file;
};

// The wizard's reads of the real reader, counting those it gave up on: a busy machine can make it give up
// on an owner that answers, and a test that means an answered read must know.
class WatchedClipboard : public ClipboardService {
public:
    explicit WatchedClipboard(ClipboardService *reader) : m_reader(reader) {}
    ClipboardRead text() override
    {
        const ClipboardRead read = m_reader->text();
        if (!read.ok)
            ++givenUp;
        return read;
    }
    int givenUp = 0;

private:
    ClipboardService *m_reader;
};

// A tick that waited for an owner the way Qt's own clipboard does would hold the wizard for about 15 s;
// the reader gives up after a fraction of a second. Far below the one, far above the other.
constexpr qint64 AnsweringTickMs = 5000;

} // namespace

class TestCapture : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void snapshotOnEntry();
    void unreadableSnapshotIsTakenByTheFirstReadAfter();
    void sequences_data();
    void sequences();
    void unwrap_data();
    void unwrap();
    void emptyTargetAddsNothing();
    void multiLineTextKeepsItsLines();
    void userEditedList();
    void announcements();
    void frozenOwnerDoesNotFreezeTheWizard();
    void largeText();
    void realTimerCaptures();
    void realOwners_data();
    void realOwners();

private:
    // Copies and waits for the reader to see the new text (or `expected`), then runs one tick.
    void copyAndTick(const QByteArray &data, const QString &type = QStringLiteral("UTF8_STRING"));
    void enterCompetitorPage();
    // Reads until the reader answers with `expected`; each read is made once.
    void waitForText(const QString &expected);
    // One tick whose reads were all answered: then the reader asks nobody until the next read. A tick
    // whose reader gave up must leave everything as it was; the timer would tick again, and so does this.
    void answeredTick();
    // One tick, which must return as a wizard that keeps answering does.
    void answeringTick();
    QStringList listLines() const;

    std::unique_ptr<X11Clipboard> m_clipboard;
    std::unique_ptr<WatchedClipboard> m_reads;
    std::unique_ptr<WizardFixture> m_f;
    ClipboardOwner m_owner;
};

void TestCapture::initTestCase()
{
    TAVIK_REQUIRE(QGuiApplication::platformName() == QLatin1String("xcb"), "the X server");
}

void TestCapture::init()
{
    QVERIFY(m_owner.copy("nothing yet"));
    m_clipboard = std::make_unique<X11Clipboard>();
    m_reads = std::make_unique<WatchedClipboard>(m_clipboard.get());
    QVERIFY(m_clipboard->readsSelectionDirectly());
    waitForText(QStringLiteral("nothing yet"));
    enterCompetitorPage();
    // A snapshot read given up on is taken by the first tick; taken now, the first copy is new.
    if (m_f->state().clipboardSnapshotPending)
        answeredTick();
    QVERIFY(!m_f->state().clipboardSnapshotPending);
}

void TestCapture::enterCompetitorPage()
{
    m_f = std::make_unique<WizardFixture>(WizardFixture::testConfig(), m_reads.get());
    m_f->start();
    m_f->click(Button::Continue);
    m_f->window().fields[Field::Website]->setText(QStringLiteral("http://www.my-shop.example/"));
    m_f->click(Button::Continue);
    QCOMPARE(m_f->state().currentStep, Page::Competitors);
    // The timer would look by itself every half second; the test ticks by hand.
    m_f->window().timer->setInterval(0);
}

void TestCapture::cleanup()
{
    m_f.reset();
    m_reads.reset();
    m_clipboard.reset();
    m_owner.stop();
}

void TestCapture::copyAndTick(const QByteArray &data, const QString &type)
{
    QVERIFY(m_owner.copy(data, type));
    const bool text = type == QLatin1String("UTF8_STRING");
    const QString expected = text ? QString::fromUtf8(data) : QString();
    waitForText(expected);
    answeredTick();
}

void TestCapture::waitForText(const QString &expected)
{
    // Not QTRY_COMPARE: it reads again after its success, and a read given up on there fails it.
    QDeadlineTimer deadline(PatienceMs);
    for (ClipboardRead read = m_clipboard->text(); !read.ok || read.text != expected;
         read = m_clipboard->text()) {
        QVERIFY2(!deadline.hasExpired(),
                 qPrintable(read.ok ? read.text.left(300) : QStringLiteral("no answer")));
        QTest::qWait(20);
    }
}

void TestCapture::answeredTick()
{
    QDeadlineTimer deadline(PatienceMs);
    for (;;) {
        const int givenUp = m_reads->givenUp;
        const QString list = m_f->window().fields[Field::Competitors]->text();
        const QString seen = m_f->state().clipboard.seenText;
        const int count = m_f->state().competitorCount;
        m_f->wizard->onTimerTick();
        if (m_reads->givenUp == givenUp)
            return;
        QCOMPARE(m_f->window().fields[Field::Competitors]->text(), list);
        QCOMPARE(m_f->state().clipboard.seenText, seen);
        QCOMPARE(m_f->state().competitorCount, count);
        QVERIFY2(!deadline.hasExpired(), "the reader gave up on every tick");
    }
}

void TestCapture::answeringTick()
{
    QElapsedTimer took;
    took.start();
    m_f->wizard->onTimerTick();
    QVERIFY2(took.elapsed() < AnsweringTickMs, qPrintable(QStringLiteral("%1 ms").arg(took.elapsed())));
}

QStringList TestCapture::listLines() const
{
    const QString text = m_f->window().fields[Field::Competitors]->text();
    return text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n"));
}

void TestCapture::snapshotOnEntry()
{
    // What was on the clipboard as the page was entered is never captured, not even when copied again.
    m_f.reset();
    QVERIFY(m_owner.copy("http://www.my-shop.example/"));
    waitForText(QStringLiteral("http://www.my-shop.example/"));
    enterCompetitorPage();
    answeredTick();
    copyAndTick("http://www.my-shop.example/");
    QCOMPARE(listLines(), QStringList());
    QCOMPARE(m_f->state().competitorCount, 0);
    copyAndTick("http://rival.example/");
    QCOMPARE(listLines(), QStringList{"http://rival.example/"});
}

void TestCapture::unreadableSnapshotIsTakenByTheFirstReadAfter()
{
    // The program holding the clipboard as the page is entered does not answer: what is on the clipboard
    // is still not captured. The first text read afterwards takes the snapshot's place.
    m_f.reset();
    QVERIFY(m_owner.copy("http://already-there.example/"));
    QVERIFY(m_owner.freeze());
    enterCompetitorPage();
    for (int i = 0; i < 2; ++i)
        answeringTick();
    QCOMPARE(m_f->state().clipboard.seenText, QString());
    m_owner.thaw();
    waitForText(QStringLiteral("http://already-there.example/"));
    for (int i = 0; i < 2; ++i)
        answeredTick();
    QCOMPARE(m_f->state().clipboard.seenText, QStringLiteral("http://already-there.example/"));
    QCOMPARE(listLines(), QStringList());
    QCOMPARE(m_f->state().competitorCount, 0);
    QVERIFY(m_f->tray.calls.isEmpty());
    // From then on copies are captured as usual.
    copyAndTick("http://rival.example/");
    QCOMPARE(listLines(), QStringList{"http://rival.example/"});
    QCOMPARE(m_f->state().competitorCount, 1);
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
    QCOMPARE(m_f->state().competitorCount, int(list.size()));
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
}

void TestCapture::unwrap()
{
    QFETCH(QByteArray, copied);
    QFETCH(QString, line);
    QFETCH(QString, balloon);
    m_f->window().fields[Field::Competitors]->setText(QStringLiteral("typed.example"));
    copyAndTick(copied);
    QCOMPARE(listLines(), (QStringList{"typed.example", line}));
    QCOMPARE(m_f->state().competitorCount, 1);
    QCOMPARE(m_f->state().clipboard.candidate, line);
    QVERIFY(m_f->state().trayShown);
    const NotifyIconData &record = m_f->tray.calls.last().record;
    QCOMPARE(NotifyIconData::fieldText(record.infoTitle), QStringLiteral("Tavik Wizard (1)"));
    QCOMPARE(NotifyIconData::fieldText(record.info), balloon.left(255));
    QCOMPARE(NotifyIconData::fieldText(record.tip), QStringLiteral("Tavik Wizard"));
}

void TestCapture::emptyTargetAddsNothing()
{
    // "url=" directly followed by "&" names no address: no line, no count, no balloon; the next copy
    // is taken as usual.
    m_f->window().fields[Field::Competitors]->setText(QStringLiteral("typed.example"));
    copyAndTick("http://x.example/?url=&y=1");
    QCOMPARE(listLines(), QStringList{"typed.example"});
    QCOMPARE(m_f->state().competitorCount, 0);
    QVERIFY(!m_f->state().trayShown);
    copyAndTick("http://rival.example/");
    QCOMPARE(listLines(), (QStringList{"typed.example", "http://rival.example/"}));
    QCOMPARE(m_f->state().competitorCount, 1);
}

void TestCapture::multiLineTextKeepsItsLines()
{
    // Programs here copy lines with LF; the list shows them as lines and reads them with CR-LF.
    copyAndTick("see these:\nhttp://one.example/\nhttp://two.example/");
    QCOMPARE(listLines(), (QStringList{"see these:", "http://one.example/", "http://two.example/"}));
    copyAndTick("http://three.example/");
    QCOMPARE(m_f->window().fields[Field::Competitors]->plainTextEdit()->blockCount(), 4);
    // Its breaks count on Continue like typed ones: 3 + 6 more lines make ten.
    m_f->window().fields[Field::Competitors]->setText(m_f->window().fields[Field::Competitors]->text() +
                                                      QStringLiteral("\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9"));
    m_f->click(Button::Continue);
    QCOMPARE(m_f->state().currentStep, Page::Setup);
}

void TestCapture::userEditedList()
{
    copyAndTick("http://a.example/");
    m_f->window().fields[Field::Competitors]->setText(QString());
    copyAndTick("http://b.example/");
    QCOMPARE(listLines(), QStringList{"http://b.example/"});
    m_f->window().fields[Field::Competitors]->setText(QStringLiteral("http://b.example/\r\nmy own"));
    copyAndTick("http://c.example/");
    QCOMPARE(listLines(), (QStringList{"http://b.example/", "my own", "http://c.example/"}));
    // Copying a line of the list itself appends it once more: the list is never searched.
    copyAndTick("http://b.example/");
    QCOMPARE(listLines(),
             (QStringList{"http://b.example/", "my own", "http://c.example/", "http://b.example/"}));
    QCOMPARE(m_f->state().competitorCount, 4);
}

void TestCapture::announcements()
{
    copyAndTick("http://a.example/");
    copyAndTick("http://b.example/");
    QCOMPARE(m_f->tray.calls.size(), 2);
    QCOMPARE(m_f->tray.calls[0].message, TrayMessage::Add);
    QCOMPARE(m_f->tray.calls[1].message, TrayMessage::Modify);
    // Unticked: captured and counted, not announced; the icon stays.
    m_f->window().checks[Check::TrayPopup]->setValue(0);
    copyAndTick("http://c.example/");
    QCOMPARE(m_f->tray.calls.size(), 2);
    QCOMPARE(m_f->state().competitorCount, 3);
    QVERIFY(m_f->state().trayShown);
    // Ticked again: the next capture modifies the icon, and the count goes on.
    m_f->window().checks[Check::TrayPopup]->setValue(1);
    copyAndTick("http://d.example/");
    QCOMPARE(m_f->tray.calls.last().message, TrayMessage::Modify);
    QCOMPARE(NotifyIconData::fieldText(m_f->tray.calls.last().record.infoTitle),
             QStringLiteral("Tavik Wizard (4)"));
    // Leaving the page removes the icon; coming back, the next capture adds it again.
    m_f->click(Button::Previous);
    QCOMPARE(m_f->tray.calls.last().message, TrayMessage::Delete);
    m_f->window().fields[Field::Website]->setText(QStringLiteral("http://www.my-shop.example/"));
    m_f->click(Button::Continue);
    m_f->window().timer->setInterval(0);
    answeredTick(); // the snapshot, if its read was given up on
    copyAndTick("http://e.example/");
    QCOMPARE(m_f->tray.calls.last().message, TrayMessage::Add);
    QCOMPARE(NotifyIconData::fieldText(m_f->tray.calls.last().record.infoTitle),
             QStringLiteral("Tavik Wizard (5)"));
}

void TestCapture::frozenOwnerDoesNotFreezeTheWizard()
{
    copyAndTick("http://a.example/");
    // A new owner that stops before anyone has read it: every tick gives up on it and returns. The tick
    // before was answered, so no read is left over to reach it before it stops.
    QVERIFY(m_owner.copy("http://stopped.example/"));
    QVERIFY(m_owner.freeze());
    const int givenUp = m_reads->givenUp;
    for (int i = 0; i < 3; ++i)
        answeringTick();
    QCOMPARE(m_reads->givenUp, givenUp + 3);
    QCOMPARE(listLines(), QStringList{"http://a.example/"});
    QCOMPARE(m_f->state().competitorCount, 1);
    // Once it answers, its text is captured like any other.
    m_owner.thaw();
    waitForText(QStringLiteral("http://stopped.example/"));
    answeredTick();
    QCOMPARE(listLines(), (QStringList{"http://a.example/", "http://stopped.example/"}));
}

void TestCapture::largeText()
{
    // A megabyte-long address is captured whole.
    QByteArray big = "http://big.example/";
    big += QByteArray(1024 * 1024 - big.size(), 'x');
    QVERIFY(m_owner.copy(big));
    waitForText(QString::fromLatin1(big));
    answeredTick();
    QCOMPARE(m_f->state().competitorCount, 1);
    QCOMPARE(m_f->window().fields[Field::Competitors]->text().size(), big.size());

    // Ten megabytes is no address: while it comes and once it is there, every tick returns at once; it is
    // seen, not captured, not even kept, and the next copy is captured as usual.
    QByteArray huge = "http://huge.example/";
    huge += QByteArray(10 * 1024 * 1024 - huge.size(), 'y');
    QVERIFY(m_owner.copy(huge));
    QDeadlineTimer deadline(PatienceMs);
    while (m_f->state().clipboard.seenText == QString::fromLatin1(big) && !deadline.hasExpired()) {
        answeringTick();
        QTest::qWait(20);
    }
    QVERIFY(m_f->state().clipboard.seenText != QString::fromLatin1(big));
    QVERIFY(m_f->state().clipboard.seenText.size() < MaxCaptureChars);
    for (int i = 0; i < 2; ++i)
        answeringTick();
    QCOMPARE(m_f->state().competitorCount, 1);
    QCOMPARE(m_f->window().fields[Field::Competitors]->text().size(), big.size());
    copyAndTick("http://after.example/");
    QCOMPARE(m_f->state().competitorCount, 2);
    QVERIFY(m_f->window().fields[Field::Competitors]->text().endsWith(
        QStringLiteral("\r\nhttp://after.example/")));
}

void TestCapture::realTimerCaptures()
{
    m_f->window().timer->setInterval(500);
    QVERIFY(m_owner.copy("http://by-the-timer.example/"));
    QTRY_COMPARE_WITH_TIMEOUT(listLines(), QStringList{"http://by-the-timer.example/"}, PatienceMs);
}

void TestCapture::realOwners_data()
{
    // Programs offer their text each in its own way: the targets they list, incremental transfers, the time
    // they take to answer. Each copies real links of the kinds users copy.
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("copied");
    QTest::addColumn<QString>("line");

    QList<std::pair<const char *, std::pair<QString, QString>>> texts = {
        {"Google url=, %26 in the target",
         {"https://www.google.com/url?sa=t&rct=j&q=&esrc=s&source=web&cd=1&ved=2ahUKEwjx7Zb1qZT9AhVHgv0H"
          "&url=https%3A%2F%2Fshop.example%2Fp%3Fid%3D5%26color%3Dred&usg=AOvVaw3xJd2m8rZl9nXbPq0Lk1Ys",
          "https://shop.example/p?id=5&color=red"}},
        {"Google q=, double-encoded",
         {"https://www.google.de/url?q=https://de.wiki.example/wiki/K%25C3%25A4se%3Faction%3Dhistory"
          "&sa=U&ved=2ahUKEwiY2c3rqpT9&usg=AOvVaw0a8K",
          u"https://de.wiki.example/wiki/K\u00E4se?action=history"_qs}},
        {"Bing",
         {"https://www.bing.com/ck/a?!&&p=8d2c&ptn=3&ver=2&hsh=4&u=a1aHR0cHM6Ly93d3cucml2YWwuZXhhbXBsZS9wcm9k"
          "dWt0ZS9rw6RzZT9mYXJiZT1yb3QmZ3LDtsOfZT0yJmVtb2ppPfCfmIA&ntb=1",
          u"https://www.rival.example/produkte/k\u00E4se?farbe=rot&gr\u00F6\u00DFe=2&emoji=\U0001F600"_qs}},
        {"DuckDuckGo",
         {"https://duckduckgo.com/l/?uddg=https%3A%2F%2Fwww.rival.example%2Fsuche%3Fq%3Dcaf%C3%A9%26page%3D2"
          "&rut=6a5b4c3d2e1f0a9b8c7d6e5f4a3b2c1d0e9f8a7b6c5d4e3f2a1b0c9d8e7f6a5b",
          u"https://www.rival.example/suche?q=caf\u00E9&page=2"_qs}},
        {"address in its characters",
         {u"https://例え.example/wiki/K\u00E4se?q=\U0001F600"_qs,
          u"https://例え.example/wiki/K\u00E4se?q=\U0001F600"_qs}},
    };
    // Longer than the largest request without BIG-REQUESTS: owners that then send in pieces (xsel) do.
    const QString longPath = QStringLiteral("seite-").repeated(60000);
    texts.append(
        {"long, sent in pieces",
         {"https://www.google.com/url?q=https://www.rival.example/" + longPath + "%3Fa%3D1%26b%3D2&sa=U",
          "https://www.rival.example/" + longPath + "?a=1&b=2"}});
    for (const char *owner : {"GTK 3", "Qt", "xsel"}) {
        for (const auto &text : texts)
            QTest::addRow("%s, %s", owner, text.first) << owner << text.second.first << text.second.second;
    }
}

void TestCapture::realOwners()
{
    QFETCH(QString, owner);
    QFETCH(QString, copied);
    QFETCH(QString, line);
    if (owner == QLatin1String("GTK 3")) {
        const QString python = QStringLiteral("/usr/bin/python3");
        QProcess probe;
        probe.start(python,
                    {QStringLiteral("-c"), QStringLiteral("import gi; gi.require_version('Gtk', '3.0'); "
                                                          "from gi.repository import Gtk")});
        TAVIK_REQUIRE(probe.waitForFinished(PatienceMs) && probe.exitStatus() == QProcess::NormalExit &&
                          probe.exitCode() == 0,
                      "GTK 3 for Python (python3-gi, gir1.2-gtk-3.0)");
        QVERIFY(m_owner.start(python, {qEnvironmentVariable("TAVIK_TEST_GTK_OWNER")}, copied.toUtf8()));
    } else if (owner == QLatin1String("Qt")) {
        QVERIFY(m_owner.start(qEnvironmentVariable("TAVIK_TEST_QT_OWNER"), {}, copied.toUtf8()));
    } else {
        TAVIK_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("xsel")).isEmpty(), "xsel");
        // --nodetach keeps xsel in the foreground, so that its process can be ended.
        QVERIFY(m_owner.start(
            QStringLiteral("xsel"),
            {QStringLiteral("--clipboard"), QStringLiteral("--input"), QStringLiteral("--nodetach")},
            copied.toUtf8()));
    }
    waitForText(copied);
    answeredTick();
    QCOMPARE(listLines().size(), 1);
    QVERIFY2(listLines().constFirst() == line, qPrintable(listLines().constFirst().left(300)));
    QCOMPARE(m_f->state().competitorCount, 1);
    QCOMPARE(NotifyIconData::fieldText(m_f->tray.calls.last().record.info),
             captureTrayMessage(line).left(255));
}

QTEST_MAIN(TestCapture)
#include "tst_capture.moc"
