// A whole order as a user places it. The real program, built against the stand-in order service on
// loopback, runs on the test X server beside a tray; it is driven only by real input: pointer clicks and
// typing through the X server (xdotool), and search-result links copied by another program (xclip).
// What it did is checked from outside: the service's record, the settings file, the window's caption
// at the next start and the screen.
#include "support/patience.h"
#include "support/require.h"
#include "support/standinservice.h"
#include "support/x11atoms.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

using namespace tavik::test;

namespace {

const QString Website = QStringLiteral("http://www.my-shop.example/");
const QString Email = QStringLiteral("owner@my-shop.example");
const QString Password = QStringLiteral("s3cret-Pass");
const QString CaptionPattern = QStringLiteral("^Tavik Wizard - powered by ");

// What is copied from a page of search results, and the line the wizard makes of it (UTF-8): the
// target of a redirect link whole, an encoded "&" in it included, its characters decoded.
struct Link {
    const char *copied;
    const char *listed;
};
const Link Links[] = {
    {"https://www.google.com/"
     "url?sa=t&rct=j&q=&esrc=s&source=web&cd=1&cad=rja&uact=8&ved=2ahUKEwjx7Zb1qZT9AhVHgv0H"
     "HS1pDLQQFnoECAgQAQ&url=https%3A%2F%2Fwww.rival-one.example%2F&usg=AOvVaw3xJd2m8rZl9nXbPq0Lk1Ys",
     "https://www.rival-one.example/"},
    {"https://www.google.com/"
     "url?sa=t&rct=j&q=&esrc=s&source=web&cd=2&cad=rja&uact=8&ved=2ahUKEwjx7Zb1qZT9AhVHgv0H"
     "HS1pDLQQFnoECBQQAQ&url=https%3A%2F%2Fshop.rival-two.example%2Fcontent-analysis%2F&usg="
     "AOvVaw1pT0eW9iQbLr5sGm7Y",
     "https://shop.rival-two.example/content-analysis/"},
    {"https://www.google.com/"
     "url?sa=t&rct=j&q=&esrc=s&source=web&cd=3&ved=2ahUKEwiP3a2LqpT9AhWN8LsIHd0_CxQQFnoECA0QAQ"
     "&url=http%3A%2F%2Frival-three.example%2Fblog%2Fseo-tips.html&usg=AOvVaw0Qx4tZ8Hh1mD2yXcVb6nRe",
     "http://rival-three.example/blog/seo-tips.html"},
    // A result's own link, copied as it is.
    {"https://www.rival-four.example/about-us.html", "https://www.rival-four.example/about-us.html"},
    {"https://www.google.com/"
     "url?sa=t&rct=j&q=&esrc=s&source=web&cd=5&cad=rja&uact=8&ved=2ahUKEwiP3a2LqpT9AhWN8LsIHd"
     "0_CxQQFnoECBEQAQ&url=https%3A%2F%2Fwww.rival-five.example%2Fpricing%3Fplan%3Dpro%26period%3Dyear"
     "&usg=AOvVaw2Lm9Ue3Wq7Ty1Zp0Ks",
     "https://www.rival-five.example/pricing?plan=pro&period=year"},
    // Some result pages carry the target unencoded.
    {"https://www.google.co.uk/url?sa=t&source=web&rct=j&opi=89978449&url=https://www.rival-six.example/"
     "&ved=2ahUKEwi"
     "Y2c3rqpT9AhUQ_7sIHXk1BxYQFnoECAoQAQ&usg=AOvVaw0a8Kq2Zt5Rm1Wx9Yb3Nc",
     "https://www.rival-six.example/"},
    {"https://duckduckgo.com/l/?uddg=https%3A%2F%2Frival-seven.example%2Fde%2FK%C3%A4se%3Fsorte%3Dalt%26"
     "seite%3D2&rut=6a5b4c3d2e1f0a9b8c7d6e5f4a3b2c1d0e9f8a7b6c5d4e3f2a1b0c9d8e7f6a5b",
     "https://rival-seven.example/de/K\xc3\xa4se?sorte=alt&seite=2"},
    {"https://www.google.com/"
     "url?sa=t&rct=j&q=&esrc=s&source=web&cd=8&cad=rja&uact=8&ved=2ahUKEwiY2c3rqpT9AhUQ_7sIH"
     "Xk1BxYQFnoECBMQAQ&url=https%3A%2F%2Fwww.rival-eight.example%2Fcase-studies%2F%23results&usg="
     "AOvVaw1Hh7Gt",
     "https://www.rival-eight.example/case-studies/#results"},
    {"http://www.rival-nine.example/", "http://www.rival-nine.example/"},
    {"https://www.bing.com/ck/a?!&&p=8d2c0e7b1f&ptn=3&ver=2&hsh=4&fclid=1a2b3c4d&psq=k%c3%a4se&u=a1"
     "aHR0cHM6Ly93d3cucml2YWwtdGVuLmV4YW1wbGUvcHJvZHVrdGUva8Okc2U_c29ydGU9YWx0JnNlaXRlPTI&ntb=1",
     "https://www.rival-ten.example/produkte/k\xc3\xa4se?sorte=alt&seite=2"},
};

// Runs a tool to its end and gives its standard output.
QString run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    const bool finished = p.waitForFinished(MachineWaitMs);
    if (!finished) {
        p.kill();
        p.waitForFinished();
    }
    if (exitCode)
        *exitCode = finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString xdotool(const QStringList &args)
{
    return run(QStringLiteral("xdotool"), args);
}

// The program may have ended already while the test waited for something else.
bool ended(QProcess &process, int timeoutMs)
{
    return process.state() == QProcess::NotRunning || process.waitForFinished(timeoutMs);
}

// Visible windows whose name matches the pattern.
QStringList windowsNamed(const QString &pattern)
{
    return xdotool(
               {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString waitForWindow(const QString &pattern, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const QStringList found = windowsNamed(pattern);
        if (!found.isEmpty())
            return found.first();
        QTest::qWait(100);
    }
    return {};
}

bool waitForNoWindow(const QString &pattern, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (windowsNamed(pattern).isEmpty())
            return true;
        QTest::qWait(100);
    }
    return false;
}

// A real click of the first button: the pointer moves there and the X server clicks. The pause keeps the
// next click from joining this one as a double click.
void click(QPoint at)
{
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
             QStringLiteral("click"), QStringLiteral("1")});
    QTest::qWait(500);
}

void type(const QString &text)
{
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

// Presses a key in a message box, which takes the keyboard focus as any window would.
void pressIn(const QString &window, const QString &key)
{
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    xdotool({QStringLiteral("key"), key});
}

QImage screenshot()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("screen.png"));
    int rc = -1;
    run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file}, &rc);
    return rc == 0 ? QImage(file).convertToFormat(QImage::Format_RGB32) : QImage();
}

bool near(QRgb pixel, QRgb want, int tolerance)
{
    return std::abs(qRed(pixel) - qRed(want)) <= tolerance &&
           std::abs(qGreen(pixel) - qGreen(want)) <= tolerance &&
           std::abs(qBlue(pixel) - qBlue(want)) <= tolerance;
}

int countNear(const QImage &image, const QRect &area, QRgb want, int tolerance)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += near(image.pixel(x, y), want, tolerance);
    return count;
}

// Purple of the kind the buttons and markers are drawn in: strong red and blue, little green.
int countPurple(const QImage &image, const QRect &area)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += qRed(p) > 90 && qBlue(p) > 90 && qGreen(p) < 70;
        }
    }
    return count;
}

const QRgb MarkerPurple = qRgb(0xA2, 0x00, 0xA2);
const QRgb HintGrey = qRgb(0xC0, 0xC0, 0xC0);
const QRgb OrderIdPurple = qRgb(0x80, 0x00, 0x80);

// Where the controls are once the window is laid out, from its design in twips (15 to the pixel).
struct Layout {
    QPoint origin;
    double width = 0; // client area, twips
    double height = 0;

    QPoint at(double x, double y) const { return origin + QPoint(qRound(x / 15), qRound(y / 15)); }
    QRect rect(double x, double y, double w, double h) const
    {
        return QRect(at(x, y), at(x + w, y + h) - QPoint(1, 1));
    }
    double pageHeight() const { return height - 2640 - 1200; }
    // The button pictures: Continue 400 twips in from the bottom right corner, Previous 400 left of it.
    QRect continueButton() const { return rect(width - 400 - 2040, height - 400 - 420, 2040, 420); }
    QRect previousButton() const
    {
        return rect(width - 400 - 2040 - 400 - 2040, height - 400 - 420, 2040, 420);
    }
    QRect cancelButton() const { return rect(360, height - 400 - 420, 1470, 420); }
    // The fields sit in frames 2000 twips in from either side, 120 inside the frame.
    QRect field(double top, double h) const { return rect(2120, 2640 + top, width - 4240, h); }
    QRect websiteField() const { return field(0.65 * pageHeight() + 135, 460); }
    QRect emailField() const { return field(0.45 * pageHeight() + 135, 460); }
    QRect passwordField() const { return field(0.45 * pageHeight() + 735 + 480 + 100, 540); }
    QRect orderIdField() const { return field(pageHeight() / 2 + 135, 460); }
    // The middle of the marker bar of page k in the progress strip.
    QPoint marker(int k) const
    {
        const double column = std::nearbyint(width / 6);
        return at(k * column + column / 2, 1800 + 15 + 90);
    }
};

// The page whose marker is shown, or -1 when not exactly one is.
int pageShown(const QImage &screen, const Layout &layout)
{
    int page = -1;
    for (int k = 0; k < 6; ++k) {
        if (near(screen.pixel(layout.marker(k)), MarkerPurple, 30)) {
            if (page != -1)
                return -1;
            page = k;
        }
    }
    return page;
}

bool waitForPage(int page, const Layout &layout, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    do {
        if (pageShown(screenshot(), layout) == page)
            return true;
        QTest::qWait(200);
    } while (!deadline.hasExpired());
    return false;
}

// The window owning an X selection, asked on one connection for the whole test.
xcb_window_t selectionOwner(const char *name)
{
    static xcb_connection_t *const c = xcb_connect(nullptr, nullptr);
    return tavik::test::selectionOwner(c, name);
}

// Balloons the program shows: its visible windows of the tool-tip kind.
QSet<QString> balloonsOf(qint64 pid)
{
    QSet<QString> balloons;
    const QStringList windows = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--pid"), QString::number(pid)})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &window : windows) {
        const QString type = run(QStringLiteral("xprop"),
                                 {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_WINDOW_TYPE")});
        if (type.contains(QLatin1String("_NET_WM_WINDOW_TYPE_TOOLTIP")))
            balloons.insert(window);
    }
    return balloons;
}

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void orderFromStartToFinish();
    void nextStartShowsTheLastOrder();

private:
    QProcessEnvironment wizardEnvironment() const;
    // Starts the program and finds its window, laid out where a bare X server puts it.
    QString startWizard(QProcess &wizard);
    void copy(const QByteArray &text);

    QTemporaryDir m_home;
    StandInService m_service{QStringLiteral(TAVIK_ORDER_SERVICE_BINARY)};
    QProcess m_trayer;
    QProcess m_clipboardOwner;
    Layout m_layout;
    QString m_orderId;
};

void TestEndToEnd::initTestCase()
{
    TAVIK_REQUIRE(!qEnvironmentVariableIsEmpty("DISPLAY"), "the X server");
    for (const char *tool : {"xdotool", "xclip", "xprop", "import", "trayer"})
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
    QVERIFY(m_home.isValid());
    QCOMPARE(selectionOwner("_NET_SYSTEM_TRAY_S0"), xcb_window_t(XCB_NONE));

    // A tray at the bottom right of the screen, out of the wizard's way.
    m_trayer.setStandardOutputFile(QProcess::nullDevice());
    m_trayer.setStandardErrorFile(QProcess::nullDevice());
    m_trayer.start(QStringLiteral("trayer"),
                   {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"),
                    QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                    QStringLiteral("--width"), QStringLiteral("120"), QStringLiteral("--heighttype"),
                    QStringLiteral("pixel"), QStringLiteral("--height"), QStringLiteral("24")});
    QVERIFY(m_trayer.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(selectionOwner("_NET_SYSTEM_TRAY_S0") != XCB_NONE, MachineWaitMs);

    QVERIFY2(m_service.start({QStringLiteral("--port"), QString::number(TAVIK_E2E_PORT)}),
             qPrintable(QStringLiteral("the stand-in order service did not start (is port %1 free?)")
                            .arg(TAVIK_E2E_PORT)));
    QCOMPARE(m_service.port(), TAVIK_E2E_PORT);
}

void TestEndToEnd::cleanupTestCase()
{
    m_clipboardOwner.kill();
    m_clipboardOwner.waitForFinished();
    m_trayer.terminate();
    if (!m_trayer.waitForFinished(3000)) {
        m_trayer.kill();
        m_trayer.waitForFinished();
    }
    m_service.stop();
}

QProcessEnvironment TestEndToEnd::wizardEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A home of its own: the settings file lands in this test's folder.
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral(".cache")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

QString TestEndToEnd::startWizard(QProcess &wizard)
{
    wizard.setProcessEnvironment(wizardEnvironment());
    wizard.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    wizard.setStandardOutputFile(QProcess::nullDevice());
    wizard.start(QStringLiteral(TAVIK_E2E_WIZARD), {});
    if (!wizard.waitForStarted())
        return {};
    const QString window = waitForWindow(CaptionPattern, MachineWaitMs);
    if (window.isEmpty())
        return {};
    // The geometry of the client area, as X=.. Y=.. WIDTH=.. HEIGHT=.. lines.
    const QString shell = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    QHash<QString, int> g;
    for (const QString &line : shell.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList kv = line.split(QLatin1Char('='));
        if (kv.size() == 2)
            g.insert(kv[0], kv[1].toInt());
    }
    m_layout.origin = QPoint(g.value(QStringLiteral("X")), g.value(QStringLiteral("Y")));
    m_layout.width = g.value(QStringLiteral("WIDTH")) * 15.0;
    m_layout.height = g.value(QStringLiteral("HEIGHT")) * 15.0;
    return window;
}

void TestEndToEnd::copy(const QByteArray &text)
{
    m_clipboardOwner.kill();
    m_clipboardOwner.waitForFinished();
    // -quiet keeps xclip in the foreground, owning the clipboard until it is stopped.
    m_clipboardOwner.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                                     QStringLiteral("clipboard")});
    QVERIFY(m_clipboardOwner.waitForStarted());
    m_clipboardOwner.write(text);
    m_clipboardOwner.closeWriteChannel();
}

void TestEndToEnd::orderFromStartToFinish()
{
    QProcess wizard;
    const QString window = startWizard(wizard);
    QVERIFY2(!window.isEmpty(), "the wizard's window did not appear");
    // Without a window manager the window sits at the top left, at its designed size.
    QCOMPARE(m_layout.origin, QPoint(0, 0));
    QCOMPARE(QSizeF(m_layout.width, m_layout.height), QSizeF(15120, 10950));
    QVERIFY(waitForPage(0, m_layout, MachineWaitMs));

    // Website: the hint goes when the field is clicked; an empty field is refused.
    click(m_layout.continueButton().center());
    QVERIFY(waitForPage(1, m_layout, MachineWaitMs));
    // The page and its hint may reach the screen in separate paints.
    QTRY_VERIFY_WITH_TIMEOUT(countNear(screenshot(), m_layout.websiteField(), HintGrey, 6) > 50,
                             MachineWaitMs);
    click(m_layout.websiteField().center());
    QTRY_COMPARE_WITH_TIMEOUT(countNear(screenshot(), m_layout.websiteField(), HintGrey, 6), 0,
                              MachineWaitMs);
    click(m_layout.continueButton().center());
    const QString refusal = waitForWindow(QStringLiteral("^Invalid Website\\?$"), MachineWaitMs);
    QVERIFY2(!refusal.isEmpty(), "no \"Invalid Website?\" message");
    pressIn(refusal, QStringLiteral("Return"));
    QVERIFY(waitForNoWindow(QStringLiteral("^Invalid Website\\?$"), MachineWaitMs));
    QCOMPARE(pageShown(screenshot(), m_layout), 1);
    click(m_layout.websiteField().center());
    type(Website);
    click(m_layout.continueButton().center());
    QVERIFY(waitForPage(2, m_layout, MachineWaitMs));

    // Competitors: each copied link is unwrapped, listed and announced with a balloon of its own.
    QSet<QString> balloonsSeen;
    for (const Link &link : Links) {
        copy(QByteArray(link.copied));
        const QDeadlineTimer deadline(MachineWaitMs);
        QString fresh;
        while (fresh.isEmpty() && !deadline.hasExpired()) {
            for (const QString &balloon : balloonsOf(wizard.processId()))
                if (!balloonsSeen.contains(balloon))
                    fresh = balloon;
            if (fresh.isEmpty())
                QTest::qWait(100);
        }
        QVERIFY2(!fresh.isEmpty(), link.listed);
        balloonsSeen.insert(fresh);
    }
    click(m_layout.continueButton().center());
    QVERIFY(waitForPage(3, m_layout, MachineWaitMs));

    // Setup: e-mail and password, then ANALYSE!.
    QTRY_VERIFY_WITH_TIMEOUT(countNear(screenshot(), m_layout.emailField(), HintGrey, 6) > 50, MachineWaitMs);
    click(m_layout.emailField().center());
    QTRY_COMPARE_WITH_TIMEOUT(countNear(screenshot(), m_layout.emailField(), HintGrey, 6), 0, MachineWaitMs);
    type(Email);
    click(m_layout.passwordField().center());
    type(Password);
    click(m_layout.continueButton().center());
    // The order goes through the browser engine; the analysis then counts down to the last page.
    QVERIFY(waitForPage(5, m_layout, 2 * MachineWaitMs));

    // The service recorded exactly this order.
    const QList<QJsonObject> orders = m_service.orders();
    QCOMPARE(orders.size(), 1);
    const QJsonObject order = orders[0];
    QCOMPARE(order[QStringLiteral("result")].toString(), QStringLiteral("accepted"));
    QCOMPARE(order[QStringLiteral("email")].toString(), Email);
    QCOMPARE(order[QStringLiteral("website")].toString(), Website);
    QStringList listed;
    for (const Link &link : Links)
        listed << QString::fromUtf8(link.listed);
    QCOMPARE(order[QStringLiteral("competitors")].toString(), listed.join(QStringLiteral("\r\n")));
    QCOMPARE(order[QStringLiteral("passwordPbkdf2Sha256")].toString(),
             StandInService::passwordKey(order, Password));
    m_orderId = order[QStringLiteral("order")].toString();
    QVERIFY(m_orderId.startsWith(QLatin1String("TVK-")));

    // The last page as it looks: the identification in purple, Finish shown, Previous gone.
    const QImage done = screenshot();
    // Kept in the test's working folder, to look at when a check below fails.
    done.copy(QRect(m_layout.origin, QSize(qRound(m_layout.width / 15), qRound(m_layout.height / 15))))
        .save(QStringLiteral("e2e-complete.png"));
    QVERIFY(countNear(done, m_layout.orderIdField(), OrderIdPurple, 40) > 30);
    QVERIFY(countPurple(done, m_layout.continueButton()) > 200);
    QCOMPARE(countPurple(done, m_layout.previousButton()), 0);

    // The settings file holds the order and the e-mail address (an INI file, so its name ends in .ini).
    const QString settingsFile = m_home.filePath(QStringLiteral(".config/Tavik Wizard.ini"));
    QVERIFY2(QFile::exists(settingsFile), qPrintable(settingsFile));
    QSettings settings(settingsFile, QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("Menu/LastID")).toString(), m_orderId);
    QCOMPARE(settings.value(QStringLiteral("Menu/Email")).toString(), Email);

    // Finish ends the program.
    click(m_layout.continueButton().center());
    QVERIFY(ended(wizard, MachineWaitMs));
    QCOMPARE(wizard.exitStatus(), QProcess::NormalExit);
    QCOMPARE(wizard.exitCode(), 0);
}

void TestEndToEnd::nextStartShowsTheLastOrder()
{
    // Without the order of the test before there is nothing to show; that test has failed already.
    QVERIFY2(!m_orderId.isEmpty(), "needs the order placed by the test before");
    QProcess wizard;
    const QString window = startWizard(wizard);
    QVERIFY2(!window.isEmpty(), "the wizard's window did not appear");
    QCOMPARE(xdotool({QStringLiteral("getwindowname"), window}).trimmed(),
             QStringLiteral("Tavik Wizard - powered by " TAVIK_E2E_VENDOR_DOMAIN " - [Last ID: ") +
                 m_orderId + QStringLiteral("]"));

    // Cancel asks first; Yes ends the program.
    QVERIFY(waitForPage(0, m_layout, MachineWaitMs));
    click(m_layout.cancelButton().center());
    const QString question = waitForWindow(QStringLiteral("^Cancel Tavik\\?$"), MachineWaitMs);
    QVERIFY2(!question.isEmpty(), "no \"Cancel Tavik?\" question");
    pressIn(question, QStringLiteral("y"));
    QVERIFY(ended(wizard, MachineWaitMs));
    QCOMPARE(wizard.exitStatus(), QProcess::NormalExit);
    QCOMPARE(wizard.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_e2e.moc"
