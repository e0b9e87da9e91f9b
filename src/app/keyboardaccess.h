// The wizard without a mouse: keys for the picture buttons, and names and descriptions for screen readers.
#pragma once

#include "model/controlindexes.h"

#include <QKeySequence>
#include <QObject>
#include <QString>

class QWidget;

namespace tavik {

class Wizard;

// Made once by the wizard and owned by it. Continue, Previous, Cancel and Help each get an Alt key
// (Help also F1), named in the button's tool tip and accessible description. A key presses its button
// only while the button is shown, exactly as a click on it would; on the Analysing page, where Continue
// and Previous are hidden, their keys do nothing. The picture buttons and the sample report's scroll
// arrows take the focus by Tab after the page's fields and press with Space or Enter; every field and
// picture has a name and a description, the page that comes in front is announced, and a window that
// comes back in front with the focus nowhere puts it on the page. Nothing here changes a caption or the
// order of the fields.
class KeyboardAccess : public QObject {
    Q_OBJECT
public:
    explicit KeyboardAccess(Wizard &wizard);

    // The key of a button (Continue, Previous, Cancel, Help); empty for the logo.
    static QKeySequence keyFor(Button button);

    // Presses a button if it is shown; returns whether it was.
    bool press(Button button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void describeFields();
    void describePictures();
    void addKeys();
    // Continue's caption follows the page ("Continue", "ANALYSE!", "Finish"); its name and tool tip
    // follow the caption.
    void describeContinue();
    void scheduleDescribeContinue();
    // Tells assistive technology that `page` is now in front, unless the focus is in a field (which
    // then speaks for itself).
    void announcePage(QWidget *page);
    // Tab's order: the fields, then the page's buttons, then the commands.
    void orderFocus();
    // Where the focus goes when the window comes in front with it on nothing or on a command (at start,
    // after a message box or the help window): the first control of the page in front, else its main
    // command.
    QWidget *frontFocus() const;
    void placeFocus();

    Wizard &m_wizard;
    QObject *m_window = nullptr;
    bool m_describePending = false;
    bool m_activated = false;
    // Since the wizard was last in front, one of its own windows was.
    bool m_ownWindowInFront = false;
};

} // namespace tavik
