// The wizard without a mouse: a whole order placed with keys alone, the keys of hidden buttons dead,
// and what a screen reader finds (names, descriptions, push buttons it can press).
#include "app/keyboardaccess.h"
#include "support/fakes.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTest>

using namespace tavik;
using namespace tavik::test;

namespace {

// Waits end as soon as the event happens; the deadline only has to hold in a sanitizer build on a
// busy machine.
constexpr int Deadline = 30000;

const QStringList Competitors = {QStringLiteral("http://a.example/"), QStringLiteral("http://b.example/"),
                                 QStringLiteral("http://c.example/"), QStringLiteral("http://d.example/"),
                                 QStringLiteral("http://e.example/"), QStringLiteral("http://f.example/"),
                                 QStringLiteral("http://g.example/"), QStringLiteral("http://h.example/"),
                                 QStringLiteral("http://i.example/"), QStringLiteral("http://j.example/")};

void acceptOrders(WizardFixture &f)
{
    f.setUpBrowser = [](ScriptedBrowser &b) {
        b.formPage = [](int) {
            return ScriptedBrowser::orderForm(QStringLiteral("1.0.0"), QStringLiteral("TVK-KEYS"));
        };
        b.answerPage = [](int, const std::map<QString, QString> &) {
            ScriptedBrowser::Page answer;
            answer.title = QStringLiteral("TVK-KEYS");
            return answer;
        };
    };
}

// Keys go where the keyboard sends them: to the widget holding the focus, else to the active window.
QWidget *keyTarget(WizardFixture &f)
{
    QWidget *focused = QApplication::focusWidget();
    return focused ? focused : &f.window();
}

void key(WizardFixture &f, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(keyTarget(f), k, modifiers);
}

void type(WizardFixture &f, const QString &text)
{
    QTest::keyClicks(keyTarget(f), text);
}

void start(WizardFixture &f)
{
    f.start();
    f.window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.window(), Deadline));
}

QAccessibleInterface *accessible(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget);
}

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT

private slots:
    void orderWithTheKeyboardAlone();
    void keysOfHiddenButtonsAreDead();
    void helpAndCancelKeys();
    void namesAndDescriptions_data();
    void namesAndDescriptions();
    void continueIsNamedLikeItsCaption();
    void screenReaderPressesPictureButtons();
    void tabGoesThroughFieldsThenCommands_data();
    void tabGoesThroughFieldsThenCommands();
    void spaceAndEnterPressTheFocusedCommand();
    void spaceHoldsAnArrowDown();
    void focusComesBackToThePage();
    void hintIsNoText();
};

void TestKeyboard::orderWithTheKeyboardAlone()
{
    WizardFixture f;
    acceptOrders(f);
    start(f);
    WizardWindow &w = f.window();
    // The page in front holds the focus from the start: no field there, so the sample report's arrow.
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), w.previewArrows[Arrow::Down]->widget(), Deadline);
    w.buttons[Button::Continue]->widget()->setFocus(Qt::TabFocusReason);

    key(f, Qt::Key_N, Qt::AltModifier);
    QCOMPARE(f.state().currentStep, Page::Website);
    // The hint counts as empty, as for a click.
    key(f, Qt::Key_N, Qt::AltModifier);
    QCOMPARE(f.messageBox.asked.size(), 1);
    QCOMPARE(f.messageBox.asked[0].title, QStringLiteral("Invalid Website?"));
    QCOMPARE(f.state().currentStep, Page::Website);

    // Tab from Continue, the last of the commands, reaches the website field, whose hint goes as it
    // takes the focus.
    key(f, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.fields[Field::Website]->widget());
    QCOMPARE(w.fields[Field::Website]->text(), QString());
    type(f, QStringLiteral("http://www.my-shop.example/"));
    key(f, Qt::Key_N, Qt::AltModifier);
    QCOMPARE(f.state().currentStep, Page::Competitors);

    // The competitor list, one line each, then the check box after it.
    key(f, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.fields[Field::Competitors]->widget());
    for (int i = 0; i < Competitors.size(); ++i) {
        if (i > 0)
            key(f, Qt::Key_Return);
        type(f, Competitors[i]);
    }
    key(f, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.checks[Check::TrayPopup]->widget());
    key(f, Qt::Key_Space);
    QCOMPARE(w.checks[Check::TrayPopup]->value(), 0);
    key(f, Qt::Key_N, Qt::AltModifier);
    QCOMPARE(f.state().currentStep, Page::Setup);

    // E-mail, then password: the order of the fields is the design's.
    key(f, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.fields[Field::Email]->widget());
    QCOMPARE(w.fields[Field::Email]->text(), QString());
    type(f, QStringLiteral("me@my-shop.example"));
    key(f, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.fields[Field::Password]->widget());
    type(f, QStringLiteral("secret1"));
    key(f, Qt::Key_N, Qt::AltModifier); // ANALYSE!
    f.waitForExchange();

    QCOMPARE(f.browser->submissions.size(), 1);
    const std::map<QString, QString> &sent = f.browser->submissions[0];
    QCOMPARE(sent.at(QStringLiteral("Item4")), QStringLiteral("me@my-shop.example"));
    QCOMPARE(sent.at(QStringLiteral("Item5")), QStringLiteral("http://www.my-shop.example/"));
    QCOMPARE(sent.at(QStringLiteral("Item6")), Competitors.join(QStringLiteral("\r\n")));
    QCOMPARE(sent.at(QStringLiteral("Item7")), QStringLiteral("secret1"));
    QVERIFY(f.state().orderAccepted);

    QTRY_COMPARE_WITH_TIMEOUT(f.state().currentStep, Page::Complete, 60000);
    QCOMPARE(w.fields[Field::OrderId]->text(), QStringLiteral("TVK-KEYS"));
    QCOMPARE(f.settings.value(QStringLiteral("LastID")), QStringLiteral("TVK-KEYS"));
    key(f, Qt::Key_N, Qt::AltModifier); // Finish
    QCOMPARE(f.app.endCount, 1);
    QCOMPARE(f.messageBox.asked.size(), 1);
}

void TestKeyboard::keysOfHiddenButtonsAreDead()
{
    WizardFixture f;
    acceptOrders(f);
    start(f);
    WizardWindow &w = f.window();
    // Previous is hidden on the first page.
    key(f, Qt::Key_P, Qt::AltModifier);
    QCOMPARE(f.state().currentStep, Page::Introduction);
    key(f, Qt::Key_N, Qt::AltModifier);
    key(f, Qt::Key_P, Qt::AltModifier);
    QCOMPARE(f.state().currentStep, Page::Introduction);

    key(f, Qt::Key_N, Qt::AltModifier);
    // The key follows the button, not the page: a hidden button's key is dead wherever it is hidden.
    w.buttons[Button::Previous]->setVisible(false);
    key(f, Qt::Key_P, Qt::AltModifier);
    QCOMPARE(f.state().currentStep, Page::Website);
    w.buttons[Button::Previous]->setVisible(true);
    key(f, Qt::Key_P, Qt::AltModifier);
    QCOMPARE(f.state().currentStep, Page::Introduction);
    key(f, Qt::Key_N, Qt::AltModifier);
    w.fields[Field::Website]->setText(QStringLiteral("http://www.my-shop.example/"));
    key(f, Qt::Key_N, Qt::AltModifier);
    w.fields[Field::Competitors]->setText(Competitors.join(QStringLiteral("\r\n")));
    key(f, Qt::Key_N, Qt::AltModifier);
    w.fields[Field::Email]->setText(QStringLiteral("me@my-shop.example"));
    w.fields[Field::Password]->setText(QStringLiteral("secret1"));

    // While the order is being placed, Continue and Previous are hidden and their keys do nothing.
    int pressedDuringExchange = 0;
    f.app.onPump = [&] {
        if (pressedDuringExchange++ > 0)
            return;
        QCOMPARE(f.state().currentStep, Page::Analysing);
        QVERIFY(!w.buttons[Button::Continue]->isVisible());
        key(f, Qt::Key_N, Qt::AltModifier);
        key(f, Qt::Key_P, Qt::AltModifier);
        QCOMPARE(f.state().currentStep, Page::Analysing);
    };
    key(f, Qt::Key_N, Qt::AltModifier);
    f.waitForExchange();
    QVERIFY(pressedDuringExchange > 0);
    f.app.onPump = nullptr;
    QCOMPARE(f.state().currentStep, Page::Analysing);
    QCOMPARE(f.browser->navigations.size(), 1);
    QCOMPARE(f.browser->submissions.size(), 1);
    // And after it, while the analysis is counted down.
    key(f, Qt::Key_N, Qt::AltModifier);
    key(f, Qt::Key_P, Qt::AltModifier);
    QCOMPARE(f.state().currentStep, Page::Analysing);
    QCOMPARE(f.browser->navigations.size(), 1);
    QVERIFY(f.messageBox.asked.isEmpty());
}

void TestKeyboard::helpAndCancelKeys()
{
    WizardFixture f;
    start(f);
    // Cancel asks first; No keeps everything.
    f.messageBox.setNextAnswer(MessageAnswer::No);
    key(f, Qt::Key_C, Qt::AltModifier);
    QCOMPARE(f.messageBox.asked.size(), 1);
    QCOMPARE(f.messageBox.asked[0].title, QStringLiteral("Cancel Tavik?"));
    QCOMPARE(f.app.endCount, 0);

    // Help opens the guide beside the wizard, by Alt+H or F1.
    auto helpWindows = [] {
        int shown = 0;
        for (QWidget *top : QApplication::topLevelWidgets())
            shown += top->isVisible() && top->inherits("tavik::HelpWindow");
        return shown;
    };
    QCOMPARE(helpWindows(), 0);
    key(f, Qt::Key_H, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(helpWindows(), 1, Deadline);
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->inherits("tavik::HelpWindow"))
            top->close();
    QTRY_COMPARE_WITH_TIMEOUT(helpWindows(), 0, Deadline);
    f.window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.window(), Deadline));
    key(f, Qt::Key_F1);
    QTRY_COMPARE_WITH_TIMEOUT(helpWindows(), 1, Deadline);
    QCOMPARE(f.state().currentStep, Page::Introduction);

    f.window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.window(), Deadline));
    f.messageBox.setNextAnswer(MessageAnswer::Yes);
    key(f, Qt::Key_C, Qt::AltModifier);
    QCOMPARE(f.app.endCount, 1);
}

void TestKeyboard::namesAndDescriptions_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name"); // empty: any name will do
    QTest::addColumn<int>("role");

    const int button = int(QAccessible::Button);
    QTest::newRow("logo") << "FormImage0"
                          << "Visit www.tavik.example" << button;
    QTest::newRow("Continue") << "FormImage1"
                              << "Continue" << button;
    QTest::newRow("Previous") << "FormImage2"
                              << "Previous" << button;
    QTest::newRow("Cancel") << "FormImage3"
                            << "Cancel" << button;
    QTest::newRow("Help") << "FormImage4"
                          << "Help" << button;
    QTest::newRow("e-mail") << "FrameText0"
                            << "New Account Email Address" << int(QAccessible::EditableText);
    QTest::newRow("website") << "FrameText1"
                             << "Your Website Page To Analyse" << int(QAccessible::EditableText);
    QTest::newRow("competitors") << "FrameText2"
                                 << "Your Competitor List" << int(QAccessible::EditableText);
    QTest::newRow("order id") << "FrameText3"
                              << "Your Order Identification Number" << int(QAccessible::EditableText);
    QTest::newRow("password") << "FrameText4"
                              << "Choose Account Password" << int(QAccessible::EditableText);
    QTest::newRow("tray check box") << "FrameCheck0"
                                    << "Enable Tray-Icon Popup Notification" << int(QAccessible::CheckBox);
    // The report's box reads as its picture; the picture moving inside it is not met again.
    QTest::newRow("sample report") << "FrameDragbox"
                                   << "Sample report" << int(QAccessible::Graphic);
    for (int k = 0; k < 4; ++k)
        QTest::addRow("scroll arrow %d", k) << QStringLiteral("DragArrow%1").arg(k) << "" << button;
    QTest::newRow("website illustration") << "FrameImage0"
                                          << "" << -1;
    QTest::newRow("competitor illustration") << "FrameImage1"
                                             << "" << -1;
}

void TestKeyboard::namesAndDescriptions()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(int, role);
    WizardFixture f;
    start(f);
    WizardWindow &w = f.window();
    // The control's name carries its index, as its object name does.
    const int index = control.back().isDigit() ? control.back().digitValue() : -1;
    QWidget *widget = nullptr;
    if (control.startsWith(QLatin1String("FormImage")))
        widget = w.buttons[Button(index)]->widget();
    else if (control.startsWith(QLatin1String("FrameText")))
        widget = w.fields[Field(index)]->widget();
    else if (control == QLatin1String("FrameCheck0"))
        widget = w.checks[Check::TrayPopup]->widget();
    else if (control == QLatin1String("FrameDragbox"))
        widget = w.previewBox->widget();
    else if (control.startsWith(QLatin1String("DragArrow")))
        widget = w.previewArrows[Arrow(index)]->widget();
    else if (control.startsWith(QLatin1String("FrameImage")))
        widget = w.illustrations[Illustration(index)]->widget();
    QVERIFY(widget);
    QAccessibleInterface *iface = accessible(widget);
    QVERIFY(iface);
    if (name.isEmpty())
        QVERIFY(!iface->text(QAccessible::Name).isEmpty());
    else
        QCOMPARE(iface->text(QAccessible::Name), name);
    QVERIFY(!iface->text(QAccessible::Description).isEmpty());
    if (role >= 0)
        QCOMPARE(int(iface->role()), role);
    // Each button's tool tip names its key.
    if (control.startsWith(QLatin1String("FormImage")) && index > 0) {
        const QString key = KeyboardAccess::keyFor(Button(index)).toString(QKeySequence::NativeText);
        QVERIFY2(widget->toolTip().contains(key), qPrintable(widget->toolTip()));
        QVERIFY2(iface->text(QAccessible::Description).contains(key),
                 qPrintable(iface->text(QAccessible::Description)));
        QCOMPARE(w.buttonCaptions[Button(index)]->widget()->toolTip(), widget->toolTip());
    }
}

void TestKeyboard::continueIsNamedLikeItsCaption()
{
    WizardFixture f;
    start(f);
    WizardWindow &w = f.window();
    QWidget *picture = w.buttons[Button::Continue]->widget();
    auto check = [&](const QString &name) {
        QTRY_COMPARE_WITH_TIMEOUT(accessible(picture)->text(QAccessible::Name), name, Deadline);
        QVERIFY(picture->toolTip().startsWith(name + QStringLiteral(" (")));
    };
    check(QStringLiteral("Continue"));
    f.wizard->pageChange(Page::Introduction, Page::Setup);
    w.buttonCaptions[Button::Continue]->setCaption(QStringLiteral("ANALYSE!"));
    check(QStringLiteral("ANALYSE!"));
    const QString analyse = accessible(picture)->text(QAccessible::Description);
    f.wizard->pageChange(Page::Setup, Page::Competitors);
    w.buttonCaptions[Button::Continue]->setCaption(QStringLiteral("Continue       "));
    check(QStringLiteral("Continue"));
    QVERIFY(accessible(picture)->text(QAccessible::Description) != analyse);
    f.wizard->pageChange(Page::Competitors, Page::Complete);
    w.buttonCaptions[Button::Continue]->setCaption(QStringLiteral("Finish"));
    check(QStringLiteral("Finish"));
}

void TestKeyboard::screenReaderPressesPictureButtons()
{
    WizardFixture f;
    start(f);
    WizardWindow &w = f.window();
    auto press = [&](Button button) {
        QAccessibleActionInterface *actions = accessible(w.buttons[button]->widget())->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
    };
    press(Button::Continue);
    QTRY_COMPARE_WITH_TIMEOUT(f.state().currentStep, Page::Website, Deadline);
    press(Button::Previous);
    QTRY_COMPARE_WITH_TIMEOUT(f.state().currentStep, Page::Introduction, Deadline);
    // Previous is hidden again: pressing it does nothing, not even later. Presses are handled in turn, so
    // once the logo's press has been handled, so has this one.
    press(Button::Previous);
    press(Button::Logo);
    QTRY_COMPARE_WITH_TIMEOUT(f.launcher.opened, QList<QString>{QStringLiteral("https://www.tavik.example/")},
                              Deadline);
    QCOMPARE(f.state().currentStep, Page::Introduction);
    const QStringList keys = accessible(w.buttons[Button::Continue]->widget())
                                 ->actionInterface()
                                 ->keyBindingsForAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(keys, QStringList{KeyboardAccess::keyFor(Button::Continue).toString(QKeySequence::NativeText)});
}

// The page's own controls Tab meets from the window on each page, before the commands shown.
void TestKeyboard::tabGoesThroughFieldsThenCommands_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("Introduction") << int(Page::Introduction) << QStringList{"DragArrow(1)", "DragArrow(3)"};
    QTest::newRow("Website") << int(Page::Website) << QStringList{"FrameText(1)"};
    QTest::newRow("Competitors") << int(Page::Competitors) << QStringList{"FrameText(2)", "FrameCheck(0)"};
    QTest::newRow("Setup") << int(Page::Setup) << QStringList{"FrameText(0)", "FrameText(4)"};
    QTest::newRow("Complete") << int(Page::Complete) << QStringList{"FrameText(3)"};
}

void TestKeyboard::tabGoesThroughFieldsThenCommands()
{
    QFETCH(int, page);
    QFETCH(QStringList, fields);
    WizardFixture f;
    start(f);
    WizardWindow &w = f.window();
    if (Page(page) != Page::Introduction) {
        f.wizard->pageChange(Page::Introduction, Page(page));
        w.buttons[Button::Previous]->setVisible(true);
    }
    // The commands as they are drawn, Continue last.
    QStringList order = fields;
    for (Button button : {Button::Logo, Button::Cancel, Button::Help, Button::Previous, Button::Continue}) {
        if (w.buttons[button]->isVisible())
            order << w.buttons[button]->widget()->objectName();
    }
    QVERIFY(order.size() >= fields.size() + 4);
    w.setFocus(Qt::OtherFocusReason);
    QStringList met;
    for (int i = 0; i <= order.size(); ++i) {
        key(f, Qt::Key_Tab);
        met << QApplication::focusWidget()->objectName();
    }
    // Round again to the first.
    QCOMPARE(met, order + QStringList{order.first()});
    // And back.
    key(f, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget()->objectName(), order.last());
}

void TestKeyboard::spaceAndEnterPressTheFocusedCommand()
{
    WizardFixture f;
    start(f);
    WizardWindow &w = f.window();
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), w.previewArrows[Arrow::Down]->widget(), Deadline);
    w.buttons[Button::Continue]->widget()->setFocus(Qt::TabFocusReason);
    key(f, Qt::Key_Space);
    QCOMPARE(f.state().currentStep, Page::Website);
    // Continue keeps the focus; Shift+Tab goes back through the commands, to Previous.
    QCOMPARE(QApplication::focusWidget(), w.buttons[Button::Continue]->widget());
    key(f, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), w.buttons[Button::Previous]->widget());
    key(f, Qt::Key_Return);
    QCOMPARE(f.state().currentStep, Page::Introduction);
    // Previous went with its page: the focus is on the window, not on a command the user never chose.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(&w));
    w.buttons[Button::Cancel]->widget()->setFocus(Qt::TabFocusReason);
    f.messageBox.setNextAnswer(MessageAnswer::No);
    key(f, Qt::Key_Enter);
    QCOMPARE(f.messageBox.asked.size(), 1);
    QCOMPARE(f.messageBox.asked[0].title, QStringLiteral("Cancel Tavik?"));
    // A click presses once and leaves the focus where it was.
    w.buttons[Button::Help]->widget()->setFocus(Qt::TabFocusReason);
    f.messageBox.setNextAnswer(MessageAnswer::No);
    QTest::mouseClick(w.buttons[Button::Cancel]->widget(), Qt::LeftButton);
    QCOMPARE(f.messageBox.asked.size(), 2);
    QCOMPARE(QApplication::focusWidget(), w.buttons[Button::Help]->widget());
}

void TestKeyboard::spaceHoldsAnArrowDown()
{
    WizardFixture f;
    start(f);
    WizardWindow &w = f.window();
    QWidget *down = w.previewArrows[Arrow::Down]->widget();
    down->setFocus(Qt::TabFocusReason);
    const float top = w.previewPicture->top();
    QTest::keyPress(down, Qt::Key_Space);
    // The report scrolls while the key is down, and only then.
    QTRY_VERIFY_WITH_TIMEOUT(w.previewPicture->top() < top, Deadline);
    QVERIFY(w.previewArrows[Arrow::Up]->isVisible());
    QTest::keyRelease(down, Qt::Key_Space);
    const float held = w.previewPicture->top();
    QTest::qWait(100);
    QCOMPARE(w.previewPicture->top(), held);
}

void TestKeyboard::focusComesBackToThePage()
{
    WizardFixture f;
    start(f);
    WizardWindow &w = f.window();
    f.wizard->pageChange(Page::Introduction, Page::Setup);
    w.setFocus(Qt::OtherFocusReason);
    // Another window (a message box, the guide) closes and the wizard is in front again: its page's first
    // field takes the focus from the window or a command. One the user left in the page keeps it.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other, Deadline));
    other.close();
    w.activateWindow();
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), w.fields[Field::Email]->widget(), Deadline);
    auto comeBack = [&] {
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other, Deadline));
        other.close();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w, Deadline));
    };
    w.buttons[Button::Help]->widget()->setFocus(Qt::TabFocusReason);
    comeBack();
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), w.fields[Field::Email]->widget(), Deadline);
    w.fields[Field::Password]->widget()->setFocus(Qt::TabFocusReason);
    comeBack();
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), w.fields[Field::Password]->widget());
    // On a page with nothing of its own, the main command: Cancel while the order is placed.
    f.wizard->pageChange(Page::Setup, Page::Analysing);
    w.buttons[Button::Continue]->setVisible(false);
    w.buttons[Button::Previous]->setVisible(false);
    comeBack();
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), w.buttons[Button::Cancel]->widget(), Deadline);
}

void TestKeyboard::hintIsNoText()
{
    WizardFixture f;
    start(f);
    WizardWindow &w = f.window();
    TextBoxControl *website = w.fields[Field::Website];
    f.wizard->pageChange(Page::Introduction, Page::Website);
    QAccessibleInterface *iface = accessible(website->widget());
    // The field holds its hint, as the wizard reads it; a screen reader finds it empty, with the hint
    // in its description.
    QCOMPARE(website->text(), website->tag());
    QVERIFY(iface->textInterface());
    QCOMPARE(iface->textInterface()->characterCount(), 0);
    QCOMPARE(iface->text(QAccessible::Value), QString());
    QVERIFY(iface->text(QAccessible::Description).contains(website->tag()));
    website->widget()->setFocus(Qt::TabFocusReason);
    QCOMPARE(website->text(), QString());
    type(f, QStringLiteral("http://www.my-shop.example/"));
    QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("http://www.my-shop.example/"));
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
