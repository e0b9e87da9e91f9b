// The Help window as a real X server sees it: left out of task bars, transient for the wizard (so the
// window manager keeps it in front), without a minimise button, and raised by a second Help press.
#include "model/config.h"
#include "platform/x11/windowhints.h"
#include "support/patience.h"
#include "support/require.h"
#include "support/x11atoms.h"
#include "ui/helpwindow.h"

#include <QGuiApplication>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>
#include <memory>

#include <xcb/xcb.h>

using tavik::HelpWindow;
using tavik::WizardConfig;
using tavik::test::PatienceMs;

namespace {

// Motif window manager hints, as Qt writes them.
constexpr quint32 MwmHintsFunctions = 1u << 0;
constexpr quint32 MwmHintsDecorations = 1u << 1;
constexpr quint32 MwmFuncMinimize = 1u << 3;
constexpr quint32 MwmFuncMaximize = 1u << 4;
constexpr quint32 MwmFuncClose = 1u << 5;
// In Motif's scheme this bit turns the other decoration bits into a list of what to leave out, so
// they read as "shown" only while it is clear.
constexpr quint32 MwmDecorAll = 1u << 0;
constexpr quint32 MwmDecorMinimize = 1u << 5;
constexpr quint32 MwmDecorMaximize = 1u << 6;

WizardConfig testConfig()
{
    return {QStringLiteral("example.test"), QStringLiteral("www.example.test"),
            QStringLiteral("api.example.test"), QStringLiteral("https")};
}

// Null when Qt runs on a platform other than X11. The helpers below pass the result straight to
// xcb, so initTestCase() checks it first.
xcb_connection_t *connection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(const char *name)
{
    return tavik::test::internAtom(connection(), name);
}

// Asks the server itself, not Qt, for the property. The list is empty when the property is
// missing, has another type than the one asked for, or the request fails.
QList<quint32> windowProperty(WId window, const char *name, xcb_atom_t type)
{
    QList<quint32> values;
    // The 64 counts 32-bit units, so at most 64 values come back. The null error pointer means a
    // failed request shows only as a null reply.
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection(), xcb_get_property(connection(), false, xcb_window_t(window), atom(name), type, 0, 64),
        nullptr);
    // A missing property answers with format 0; only format 32 may be read as quint32.
    if (reply && reply->format == 32) {
        const auto *data = static_cast<const quint32 *>(xcb_get_property_value(reply));
        for (uint32_t i = 0; i < reply->value_len; ++i)
            values << data[i];
    }
    free(reply);
    return values;
}

// The children of the root window, bottom to top; without a window manager these are the frames-less
// top-level windows themselves.
QList<xcb_window_t> stacking()
{
    QList<xcb_window_t> windows;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
    xcb_query_tree_reply_t *tree =
        xcb_query_tree_reply(connection(), xcb_query_tree(connection(), root), nullptr);
    if (tree) {
        // Points into the reply, so the ids are copied out before the reply is freed.
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
            windows << children[i];
    }
    free(tree);
    return windows;
}

// Compares places in the bottom-to-top list: with the order {7, 9}, window 9 has index 1 and 7 has
// index 0, so 9 is above. A window that is no direct child of the root gets -1, so as the upper
// one it is never above.
bool isAbove(QWidget *upper, QWidget *lower)
{
    const QList<xcb_window_t> order = stacking();
    return order.indexOf(xcb_window_t(upper->winId())) > order.indexOf(xcb_window_t(lower->winId()));
}

} // namespace

// Each test gets a fresh, exposed owner from init(), and cleanup() removes both windows even when
// the test failed halfway.
class TestHelpWindowX11 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void leftOutOfTheTaskBarEveryTimeItOpens();
    void transientForTheWizard();
    void noMinimiseButton();
    void secondHelpPressBringsItInFront();

private:
    std::unique_ptr<QWidget> m_owner;
    // Shared by all the tests and handed to HelpWindow by pointer; as a member it outlives every
    // window opened here.
    tavik::X11WindowHints m_hints;
};

void TestHelpWindowX11::initTestCase()
{
    TAVIK_REQUIRE(QGuiApplication::platformName() == QLatin1String("xcb"), "the X server");
    QVERIFY(connection());
}

void TestHelpWindowX11::init()
{
    m_owner = std::make_unique<QWidget>();
    m_owner->setGeometry(100, 80, 900, 700);
    m_owner->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_owner.get(), PatienceMs));
}

void TestHelpWindowX11::cleanup()
{
    if (HelpWindow *help = HelpWindow::current())
        help->close();
    // Runs any deletion that closing has posted now, while the owner still exists, instead of
    // leaving it to a later event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_owner.reset();
}

void TestHelpWindowX11::leftOutOfTheTaskBarEveryTimeItOpens()
{
    // The second round catches a hint that is set only on the first opening.
    for (int opening = 0; opening < 2; ++opening) {
        HelpWindow *help = HelpWindow::open(m_owner.get(), testConfig(), &m_hints);
        QVERIFY(QTest::qWaitForWindowExposed(help, PatienceMs));
        const QList<quint32> state = windowProperty(help->winId(), "_NET_WM_STATE", XCB_ATOM_ATOM);
        QVERIFY2(state.contains(atom("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(QString::number(opening)));
        // The wizard itself keeps its task-bar entry.
        QVERIFY(!windowProperty(m_owner->winId(), "_NET_WM_STATE", XCB_ATOM_ATOM)
                     .contains(atom("_NET_WM_STATE_SKIP_TASKBAR")));
        help->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void TestHelpWindowX11::transientForTheWizard()
{
    HelpWindow *help = HelpWindow::open(m_owner.get(), testConfig(), &m_hints);
    QVERIFY(QTest::qWaitForWindowExposed(help, PatienceMs));
    // Comparing whole lists also demands that there is exactly one value.
    QCOMPARE(windowProperty(help->winId(), "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW),
             QList<quint32>{quint32(m_owner->winId())});
    // A dialog, not a utility palette that window managers give a small title bar without maximise.
    const QList<quint32> types = windowProperty(help->winId(), "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM);
    // The types stand in order of preference, so the first counts; first() needs a list that isn't
    // empty.
    QVERIFY(!types.isEmpty());
    QCOMPARE(types.first(), atom("_NET_WM_WINDOW_TYPE_DIALOG"));
    QVERIFY(!types.contains(atom("_NET_WM_WINDOW_TYPE_UTILITY")));
}

void TestHelpWindowX11::noMinimiseButton()
{
    HelpWindow *help = HelpWindow::open(m_owner.get(), testConfig(), &m_hints);
    QVERIFY(QTest::qWaitForWindowExposed(help, PatienceMs));
    const QList<quint32> hints = windowProperty(help->winId(), "_MOTIF_WM_HINTS", atom("_MOTIF_WM_HINTS"));
    // Flags, functions, decorations, input mode and status; the size is checked before the first
    // three are indexed.
    QCOMPARE(hints.size(), 5);
    const quint32 flags = hints[0], functions = hints[1], decorations = hints[2];
    // A word of the hints counts only if its flag is set. Maximise and close alone make functions
    // 16 + 32 = 48; minimise would add 8 and fail the next check.
    QVERIFY(flags & MwmHintsFunctions);
    QVERIFY(!(functions & MwmFuncMinimize));
    QVERIFY(functions & MwmFuncMaximize);
    QVERIFY(functions & MwmFuncClose);
    QVERIFY(flags & MwmHintsDecorations);
    QVERIFY(!(decorations & MwmDecorAll));
    QVERIFY(!(decorations & MwmDecorMinimize));
    QVERIFY(decorations & MwmDecorMaximize);
}

void TestHelpWindowX11::secondHelpPressBringsItInFront()
{
    HelpWindow *help = HelpWindow::open(m_owner.get(), testConfig(), &m_hints);
    QVERIFY(QTest::qWaitForWindowExposed(help, PatienceMs));
    // The server restacks on its own time, so the order is polled rather than read once.
    QTRY_VERIFY_WITH_TIMEOUT(isAbove(help, m_owner.get()), PatienceMs);

    // Without a window manager nothing keeps the guide up, so the wizard can cover it.
    m_owner->raise();
    // The guide must really be covered first, or the last check would pass without any raising.
    QTRY_VERIFY_WITH_TIMEOUT(isAbove(m_owner.get(), help), PatienceMs);

    // The same pointer shows that the open window is used again instead of a second one being
    // made.
    QCOMPARE(HelpWindow::open(m_owner.get(), testConfig(), &m_hints), help);
    QTRY_VERIFY_WITH_TIMEOUT(isAbove(help, m_owner.get()), PatienceMs);
}

QTEST_MAIN(TestHelpWindowX11)
#include "tst_helpwindow_x11.moc"
