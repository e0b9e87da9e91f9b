// The tray routines on the real tray shell, on the real X server, under the desktops the wizard meets:
// an XEmbed tray (trayer) with Qt's own balloon, a StatusNotifierItem tray with a notification server
// that does or does not read markup, a notification server without a tray, and nothing at all.
//
// Qt chooses its tray once per process, so each desktop gets a session bus of its own and a fresh probe
// process (trayprobe) that runs the routines.
#include "support/patience.h"
#include "support/privatebus.h"
#include "support/x11atoms.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>

#include <xcb/xcb.h>

using tavik::test::PatienceMs;

namespace {

// What a D-Bus call waits for its answer by default.
constexpr qint64 SlowerThanAWaitForTheDesktopMs = 25000;

// Goes to the probe as `name` and is expected back as the icon's tooltip; titles and messages
// belong to the balloon.
const QString Name = QStringLiteral("Tavik Wizard");
// Markup characters, an entity, a Windows line break and text beyond Latin-1: all shown as they are.
const QString FirstTitle = QStringLiteral("Tavik Wizard (1)");
const QString FirstMessage =
    QStringLiteral("Added New Competitor URL:\r\n\"http://a.example/?q=<b>x</b>&amp;y=Åre 東京\"");
const QString SecondTitle = QStringLiteral("Tavik Wizard (2)");
// Differs from the first message so that a replaced balloon can be told from the old one. Its
// unclosed tag and bare ampersand would be broken markup if they reached a markup server
// unescaped.
const QString SecondMessage = QStringLiteral("Added New Competitor URL:\r\n\"http://b.example/<i>&\"");

// The line break expected on both routes: a carriage return and line feed become one line feed.
QString withLf(QString text)
{
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// The ampersand has to be replaced first; done last, it would turn the fresh &lt; into &amp;lt;.
// An &amp; in the message itself becomes &amp;amp;, which a reader of markup shows as &amp; again.
QString escaped(QString text)
{
    return text.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"));
}

// A process that speaks JSON lines.
class JsonProcess {
public:
    // Public because Probe and the tests write to it, choose its channels and read its stderr
    // directly.
    QProcess process;

    // True means that the process runs, not that it is ready to answer. startDesktop() therefore
    // waits for a line on top of this; commands for the probe may be written early, since they
    // stay in the pipe until it reads them.
    bool start(const QString &program, const QStringList &arguments, const QProcessEnvironment &env)
    {
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        return process.waitForStarted(PatienceMs);
    }
    ~JsonProcess()
    {
        // A failed check leaves the test function at once, so a process may still be running here.
        // It is killed without a chance to tidy up, which is why the cases about the program's own
        // end call quit() first.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(PatienceMs);
        }
    }
    // Everything said so far, whole lines only.
    QList<QJsonObject> &lines()
    {
        // An unfinished line stays in the buffer until the rest of it arrives: after one whole
        // object and half of a second, the first is parsed and the half waits. A line that is not
        // a JSON object becomes an empty one, which no matcher here accepts. The list is returned
        // by reference so that take() can remove from it.
        m_buffer += process.readAllStandardOutput();
        int end;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            m_lines.append(QJsonDocument::fromJson(m_buffer.left(end)).object());
            m_buffer.remove(0, end + 1);
        }
        return m_lines;
    }
    // Waits for a line that `match` accepts, among those not yet taken, and takes it.
    std::optional<QJsonObject> take(const std::function<bool(const QJsonObject &)> &match,
                                    int timeoutMs = PatienceMs)
    {
        // Lines that do not match stay in the list in their order of arrival. A test can thus ask
        // for "registered", "item" and "notify" in an order of its own, whichever came first.
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            QList<QJsonObject> &all = lines();
            for (int i = 0; i < all.size(); ++i) {
                if (match(all[i])) {
                    // Copied before removeAt(), which would leave a reference into the list
                    // dangling.
                    const QJsonObject found = all[i];
                    all.removeAt(i);
                    return found;
                }
            }
            // Checked after the search, so that words a process said just before it ended are
            // still found.
            if (waited.elapsed() > timeoutMs || process.state() == QProcess::NotRunning)
                return std::nullopt;
            // Returns as soon as output arrives, so 50 ms is the longest pause between two looks.
            // The call is needed for more than the pause: no event loop runs here, and it is what
            // makes QProcess read the pipe and notice that the process ended.
            process.waitForReadyRead(50);
        }
    }
    // Gives the oldest event of that name not yet taken. Where a test expects several, such as one
    // "notify" per balloon, it must take them one by one, or a later check gets an earlier event.
    std::optional<QJsonObject> event(const QString &name, int timeoutMs = PatienceMs)
    {
        return take([&](const QJsonObject &o) { return o.value(QStringLiteral("event")).toString() == name; },
                    timeoutMs);
    }

private:
    // Output after the last line break, still incomplete.
    QByteArray m_buffer;
    // Parsed lines that no take() has claimed yet, oldest first.
    QList<QJsonObject> m_lines;
};

// The tray routines in their own process.
class Probe : public JsonProcess {
public:
    std::optional<QJsonObject> ask(const QJsonObject &command)
    {
        // Compact JSON has no line breaks of its own, so the added one marks the end of the
        // command for the probe. write() may merely queue the bytes; the wait inside take() sends
        // them.
        process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
        const QString what = command.value(QStringLiteral("do")).toString();
        // The answer to inspect has no "done" field, so it is recognised by its "route".
        if (what == QLatin1String("inspect"))
            return take([](const QJsonObject &o) { return o.contains(QStringLiteral("route")); });
        return take([&](const QJsonObject &o) { return o.value(QStringLiteral("done")).toString() == what; });
    }
    std::optional<QJsonObject> show(const QString &name, const QString &title, const QString &message)
    {
        return ask({{"do", "show"}, {"name", name}, {"title", title}, {"message", message}});
    }
    std::optional<QJsonObject> change(const QString &name, const QString &title, const QString &message)
    {
        return ask({{"do", "change"}, {"name", name}, {"title", title}, {"message", message}});
    }
    std::optional<QJsonObject> hide() { return ask({{"do", "hide"}}); }
    // Without an answer the report is an empty object, in which lists read as empty and numbers as
    // 0.
    QJsonObject inspect() { return ask({{"do", "inspect"}}).value_or(QJsonObject()); }
    // Inspects until `ready` holds or the machine has had all the time it may need; gives the last report.
    QJsonObject inspectUntil(const std::function<bool(const QJsonObject &)> &ready)
    {
        // Docking and drawing involve the tray and the X server and may finish after the routine
        // has answered, so a single look could come too early. After a timeout the caller gets the
        // last report, and its own checks show what was missing.
        QElapsedTimer waited;
        waited.start();
        QJsonObject report = inspect();
        while (!ready(report) && waited.elapsed() < PatienceMs) {
            QTest::qWait(20);
            report = inspect();
        }
        return report;
    }
    bool quit()
    {
        // Written directly and not through ask(), because the probe leaves its event loop on this
        // command without an answer; the end of the process is the sign to wait for.
        process.write("{\"do\":\"quit\"}\n");
        const bool ended = process.waitForFinished(PatienceMs) &&
                           process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        if (!ended)
            qWarning("the probe did not end well: %s", process.readAllStandardError().constData());
        return ended;
    }
};

// Flattens the balloons, each a list of labels, into one list: a single balloon gives its title,
// then its message. *allPlain starts as true and turns false at the first label that is not plain
// text. With no balloon it stays true, so it means something only together with a check of the
// texts.
QStringList balloonTexts(const QJsonObject &report, bool *allPlain = nullptr)
{
    QStringList texts;
    if (allPlain)
        *allPlain = true;
    for (const QJsonValue balloon : report.value(QStringLiteral("balloons")).toArray()) {
        for (const QJsonValue label : balloon.toArray()) {
            texts << label.toObject().value(QStringLiteral("text")).toString();
            if (allPlain && !label.toObject().value(QStringLiteral("plain")).toBool())
                *allPlain = false;
        }
    }
    return texts;
}

// A connection of the test's own, so that docking and leftovers can be checked from outside the
// probe, even after it has ended.
class X11 {
public:
    // A null display name means the one in DISPLAY, which the probe inherits through
    // environment().
    X11() : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~X11() { xcb_disconnect(m_connection); }
    xcb_window_t selectionOwner(const char *name) const
    {
        return tavik::test::selectionOwner(m_connection, name);
    }
    bool windowExists(xcb_window_t window) const
    {
        // For a window that is gone the server sends an error instead of attributes, and the reply
        // is null. free() accepts that null.
        xcb_get_window_attributes_reply_t *reply = xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        free(reply);
        return reply != nullptr;
    }

private:
    xcb_connection_t *m_connection;
};

} // namespace

// Each case goes the same way: init() makes a bus, the case starts its tray or desktop and then a
// probe, and cleanup() takes the rest down. The probe is a local variable of the case, so it is
// gone before cleanup() ends the desktop and the bus. Helpers return a bool or a pointer for the
// case to check, because QVERIFY inside a helper would leave only the helper.
class TestQtTrayShell : public QObject {
    Q_OBJECT

    X11 m_x11;
    // Serves as XDG_RUNTIME_DIR, where D-Bus clients may look for the user's own bus. One folder
    // is shared by all cases.
    QTemporaryDir m_runtimeDir;
    std::unique_ptr<tavik::test::PrivateBus> m_bus;
    std::unique_ptr<QProcess> m_trayer;
    std::unique_ptr<JsonProcess> m_desktop;
    // The desktop script and the probe must be given the same address to find each other.
    QString m_busAddress;

    // A session bus with nothing on it and nothing it could start.
    bool startBus()
    {
        m_bus = std::make_unique<tavik::test::PrivateBus>();
        if (!m_bus->start())
            return false;
        m_busAddress = m_bus->address();
        return true;
    }

    // Starts from the test's own environment, so DISPLAY and PATH carry over, and replaces what
    // ties a process to the user's session. The address is a parameter because one case sends the
    // probe to a bus that does not exist.
    QProcessEnvironment environment(const QString &address) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir.path());
        // The docking checks need X window ids, so Qt must not choose another platform, such as
        // Wayland.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // For sanitizer builds: a leak of Qt's own is no fault of the probe.
        const QString suppressions = QStringLiteral("suppressions=") +
                                     qEnvironmentVariable("TAVIK_TEST_SOURCE_DIR") +
                                     QStringLiteral("/tests/tray/lsan.supp");
        // Options are joined with a colon, so any that were set before stay in force beside the
        // suppressions.
        const QString lsan = env.value(QStringLiteral("LSAN_OPTIONS"));
        env.insert(QStringLiteral("LSAN_OPTIONS"),
                   lsan.isEmpty() ? suppressions : lsan + QLatin1Char(':') + suppressions);
        return env;
    }

    // Returns once the script has said "ready", so that a probe started next does not overtake it.
    bool startDesktop(const QStringList &options)
    {
        m_desktop = std::make_unique<JsonProcess>();
        // Errors of the script, such as a Python traceback, appear in the test's own output, while
        // stdout stays reserved for the JSON lines.
        m_desktop->process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString script = qEnvironmentVariable("TAVIK_TEST_SOURCE_DIR") + "/tests/tray/fakedesktop.py";
        // Debian's own Python has the D-Bus bindings.
        return m_desktop->start(QStringLiteral("/usr/bin/python3"), QStringList{script} + options,
                                environment(m_busAddress)) &&
               m_desktop->event(QStringLiteral("ready")).has_value();
    }

    bool startTrayer()
    {
        m_trayer = std::make_unique<QProcess>();
        m_trayer->setStandardOutputFile(QProcess::nullDevice());
        m_trayer->setStandardErrorFile(QProcess::nullDevice());
        m_trayer->start(QStringLiteral("trayer"),
                        {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"),
                         QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                         QStringLiteral("--width"), QStringLiteral("120"), QStringLiteral("--heighttype"),
                         QStringLiteral("pixel"), QStringLiteral("--height"), QStringLiteral("24")});
        if (!m_trayer->waitForStarted(PatienceMs))
            return false;
        QElapsedTimer waited;
        waited.start();
        // A running trayer is not a tray yet. It becomes one when it owns this selection, which is
        // also how Qt finds an XEmbed tray.
        while (m_x11.selectionOwner("_NET_SYSTEM_TRAY_S0") == XCB_NONE) {
            if (waited.elapsed() > PatienceMs)
                return false;
            QTest::qWait(20);
        }
        return true;
    }

    std::unique_ptr<Probe> startProbe(const QString &address)
    {
        auto probe = std::make_unique<Probe>();
        // waitForReadyRead() in take() watches the current read channel, and the probe answers on
        // stdout.
        probe->process.setReadChannel(QProcess::StandardOutput);
        if (!probe->start(qEnvironmentVariable("TAVIK_TEST_TRAY_PROBE"), {}, environment(address)))
            return nullptr;
        return probe;
    }

private slots:
    void init()
    {
        QVERIFY(m_runtimeDir.isValid());
        // A tray already on this display would take the probe's icon and spoil the cases that
        // expect another tray or none.
        QCOMPARE(m_x11.selectionOwner("_NET_SYSTEM_TRAY_S0"), xcb_window_t(XCB_NONE));
        QVERIFY(startBus());
    }

    // Runs after a failed case too, so the desktop and the trayer may not have been started.
    void cleanup()
    {
        m_desktop.reset();
        if (m_trayer) {
            m_trayer->kill();
            m_trayer->waitForFinished(PatienceMs);
        }
        m_trayer.reset();
        m_bus.reset(); // and the bus with it
        // The X server drops the owner when it notices that trayer's connection is closed, which
        // can be a little after the process ended. Without the wait, the check in the next init()
        // could still see the old tray.
        QTRY_COMPARE_WITH_TIMEOUT(m_x11.selectionOwner("_NET_SYSTEM_TRAY_S0"), xcb_window_t(XCB_NONE),
                                  PatienceMs);
    }

    // No desktop script runs here, so the bus has no notification server and the shell is expected
    // to take the route of Qt's own balloon.
    void xembedTrayWithQtsBalloon()
    {
        QVERIFY(startTrayer());
        auto probe = startProbe(m_busAddress);
        QVERIFY(probe);

        QVERIFY(probe->show(Name, FirstTitle, FirstMessage));
        QJsonObject report = probe->inspectUntil([](const QJsonObject &r) {
            return !r[QStringLiteral("docked")].toArray().isEmpty() &&
                   !r[QStringLiteral("balloons")].toArray().isEmpty();
        });
        QCOMPARE(report[QStringLiteral("route")].toString(), QStringLiteral("qt"));
        QCOMPARE(report[QStringLiteral("docked")].toArray().size(), 1);
        QCOMPARE(report[QStringLiteral("tooltip")].toString(), Name);
        bool plain = false;
        QCOMPARE(balloonTexts(report, &plain), QStringList({FirstTitle, withLf(FirstMessage)}));
        // Plain format is what keeps the tags in the message visible; a label left to detect the
        // format could read them as rich text.
        QVERIFY(plain);
        // The balloon points at the icon in the tray, not at where the icon was before it was docked.
        const QJsonArray icon = report[QStringLiteral("geometry")].toArray();
        const QJsonArray balloon = report[QStringLiteral("balloonGeometry")].toArray();
        // The balloon's frame grown by 40 pixels on every side must hold the middle of the icon. A
        // balloon at (800, 600) of 200 by 80 accepts an area from (760, 560) of 280 by 160.
        const QRect near =
            QRect(balloon[0].toInt(), balloon[1].toInt(), balloon[2].toInt(), balloon[3].toInt())
                .adjusted(-40, -40, 40, 40);
        QVERIFY(near.contains(
            QPoint(icon[0].toInt() + icon[2].toInt() / 2, icon[1].toInt() + icon[3].toInt() / 2)));
        // Kept for the check after hide(). A window id is valid for every client of the X server,
        // so the test's own connection can ask about it.
        const auto iconWindow = xcb_window_t(report[QStringLiteral("docked")].toArray().first().toInteger());

        // A new balloon on the same icon.
        QVERIFY(probe->change(Name, SecondTitle, SecondMessage));
        // Waits for the new title and not just for a balloon, because the old one may still be up.
        report =
            probe->inspectUntil([](const QJsonObject &r) { return balloonTexts(r).contains(SecondTitle); });
        QCOMPARE(balloonTexts(report, &plain), QStringList({SecondTitle, withLf(SecondMessage)}));
        QVERIFY(plain);
        // A change must update the icon that is there and not add a second one.
        QCOMPARE(report[QStringLiteral("icons")].toInt(), 1);

        // A click on the icon does nothing in the wizard.
        const QJsonArray g = report[QStringLiteral("geometry")].toArray();
        // Moves the real pointer to the middle of the icon and presses button 1, so the click
        // takes the way a user's would. execute() gives the tool's exit code, or a negative number
        // when it could not start or crashed, which fails the comparison as well.
        QCOMPARE(
            QProcess::execute(QStringLiteral("xdotool"),
                              {QStringLiteral("mousemove"), QString::number(g[0].toInt() + g[2].toInt() / 2),
                               QString::number(g[1].toInt() + g[3].toInt() / 2), QStringLiteral("click"),
                               QStringLiteral("1")}),
            0);
        // When nothing should happen there is nothing to wait for; the pause gives an unwanted
        // window time to appear.
        QTest::qWait(200);
        report = probe->inspect();
        QCOMPARE(report[QStringLiteral("otherWindows")].toInt(), 0);
        QCOMPARE(report[QStringLiteral("docked")].toArray().size(), 1);

        // Removed: the icon leaves the tray and its balloon goes with it.
        QVERIFY(probe->hide());
        // One look without waiting: icon and balloon must be gone from the probe by the time
        // hide() has answered. The window on the X server gets more time below.
        report = probe->inspect();
        QCOMPARE(report[QStringLiteral("icons")].toInt(), 0);
        QVERIFY(balloonTexts(report).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!m_x11.windowExists(iconWindow), PatienceMs);

        // Added again, then the program ends without removing it: nothing is left in the tray.
        QVERIFY(probe->show(Name, QStringLiteral("Tavik Wizard (3)"), FirstMessage));
        report = probe->inspectUntil(
            [](const QJsonObject &r) { return !r[QStringLiteral("docked")].toArray().isEmpty(); });
        // Asked for before quit(), since nobody can report the id afterwards.
        const auto again = xcb_window_t(report[QStringLiteral("docked")].toArray().first().toInteger());
        QVERIFY(probe->quit());
        QTRY_VERIFY_WITH_TIMEOUT(!m_x11.windowExists(again), PatienceMs);
    }

    // `markup` decides both how the server is started and which body the case expects from the
    // same message.
    void statusNotifierTray_data()
    {
        QTest::addColumn<bool>("markup");
        QTest::newRow("server reads markup") << true;
        QTest::newRow("server reads plain text") << false;
    }

    void statusNotifierTray()
    {
        QFETCH(bool, markup);
        // The body the server should receive: line breaks are converted for both kinds of server,
        // and escaping is added for the one that reads markup.
        const auto body = [markup](const QString &message) {
            return markup ? escaped(withLf(message)) : withLf(message);
        };
        QStringList options = {QStringLiteral("--watcher"), QStringLiteral("--notifications")};
        if (markup)
            options << QStringLiteral("--markup");
        // The tray must be there before the program starts: Qt looks for it once.
        QVERIFY(startDesktop(options));
        auto probe = startProbe(m_busAddress);
        QVERIFY(probe);

        QVERIFY(probe->show(Name, FirstTitle, FirstMessage));
        const auto registered = m_desktop->event(QStringLiteral("registered"));
        QVERIFY(registered);
        // Remembered so that the item that leaves the tray later can be matched with the one that
        // came.
        const QString item = registered->value(QStringLiteral("service")).toString();
        const auto shown = m_desktop->event(QStringLiteral("item"));
        QVERIFY(shown);
        QCOMPARE(shown->value(QStringLiteral("tooltipTitle")).toString(), Name);
        QVERIFY(shown->value(QStringLiteral("iconPixmaps")).toInt() > 0);
        const auto first = m_desktop->event(QStringLiteral("notify"));
        QVERIFY(first);
        QCOMPARE(first->value(QStringLiteral("summary")).toString(), FirstTitle);
        QCOMPARE(first->value(QStringLiteral("body")).toString(), body(FirstMessage));
        // 0 asks the server for a new notification, and the -1 below leaves it to the server how
        // long to show it.
        QCOMPARE(first->value(QStringLiteral("replaces_id")).toInt(), 0);
        QCOMPARE(first->value(QStringLiteral("expire_timeout")).toInt(), -1);
        QCOMPARE(first->value(QStringLiteral("app_icon")).toString(), QString());
        QVERIFY(first->value(QStringLiteral("actions")).toArray().isEmpty());
        // The number the server gave this notification. The change must name it as the one to
        // replace, and hide() must close it.
        const int id = first->value(QStringLiteral("id")).toInt();
        QCOMPARE(probe->inspect()[QStringLiteral("route")].toString(), QStringLiteral("server"));

        // A change replaces the balloon and updates the tooltip.
        QVERIFY(probe->change(QStringLiteral("Tavik Wizard – 2"), SecondTitle, SecondMessage));
        const auto second = m_desktop->event(QStringLiteral("notify"));
        QVERIFY(second);
        QCOMPARE(second->value(QStringLiteral("replaces_id")).toInt(), id);
        QCOMPARE(second->value(QStringLiteral("summary")).toString(), SecondTitle);
        QCOMPARE(second->value(QStringLiteral("body")).toString(), body(SecondMessage));
        // Matches on the new text and not on the event name, because an "item" line with the old
        // tooltip may still be waiting.
        QVERIFY(m_desktop->take([](const QJsonObject &o) {
            return o[QStringLiteral("tooltipTitle")].toString() == QStringLiteral("Tavik Wizard – 2");
        }));

        // A change without a title shows the last balloon again.
        QVERIFY(probe->change(Name, QString(), QStringLiteral("not shown")));
        const auto again = m_desktop->event(QStringLiteral("notify"));
        QVERIFY(again);
        QCOMPARE(again->value(QStringLiteral("summary")).toString(), SecondTitle);
        // The text passed with the empty title must not turn up here; title and body both come
        // from the balloon before.
        QCOMPARE(again->value(QStringLiteral("body")).toString(), body(SecondMessage));

        // Removed: the item leaves the tray and takes its balloon with it.
        QVERIFY(probe->hide());
        const auto closed = m_desktop->event(QStringLiteral("close"));
        QVERIFY(closed);
        // Still the first id: the later balloons replaced that notification instead of opening
        // others.
        QCOMPARE(closed->value(QStringLiteral("id")).toInt(), id);
        const auto gone = m_desktop->event(QStringLiteral("unregistered"));
        QVERIFY(gone);
        QCOMPARE(gone->value(QStringLiteral("service")).toString(), item);

        // Added again: a new item and a new notification; the program ends without removing it.
        QVERIFY(probe->show(Name, QStringLiteral("Tavik Wizard (3)"), FirstMessage));
        QVERIFY(m_desktop->event(QStringLiteral("registered")));
        const auto third = m_desktop->event(QStringLiteral("notify"));
        QVERIFY(third);
        // 0 again, since the old notification was closed and its id must not be used any more.
        QCOMPARE(third->value(QStringLiteral("replaces_id")).toInt(), 0);
        QVERIFY(probe->quit());
        // quit() was sent without a hide(), so leaving the tray and closing the notification are
        // both the work of the program's end. Which of the two comes first does not matter to
        // event().
        QVERIFY(m_desktop->event(QStringLiteral("unregistered")));
        const auto closedAtEnd = m_desktop->event(QStringLiteral("close"));
        QVERIFY(closedAtEnd);
        QCOMPARE(closedAtEnd->value(QStringLiteral("id")).toInt(),
                 third->value(QStringLiteral("id")).toInt());
    }

    // Without --watcher and without trayer there is no tray for an icon, yet the message must
    // still reach the server, and hide() must still close it.
    void notificationServerWithoutTray()
    {
        QVERIFY(startDesktop({QStringLiteral("--notifications"), QStringLiteral("--markup")}));
        auto probe = startProbe(m_busAddress);
        QVERIFY(probe);
        QVERIFY(probe->show(Name, FirstTitle, FirstMessage));
        const auto shown = m_desktop->event(QStringLiteral("notify"));
        QVERIFY(shown);
        QCOMPARE(shown->value(QStringLiteral("body")).toString(), escaped(withLf(FirstMessage)));
        QCOMPARE(probe->inspect()[QStringLiteral("route")].toString(), QStringLiteral("server"));
        QVERIFY(probe->hide());
        QVERIFY(m_desktop->event(QStringLiteral("close")));
        QVERIFY(probe->quit());
    }

    void nothingToShowOn_data()
    {
        QTest::addColumn<QString>("desktopKind");
        QTest::newRow("empty session bus") << QStringLiteral("empty");
        QTest::newRow("no session bus") << QStringLiteral("none");
        QTest::newRow("notification server that never answers") << QStringLiteral("hung");
    }

    void nothingToShowOn()
    {
        // No tray and no working notification server: every routine returns at once, nothing is said,
        // and the program ends promptly.
        QFETCH(QString, desktopKind);
        QString address = m_busAddress;
        // A socket path where nothing listens, so connecting fails. With the variable merely left
        // out, a D-Bus client could look for a bus elsewhere.
        if (desktopKind == QLatin1String("none"))
            address = QStringLiteral("unix:path=") + m_runtimeDir.filePath(QStringLiteral("no-bus-here"));
        if (desktopKind == QLatin1String("hung"))
            QVERIFY(startDesktop({QStringLiteral("--notifications"), QStringLiteral("--hang")}));
        auto probe = startProbe(address);
        QVERIFY(probe);

        // Collected now and checked after quit(), so that the end follows the last routine
        // directly, while a call to a silent server may still be open.
        const std::optional<QJsonObject> answers[] = {
            probe->show(Name, FirstTitle, FirstMessage), probe->change(Name, SecondTitle, SecondMessage),
            probe->hide(), probe->show(Name, FirstTitle, FirstMessage)};
        // Proves that the probe did reach the silent server; otherwise this row would test no more
        // than the empty bus does.
        if (desktopKind == QLatin1String("hung"))
            QVERIFY(m_desktop->event(QStringLiteral("capabilities")));
        QElapsedTimer took;
        took.start();
        QVERIFY(probe->quit());
        // A routine, or the end, that waited for the desktop would take a D-Bus call's default wait of 25 s;
        // the bounds leave a slow machine many times what it needs, and stay well below that.
        QVERIFY2(took.elapsed() < SlowerThanAWaitForTheDesktopMs / 2,
                 qPrintable(QString::number(took.elapsed())));
        // The end may take up to 12.5 s (25000 / 2), a routine 5 s (25000 / 5). The probe measures
        // the routines itself, so the time on the pipes does not count.
        for (const auto &answer : answers) {
            QVERIFY(answer);
            const double ms = answer->value(QStringLiteral("ms")).toDouble();
            QVERIFY2(ms < SlowerThanAWaitForTheDesktopMs / 5, qPrintable(QString::number(ms)));
        }
        // Nothing said includes warnings from Qt about the missing tray or bus. quit() reads
        // stderr only when the end went wrong, so after a good end all of it is still here.
        QCOMPARE(probe->process.readAllStandardError(), QByteArray());
    }
};

// The test itself needs no GUI application: it talks to X through xcb, and Qt's tray lives in the
// probe.
QTEST_GUILESS_MAIN(TestQtTrayShell)
#include "tst_qttrayshell.moc"
