// The tray routines fill the wizard's notification record field by field and hand it to the shell; a
// recording shell keeps a copy of every record it was given.
#include "notify/traynotifier.h"

#include <QPixmap>
#include <QTest>
#include <stdexcept>

using namespace tavik;

namespace {

// One notifyIcon call as the shell saw it. The record is a copy, so later writes to the shared
// record don't change it, and trayShownDuringCall holds the shown flag as it stood at that moment.
struct Call {
    TrayMessage message;
    NotifyIconData record;
    bool trayShownDuringCall;
};

class RecordingShell : public TrayShell {
public:
    // Keeps a reference to the flag rather than its value, so each call reads it afresh; the flag
    // must outlive the shell.
    explicit RecordingShell(const bool &trayShown) : m_trayShown(trayShown) {}
    bool notifyIcon(TrayMessage message, const NotifyIconData &record) override
    {
        // Recorded before the throw below, so failed calls are counted too.
        calls.push_back({message, record, m_trayShown});
        if (throwOnCall)
            throw std::runtime_error("shell failed");
        return true;
    }
    std::vector<Call> calls;
    bool throwOnCall = false;

private:
    const bool &m_trayShown;
};

// Builds the expected form of a fixed-width field: the text, a NUL, then spaces up to the width.
// "Tavik Wizard" at width 128 gives 12 characters, the NUL and 115 spaces. The text may have at
// most width - 1 characters, since the NUL always takes one.
QString field(const QString &text, int width)
{
    return text + QChar(0) + QString(width - text.size() - 1, QLatin1Char(' '));
}

QIcon windowIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::darkCyan);
    return QIcon(pixmap);
}

const QString Name = QStringLiteral("Tavik Wizard");
const QString Message = QStringLiteral("Added New Competitor URL:\r\n\"http://www.example.com/\"");

} // namespace

// Each test drives the notifier and then compares the records the shell copied. The notifier works
// on m_data and m_shown themselves, so a test can change them between calls and read them
// afterwards. The members are destroyed in reverse order, so the notifier goes before the shell,
// the flag and the record it was given.
class TestTrayNotifier : public QObject {
    Q_OBJECT

    NotifyIconData m_data;
    bool m_shown = false;
    std::unique_ptr<RecordingShell> m_shell;
    std::unique_ptr<TrayNotifier> m_notifier;
    QIcon m_icon;

private slots:
    void init()
    {
        // QtTest runs init before each test and each data row, so no text or flag from an earlier
        // one is left in the record.
        m_data = NotifyIconData();
        m_shown = false;
        m_shell = std::make_unique<RecordingShell>(m_shown);
        m_icon = windowIcon();
        m_notifier = std::make_unique<TrayNotifier>(m_data, m_shown, *m_shell, 0x2a51u, m_icon);
    }

    void showFillsTheWholeRecordAndAdds()
    {
        m_notifier->showIcon(Name, QStringLiteral("Tavik Wizard (1)"), Message);

        QCOMPARE(m_shell->calls.size(), size_t(1));
        const Call &call = m_shell->calls[0];
        QCOMPARE(call.message, TrayMessage::Add);
        // Checked in the call and again after it: the flag has to be set before the shell is
        // asked, not once it has answered.
        QVERIFY(call.trayShownDuringCall);
        QVERIFY(m_shown);
        const NotifyIconData &r = call.record;
        QCOMPARE(r.recordSize, 488u);
        QCOMPARE(r.windowId, 0x2a51u);
        QCOMPARE(r.iconId, 1u);
        QCOMPARE(r.flags, 23u);
        QCOMPARE(r.callbackMessage, 512u);
        QCOMPARE(r.icon.cacheKey(), m_icon.cacheKey());
        QCOMPARE(r.tip, field(Name, 128));
        QCOMPARE(r.state, 0u);
        QCOMPARE(r.stateMask, 0u);
        QCOMPARE(r.info, field(Message, 256));
        QCOMPARE(r.timeout, 1u);
        QCOMPARE(r.infoTitle, field(QStringLiteral("Tavik Wizard (1)"), 64));
        QCOMPARE(r.infoFlags, 0u);
        // fieldText gives back only what stands before the NUL, so the padding is gone while the
        // line break inside the message stays.
        QCOMPARE(NotifyIconData::fieldText(r.info), Message);
    }

    void fixedField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("kept");

        // 127 characters are the longest text that still leaves room for the NUL in a field of
        // 128.
        const QString a127(127, QLatin1Char('a'));
        QTest::newRow("empty") << QString() << 64 << QString();
        QTest::newRow("short") << QStringLiteral("Tavik Wizard") << 128 << QStringLiteral("Tavik Wizard");
        QTest::newRow("fits exactly") << a127 << 128 << a127;
        // The extra letter differs from the rest, so the row also shows that the end is cut and
        // not the start.
        QTest::newRow("one too many") << a127 + QLatin1Char('b') << 128 << a127;
        QTest::newRow("far too long")
            << QString(1000, QLatin1Char('x')) << 256 << QString(255, QLatin1Char('x'));
        // The emoji takes two UTF-16 units. Width 64 leaves 63 for text, so after 62 letters only
        // half of the pair would fit; the whole pair is dropped and one space of padding follows
        // the NUL.
        QTest::newRow("pair not split") << QString(62, QLatin1Char('t')) + QStringLiteral("\U0001F600") << 64
                                        << QString(62, QLatin1Char('t'));
        // 61 letters and the pair make exactly 63 units, so nothing is cut and no padding follows
        // the NUL.
        QTest::newRow("pair that fits") << QString(61, QLatin1Char('t')) + QStringLiteral("\U0001F600") << 64
                                        << QString(61, QLatin1Char('t')) + QStringLiteral("\U0001F600");
        QTest::newRow("non-Latin kept")
            << QStringLiteral("Grüße aus Åre — 東京") << 64 << QStringLiteral("Grüße aus Åre — 東京");
    }

    // Checks the length, the exact layout and the way back through fieldText. The empty row
    // expects a NUL and 63 spaces, not an empty string.
    void fixedField()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, kept);
        const QString f = TrayNotifier::fixedField(text, width);
        QCOMPARE(f.size(), width);
        QCOMPARE(f, field(kept, width));
        QCOMPARE(NotifyIconData::fieldText(f), kept);
    }

    void longAddressIsShortenedInTheBalloonOnly()
    {
        const QString address = QStringLiteral("http://www.example.com/") + QString(400, QLatin1Char('p'));
        // The message is 452 characters long: 28 before the address, 423 of address and the
        // closing quote. The cut at 255 falls inside the address, so the quote is lost as well.
        const QString message =
            QStringLiteral("Added New Competitor URL:\r\n\"") + address + QLatin1Char('"');
        m_notifier->showIcon(Name, QStringLiteral("Tavik Wizard (7)"), message);
        const NotifyIconData &r = m_shell->calls.back().record;
        QCOMPARE(r.info.size(), 256);
        QCOMPARE(NotifyIconData::fieldText(r.info), message.left(255));
        // Index 255 is the last place in the field and holds the NUL, even when the text had to be
        // cut.
        QCOMPARE(r.info.at(255), QChar(0));
    }

    void showWithoutTitleAddsATooltipOnly()
    {
        m_notifier->showIcon(Name, QString(), Message);
        const NotifyIconData &r = m_shell->calls.back().record;
        QCOMPARE(m_shell->calls.back().message, TrayMessage::Add);
        QCOMPARE(r.tip, field(Name, 128));
        // Empty here means never written: a field filled with an empty text would still be 256
        // characters long.
        QVERIFY(r.info.isEmpty());
        QVERIFY(r.infoTitle.isEmpty());
        QCOMPARE(r.flags, 23u);
    }

    void changeSetsTextsOnlyAndModifies()
    {
        m_notifier->showIcon(Name, QStringLiteral("Tavik Wizard (1)"), Message);
        // Whatever else is in the record stays as it is.
        m_data.infoFlags = 4;
        // These values differ from the 0 and 1 that showIcon writes, so an update that filled them
        // in again would be noticed.
        m_data.timeout = 9;
        const QString second = QStringLiteral("Added New Competitor URL:\r\n\"http://b.example/\"");
        m_notifier->updateIcon(QStringLiteral("Tavik"), QStringLiteral("Tavik Wizard (2)"), second);

        QCOMPARE(m_shell->calls.size(), size_t(2));
        const Call &call = m_shell->calls[1];
        QCOMPARE(call.message, TrayMessage::Modify);
        QVERIFY(call.trayShownDuringCall);
        const NotifyIconData &r = call.record;
        QCOMPARE(r.tip, field(QStringLiteral("Tavik"), 128));
        QCOMPARE(r.infoTitle, field(QStringLiteral("Tavik Wizard (2)"), 64));
        QCOMPARE(r.info, field(second, 256));
        QCOMPARE(r.infoFlags, 4u);
        QCOMPARE(r.timeout, 9u);
        QCOMPARE(r.flags, 23u);
        QCOMPARE(r.windowId, 0x2a51u);
    }

    // A null title leaves both balloon texts alone, so the message passed with it must not reach
    // the record; the tooltip still changes.
    void changeWithoutTitleKeepsTheLastBalloon()
    {
        m_notifier->showIcon(Name, QStringLiteral("Tavik Wizard (1)"), Message);
        m_notifier->updateIcon(QStringLiteral("Other"), QString(), QStringLiteral("ignored"));
        const NotifyIconData &r = m_shell->calls.back().record;
        QCOMPARE(m_shell->calls.back().message, TrayMessage::Modify);
        QCOMPARE(r.tip, field(QStringLiteral("Other"), 128));
        QCOMPARE(r.infoTitle, field(QStringLiteral("Tavik Wizard (1)"), 64));
        QCOMPARE(r.info, field(Message, 256));
    }

    void hideOnAnUnfilledRecordSetsItsIdentity()
    {
        // Set by hand because no icon was shown first; otherwise the flag would already be false
        // and its clearing could not be seen.
        m_shown = true;
        m_notifier->hideIcon();
        QCOMPARE(m_shell->calls.size(), size_t(1));
        const Call &call = m_shell->calls[0];
        QCOMPARE(call.message, TrayMessage::Delete);
        // The flag is cleared before the shell call, just as showIcon sets it before its own.
        QVERIFY(!call.trayShownDuringCall);
        QVERIFY(!m_shown);
        QCOMPARE(call.record.recordSize, 488u);
        QCOMPARE(call.record.windowId, 0x2a51u);
        QCOMPARE(call.record.iconId, 1u);
        // Only the size, window and icon id are filled in; flags, tooltip and icon keep the
        // defaults of a fresh record.
        QCOMPARE(call.record.flags, 0u);
        QVERIFY(call.record.tip.isEmpty());
        QVERIFY(call.record.icon.isNull());
    }

    void captureRoundTrip()
    {
        // Two captures, leave the page, come back and capture again: add, modify, delete, add, with the
        // count going on.
        const auto title = [](int n) { return QStringLiteral("Tavik Wizard (%1)").arg(n); };
        m_notifier->showIcon(Name, title(1), Message);
        m_notifier->updateIcon(Name, title(2), Message);
        m_notifier->hideIcon();
        m_notifier->showIcon(Name, title(3), Message);

        QCOMPARE(m_shell->calls.size(), size_t(4));
        const TrayMessage expected[] = {TrayMessage::Add, TrayMessage::Modify, TrayMessage::Delete,
                                        TrayMessage::Add};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(m_shell->calls[i].message, expected[i]);
        // The shared record has moved on to the third title by now; the copy in each Call still
        // has the one it was given.
        QCOMPARE(NotifyIconData::fieldText(m_shell->calls[1].record.infoTitle), title(2));
        // The record handed to delete still carries the last texts; the shell does not care.
        QCOMPARE(NotifyIconData::fieldText(m_shell->calls[2].record.infoTitle), title(2));
        QCOMPARE(NotifyIconData::fieldText(m_shell->calls[3].record.infoTitle), title(3));
        QVERIFY(m_shown);
    }

    void shellErrorsEndTheRoutinesSilently()
    {
        // From here on each shell call throws. An exception leaving a routine would fail the test,
        // so reaching the checks shows that the routines catch it, and the record and flag must
        // still hold what was set before the call.
        m_shell->throwOnCall = true;
        m_notifier->showIcon(Name, QStringLiteral("Tavik Wizard (1)"), Message);
        QVERIFY(m_shown); // set before the call, as the calls made
        QCOMPARE(m_data.infoTitle, field(QStringLiteral("Tavik Wizard (1)"), 64));
        m_notifier->updateIcon(Name, QStringLiteral("Tavik Wizard (2)"), Message);
        QCOMPARE(m_data.infoTitle, field(QStringLiteral("Tavik Wizard (2)"), 64));
        m_notifier->hideIcon();
        QVERIFY(!m_shown);
        // All three routines reached the shell: a failure in one does not stop the next from
        // trying.
        QCOMPARE(m_shell->calls.size(), size_t(3));
    }
};

// Supplies the application object that QPixmap needs in windowIcon.
QTEST_MAIN(TestTrayNotifier)
#include "tst_traynotifier.moc"
