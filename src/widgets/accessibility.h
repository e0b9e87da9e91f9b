// How the wizard's own widgets read to assistive technology (a screen reader through the desktop's
// accessibility bus): what each one is, and which are decoration that the reader never meets.
#pragma once

#include <QAccessible>

class QWidget;

namespace tavik {

// Leaves `widget`, and everything on it, out of the accessibility tree: shadows drawn under texts,
// frames, strips and pictures that only decorate. Set before the widget is first shown.
void setAccessibleHidden(QWidget *widget, bool hidden = true);
bool isAccessibleHidden(const QWidget *widget);

// How a container or picture of the wizard reads: as `role` (the window, a page's panel, an image),
// listing only the children that are not hidden. With `readInRows`, its children are listed from top
// to bottom, whatever order they are stacked in. Set before anything asks for the widget's interface
// (naming it asks).
void setAccessibleRole(QWidget *widget, QAccessible::Role role, bool readInRows = false);

// Leaves out of what a screen reader receives the text that is typed into or taken out of `widget` (a
// password field): its text events carry one bullet per character instead. Qt's own line edit in
// password mode sends the characters themselves.
void setAccessibleTextSilent(QWidget *widget);

// Makes `widget` (a text field) tell a screen reader that it has the focus before anything else about
// it: Qt's fields move their cursor and selection as the focus comes in and only then say that it came,
// and a reader that hears of the cursor first takes the field for focused already and says nothing.
void setAccessibleFocusFirst(QWidget *widget);

// While it lives, the text changes of `widget` (and the moves of its cursor) reach no screen reader: the
// program's own change to a text the user is not in, announced otherwise. A reader takes a change in a
// field beside the one it is presenting for a sign that the focus went there, and then stays silent
// when the focus really arrives.
class AccessibleTextMute {
public:
    explicit AccessibleTextMute(QWidget *widget);
    ~AccessibleTextMute();
    AccessibleTextMute(const AccessibleTextMute &) = delete;
    AccessibleTextMute &operator=(const AccessibleTextMute &) = delete;

private:
    QWidget *m_widget;
};

} // namespace tavik
