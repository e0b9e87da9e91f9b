// The Help window: the built-in user guide beside the wizard.
#pragma once

#include <QHash>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

class QTextBrowser;

namespace tavik {

struct WizardConfig;
class WindowHints;

// A modeless window owned by the wizard window that shows the guide in one text area filling it.
// There is at most one at a time; closing it destroys it, and the next opening starts the guide afresh.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    // Client area at design: 9360 x 9030 twips, 15 twips to a logical pixel.
    static constexpr int DesignClientWidth = 624;
    static constexpr int DesignClientHeight = 602;

    // The Help command. Opens the window centred on `owner`'s window, or, when it is already open,
    // brings that same window forward. The window stays in front of its owner and dies with it.
    // `hints`, when given, keeps it out of the desktop's task bar.
    static HelpWindow *open(QWidget *owner, const WizardConfig &config, WindowHints *hints = nullptr);
    // The open Help window, or nullptr.
    static HelpWindow *current();

    // The guide as stored with the program, with the vendor's web host written in.
    static QString guideHtml(const QString &webHost);

    // The window's one text area, at index 0; no other index has one.
    QTextBrowser *textBrowser(int index) const;

    ~HelpWindow() override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    HelpWindow(QWidget *owner, const WizardConfig &config);
    void fitTextToWindow();
    void placeCentredOn(QWidget *ownerWindow);
    void fitPictures();

    QTextBrowser *m_richTextBox = nullptr;
    WindowHints *m_hints = nullptr;
    QHash<QString, QSizeF> m_pictureSizes; // design size of each picture of the guide, by name
    static QPointer<HelpWindow> s_current;
};

} // namespace tavik
