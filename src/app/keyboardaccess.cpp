#include "app/keyboardaccess.h"

#include "app/wizard.h"
#include "model/textrules.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPointer>
#include <QShortcut>
#include <QTimer>

namespace tavik {

namespace {

// Set on the picture of each button, so that assistive technology finds the button behind it.
constexpr const char *AccessProperty = "tavikKeyboardAccess";
constexpr const char *IndexProperty = "tavikButtonIndex";
// Set on each of the sample report's scroll arrows, with the arrow's index.
constexpr const char *ArrowProperty = "tavikArrowIndex";
// How long a press through assistive technology holds an arrow down: about a third of the report's box.
constexpr int ArrowHoldMs = 200;

// A picture button as assistive technology sees it: a push button that can be pressed. A scroll arrow
// reads the same, and a press holds it down for a moment, as a short press of the mouse would.
class PictureButtonAccessible : public QAccessibleWidget {
public:
    PictureButtonAccessible(QWidget *picture, KeyboardAccess *access, int index, bool arrow)
        : QAccessibleWidget(picture, QAccessible::Button), m_access(access), m_index(index), m_arrow(arrow)
    {
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString &actionName) override
    {
        if (actionName != pressAction() || !m_access)
            return;
        // Pressed later, as a click would arrive: the command may open a message box or place the order,
        // and the caller (a screen reader over D-Bus) must not wait for that to end.
        QPointer<KeyboardAccess> access = m_access;
        const int index = m_index;
        const bool arrow = m_arrow;
        QMetaObject::invokeMethod(
            access,
            [access, index, arrow] {
                if (!access)
                    return;
                if (arrow)
                    access->holdArrow(static_cast<Arrow>(index), ArrowHoldMs);
                else
                    access->press(static_cast<Button>(index));
            },
            Qt::QueuedConnection);
    }

    QStringList keyBindingsForAction(const QString &actionName) const override
    {
        const QKeySequence key =
            m_arrow ? QKeySequence() : KeyboardAccess::keyFor(static_cast<Button>(m_index));
        if (actionName != pressAction() || key.isEmpty())
            return {};
        return {key.toString(QKeySequence::NativeText)};
    }

private:
    QPointer<KeyboardAccess> m_access;
    int m_index;
    bool m_arrow;
};

QAccessibleInterface *pictureButtonFactory(const QString &className, QObject *object)
{
    if (!object || className != QLatin1String("tavik::PictureWidget"))
        return nullptr;
    auto *access = qobject_cast<KeyboardAccess *>(object->property(AccessProperty).value<QObject *>());
    if (!access)
        return nullptr;
    const QVariant arrow = object->property(ArrowProperty);
    return new PictureButtonAccessible(static_cast<QWidget *>(object), access,
                                       (arrow.isValid() ? arrow : object->property(IndexProperty)).toInt(),
                                       arrow.isValid());
}

// "Your Competitor List:  " names its field "Your Competitor List".
QString fieldName(const LabelControl *title)
{
    QString name = trimSpaces(title->caption());
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name;
}

QString withKey(const QString &name, Button button)
{
    QString keys = KeyboardAccess::keyFor(button).toString(QKeySequence::NativeText);
    if (button == Button::Help)
        keys += QStringLiteral(", ") + QKeySequence(Qt::Key_F1).toString(QKeySequence::NativeText);
    return name + QStringLiteral(" (") + keys + QStringLiteral(")");
}

} // namespace

KeyboardAccess::KeyboardAccess(Wizard &wizard) : QObject(&wizard), m_wizard(wizard)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(pictureButtonFactory);
        return true;
    }();
    (void)factoryInstalled;
    // Marked before anything asks for their interfaces: naming a widget already makes one, and it is kept.
    for (Button button : every<Button>()) {
        QWidget *picture = wizard.window().buttons[button]->widget();
        picture->setProperty(AccessProperty, QVariant::fromValue<QObject *>(this));
        picture->setProperty(IndexProperty, indexNumber(button));
    }
    for (Arrow arrow : every<Arrow>()) {
        QWidget *picture = wizard.window().previewArrows[arrow]->widget();
        picture->setProperty(AccessProperty, QVariant::fromValue<QObject *>(this));
        picture->setProperty(ArrowProperty, indexNumber(arrow));
    }

    describeFields();
    describePictures();
    addKeys();
    describeContinue();
    // Continue's caption changes with the page: look again once a page change is complete.
    for (PanelControl *page : wizard.window().pages)
        page->widget()->installEventFilter(this);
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

bool KeyboardAccess::holdArrow(Arrow which, int ms)
{
    if (indexNumber(which) < 0 || which >= Arrow::Count || m_wizard.ending())
        return false;
    ImageControl *arrow = m_wizard.window().previewArrows[which];
    // Shown only where there is more of the report to see.
    if (!arrow->isVisible() || !arrow->onMouseDown)
        return false;
    arrow->onMouseDown(1, 0, 0);
    QPointer<ImageControl> held = arrow;
    QTimer::singleShot(ms, this, [held] {
        if (held && held->onMouseUp)
            held->onMouseUp(1, 0, 0);
    });
    return true;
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
        QWidget *field = w.fields[f.index]->widget();
        field->setAccessibleName(fieldName(w.labels[f.title]));
        field->setAccessibleDescription(QString::fromUtf8(f.description));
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
        picture->setAccessibleDescription(b.description);
        // The logo's caption already has its tool tip, and the logo has no key.
        if (b.index != Button::Logo) {
            const QString tip = withKey(b.name, b.index);
            picture->setToolTip(tip);
            w.buttonCaptions[b.index]->widget()->setToolTip(tip);
            w.buttonCaptions[b.index]->widget()->setAccessibleDescription(b.description);
        }
    }
    w.previewBox->widget()->setAccessibleName(QStringLiteral("Sample report"));
    w.previewBox->widget()->setAccessibleDescription(
        QStringLiteral("A typical Tavik content-analysis report; drag it to see the rest"));
    const char *directions[countOf<Arrow>()] = {"up", "down", "left", "right"};
    for (Arrow direction : every<Arrow>()) {
        QWidget *arrow = w.previewArrows[direction]->widget();
        arrow->setAccessibleName(QStringLiteral("Scroll the sample report ") +
                                 QLatin1String(directions[indexNumber(direction)]));
        arrow->setAccessibleDescription(QStringLiteral("Scrolls while held down"));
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

void KeyboardAccess::announcePage(QWidget *page)
{
    if (!page->isVisible())
        return;
    // The page reads by its title. Unless the user is in a field (which then speaks for itself), the
    // page in front takes the reader's attention, as a focus moving onto it would: the keyboard focus
    // rests on the window itself between pages.
    QWidget *focused = m_wizard.window().focusWidget();
    if (focused && focused != &m_wizard.window() && focused->isVisible())
        return;
    QAccessibleEvent focus(page, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

bool KeyboardAccess::eventFilter(QObject *watched, QEvent *event)
{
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
