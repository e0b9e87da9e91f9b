// A proxy that wants a login: the order asks the user for it, retries with it, asks again when the proxy
// refuses it and fails as a lost connection when the user cancels, and the password goes nowhere but to
// the browser; and the dialog that asks, as a real widget.
#include "support/fakes.h"
#include "ui/proxylogindialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace tavik;
using namespace tavik::test;

namespace {

const QString ProxyHost = QStringLiteral("proxy.corp.example");
const QString User = QStringLiteral("tavik");
const QString RightPassword = QStringLiteral("Proxy-only-secret");
const QString WrongPassword = QStringLiteral("Proxy-mistyped-secret");

const QString ConnectivityText =
    QStringLiteral("Failed to connect to www.tavik.example? Please check your internet connection settings?"
                   "\r\n\r\nWould you like us to retry the connection?");

// Runs `act` on the dialog as soon as it is open.
void whenOpen(std::function<void(ProxyLoginDialog &)> act)
{
    QTimer::singleShot(0, [act = std::move(act)] {
        auto *dialog = qobject_cast<ProxyLoginDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        act(*dialog);
        // A failed check above leaves the dialog open: it must not hold up the test.
        if (dialog->isVisible())
            dialog->reject();
    });
}

} // namespace

class TestProxyLogin : public QObject {
    Q_OBJECT

private slots:
    void exchangeAsks_data();
    void exchangeAsks();
    void dialogByKeyboard_data();
    void dialogByKeyboard();
    void dialogAfterRefusal();
    void dialogLooksAsTheMessageBoxes();
};

void TestProxyLogin::exchangeAsks_data()
{
    QTest::addColumn<QStringList>("given");    // the passwords typed, ask after ask; then Cancel
    QTest::addColumn<QList<bool>>("refusals"); // each ask said that the last login was refused
    QTest::addColumn<bool>("accepted");

    QTest::newRow("the right login") << QStringList{RightPassword} << QList<bool>{false} << true;
    QTest::newRow("a wrong login, then the right one")
        << QStringList{WrongPassword, RightPassword} << QList<bool>{false, true} << true;
    QTest::newRow("cancelled") << QStringList() << QList<bool>{false} << false;
    QTest::newRow("a wrong login, then cancelled")
        << QStringList{WrongPassword} << QList<bool>{false, true} << false;
}

void TestProxyLogin::exchangeAsks()
{
    QFETCH(QStringList, given);
    QFETCH(QList<bool>, refusals);
    QFETCH(bool, accepted);

    WizardFixture f;
    f.setUpBrowser = [](ScriptedBrowser &b) {
        b.proxy = ScriptedBrowser::Proxy{ProxyHost, {User, RightPassword}};
        b.formPage = [](int) { return ScriptedBrowser::orderForm(); };
        b.answerPage = [](int, const std::map<QString, QString> &) {
            ScriptedBrowser::Page answer;
            answer.title = QStringLiteral("TVK-1");
            return answer;
        };
    };
    for (const QString &password : given)
        f.proxyLogin.answers.enqueue(ProxyLogin{User, password});
    f.start();
    f.fillUpTo(Page::Setup, WizardFixture::sampleAnswers());
    f.click(Button::Continue);

    QCOMPARE(f.state().orderAccepted, accepted);
    QCOMPARE(f.proxyLogin.asked.size(), refusals.size());
    for (qsizetype i = 0; i < refusals.size(); ++i) {
        QCOMPARE(f.proxyLogin.asked[i].proxyHost, ProxyHost);
        QCOMPARE(f.proxyLogin.asked[i].refused, refusals[i]);
    }
    // Each login went to a browser of its own, which tried it once: a new engine asks afresh.
    QCOMPARE(f.browsersMade, 1 + given.size());
    QVERIFY(f.browser);
    if (accepted) {
        QVERIFY(f.messageBox.asked.isEmpty());
        QCOMPARE(f.browser->proxyLogins.size(), 1);
        QCOMPARE(f.browser->proxyLogins[0].first, ProxyHost);
        QCOMPARE(f.browser->proxyLogins[0].second.user, User);
        QCOMPARE(f.browser->submissions.size(), 1);
        QCOMPARE(f.state().currentStep, Page::Analysing);
    } else {
        // As a lost connection: the same box, its details naming the proxy that wanted a login.
        QCOMPARE(f.messageBox.asked.size(), 1);
        const FakeMessageBox::Question &box = f.messageBox.asked[0];
        QCOMPARE(box.title, QStringLiteral("Connectivity Issues?"));
        QCOMPARE(box.text, ConnectivityText);
        QCOMPARE(box.buttons, MessageButtons::RetryCancel);
        QVERIFY2(box.details.contains(ProxyHost), qPrintable(box.details));
        f.checkBackOnSetup(WizardFixture::sampleAnswers());
    }
    // The proxy's password reaches the browser's proxy and nothing else: no message, no setting, no
    // field of the form.
    for (const QString &password : {RightPassword, WrongPassword}) {
        for (const FakeMessageBox::Question &box : f.messageBox.asked)
            QVERIFY(!box.text.contains(password) && !box.details.contains(password));
        for (const QString &value : f.settings.values)
            QVERIFY(!value.contains(password));
        if (f.browser) {
            for (const auto &write : f.browser->writes)
                QVERIFY(!write.second.contains(password));
        }
    }
}

void TestProxyLogin::dialogByKeyboard_data()
{
    QTest::addColumn<int>("key"); // pressed in the password field
    QTest::addColumn<bool>("given");

    QTest::newRow("Enter gives the login") << int(Qt::Key_Return) << true;
    QTest::newRow("Escape cancels") << int(Qt::Key_Escape) << false;
}

void TestProxyLogin::dialogByKeyboard()
{
    QFETCH(int, key);
    QFETCH(bool, given);

    DialogProxyLogin service;
    bool looked = false;
    whenOpen([&](ProxyLoginDialog &dialog) {
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Proxy Login Required?"));
        QCOMPARE(dialog.message()->textFormat(), Qt::PlainText);
        QVERIFY(dialog.message()->text().startsWith(
            QStringLiteral("The proxy server <b>proxy</b>:8080 asks for a user name and password")));
        QCOMPARE(dialog.userField()->accessibleName(), QStringLiteral("User name"));
        QCOMPARE(dialog.passwordField()->accessibleName(), QStringLiteral("Password"));
        QCOMPARE(dialog.passwordField()->echoMode(), QLineEdit::Password);
        // No login without a user name.
        QVERIFY(!dialog.okButton()->isEnabled());
        QCOMPARE(dialog.focusWidget(), dialog.userField());
        QTest::keyClicks(dialog.focusWidget(), User);
        QVERIFY(dialog.okButton()->isEnabled());
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
        QCOMPARE(dialog.focusWidget(), dialog.passwordField());
        QTest::keyClicks(dialog.focusWidget(), RightPassword);
        looked = true;
        QTest::keyClick(dialog.focusWidget(), Qt::Key(key));
    });
    const std::optional<ProxyLogin> login = service.ask(QStringLiteral("<b>proxy</b>:8080"), false);
    QVERIFY(looked);
    QCOMPARE(login.has_value(), given);
    if (given) {
        QCOMPARE(login->user, User);
        QCOMPARE(login->password, RightPassword);
    }
}

void TestProxyLogin::dialogAfterRefusal()
{
    DialogProxyLogin service;
    whenOpen([](ProxyLoginDialog &dialog) {
        QTest::keyClicks(dialog.userField(), User);
        QTest::keyClicks(dialog.passwordField(), WrongPassword);
        dialog.okButton()->click();
    });
    QVERIFY(service.ask(ProxyHost, false));
    // Asked again after a refusal: it says so, and the user name is there, the password to type anew.
    bool looked = false;
    whenOpen([&](ProxyLoginDialog &dialog) {
        QVERIFY(dialog.message()->text().startsWith(
            QStringLiteral("The proxy server proxy.corp.example refused that user name and password")));
        QCOMPARE(dialog.userField()->text(), User);
        QVERIFY(dialog.passwordField()->text().isEmpty());
        QCOMPARE(dialog.focusWidget(), dialog.passwordField());
        looked = true;
        dialog.cancelButton()->click();
    });
    QVERIFY(!service.ask(ProxyHost, true));
    QVERIFY(looked);
}

void TestProxyLogin::dialogLooksAsTheMessageBoxes()
{
    // Over a window of colours and fonts of its own, as the wizard's: the dialog keeps the desktop's, as
    // a message box over it does.
    QWidget wizard;
    QPalette own = wizard.palette();
    own.setColor(QPalette::Window, Qt::darkRed);
    own.setColor(QPalette::WindowText, Qt::yellow);
    wizard.setPalette(own);
    wizard.setFont(QFont(QStringLiteral("Carlito"), 31));
    QMessageBox box(&wizard);
    ProxyLoginDialog dialog(ProxyHost, false, &wizard);
    QCOMPARE(dialog.font(), box.font());
    QCOMPARE(dialog.palette().color(QPalette::Window), box.palette().color(QPalette::Window));
    QCOMPARE(dialog.palette().color(QPalette::WindowText), box.palette().color(QPalette::WindowText));
    QVERIFY(dialog.palette().color(QPalette::Window) != QColor(Qt::darkRed));
}

QTEST_MAIN(TestProxyLogin)
#include "tst_proxylogin.moc"
