// The wizard window and every control on it, addressed by control-array name and index.
#pragma once

#include "model/config.h"
#include "model/controlindexes.h"
#include "widgets/browsercontrol.h"
#include "widgets/buttoncontrol.h"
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

class WizardWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr float DesignClientWidth = 15120;
    static constexpr float DesignClientHeight = 10950;
    // Below this size a page stops working (the competitor list under four rows once the text above it
    // has all its lines, the field of the website page over its text, the introduction's texts cut off
    // beside a report box still worth dragging), so the window does not shrink further unless its
    // screen is smaller. On a screen too short for that height it keeps its designed width: beside
    // the report box the introduction's texts then need the width that the height no longer gives.
    static constexpr float MinimumClientWidth = 13500;
    static constexpr float MinimumClientHeight = 8775;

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
    IndexedArray<Label, LabelControl *> labels{};
    IndexedArray<Button, ButtonControl *> buttons{};
    IndexedArray<Button, LabelControl *> buttonCaptions{};
    IndexedArray<Button, ImageControl *> buttonIcons{};
    IndexedArray<Line, LineControl *> lines{};
    ImageControl *buttonBarBackground = nullptr;

    // Progress strip.
    PanelControl *progressStrip = nullptr;
    IndexedArray<Page, ShapeControl *> stepMarkers{};
    IndexedArray<Page, LabelControl *> stepTitles{};
    IndexedArray<Page, ImageControl *> stepArrows{};

    // Pages and their contents.
    IndexedArray<Page, PanelControl *> pages{};
    PanelControl *previewBox = nullptr;
    ImageControl *previewPicture = nullptr;
    IndexedArray<Arrow, ButtonControl *> previewArrows{};
    IndexedArray<Field, TextBoxControl *> fields{};
    IndexedArray<Field, ShapeControl *> fieldFrames{};
    IndexedArray<Illustration, ImageControl *> illustrations{};
    IndexedArray<Check, CheckBoxControl *> checks{};
    PanelControl *waitingRing = nullptr;
    IndexedArray<WaitingDot, ImageControl *> waitingDots{};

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
    // Makes a picture control: name, index, parent, stretched, twips rectangle, picture file.
    using ImageFactory = std::function<ImageControl *(const QString &, int, QWidget *, bool, float, float,
                                                      float, float, const QString &)>;
    void finishIntroduction(const ImageFactory &image);
    void finishFields(const QFont &fieldFont);
    void buildTrayPopupCheck();
    void buildWaitingRing(const ImageFactory &image);
    void buildFocusOrder();
    void fitToScreen();

    QString m_designCaption;
    QPixmap m_picture;
    QIcon m_icon;
    std::optional<QSizeF> m_clientOverride;
    bool m_loaded = false;
    bool m_closingWithoutRequest = false;
    CloseReason m_pendingReason = CloseReason::User;
};

} // namespace tavik
