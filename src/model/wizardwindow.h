// The wizard window and every control on it, addressed by control-array name and index.
#pragma once

#include "model/config.h"
#include "widgets/browsercontrol.h"
#include "widgets/checkboxcontrol.h"
#include "widgets/imagecontrol.h"
#include "widgets/labelcontrol.h"
#include "widgets/linecontrol.h"
#include "widgets/panelcontrol.h"
#include "widgets/shapecontrol.h"
#include "widgets/textboxcontrol.h"
#include "widgets/timercontrol.h"

#include <QPixmap>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

namespace tavik {

enum class CloseReason { User, SessionEnd };

// Indexes into the control arrays for the controls the code means one by one, named for what each is.
// Each `Count` is its array's size.

// The pages in the order the wizard shows them. A page's index is also that of its title, marker and
// arrow in the progress strip (stepMarkers, stepTitles, stepArrows) and the state's currentStep
// while it is in front.
namespace Pages {
enum : int { Introduction, Website, Competitors, Setup, Analysing, Complete, Count };
}

// The picture buttons (buttons), their captions (buttonCaptions) and icons (buttonIcons) share the index.
namespace Buttons {
enum : int { Logo, Continue, Previous, Cancel, Help, Count };
}

// The text fields (fields) and the rounded boxes drawn around them (fieldFrames).
namespace Fields {
enum : int { Email, Website, Competitors, OrderId, Password, Count };
}

// labels: the header's texts (each drawn twice, grey behind white for a shadow), then each page's
// texts and the titles above its fields.
namespace Labels {
enum : int {
    // The header.
    HeaderTitle,
    HeaderTitleShadow,
    HeaderText,
    HeaderTextShadow,
    // The Introduction page: its text, and the heading and texts beside the sample report.
    IntroductionText,
    SampleHeading,
    SampleText,
    SampleLegend,
    // The Setup page: its text and the e-mail field's title.
    SetupText,
    EmailTitle,
    // The Website page: the field's title, the text and the hint under the illustration.
    WebsiteTitle,
    WebsiteText,
    PasteHint,
    // The Competitors page: the list's title and the text.
    CompetitorsTitle,
    CompetitorsText,
    // The Analysing page.
    AnalysingText,
    // The Complete page: the identification's title and the text.
    OrderIdTitle,
    CompleteText,
    // The Setup page again: the password field's title.
    PasswordTitle,
    Count
};
}

// lines: the progress strip's top edge, drawn dark with a light line under it, and the line above the
// button bar.
namespace Lines {
enum : int { StripEdge, StripEdgeLight, ButtonBarEdge, Count };
}

// previewArrows, around the sample report on the Introduction page; the one held scrolls the report.
namespace Arrows {
enum : int { Up, Down, Left, Right, Count };
}

// illustrations: how to copy a page's address (page Website) and a competitor's link (page Competitors).
namespace Illustrations {
enum : int { WebsiteCopy, CompetitorCopy, Count };
}

// checks: whether each capture is announced in the notification area.
namespace Checks {
enum : int { TrayPopup, Count };
}

// waitingDots: a ring of dots turning clockwise from the top, and a hidden spare through which their
// pictures pass as the ring turns.
namespace WaitingDots {
enum : int { RingCount = 12, Spare = RingCount, Count };
}

class WizardWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr float DesignClientWidth = 15120;
    static constexpr float DesignClientHeight = 10950;

    // Text colours of the hint fields.
    static constexpr quint32 HintColor = 0x00C0C0C0;
    static constexpr quint32 InputColor = 0x00404040;

    explicit WizardWindow(const WizardConfig &config, QWidget *parent = nullptr);
    ~WizardWindow() override;

    QString designCaption() const { return m_designCaption; }
    QPixmap picture() const { return m_picture; }
    QIcon windowIconPicture() const;

    // The client area in twips. Tests may pin it, since a bare X server cannot minimise a window.
    float scaleWidth() const;
    float scaleHeight() const;
    void setClientSizeOverride(std::optional<QSizeF> twips) { m_clientOverride = twips; }

    // Handlers the controller installs.
    std::function<void()> onLoad;
    std::function<void()> onResize;
    // Returns true to refuse the close (the cancel flag).
    std::function<bool(CloseReason)> onCloseRequest;

    // Asks the window to close as the desktop would, with a reason. Returns whether it closed.
    bool requestClose(CloseReason reason);
    // Closes without a close request (the program ends).
    void closeWithoutRequest();

    // The number of members of a control array, by name.
    int memberCount(const QString &arrayName) const;

    // --- the controls -------------------------------------------------------------------------------
    // Header and button bar, directly on the window.
    std::array<LabelControl *, Labels::Count> labels{};
    std::array<ImageControl *, Buttons::Count> buttons{};
    std::array<LabelControl *, Buttons::Count> buttonCaptions{};
    std::array<ImageControl *, Buttons::Count> buttonIcons{};
    std::array<LineControl *, Lines::Count> lines{};
    ImageControl *buttonBarBackground = nullptr;

    // Progress strip.
    PanelControl *progressStrip = nullptr;
    std::array<ShapeControl *, Pages::Count> stepMarkers{};
    std::array<LabelControl *, Pages::Count> stepTitles{};
    std::array<ImageControl *, Pages::Count> stepArrows{};

    // Pages and their contents.
    std::array<PanelControl *, Pages::Count> pages{};
    PanelControl *previewBox = nullptr;
    ImageControl *previewPicture = nullptr;
    std::array<ImageControl *, Arrows::Count> previewArrows{};
    std::array<TextBoxControl *, Fields::Count> fields{};
    std::array<ShapeControl *, Fields::Count> fieldFrames{};
    std::array<ImageControl *, Illustrations::Count> illustrations{};
    std::array<CheckBoxControl *, Checks::Count> checks{};
    PanelControl *waitingRing = nullptr;
    std::array<ImageControl *, WaitingDots::Count> waitingDots{};

    // Hidden helpers.
    TimerControl *timer = nullptr;
    PanelControl *trayDecoy = nullptr;
    BrowserControl *browserControl = nullptr;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void build(const WizardConfig &config);
    void buildHeader(const WizardConfig &config);
    void buildProgressStrip();
    void buildButtonBar();
    void buildPages(const WizardConfig &config);
    void buildFocusOrder();

    QString m_designCaption;
    QPixmap m_picture;
    QIcon m_icon;
    std::optional<QSizeF> m_clientOverride;
    bool m_loaded = false;
    bool m_closingWithoutRequest = false;
    CloseReason m_pendingReason = CloseReason::User;
};

} // namespace tavik
