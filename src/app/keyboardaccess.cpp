#include "app/keyboardaccess.h"

#include "app/wizard.h"
#include "model/textrules.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPointer>
#include <QShortcut>

namespace tavik {

namespace {

// Set on the picture of each button, so that assistive technology finds the button behind it.
constexpr const char *AccessProperty = "tavikKeyboardAccess";
constexpr const char *IndexProperty = "tavikButtonIndex";

// A picture button as assistive technology sees it: a push button that can be pressed.
class PictureButtonAccessible : public QAccessibleWidget {
public:
    PictureButtonAccessible(QWidget *picture, KeyboardAccess *access, int index)
        : QAccessibleWidget(picture, QAccessible::Button), m_access(access), m_index(index)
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
        QMetaObject::invokeMethod(
            access,
            [access, index] {
                if (access)
                    access->press(index);
            },
            Qt::QueuedConnection);
    }

    QStringList keyBindingsForAction(const QString &actionName) const override
    {
        const QKeySequence key = KeyboardAccess::keyFor(m_index);
        if (actionName != pressAction() || key.isEmpty())
            return {};
        return {key.toString(QKeySequence::NativeText)};
    }

private:
    QPointer<KeyboardAccess> m_access;
    int m_index;
};

QAccessibleInterface *pictureButtonFactory(const QString &className, QObject *object)
{
    if (!object || className != QLatin1String("tavik::PictureWidget"))
        return nullptr;
    auto *access = qobject_cast<KeyboardAccess *>(object->property(AccessProperty).value<QObject *>());
    if (!access)
        return nullptr;
    return new PictureButtonAccessible(static_cast<QWidget *>(object), access,
                                       object->property(IndexProperty).toInt());
}

// "Your Competitor List:  " names its field "Your Competitor List".
QString fieldName(const LabelControl *title)
{
    QString name = trimSpaces(title->caption());
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name;
}

QString withKey(const QString &name, int index)
{
    QString keys = KeyboardAccess::keyFor(index).toString(QKeySequence::NativeText);
    if (index == int(Button::Help))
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
    for (int index = 0; index <= 4; ++index) {
        QWidget *picture = wizard.window().FormImage[size_t(index)]->widget();
        picture->setProperty(AccessProperty, QVariant::fromValue<QObject *>(this));
        picture->setProperty(IndexProperty, index);
    }

    describeFields();
    describePictures();
    addKeys();
    describeContinue();
    // Continue's caption changes with the page: look again once a page change is complete.
    for (PanelControl *page : wizard.window().FormFrame)
        page->widget()->installEventFilter(this);
}

QKeySequence KeyboardAccess::keyFor(int index)
{
    // N is in all three captions of Continue: "Continue", "ANALYSE!" and "Finish".
    switch (Button(index)) {
    case Button::Continue:
        return QKeySequence(Qt::ALT | Qt::Key_N);
    case Button::Previous:
        return QKeySequence(Qt::ALT | Qt::Key_P);
    case Button::Cancel:
        return QKeySequence(Qt::ALT | Qt::Key_C);
    case Button::Help:
        return QKeySequence(Qt::ALT | Qt::Key_H);
    case Button::Logo:
        break;
    }
    return {};
}

bool KeyboardAccess::press(int index)
{
    if (index < 0 || index > 4 || m_wizard.ending())
        return false;
    // A hidden button cannot be pressed: on the Analysing page this keeps a second order from starting.
    if (!m_wizard.window().FormImage[size_t(index)]->isVisible())
        return false;
    m_wizard.FormImage_Click(index);
    return true;
}

void KeyboardAccess::addKeys()
{
    WizardWindow &w = m_wizard.window();
    auto add = [&](const QKeySequence &key, int index) {
        auto *shortcut = new QShortcut(key, &w);
        shortcut->setContext(Qt::WindowShortcut);
        // A held key presses once: a repeated Continue would run through the pages.
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, [this, index] { press(index); });
    };
    for (int index = int(Button::Continue); index <= int(Button::Help); ++index)
        add(keyFor(index), index);
    add(QKeySequence(Qt::Key_F1), int(Button::Help));
}

void KeyboardAccess::describeFields()
{
    WizardWindow &w = m_wizard.window();
    struct Field {
        int index;
        int title;
        const char *description;
    };
    const Field fields[] = {
        {1, 10, "The address of the web page to analyse, as your web browser's address bar shows it"},
        {2, 13,
         "One competitor page address per line. While this page is shown, every web address you copy is "
         "added here"},
        {0, 9, "The e-mail address of your new Tavik account"},
        {4, 18, "The password of your new Tavik account, more than 5 characters long"},
        {3, 16, "The identification of your order; keep it for any support request"},
    };
    for (const Field &f : fields) {
        QWidget *field = w.FrameText[size_t(f.index)]->widget();
        field->setAccessibleName(fieldName(w.FormLabel[size_t(f.title)]));
        field->setAccessibleDescription(QString::fromUtf8(f.description));
    }
    QWidget *check = w.FrameCheck[0]->widget();
    check->setAccessibleDescription(QStringLiteral(
        "Announces each competitor address taken from the clipboard in the notification area"));
}

void KeyboardAccess::describePictures()
{
    WizardWindow &w = m_wizard.window();
    struct ButtonText {
        int index;
        QString name;
        QString description;
    };
    const ButtonText buttons[] = {
        {0, w.FormImageTxt[0]->widget()->toolTip(),
         QStringLiteral("Opens the vendor's home page in your web browser")},
        {2, QStringLiteral("Previous"), QStringLiteral("Goes back to the previous page")},
        {3, QStringLiteral("Cancel"), QStringLiteral("Ends the wizard, after asking whether you are sure")},
        {4, QStringLiteral("Help"), QStringLiteral("Opens the user guide beside the wizard")},
    };
    for (const ButtonText &b : buttons) {
        QWidget *picture = w.FormImage[size_t(b.index)]->widget();
        picture->setAccessibleName(b.name);
        picture->setAccessibleDescription(b.description);
        if (b.index != 0) {
            const QString tip = withKey(b.name, b.index);
            picture->setToolTip(tip);
            w.FormImageTxt[size_t(b.index)]->widget()->setToolTip(tip);
            w.FormImageTxt[size_t(b.index)]->widget()->setAccessibleDescription(b.description);
        }
    }
    w.DragImage->widget()->setAccessibleName(QStringLiteral("Sample report"));
    w.DragImage->widget()->setAccessibleDescription(
        QStringLiteral("A typical Tavik content-analysis report; drag it to see the rest"));
    const char *directions[] = {"up", "down", "left", "right"};
    for (int k = 0; k < 4; ++k) {
        QWidget *arrow = w.DragArrow[size_t(k)]->widget();
        arrow->setAccessibleName(QStringLiteral("Scroll the sample report ") + QLatin1String(directions[k]));
        arrow->setAccessibleDescription(QStringLiteral("Scrolls while held down"));
    }
    w.FrameImage[0]->widget()->setAccessibleName(QStringLiteral("Copying a page's address"));
    w.FrameImage[0]->widget()->setAccessibleDescription(
        QStringLiteral("A web browser whose address bar is selected and copied"));
    w.FrameImage[1]->widget()->setAccessibleName(QStringLiteral("Copying a competitor's link"));
    w.FrameImage[1]->widget()->setAccessibleDescription(
        QStringLiteral("A page of search results whose link is copied"));
}

void KeyboardAccess::describeContinue()
{
    m_describePending = false;
    WizardWindow &w = m_wizard.window();
    const QString name = trimSpaces(w.FormImageTxt[1]->caption());
    QString description;
    if (name == QLatin1String("ANALYSE!"))
        description = QStringLiteral("Places your order with the Tavik service");
    else if (name == QLatin1String("Finish"))
        description = QStringLiteral("Ends the wizard");
    else
        description = QStringLiteral("Goes on to the next page");
    QWidget *picture = w.FormImage[1]->widget();
    picture->setAccessibleName(name);
    picture->setAccessibleDescription(description);
    const QString tip = withKey(name, int(Button::Continue));
    picture->setToolTip(tip);
    w.FormImageTxt[1]->widget()->setToolTip(tip);
    w.FormImageTxt[1]->widget()->setAccessibleDescription(description);
}

void KeyboardAccess::scheduleDescribeContinue()
{
    if (m_describePending)
        return;
    m_describePending = true;
    QMetaObject::invokeMethod(this, &KeyboardAccess::describeContinue, Qt::QueuedConnection);
}

bool KeyboardAccess::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show)
        scheduleDescribeContinue();
    return QObject::eventFilter(watched, event);
}

} // namespace tavik
