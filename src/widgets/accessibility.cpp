#include "widgets/accessibility.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace tavik {

namespace {

constexpr const char *HiddenProperty = "tavikAccessHidden";
constexpr const char *RoleProperty = "tavikAccessRole";
constexpr const char *RowsProperty = "tavikAccessRows";
constexpr const char *SilentProperty = "tavikAccessSilent";
constexpr const char *MutedProperty = "tavikAccessMuted";
// Set while a field takes the focus, until its focus has been told.
constexpr const char *FocusingProperty = "tavikAccessFocusing";

// A widget of the wizard with a role of its own whose children are only those a reader should meet.
class ReadableWidget : public QAccessibleWidget {
public:
    ReadableWidget(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    int childCount() const override { return int(readChildren().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> children = readChildren();
        if (index < 0 || index >= children.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(children[index]);
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        return int(readChildren().indexOf(qobject_cast<QWidget *>(child->object())));
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        // The topmost child under the point: the last one stacked.
        const QList<QWidget *> children = readChildren();
        for (auto it = children.crbegin(); it != children.crend(); ++it) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(*it);
            if (iface && iface->isValid() && iface->rect().contains(x, y))
                return iface;
        }
        return nullptr;
    }

private:
    QList<QWidget *> readChildren() const
    {
        QList<QWidget *> children;
        for (QObject *object : widget()->children()) {
            auto *child = qobject_cast<QWidget *>(object);
            if (child && !child->isWindow() && !isAccessibleHidden(child))
                children.append(child);
        }
        if (widget()->property(RowsProperty).toBool())
            std::stable_sort(children.begin(), children.end(),
                             [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
        return children;
    }
};

QAccessibleInterface *readableFactory(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    const QVariant role = object->property(RoleProperty);
    if (!role.isValid())
        return nullptr;
    return new ReadableWidget(static_cast<QWidget *>(object), QAccessible::Role(role.toInt()));
}

// Text events of a silent widget go on with bullets in place of their text; every other event goes to
// the platform's bridge unchanged (by updateAccessibility with no handler installed: Qt has no public
// way to the bridge but that one).
void silentTextUpdate(QAccessibleEvent *event)
{
    QAccessibleEvent *sent = event;
    QScopedPointer<QAccessibleEvent> replaced;
    QObject *object = event->object();
    if (object && object->property(FocusingProperty).toBool()) {
        if (event->type() == QAccessible::TextCaretMoved ||
            event->type() == QAccessible::TextSelectionChanged)
            return;
        if (event->type() == QAccessible::Focus)
            object->setProperty(FocusingProperty, false);
    }
    if (object && object->property(MutedProperty).toBool()) {
        switch (event->type()) {
        case QAccessible::TextInserted:
        case QAccessible::TextRemoved:
        case QAccessible::TextUpdated:
        case QAccessible::TextCaretMoved:
        case QAccessible::ValueChanged:
            return;
        default:
            break;
        }
    }
    if (object && object->property(SilentProperty).toBool()) {
        auto bullets = [](const QString &text) { return QString(text.size(), QChar(0x2022)); };
        switch (event->type()) {
        case QAccessible::TextInserted: {
            auto *e = static_cast<QAccessibleTextInsertEvent *>(event);
            replaced.reset(
                new QAccessibleTextInsertEvent(object, e->changePosition(), bullets(e->textInserted())));
            break;
        }
        case QAccessible::TextRemoved: {
            auto *e = static_cast<QAccessibleTextRemoveEvent *>(event);
            replaced.reset(
                new QAccessibleTextRemoveEvent(object, e->changePosition(), bullets(e->textRemoved())));
            break;
        }
        case QAccessible::TextUpdated: {
            auto *e = static_cast<QAccessibleTextUpdateEvent *>(event);
            replaced.reset(new QAccessibleTextUpdateEvent(
                object, e->changePosition(), bullets(e->textRemoved()), bullets(e->textInserted())));
            break;
        }
        case QAccessible::ValueChanged:
            // A line edit's value is its text.
            return;
        default:
            break;
        }
        if (replaced)
            sent = replaced.data();
    }
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(sent);
    QAccessible::installUpdateHandler(silentTextUpdate);
}

} // namespace

static void installTextFilter()
{
    static const bool installed = [] {
        QAccessible::installUpdateHandler(silentTextUpdate);
        return true;
    }();
    (void)installed;
}

void setAccessibleTextSilent(QWidget *widget)
{
    installTextFilter();
    widget->setProperty(SilentProperty, true);
}

namespace {

// Marks a field as taking the focus as the focus comes in, before the field itself sees it.
class FocusFirst : public QObject {
public:
    static FocusFirst &instance()
    {
        static FocusFirst *filter = new FocusFirst(qApp);
        return *filter;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn) {
            watched->setProperty(FocusingProperty, true);
            // Should no focus be told (Qt tells none for some moves), the field is itself again next time
            // round the event loop.
            QPointer<QObject> field = watched;
            QTimer::singleShot(0, this, [field] {
                if (field)
                    field->setProperty(FocusingProperty, false);
            });
        }
        return false;
    }

private:
    using QObject::QObject;
};

} // namespace

void setAccessibleFocusFirst(QWidget *widget)
{
    installTextFilter();
    widget->installEventFilter(&FocusFirst::instance());
}

AccessibleTextMute::AccessibleTextMute(QWidget *widget) : m_widget(widget)
{
    installTextFilter();
    m_widget->setProperty(MutedProperty, true);
}

AccessibleTextMute::~AccessibleTextMute()
{
    m_widget->setProperty(MutedProperty, false);
}

void setAccessibleHidden(QWidget *widget, bool hidden)
{
    widget->setProperty(HiddenProperty, hidden);
}

bool isAccessibleHidden(const QWidget *widget)
{
    return widget->property(HiddenProperty).toBool();
}

void setAccessibleRole(QWidget *widget, QAccessible::Role role, bool readInRows)
{
    static const bool installed = [] {
        QAccessible::installFactory(readableFactory);
        return true;
    }();
    (void)installed;
    widget->setProperty(RoleProperty, int(role));
    widget->setProperty(RowsProperty, readInRows);
}

} // namespace tavik
