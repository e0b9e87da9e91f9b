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
// (Help also F1), named in the button's tool tip. A key presses its button only while the button is
// shown, exactly as a click on it would; on the Analysing page, where Continue and Previous are hidden,
// their keys do nothing. The picture buttons read to assistive technology as push buttons that can be
// pressed, and so do the sample report's scroll arrows; every field and picture has a name and a
// description, and the page that comes in front is announced. Nothing here changes a caption
// or the order of the fields.
class KeyboardAccess : public QObject {
    Q_OBJECT
public:
    explicit KeyboardAccess(Wizard &wizard);

    // The key of a button (Continue, Previous, Cancel, Help); empty for the logo.
    static QKeySequence keyFor(Button button);

    // Presses a button if it is shown; returns whether it was.
    bool press(Button button);
    // Holds the sample report's scroll arrow `index` down for `ms` milliseconds if it is shown; returns
    // whether it was.
    bool holdArrow(Arrow arrow, int ms);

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
    // Tells assistive technology that `page` is now in front.
    void announcePage(QWidget *page);

    Wizard &m_wizard;
    bool m_describePending = false;
};

} // namespace tavik
