/*
 * Assembles the wizard's window in its constructor and then reports its life through callbacks.
 * The build steps fill arrays of controls indexed by enums, and later steps and the painting read
 * what earlier ones stored there. The first show event fits the window to its screen, then runs
 * onLoad and onResize; later resizes call onResize directly. A close passes through closeEvent,
 * which puts the pending reason to onCloseRequest unless the window was told to close without
 * asking.
 */
#include "window/wizardwindow.h"

#include "model/designassets.h"
#include "model/designtexts.h"
#include "widgets/accessibility.h"
#include "window/pagedesign.h"
#include "window/screenfit.h"
#include "window/wizardcolours.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSessionManager>
#include <cmath>

namespace tavik {

namespace {

// Fonts are given in points at the classic 96 dots per inch; pixel sizes keep the designed wrapping
// whatever the screen's logical DPI.
QFont designFont(const QString &family, double points, bool bold = false, bool italic = false)
{
    QFont font(family);
    // A point is 1/72 inch, so 8.25 points become 11 pixels and 14.25 become 19. The sizes used
    // below all come out as whole pixels, so the rounding does not change them.
    font.setPixelSize(int(std::lround(points * 96.0 / 72.0)));
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// On a scaled screen the drawn pictures come from their double-size renditions, so they stay sharp.
QPixmap loadPicture(const QString &name)
{
    return pictureForScreen(QStringLiteral(":/pictures/") + name, qApp ? qApp->devicePixelRatio() : 1.0);
}

// Changes the WindowText role on a copy of the widget's palette and leaves its other roles as they
// were. Text boxes are coloured through setForeColor instead.
void setTextColor(QWidget *w, quint32 bgr)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, colorFromBgr(bgr));
    w->setPalette(pal);
}

const QCursor &handCursor()
{
    // Made at the first call and shared from then on. A pixmap needs a running application, so a
    // constant at namespace level would be built too early. The hot spot is six pixels in on the
    // top edge.
    static const QCursor cursor(QPixmap(QStringLiteral(":/pictures/hand-cursor.png")), 6, 0);
    return cursor;
}

} // namespace

// The session signal is connected after build, so the end of a session can reach no half-made
// window. With `this` as its context, the connection goes away with the window.
WizardWindow::WizardWindow(const WizardConfig &config, QWidget *parent) : QWidget(parent)
{
    // Comes before build, which asks for its fonts by family name.
    installFontStandIns();
    build(config);

    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // The desktop says the session is ending through the session manager, not the close event.
        connect(app, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager &) { requestClose(CloseReason::SessionEnd); });
    }
}

WizardWindow::~WizardWindow() = default;

QIcon WizardWindow::windowIconPicture() const
{
    return m_icon;
}

// The client width in twips. An override is returned as it is, so it must already be in twips;
// otherwise 992 pixels give 992 * 15 = 14880.
float WizardWindow::scaleWidth() const
{
    if (m_clientOverride)
        return float(m_clientOverride->width());
    return float(width()) * TwipsPerPixel;
}

// Follows the same rule as scaleWidth, and both read one override, so width and height are
// overridden together.
float WizardWindow::scaleHeight() const
{
    if (m_clientOverride)
        return float(m_clientOverride->height());
    return float(height()) * TwipsPerPixel;
}

// Finds an array's size by the name its controls are made with: "FormImageTxt" gives the size of
// buttonCaptions. The comparison is exact, case included, and an unknown name gives 0.
int WizardWindow::memberCount(const QString &arrayName) const
{
    // A new control array needs a row here, or its name is taken for an unknown one.
    const std::pair<const char *, std::size_t> counts[] = {
        {"FormLabel", labels.size()},
        {"FormImage", buttons.size()},
        {"FormImageTxt", buttonCaptions.size()},
        {"FormImageIco", buttonIcons.size()},
        {"FormLine", lines.size()},
        {"FormShape", stepMarkers.size()},
        {"FormShapeTxt", stepTitles.size()},
        {"FormShapeArrow", stepArrows.size()},
        {"FormFrame", pages.size()},
        {"DragArrow", previewArrows.size()},
        {"FrameText", fields.size()},
        {"FrameTextGlow", fieldFrames.size()},
        {"FrameImage", illustrations.size()},
        {"FrameCheck", checks.size()},
        {"FrameWaiting", waitingDots.size()},
    };
    for (const auto &[name, count] : counts) {
        if (arrayName == QLatin1String(name))
            return int(count);
    }
    return 0;
}

// The order of the calls matters beyond stacking: buildFocusOrder uses the fields and the check
// box that buildPages makes, so it has to stay behind it.
void WizardWindow::build(const WizardConfig &config)
{
    // Before the caption is set: setting it asks for the window's interface, which is then kept.
    // A reader meets the header first, then the page, then the buttons, though the bar is stacked first.
    setAccessibleRole(this, QAccessible::Window, true);
    m_designCaption = QStringLiteral("Tavik Wizard - powered by ") + config.vendorDomain.toLower();
    setWindowTitle(m_designCaption);
    // Kept as a member because paintEvent tiles it behind the header and the button bar.
    m_picture = loadPicture(QStringLiteral("strip.png"));
    for (int size : {16, 24, 32, 48, 57, 72})
        m_icon.addFile(QStringLiteral(":/pictures/app-%1.png").arg(size), QSize(size, size));
    setWindowIcon(m_icon);
    // Child widgets without a font of their own inherit this one.
    setFont(designFont(QStringLiteral("Calibri"), 8.25));
    // Before any control is made, so that every one of them starts from the wizard's colours.
    QPalette pal = wizardPalette();
    // The palette's Window role is made dark for the window itself; the step titles and the tray
    // check box later set theirs to white.
    pal.setColor(QPalette::Window, colorFromBgr(0x00404040));
    setPalette(pal);
    // paintEvent covers the whole rectangle itself, so an automatic fill beforehand would be
    // wasted.
    setAutoFillBackground(false);
    // The window takes the focus itself at start, so no field holds it.
    setFocusPolicy(Qt::NoFocus);
    // The window is still hidden and not loaded here, so this resize does not reach onResize.
    resize(int(DesignClientWidth / TwipsPerPixel), int(DesignClientHeight / TwipsPerPixel));

    timer = new TimerControl(this);
    browserControl = new BrowserControl(QStringLiteral("WBrowse"), this);
    browserControl->setGeometryTwips(0, 2760, 14175, 6975);

    // Creation order is stacking order: the rearmost drawn controls first, native panels last.
    buildButtonBar();
    buildHeader(config);
    buildProgressStrip();
    buildPages(config);

    trayDecoy = new PanelControl(QStringLiteral("TrayDecoy"), -1, this, this, 0x00FFFFFF);
    trayDecoy->setGeometryTwips(0, 0, 495, 495);
    trayDecoy->setVisible(false);
    setAccessibleHidden(trayDecoy->widget());

    buildFocusOrder();
}

// Works in layers, with one loop for the pictures, one for the icons and one for the captions.
// Siblings stack in the order they are made, so the captions end up above the icons and the icons
// above the pictures. Merging the loops would keep that order within a button but no longer
// between the layers.
void WizardWindow::buildButtonBar()
{
    // Controls that belong to no array get -1 as their index; members of an array get their enum's
    // number.
    buttonBarBackground = new ImageControl(QStringLiteral("FormBackground"), -1, this, this, false);
    buttonBarBackground->setGeometryTwips(0, 10200, 14895, 855);
    setAccessibleHidden(buttonBarBackground->widget());

    LineControl *edge = lines[Line::ButtonBarEdge] =
        new LineControl(QStringLiteral("FormLine"), indexNumber(Line::ButtonBarEdge), this, this, 0x00C0C0C0);
    edge->setX2(14880);

    struct ButtonDesign {
        Button index;
        float left, width, iconLeft;
        const char *picture;
        const char *icon;
        bool shown;
    };
    // The logo is not in this table although it has a slot in the same three arrays; buildHeader
    // fills that one. Previous is the one button that starts hidden, and the `shown` flag is
    // applied to its picture, icon and caption alike.
    const ButtonDesign buttonDesigns[] = {
        {Button::Cancel, 360, 1470, 1320, "button-narrow.png", "icon-cancel.png", true},
        {Button::Help, 2160, 1470, 3120, "button-narrow.png", "icon-help.png", true},
        {Button::Previous, 10440, 2040, 10800, "button-wide.png", "icon-previous.png", false},
        {Button::Continue, 12840, 2040, 14280, "button-wide.png", "icon-continue.png", true},
    };
    const QFont captionFont = designFont(QStringLiteral("Calibri"), 11.25, true, true);
    for (const ButtonDesign &b : buttonDesigns) {
        buttons[b.index] =
            new ButtonControl(QStringLiteral("FormImage"), indexNumber(b.index), this, this, true);
        // The buttons share one top and one height, 420 twips or 28 pixels; the table gives just
        // what differs.
        buttons[b.index]->setGeometryTwips(b.left, 10440, b.width, 420);
        buttons[b.index]->setPicture(loadPicture(QString::fromLatin1(b.picture)));
    }
    for (const ButtonDesign &b : buttonDesigns) {
        buttonIcons[b.index] =
            new ImageControl(QStringLiteral("FormImageIco"), indexNumber(b.index), this, this, true);
        buttonIcons[b.index]->setGeometryTwips(b.iconLeft, 10500, 285, 285);
        buttonIcons[b.index]->setPicture(loadPicture(QString::fromLatin1(b.icon)));
        // The icon is decoration; clicks go through to the button picture behind it.
        buttonIcons[b.index]->widget()->setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleHidden(buttonIcons[b.index]->widget());
    }
    // The spaces pad a caption on the side of its icon. Cancel spans 360 to 1830 with its icon at
    // 1320, to the right, so its spaces trail; Previous starts at 10440 with its icon at 10800, to
    // the left, so its spaces lead.
    IndexedArray<Button, QString> captions;
    captions[Button::Continue] = DesignTexts::continueCaption();
    captions[Button::Previous] = QStringLiteral("       Previous");
    captions[Button::Cancel] = QStringLiteral("Cancel       ");
    captions[Button::Help] = QStringLiteral("Help       ");
    for (const ButtonDesign &b : buttonDesigns) {
        auto *txt = new LabelControl(QStringLiteral("FormImageTxt"), indexNumber(b.index), this, this);
        // The button picture under it reads as the button, by this caption's name.
        setAccessibleHidden(txt->widget());
        // The wide captions are 15 twips wider than their pictures, the narrow ones 15 narrower.
        txt->setGeometryTwips(b.left, 10500, b.width == 2040 ? 2055 : 1455, 375);
        txt->setCaption(captions[b.index]);
        txt->label()->setFont(captionFont);
        txt->label()->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // Without wrapping the caption stays on one line, even where the font in use runs wider
        // than the label.
        txt->label()->setWordWrap(false);
        setTextColor(txt->widget(), 0x00FFFFFF);
        buttonCaptions[b.index] = txt;
    }
    // The captions need the hand cursor as well as the pictures, because they lie on top and the
    // pointer meets them first. The icons let the mouse through and need none.
    for (const ButtonDesign &b : buttonDesigns) {
        buttons[b.index]->setVisible(b.shown);
        buttonIcons[b.index]->setVisible(b.shown);
        buttonCaptions[b.index]->setVisible(b.shown);
        buttons[b.index]->widget()->setCursor(handCursor());
        buttonCaptions[b.index]->widget()->setCursor(handCursor());
    }
}

// The title and the introduction are each made twice, a grey copy and a white one. The grey copy
// lies 15 twips, one pixel, further right and down: 255, 255 against 240, 240. It comes first in
// the table, so the white text is stacked over it.
void WizardWindow::buildHeader(const WizardConfig &config)
{
    const QFont titleFont = designFont(QStringLiteral("Calibri"), 14.25, true, true);
    const QFont introFont = designFont(QStringLiteral("Calibri"), 11.25, false, true);
    struct LabelDesign {
        Label index;
        float left, top, width, height;
        quint32 color;
        // Borrowed from the two fonts above, which outlive the table.
        const QFont *font;
        QString text;
    };
    const LabelDesign labelDesigns[] = {
        {Label::HeaderTitleShadow, 255, 255, 9405, 405, 0x00808080, &titleFont, DesignTexts::headerTitle()},
        {Label::HeaderTitle, 240, 240, 9405, 405, 0x00FFFFFF, &titleFont, DesignTexts::headerTitle()},
        {Label::HeaderTextShadow, 375, 615, 12765, 1125, 0x00808080, &introFont,
         DesignTexts::headerIntroduction()},
        {Label::HeaderText, 360, 600, 12765, 1125, 0x00FFFFFF, &introFont, DesignTexts::headerIntroduction()},
    };
    // The grey colour is also what tells a shadow from its text in this loop. If the shadows'
    // colour changes in the table, the test below has to change with it, or screen readers meet
    // both texts twice.
    for (const LabelDesign &d : labelDesigns) {
        auto *l = new LabelControl(QStringLiteral("FormLabel"), indexNumber(d.index), this, this);
        l->setGeometryTwips(d.left, d.top, d.width, d.height);
        l->setCaption(d.text);
        l->label()->setFont(*d.font);
        setTextColor(l->widget(), d.color);
        // A shadow is the same text again.
        setAccessibleHidden(l->widget(), d.color == 0x00808080);
        labels[d.index] = l;
    }

    // The logo is a button like those of the bar and sits in the same array, 72 pixels square.
    ImageControl *logo = buttons[Button::Logo] =
        new ButtonControl(QStringLiteral("FormImage"), indexNumber(Button::Logo), this, this, true);
    logo->setGeometryTwips(13560, 345, 1080, 1080);
    logo->setPicture(loadPicture(QStringLiteral("logo.png")));
    logo->widget()->setCursor(handCursor());

    // Fills the logo's slot in buttonIcons with a hidden control that gets no picture.
    ImageControl *icon = buttonIcons[Button::Logo] =
        new ImageControl(QStringLiteral("FormImageIco"), indexNumber(Button::Logo), this, this, true);
    icon->setGeometryTwips(14640, 120, 285, 285);
    icon->setVisible(false);
    setAccessibleHidden(icon->widget());

    // Made after the logo and placed at the same corner, one pixel larger each way, so it covers
    // the logo. That is why the tooltip and a hand cursor are set on it; no text is set here.
    LabelControl *caption = buttonCaptions[Button::Logo] =
        new LabelControl(QStringLiteral("FormImageTxt"), indexNumber(Button::Logo), this, this);
    caption->setGeometryTwips(13560, 345, 1095, 1095);
    caption->label()->setFont(designFont(QStringLiteral("Calibri"), 11.25, true));
    caption->label()->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setTextColor(caption->widget(), 0x00FFFFFF);
    caption->widget()->setToolTip(QStringLiteral("Visit ") + config.webHost);
    caption->widget()->setCursor(handCursor());
    setAccessibleHidden(caption->widget());
}

// Runs over the pages three times, for markers, titles and arrows, so that the opaque titles are
// stacked above the markers and the arrows above both.
void WizardWindow::buildProgressStrip()
{
    progressStrip = new PanelControl(QStringLiteral("FormFrameTop"), -1, this, this, 0x00FFFFFF);
    // The strip ends at 1800 + 855 = 2655 twips, one pixel below the pages' top at 2640. The pages
    // are made later and lie over that last row.
    progressStrip->setGeometryTwips(0, 1800, 15120, 855);
    QWidget *strip = progressStrip->widget();
    // The steps' titles and marker show where the user is; the page in front says it by its name.
    setAccessibleHidden(strip);

    LineControl *edge = lines[Line::StripEdge] =
        new LineControl(QStringLiteral("FormLine"), indexNumber(Line::StripEdge), strip, this, 0x00808080);
    edge->setX2(14880);
    LineControl *light = lines[Line::StripEdgeLight] = new LineControl(
        QStringLiteral("FormLine"), indexNumber(Line::StripEdgeLight), strip, this, 0x00E0E0E0);
    // Both ends move down together, which keeps the line level, one pixel below the strip's top.
    light->setY1(15);
    light->setY2(15);
    light->setX2(14880);

    const QPixmap arrow = loadPicture(QStringLiteral("marker-arrow.png"));
    const QFont titleFont = designFont(QStringLiteral("Calibri"), 14.25, false, true);
    for (Page page : every<Page>()) {
        const int k = indexNumber(page);
        stepMarkers[page] =
            new ShapeControl(QStringLiteral("FormShape"), k, strip, this, false, 0x00A200A2, 0x00A200A2);
        // Unlike the titles, the markers all get the same place here, at the strip's left end.
        // Introduction's is the one that starts visible.
        stepMarkers[page]->setGeometryTwips(0, 0, 2175, 180);
        stepMarkers[page]->setVisible(page == Page::Introduction);
    }
    for (Page page : every<Page>()) {
        const int k = indexNumber(page);
        auto *t = new LabelControl(QStringLiteral("FormShapeTxt"), k, strip, this);
        // Steps are 2160 twips apart but titles 2175 wide, so neighbours overlap by one pixel: the
        // title of index 1 ends at 4335 and that of index 2 starts at 4320.
        t->setGeometryTwips(2160.0f * float(k), 480, 2175, 375);
        t->setCaption(DesignTexts::pageTitle(page));
        t->label()->setFont(titleFont);
        t->label()->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        t->label()->setWordWrap(false);
        // Opaque white titles.
        t->widget()->setAutoFillBackground(true);
        QPalette pal = t->widget()->palette();
        // The automatic fill paints with the Window role, so this is the role that has to be
        // white.
        pal.setColor(QPalette::Window, Qt::white);
        t->widget()->setPalette(pal);
        stepTitles[page] = t;
    }
    for (Page page : every<Page>()) {
        const int k = indexNumber(page);
        stepArrows[page] = new ImageControl(QStringLiteral("FormShapeArrow"), k, strip, this, false);
        // A marker is 180 twips high, so at this top the arrow begins right where the marker ends.
        stepArrows[page]->setGeometryTwips(960, 180, 225, 180);
        stepArrows[page]->setPicture(arrow);
        stepArrows[page]->setVisible(page == Page::Introduction);
    }
}

// Makes the empty page panels, then one control for each design row, and last the parts that need
// more than a row can say. Those finishing calls look up controls in the arrays that the loop
// fills, so they have to follow it.
void WizardWindow::buildPages(const WizardConfig &config)
{
    const QFont body = designFont(QStringLiteral("Calibri"), 12);
    const QFont fieldTitle = designFont(QStringLiteral("Calibri"), 12, true, true);
    const QFont fieldFont = designFont(QStringLiteral("Calibri"), 18);

    for (Page page : every<Page>()) {
        const int k = indexNumber(page);
        pages[page] = new PanelControl(QStringLiteral("FormFrame"), k, this, this, 0x00FFFFFF);
        setAccessibleRole(pages[page]->widget(), QAccessible::Pane);
        pages[page]->widget()->setAccessibleName(DesignTexts::pageTitle(page));
        // The index counts from 0 and the spoken step from 1, hence the k + 1.
        pages[page]->widget()->setAccessibleDescription(
            QStringLiteral("Step %1 of %2").arg(k + 1).arg(int(Page::Count)));
        // The pages lie on top of one another in the same rectangle, so which one the user sees
        // depends on visibility.
        pages[page]->setGeometryTwips(0, 2640, 15120, 7575);
        setTextColor(pages[page]->widget(), 0x00000000);
        pages[page]->setVisible(page == Page::Introduction);
    }

    // Shared with the finishing methods, which receive it as an argument. An empty file name
    // leaves the control without a picture, for callers that set one themselves.
    auto image = [&](const QString &name, int index, QWidget *parentWidget, bool stretch, float l, float t,
                     float w, float h, const QString &file) {
        auto *c = new ImageControl(name, index, parentWidget, this, stretch);
        c->setGeometryTwips(l, t, w, h);
        if (!file.isEmpty())
            c->setPicture(loadPicture(file));
        return c;
    };

    const QFont heading = designFont(QStringLiteral("Calibri"), 14.25, false, true);
    for (const PageControl &row : pageDesign(config)) {
        QWidget *page = pages[row.page]->widget();
        // The number means something only together with the kind: each case below casts it back to
        // the enum of the array it fills.
        const int number = row.name.number;
        const auto [l, t, w, h] = row.rect;
        // There is no default case, so rows of a new ControlKind would make no control until it
        // gets a case here.
        switch (row.kind) {
        case ControlKind::Text:
        case ControlKind::Heading:
        case ControlKind::Title: {
            auto *c = new LabelControl(QStringLiteral("FormLabel"), number, page, this);
            c->setGeometryTwips(l, t, w, h);
            c->setCaption(row.text);
            c->label()->setFont(row.kind == ControlKind::Text    ? body
                                : row.kind == ControlKind::Title ? fieldTitle
                                                                 : heading);
            // The row gives the horizontal alignment; the text starts at the label's top whatever
            // that is.
            c->label()->setAlignment(row.alignment | Qt::AlignTop);
            setTextColor(c->widget(), 0x00404040);
            labels[Label(number)] = c;
            break;
        }
        case ControlKind::Frame:
        case ControlKind::ListFrame: {
            const bool rounded = row.kind == ControlKind::Frame;
            auto *c = new ShapeControl(QStringLiteral("FrameTextGlow"), number, page, this, rounded,
                                       0x00F8F8F8, rounded ? 0x00808080 : 0x00C0C0C0);
            c->setGeometryTwips(l, t, w, h);
            fieldFrames[Field(number)] = c;
            break;
        }
        case ControlKind::Field:
        case ControlKind::List: {
            auto *c = new TextBoxControl(QStringLiteral("FrameText"), number, page, this,
                                         row.kind == ControlKind::List);
            c->setGeometryTwips(l, t, w, h);
            QPalette pal = c->widget()->palette();
            // Base is the role an edit field paints its background with. The frame around it is
            // given the same colour, so the two look like one box.
            pal.setColor(QPalette::Base, colorFromBgr(0x00F8F8F8));
            c->widget()->setPalette(pal);
            fields[Field(number)] = c;
            break;
        }
        case ControlKind::Arrow: {
            auto *c = new ButtonControl(QStringLiteral("DragArrow"), number, page, this, true);
            c->setGeometryTwips(l, t, w, h);
            c->setPicture(loadPicture(QString::fromLatin1(row.picture)));
            previewArrows[Arrow(number)] = c;
            break;
        }
        case ControlKind::Illustration:
            // Stretched: at its natural size that changes nothing; a short window shrinks it.
            illustrations[Illustration(number)] = image(QStringLiteral("FrameImage"), number, page, true, l,
                                                        t, w, h, QString::fromLatin1(row.picture));
            break;
        }
    }
    // These calls come last also for the stacking: the controls they add lie above those that the
    // table put on the same page.
    finishIntroduction(image);
    finishFields(fieldFont);
    buildTrayPopupCheck();
    buildWaitingRing(image);
}

// Sets up the preview as a small box with a larger picture as its child. A child is clipped to its
// parent, so the box is a window of 457 by 369 pixels onto a picture of 720 by 2102, and moving
// the picture scrolls the report.
void WizardWindow::finishIntroduction(const ImageFactory &image)
{
    // The report starts at its top left corner: nothing to scroll back to yet.
    previewArrows[Arrow::Up]->setVisible(false);
    previewArrows[Arrow::Left]->setVisible(false);
    previewBox = new PanelControl(QStringLiteral("FrameDragbox"), -1, pages[Page::Introduction]->widget(),
                                  this, 0x00FFFFFF);
    previewBox->setGeometryTwips(480, 1560, 6855, 5535);
    // The box reads as the report's picture; the picture moving inside it is not met again.
    setAccessibleRole(previewBox->widget(), QAccessible::Graphic);
    previewPicture = image(QStringLiteral("DragImage"), -1, previewBox->widget(), false, 0, 0, 10800, 31530,
                           QStringLiteral("sample-report.png"));
    previewPicture->widget()->setCursor(handCursor());
    setAccessibleHidden(previewPicture->widget());
    // A move with no button pressed matters to the preview.
    previewPicture->widget()->setMouseTracking(true);
    for (ImageControl *illustration : illustrations)
        setAccessibleRole(illustration->widget(), QAccessible::Graphic);
}

// Gives the fields what the design rows do not carry: fonts, text colours, hints and input
// behaviour. The competitors' list is made with many lines and is left out of the lineEdit calls
// that the other four get.
void WizardWindow::finishFields(const QFont &fieldFont)
{
    TextBoxControl *website = fields[Field::Website];
    website->lineEdit()->setAlignment(Qt::AlignCenter);
    website->widget()->setFont(fieldFont);
    website->setForeColor(HintColor);
    // The hint is stored in the tag, and the hint colour is set beforehand; the field's text is
    // not touched here. The email field is treated the same way.
    website->setTag(DesignTexts::websiteHint());

    TextBoxControl *competitors = fields[Field::Competitors];
    competitors->widget()->setFont(designFont(QStringLiteral("Calibri"), 11.25));
    competitors->setForeColor(0x00404040);

    TextBoxControl *email = fields[Field::Email];
    email->lineEdit()->setAlignment(Qt::AlignCenter);
    email->widget()->setFont(fieldFont);
    email->setForeColor(HintColor);
    email->setTag(DesignTexts::emailHint());

    TextBoxControl *password = fields[Field::Password];
    password->lineEdit()->setAlignment(Qt::AlignCenter);
    password->lineEdit()->setEchoMode(QLineEdit::Password);
    // The bullet shown for each character is a style hint: a middle dot.
    password->widget()->setStyleSheet(
        QStringLiteral("QLineEdit { lineedit-password-character: 183; background: #F8F8F8; border: none; }"));
    password->widget()->setFont(designFont(QStringLiteral("Trebuchet MS"), 21.75, true));
    password->setForeColor(0x00404040);
    // With input methods off, keys go straight into the field and no composition text appears
    // while a password is typed.
    password->lineEdit()->setAttribute(Qt::WA_InputMethodEnabled, false);

    TextBoxControl *orderId = fields[Field::OrderId];
    orderId->lineEdit()->setAlignment(Qt::AlignCenter);
    // The number can still be selected and copied, just not edited.
    orderId->lineEdit()->setReadOnly(true);
    orderId->widget()->setFont(designFont(QStringLiteral("Calibri"), 18, true, true));
    orderId->setForeColor(0x00800080);

    // Each field's title names it.
    const std::pair<Label, Field> titles[] = {{Label::WebsiteTitle, Field::Website},
                                              {Label::CompetitorsTitle, Field::Competitors},
                                              {Label::EmailTitle, Field::Email},
                                              {Label::PasswordTitle, Field::Password},
                                              {Label::OrderIdTitle, Field::OrderId}};
    // Screen readers take a field's name from the label whose buddy it is. The titles and fields
    // listed must already have been made from their rows, or this would follow a null pointer.
    for (const auto &[title, field] : titles)
        labels[title]->label()->setBuddy(fields[field]->widget());
}

void WizardWindow::buildTrayPopupCheck()
{
    CheckBoxControl *trayPopup = checks[Check::TrayPopup] =
        new CheckBoxControl(QStringLiteral("FrameCheck"), indexNumber(Check::TrayPopup),
                            pages[Page::Competitors]->widget(), this);
    // Fits the gap between the page's text, which ends at 360 + 3045 = 3405 twips, and the list's
    // frame, which starts at 3720; the box itself ends at 3705.
    trayPopup->setGeometryTwips(9120, 3405, 4935, 300);
    trayPopup->checkBox()->setText(QStringLiteral("Enable Tray-Icon Popup Notification"));
    trayPopup->checkBox()->setFont(designFont(QStringLiteral("Calibri"), 11.25, false, true));
    trayPopup->checkBox()->setAutoFillBackground(true);
    QPalette pal = trayPopup->widget()->palette();
    // The automatic fill set above paints with this role, so the box gets a white ground like its
    // page.
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    trayPopup->widget()->setPalette(pal);
    trayPopup->widget()->setCursor(handCursor());
    trayPopup->setValue(1);
}

void WizardWindow::buildWaitingRing(const ImageFactory &image)
{
    waitingRing = new PanelControl(QStringLiteral("FormWaiting"), -1, pages[Page::Analysing]->widget(), this,
                                   0x00FFFFFF);
    // The dots are placed relative to this panel. The lowest one starts at 960 and ends at 960 +
    // 225 = 1185, inside the panel's 1215.
    waitingRing->setGeometryTwips(6480, 3360, 2175, 1215);
    // The turning dots only show that the wait goes on; the page's text says what happens.
    setAccessibleHidden(waitingRing->widget());
    // The ring's dots clockwise from the top, then the spare in the middle.
    const float dots[countOf<WaitingDot>()][2] = {
        {960, 0},   {1215, 60}, {1440, 225}, {1500, 480}, {1440, 735}, {1215, 900}, {960, 960},
        {705, 900}, {480, 735}, {400, 480},  {480, 225},  {705, 60},   {960, 480}};
    // The first dots, darkest first, are the spinner's head and fading tail; the others are blank.
    constexpr int tailLength = 6;
    // Loaded once and shared by the dots beyond the tail.
    const QPixmap blank = loadPicture(QStringLiteral("spinner-blank.png"));
    for (WaitingDot dot : every<WaitingDot>()) {
        // The enum's number picks the row of `dots`, so enum and table must keep the same order.
        // An enumerator added without a row would still compile and put its dot at 0, 0.
        const int k = indexNumber(dot);
        waitingDots[dot] = image(QStringLiteral("FrameWaiting"), k, waitingRing->widget(), false, dots[k][0],
                                 dots[k][1], 225, 225, QString());
        // Dots 0 to 5 get spinner-0.png to spinner-5.png; from dot 6, at the bottom of the ring,
        // they get the blank one. This takes the place of the file name left empty in the call
        // above.
        waitingDots[dot]->setPicture(k < tailLength ? loadPicture(QStringLiteral("spinner-%1.png").arg(k))
                                                    : blank);
    }
    waitingDots[WaitingDot::Spare]->setVisible(false);
}

// The chain runs across the pages rather than within one. On the Setup page just Email and
// Password are visible, so Tab goes from the first straight to the second, although four others
// stand between them.
void WizardWindow::buildFocusOrder()
{
    // Text fields and the check box in ascending tab index; hidden ones are skipped by the toolkit.
    QWidget *order[] = {fields[Field::Email]->widget(),       fields[Field::Website]->widget(),
                        fields[Field::Competitors]->widget(), checks[Check::TrayPopup]->widget(),
                        fields[Field::OrderId]->widget(),     fields[Field::Password]->widget()};
    for (QWidget *w : order)
        w->setFocusPolicy(Qt::StrongFocus);
    // Each call puts the second widget right after the first, so the pairs have to be linked from
    // front to back. Six entries make five links.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
}

void WizardWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The plain ground goes first and the two patterned bands over it. The header's band is as
    // high as the picture in logical pixels, so a double-size rendition on a scaled screen does
    // not make it twice as high.
    painter.fillRect(rect(), colorFromBgr(0x00404040));
    // The pattern tiles without a seam: the header's and the button bar's continue to the window's
    // right edge at any width, and the bar's to the bottom, in step with the bar's own picture.
    painter.drawTiledPixmap(QRect(0, 0, width(), int(std::ceil(m_picture.deviceIndependentSize().height()))),
                            m_picture);
    // Read from the widget at each paint, so the band follows the bar when a relayout moves it.
    const int barTop = buttonBarBackground->widget()->y();
    // On a window that ends above the bar, the band's height would be zero or negative.
    if (barTop < height())
        painter.drawTiledPixmap(QRect(0, barTop, width(), height() - barTop), m_picture);
}

void WizardWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A resize before the first showing is not passed on, since onLoad has not run yet; showEvent
    // makes up for it with a call of its own.
    if (m_loaded && onResize)
        onResize();
}

void WizardWindow::showEvent(QShowEvent *event)
{
    if (!m_loaded) {
        // Load runs once, then the first relayout, before the window is first painted.
        m_loaded = true;
        // Fits the window before the callbacks, so that onLoad and the relayout start from the
        // fitted size.
        fitToScreen();
        if (onLoad)
            onLoad();
        if (onResize)
            onResize();
        // The NoFocus policy keeps out Tab and clicks but not an explicit call, so the window can
        // take the focus here.
        setFocus(Qt::OtherFocusReason);
    }
    QWidget::showEvent(event);
}

// Where the work area is lower than the minimum height, the smallest width rises to the designed
// width, as far as there is room. The call also leaves a helper on the window that fits it again
// during its first five seconds.
void WizardWindow::fitToScreen()
{
    fitWindowToScreen(this, SmallestSize(QSize(int(MinimumClientWidth / TwipsPerPixel),
                                               int(MinimumClientHeight / TwipsPerPixel)),
                                         int(DesignClientWidth / TwipsPerPixel)));
}

// Returns whether the window closed, so false means that onCloseRequest cancelled. close() takes
// no argument, so the reason travels to closeEvent through the member.
bool WizardWindow::requestClose(CloseReason reason)
{
    m_pendingReason = reason;
    const bool closed = close();
    // close() has delivered its event by now, so the reason can go back to User, which is what a
    // close from the title bar then reports.
    m_pendingReason = CloseReason::User;
    return closed;
}

void WizardWindow::closeWithoutRequest()
{
    // The flag is not reset after the close, so a later one is accepted without a question too.
    m_closingWithoutRequest = true;
    close();
}

void WizardWindow::closeEvent(QCloseEvent *event)
{
    // A window without a handler has nobody to ask and simply closes.
    if (m_closingWithoutRequest || !onCloseRequest) {
        event->accept();
        return;
    }
    // The handler answers true to cancel, which keeps the window open.
    const bool cancel = onCloseRequest(m_pendingReason);
    if (cancel)
        event->ignore();
    else
        event->accept();
}

} // namespace tavik
