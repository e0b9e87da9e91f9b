#include "app/keyboardaccess.h"

#include "app/wizard.h"
#include "model/textrules.h"
#include "widgets/accessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QWindow>

namespace tavik {

namespace {

// "Your Competitor List:  " names its field "Your Competitor List".
QString fieldName(const LabelControl *title)
{
    QString name = trimSpaces(title->caption());
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name;
}

// "Alt+N"; "Alt+H, F1" for Help.
QString keysOf(Button button)
{
    QString keys = KeyboardAccess::keyFor(button).toString(QKeySequence::NativeText);
    if (button == Button::Help)
        keys += QStringLiteral(", ") + QKeySequence(Qt::Key_F1).toString(QKeySequence::NativeText);
    return keys;
}

QString withKey(const QString &text, Button button)
{
    return text + QStringLiteral(" (") + keysOf(button) + QStringLiteral(")");
}

} // namespace

KeyboardAccess::KeyboardAccess(Wizard &wizard) : QObject(&wizard), m_wizard(wizard)
{
    WizardWindow &w = wizard.window();
    for (Button button : every<Button>()) {
        PictureButton *picture = w.buttons[button]->button();
        picture->setKey(keyFor(button));
        // Space, Enter and a screen reader's press: the same command as a click on the picture.
        connect(picture, &QAbstractButton::clicked, this, [this, button] { press(button); });
    }
    for (Arrow arrow : every<Arrow>()) {
        // An arrow scrolls for as long as it is held: Space down and up, or a screen reader's short press.
        ButtonControl *control = w.previewArrows[arrow];
        QPointer<ButtonControl> held = control;
        connect(control->button(), &QAbstractButton::pressed, this, [held] {
            if (held && held->isVisible() && held->onMouseDown)
                held->onMouseDown(1, 0, 0);
        });
        connect(control->button(), &QAbstractButton::released, this, [held] {
            if (held && held->onMouseUp)
                held->onMouseUp(1, 0, 0);
        });
    }

    // What is typed as the password reaches no screen reader.
    setAccessibleTextSilent(w.fields[Field::Password]->widget());

    describeFields();
    describePictures();
    addKeys();
    describeContinue();
    orderFocus();
    // Continue's caption changes with the page: look again once a page change is complete.
    for (PanelControl *page : w.pages)
        page->widget()->installEventFilter(this);
    // The window coming back to the front (at start, after a message box or the help window).
    m_window = &w;
    w.installEventFilter(this);
    QPointer<WizardWindow> wizardWindow = &w;
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this, wizardWindow](QWindow *window) {
        if (window && wizardWindow && window != wizardWindow->windowHandle())
            m_ownWindowInFront = true;
    });
}

QKeySequence KeyboardAccess::keyFor(Button button)
{
    // N is in all three captions of Continue: "Continue", "ANALYSE!" and "Finish".
    switch (button) {
    case Button::Continue:
        return QKeySequence(Qt::ALT | Qt::Key_N);
    case Button::Previous:
        return QKeySequence(Qt::ALT | Qt::Key_P);
    case Button::Cancel:
        return QKeySequence(Qt::ALT | Qt::Key_C);
    case Button::Help:
        return QKeySequence(Qt::ALT | Qt::Key_H);
    default:
        return {};
    }
}

bool KeyboardAccess::press(Button button)
{
    if (indexNumber(button) < 0 || button >= Button::Count || m_wizard.ending())
        return false;
    // A hidden button cannot be pressed: on the Analysing page this keeps a second order from starting.
    if (!m_wizard.window().buttons[button]->isVisible())
        return false;
    m_wizard.onButtonClicked(button);
    return true;
}

void KeyboardAccess::addKeys()
{
    WizardWindow &w = m_wizard.window();
    auto add = [&](const QKeySequence &key, Button button) {
        auto *shortcut = new QShortcut(key, &w);
        shortcut->setContext(Qt::WindowShortcut);
        // A held key presses once: a repeated Continue would run through the pages.
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, [this, button] { press(button); });
    };
    for (Button button : {Button::Continue, Button::Previous, Button::Cancel, Button::Help})
        add(keyFor(button), button);
    add(QKeySequence(Qt::Key_F1), Button::Help);
}

void KeyboardAccess::describeFields()
{
    WizardWindow &w = m_wizard.window();
    struct FieldAccess {
        Field index;
        Label title;
        const char *description;
    };
    const FieldAccess fields[] = {
        {Field::Website, Label::WebsiteTitle,
         "The address of the web page to analyse, as your web browser's address bar shows it"},
        {Field::Competitors, Label::CompetitorsTitle,
         "One competitor page address per line. While this page is shown, every web address you copy is "
         "added here"},
        {Field::Email, Label::EmailTitle, "The e-mail address of your new Tavik account"},
        {Field::Password, Label::PasswordTitle,
         "The password of your new Tavik account, more than 5 characters long"},
        {Field::OrderId, Label::OrderIdTitle,
         "The identification of your order; keep it for any support request"},
    };
    for (const FieldAccess &f : fields) {
        TextBoxControl *box = w.fields[f.index];
        QWidget *field = box->widget();
        field->setAccessibleName(fieldName(w.labels[f.title]));
        // The grey hint is an example, not the field's text.
        QString description = QString::fromUtf8(f.description);
        if (!box->tag().isEmpty())
            description += QStringLiteral(", for example ") + box->tag();
        field->setAccessibleDescription(description);
    }
    QWidget *check = w.checks[Check::TrayPopup]->widget();
    check->setAccessibleDescription(QStringLiteral(
        "Announces each competitor address taken from the clipboard in the notification area"));
}

void KeyboardAccess::describePictures()
{
    WizardWindow &w = m_wizard.window();
    struct ButtonText {
        Button index;
        QString name;
        QString description;
    };
    const ButtonText buttons[] = {
        {Button::Logo, w.buttonCaptions[Button::Logo]->widget()->toolTip(),
         QStringLiteral("Opens the vendor's home page in your web browser")},
        {Button::Previous, QStringLiteral("Previous"), QStringLiteral("Goes back to the previous page")},
        {Button::Cancel, QStringLiteral("Cancel"),
         QStringLiteral("Ends the wizard, after asking whether you are sure")},
        {Button::Help, QStringLiteral("Help"), QStringLiteral("Opens the user guide beside the wizard")},
    };
    for (const ButtonText &b : buttons) {
        QWidget *picture = w.buttons[b.index]->widget();
        picture->setAccessibleName(b.name);
        // The logo's caption already has its tool tip, and the logo has no key.
        if (b.index == Button::Logo) {
            picture->setAccessibleDescription(b.description);
            continue;
        }
        const QString description = withKey(b.description, b.index);
        picture->setAccessibleDescription(description);
        const QString tip = withKey(b.name, b.index);
        picture->setToolTip(tip);
        w.buttonCaptions[b.index]->widget()->setToolTip(tip);
        w.buttonCaptions[b.index]->widget()->setAccessibleDescription(description);
    }
    w.previewBox->widget()->setAccessibleName(QStringLiteral("Sample report"));
    w.previewBox->widget()->setAccessibleDescription(
        QStringLiteral("A typical Tavik content-analysis report; drag it to see the rest"));
    const char *directions[countOf<Arrow>()] = {"up", "down", "left", "right"};
    for (Arrow direction : every<Arrow>()) {
        QWidget *arrow = w.previewArrows[direction]->widget();
        arrow->setAccessibleName(QStringLiteral("Scroll the sample report ") +
                                 QLatin1String(directions[indexNumber(direction)]));
        arrow->setAccessibleDescription(QStringLiteral("Scrolls while held down (Space)"));
    }
    QWidget *websiteCopy = w.illustrations[Illustration::WebsiteCopy]->widget();
    websiteCopy->setAccessibleName(QStringLiteral("Copying a page's address"));
    websiteCopy->setAccessibleDescription(
        QStringLiteral("A web browser whose address bar is selected and copied"));
    QWidget *competitorCopy = w.illustrations[Illustration::CompetitorCopy]->widget();
    competitorCopy->setAccessibleName(QStringLiteral("Copying a competitor's link"));
    competitorCopy->setAccessibleDescription(QStringLiteral("A page of search results whose link is copied"));
}

void KeyboardAccess::describeContinue()
{
    m_describePending = false;
    WizardWindow &w = m_wizard.window();
    LabelControl *caption = w.buttonCaptions[Button::Continue];
    const QString name = trimSpaces(caption->caption());
    QString description;
    switch (m_wizard.state().currentStep) {
    case Page::Setup:
    case Page::Analysing: // hidden there, and ANALYSE! again when the order goes back to setup
        description = QStringLiteral("Places your order with the Tavik service");
        break;
    case Page::Complete:
        description = QStringLiteral("Ends the wizard");
        break;
    default:
        description = QStringLiteral("Goes on to the next page");
        break;
    }
    description = withKey(description, Button::Continue);
    QWidget *picture = w.buttons[Button::Continue]->widget();
    picture->setAccessibleName(name);
    picture->setAccessibleDescription(description);
    const QString tip = withKey(name, Button::Continue);
    picture->setToolTip(tip);
    caption->widget()->setToolTip(tip);
    caption->widget()->setAccessibleDescription(description);
}

void KeyboardAccess::scheduleDescribeContinue()
{
    if (m_describePending)
        return;
    m_describePending = true;
    QMetaObject::invokeMethod(this, &KeyboardAccess::describeContinue, Qt::QueuedConnection);
}

void KeyboardAccess::orderFocus()
{
    WizardWindow &w = m_wizard.window();
    // The fields keep the design's order; after the last of them come the page's own buttons (the
    // sample report's arrows), then the commands as they are drawn: the logo, Cancel and Help on the
    // left, Previous and Continue on the right. Continue is last, so that Tab from it reaches the first
    // field of the page it has just brought in front.
    // Qt takes the chain for a ring and leaves a widget where it is when the widget before it that takes
    // the focus is already the one it should follow: the commands at the ring's head (the button bar is
    // made first) would stay before the fields. The window taking the focus for a moment is the head.
    const Qt::FocusPolicy windowPolicy = w.focusPolicy();
    w.setFocusPolicy(Qt::TabFocus);
    QWidget *previous = w.fields[Field::Password]->widget();
    auto append = [&previous](QWidget *next) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    };
    for (Arrow arrow : {Arrow::Up, Arrow::Down, Arrow::Left, Arrow::Right})
        append(w.previewArrows[arrow]->widget());
    for (Button button : {Button::Logo, Button::Cancel, Button::Help, Button::Previous, Button::Continue})
        append(w.buttons[button]->widget());
    w.setFocusPolicy(windowPolicy);
    // A command that goes away with the focus (Continue on the Analysing page) leaves it to the window,
    // as a field on a page that goes does (see eventFilter).
    for (ButtonControl *button : w.buttons)
        button->widget()->installEventFilter(this);
}

QWidget *KeyboardAccess::frontFocus() const
{
    WizardWindow &w = m_wizard.window();
    QWidget *page = w.pages[m_wizard.state().currentStep]->widget();
    // The first of the page's own controls in the order of the chain (a field, else the sample report's
    // arrow), so that a reader meeting it hears the page it is on; else the main command.
    for (QWidget *next = w.nextInFocusChain(); next && next != &w; next = next->nextInFocusChain()) {
        if (page->isAncestorOf(next) && next->isVisible() && (next->focusPolicy() & Qt::TabFocus))
            return next;
    }
    for (Button button : {Button::Continue, Button::Cancel}) {
        if (w.buttons[button]->isVisible())
            return w.buttons[button]->widget();
    }
    return nullptr;
}

void KeyboardAccess::placeFocus()
{
    WizardWindow &w = m_wizard.window();
    QWidget *focused = w.focusWidget();
    // On the page, where the user left it, the focus stays. On a command or on nothing, a reader coming
    // back would hear the window and that command, not the page in front: the page takes the focus.
    if (focused && focused->isVisible() &&
        w.pages[m_wizard.state().currentStep]->widget()->isAncestorOf(focused))
        return;
    QWidget *target = frontFocus();
    if (!target)
        return;
    target->setFocus(Qt::OtherFocusReason);
}

void KeyboardAccess::announcePage(QWidget *page)
{
    if (!page->isVisible())
        return;
    // The page reads by its title. Unless the user is in a field (which then speaks for itself), the
    // page in front takes the reader's attention, as a focus moving onto it would: between pages the
    // keyboard focus rests on the window itself, or on the command that changed the page.
    QWidget *focused = m_wizard.window().focusWidget();
    if (focused && focused != &m_wizard.window() && focused->isVisible() &&
        !qobject_cast<QAbstractButton *>(focused))
        return;
    QAccessibleEvent focus(page, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

bool KeyboardAccess::eventFilter(QObject *watched, QEvent *event)
{
    // Compared by the pointer kept: the window and its controls send events while they are destroyed,
    // after the wizard has let go of the window.
    if (watched == m_window) {
        // At start, and back from a window of the wizard's own (a message box, the guide); not when the
        // user comes back from another program, nor at a first click that already changed the page (a
        // desktop without a window manager activates the window only then). After the window has
        // settled in front: Qt gives the focus back to where it was first.
        if (event->type() == QEvent::WindowActivate) {
            const bool atStart = !m_activated && m_wizard.state().currentStep == Page::Introduction;
            if (atStart) {
                // The click that activated the window may change the page before this runs: the focus
                // is then the user's, and a field it landed on would lose its hint unasked.
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        if (m_wizard.state().currentStep == Page::Introduction)
                            placeFocus();
                    },
                    Qt::QueuedConnection);
            } else if (m_ownWindowInFront) {
                QMetaObject::invokeMethod(this, &KeyboardAccess::placeFocus, Qt::QueuedConnection);
            }
            m_activated = true;
            m_ownWindowInFront = false;
        }
        return false;
    }
    if (qobject_cast<PictureButton *>(watched)) {
        if (event->type() != QEvent::Hide)
            return false;
        // Qt would hand the focus to the next command in the chain, which the user never chose. The
        // focus is still here while the command hides.
        auto *command = static_cast<QWidget *>(watched);
        if (command->hasFocus())
            command->window()->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (event->type() == QEvent::Show) {
        scheduleDescribeContinue();
        // After the page change is complete: the old page is hidden last.
        QPointer<QWidget> page = qobject_cast<QWidget *>(watched);
        QMetaObject::invokeMethod(
            this,
            [this, page] {
                if (page)
                    announcePage(page);
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tavik
