/*
 * Builds the wizard's single window from fixed coordinates in twips and passes its life-cycle
 * events on to callbacks set by its owner. The constructor creates the whole control tree once:
 * button bar, header, progress strip, then six page panels lying on top of one another with the
 * first one visible. Creation order decides what covers what, so the build steps cannot be
 * reordered freely. Load and layout callbacks wait for the first show event, which is when the
 * owner must have set them. Closing runs through closeEvent(), which asks the owner's callback and
 * hands it the reason that requestClose() stored.
 */
#include "model/wizardwindow.h"

#include "model/designtexts.h"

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
    // A point is 1/72 inch, so 11.25 points become 15 pixels and 14.25 become 19. Sizes that do
    // not come out whole are rounded to the nearest pixel: 10 points would give 13.
    font.setPixelSize(int(std::lround(points * 96.0 / 72.0)));
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// On a screen scaled to 200 % the drawn pictures come from their double-size renditions, so they stay
// sharp; the big photo-like ones have none and are simply scaled.
QPixmap loadPicture(const QString &name)
{
    const QString path = QStringLiteral(":/pictures/") + name;
    // The application's ratio is the highest among its screens, so one scaled screen is enough to
    // choose the large rendition. Anything above 1 counts, 1.25 included.
    if (qApp && qApp->devicePixelRatio() > 1.0) {
        QString large = path;
        large.insert(large.lastIndexOf(QLatin1Char('.')), QLatin1String("@2x"));
        QPixmap pm(large);
        if (!pm.isNull()) {
            // Without this mark the large rendition would be laid out at twice the designed size.
            // With it, 200 pixels across count as 100.
            pm.setDevicePixelRatio(2.0);
            return pm;
        }
    }
    return QPixmap(path);
}

void setTextColor(QWidget *w, quint32 bgr, QPalette::ColorRole role = QPalette::WindowText)
{
    // The widget's present palette is copied and one role replaced, so colours set earlier for
    // other roles survive.
    QPalette pal = w->palette();
    pal.setColor(role, colorFromBgr(bgr));
    w->setPalette(pal);
}

const QCursor &handCursor()
{
    // Built on the first call and shared afterwards. It cannot be a global variable, because a
    // QPixmap needs the application object to exist. The active point of the cursor is 6 pixels
    // from its left edge, in the top row.
    static const QCursor cursor(QPixmap(QStringLiteral(":/pictures/hand-cursor.png")), 6, 0);
    return cursor;
}

} // namespace

WizardWindow::WizardWindow(const WizardConfig &config, QWidget *parent) : QWidget(parent)
{
    // Stand-ins for the designed families, metric-compatible where one exists.
    QFont::insertSubstitution(QStringLiteral("Calibri"), QStringLiteral("Carlito"));
    QFont::insertSubstitution(QStringLiteral("Trebuchet MS"), QStringLiteral("Carlito"));
    // The substitutions have to be in place before this call, since the fonts are created inside
    // it. No callback can run yet: m_loaded is still false, and the owner can set callbacks only
    // once construction is over.
    build(config);

    // The cast yields null when there is no application object or it is not a graphical one; the
    // window then works without session notices. Naming this window as the context ends the
    // connection when the window is destroyed.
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

float WizardWindow::scaleWidth() const
{
    // An override is returned unchanged, so it must already be in twips, while the widget's own
    // width is converted from pixels. scaleHeight() follows the same rule, which keeps both
    // measures in one unit.
    if (m_clientOverride)
        return float(m_clientOverride->width());
    return float(width()) * TwipsPerPixel;
}

float WizardWindow::scaleHeight() const
{
    if (m_clientOverride)
        return float(m_clientOverride->height());
    return float(height()) * TwipsPerPixel;
}

int WizardWindow::memberCount(const QString &arrayName) const
{
    // These sizes are written by hand and match what the build functions create; FormLabel, for
    // instance, runs from 0 to 18. Adding a control to an array means raising its number here too.
    // An unknown name yields 0, so a loop over it does nothing.
    static const QHash<QString, int> counts = {
        {QStringLiteral("FormLabel"), 19},    {QStringLiteral("FormImage"), 5},
        {QStringLiteral("FormImageTxt"), 5},  {QStringLiteral("FormImageIco"), 5},
        {QStringLiteral("FormLine"), 3},      {QStringLiteral("FormShape"), 6},
        {QStringLiteral("FormShapeTxt"), 6},  {QStringLiteral("FormShapeArrow"), 6},
        {QStringLiteral("FormFrame"), 6},     {QStringLiteral("DragArrow"), 4},
        {QStringLiteral("FrameText"), 5},     {QStringLiteral("FrameTextGlow"), 5},
        {QStringLiteral("FrameImage"), 2},    {QStringLiteral("FrameCheck"), 1},
        {QStringLiteral("FrameWaiting"), 13},
    };
    return counts.value(arrayName, 0);
}

void WizardWindow::build(const WizardConfig &config)
{
    m_designCaption = QStringLiteral("Tavik Wizard - powered by ") + config.vendorDomain.toLower();
    setWindowTitle(m_designCaption);
    // paintEvent() draws this picture directly on the window. It is no control, so it always lies
    // behind the child widgets.
    m_picture = loadPicture(QStringLiteral("strip.png"));
    for (int size : {16, 24, 32, 48, 57, 72})
        m_icon.addFile(QStringLiteral(":/pictures/app-%1.png").arg(size), QSize(size, size));
    setWindowIcon(m_icon);
    setFont(designFont(QStringLiteral("Calibri"), 8.25));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colorFromBgr(0x00404040));
    setPalette(pal);
    // paintEvent() fills the whole window itself, so Qt need not paint the background beforehand.
    setAutoFillBackground(false);
    // The window takes the focus itself at start, so no field holds it.
    setFocusPolicy(Qt::NoFocus);
    resize(int(DesignClientWidth / TwipsPerPixel), int(DesignClientHeight / TwipsPerPixel));

    FormScroller = new TimerControl(this);
    WBrowse = new BrowserControl(QStringLiteral("WBrowse"), this);
    // The page panels span 2640 to 10215 twips down and this one spans 2760 to 9735. Being created
    // later, the panels lie above it and cover it.
    WBrowse->setGeometryTwips(0, 2760, 14175, 6975);

    // Creation order is stacking order: the rearmost drawn controls first, native panels last.
    buildButtonBar();
    buildHeader(config);
    buildProgressStrip();
    buildPages(config);

    TrayDecoy = new PanelControl(QStringLiteral("TrayDecoy"), -1, this, this, 0x00FFFFFF);
    TrayDecoy->setGeometryTwips(0, 0, 495, 495);
    TrayDecoy->setVisible(false);

    // This has to come last, because it uses the text boxes and the check box that buildPages()
    // creates.
    buildFocusOrder();
}

void WizardWindow::buildButtonBar()
{
    FormBackground = new ImageControl(QStringLiteral("FormBackground"), -1, this, this, false);
    FormBackground->setGeometryTwips(0, 10200, 14895, 855);

    FormLine[2] = new LineControl(QStringLiteral("FormLine"), 2, this, this, 0x00C0C0C0);
    FormLine[2]->setX2(14880);

    struct ButtonDesign {
        int index;
        float left, width, iconLeft;
        const char *picture;
        const char *icon;
        bool shown;
    };
    // The rows run from left to right on screen, while the index is the button's number, shared by
    // its picture, icon and caption. Number 0 is missing because buildHeader() uses it for the
    // logo. Previous starts hidden, as the first page has nothing before it.
    const ButtonDesign buttons[] = {
        {3, 360, 1470, 1320, "button-narrow.png", "icon-cancel.png", true},
        {4, 2160, 1470, 3120, "button-narrow.png", "icon-help.png", true},
        {2, 10440, 2040, 10800, "button-wide.png", "icon-previous.png", false},
        {1, 12840, 2040, 14280, "button-wide.png", "icon-continue.png", true},
    };
    const QFont captionFont = designFont(QStringLiteral("Calibri"), 11.25, true, true);
    // Pictures, icons and captions are created in three separate passes, so that the icons stack
    // above the pictures and the captions above both. Merging the loops would change that order
    // only within a button, but the captions must still come after their own picture and icon.
    for (const ButtonDesign &b : buttons) {
        FormImage[b.index] = new ImageControl(QStringLiteral("FormImage"), b.index, this, this, true);
        FormImage[b.index]->setGeometryTwips(b.left, 10440, b.width, 420);
        FormImage[b.index]->setPicture(loadPicture(QString::fromLatin1(b.picture)));
    }
    for (const ButtonDesign &b : buttons) {
        FormImageIco[b.index] = new ImageControl(QStringLiteral("FormImageIco"), b.index, this, this, true);
        FormImageIco[b.index]->setGeometryTwips(b.iconLeft, 10500, 285, 285);
        FormImageIco[b.index]->setPicture(loadPicture(QString::fromLatin1(b.icon)));
        // The icon is decoration; clicks go through to the button picture behind it.
        FormImageIco[b.index]->widget()->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Entry 0 is an unused filler that lets the button number serve as the index. Trailing blanks
    // push a centred caption away from an icon on the right, leading ones away from an icon on the
    // left: Previous covers 10440 to 12480 and has its icon at 10800.
    const QString captions[5] = {QString(), QStringLiteral("Continue       "),
                                 QStringLiteral("       Previous"), QStringLiteral("Cancel       "),
                                 QStringLiteral("Help       ")};
    for (const ButtonDesign &b : buttons) {
        auto *txt = new LabelControl(QStringLiteral("FormImageTxt"), b.index, this, this);
        // The wide captions are 15 twips wider than their pictures, the narrow ones 15 narrower.
        txt->setGeometryTwips(b.left, 10500, b.width == 2040 ? 2055 : 1455, 375);
        txt->setCaption(captions[b.index]);
        txt->label()->setFont(captionFont);
        txt->label()->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        txt->label()->setWordWrap(false);
        setTextColor(txt->widget(), 0x00FFFFFF);
        FormImageTxt[b.index] = txt;
    }
    for (const ButtonDesign &b : buttons) {
        FormImage[b.index]->setVisible(b.shown);
        FormImageIco[b.index]->setVisible(b.shown);
        FormImageTxt[b.index]->setVisible(b.shown);
        // The caption lies over the picture, so the pointer is usually above the label. Both need
        // the hand cursor for it to show across the whole button.
        FormImage[b.index]->widget()->setCursor(handCursor());
        FormImageTxt[b.index]->widget()->setCursor(handCursor());
    }
}

void WizardWindow::buildHeader(const WizardConfig &config)
{
    const QFont titleFont = designFont(QStringLiteral("Calibri"), 14.25, true, true);
    const QFont introFont = designFont(QStringLiteral("Calibri"), 11.25, false, true);
    struct LabelDesign {
        int index;
        float left, top, width, height;
        quint32 color;
        const QFont *font;
        QString text;
    };
    // Both texts appear twice, a grey copy 15 twips further right and down and then a white one on
    // top, which gives a drop shadow. The grey row must precede its white partner, or the shadow
    // would cover the text. Even numbers are the white faces, odd ones the shadows, so new wording
    // has to be set on both.
    const LabelDesign labels[] = {
        {1, 255, 255, 9405, 405, 0x00808080, &titleFont, DesignTexts::headerTitle()},
        {0, 240, 240, 9405, 405, 0x00FFFFFF, &titleFont, DesignTexts::headerTitle()},
        {3, 375, 615, 12765, 1125, 0x00808080, &introFont, DesignTexts::headerIntroduction()},
        {2, 360, 600, 12765, 1125, 0x00FFFFFF, &introFont, DesignTexts::headerIntroduction()},
    };
    for (const LabelDesign &d : labels) {
        auto *l = new LabelControl(QStringLiteral("FormLabel"), d.index, this, this);
        l->setGeometryTwips(d.left, d.top, d.width, d.height);
        l->setCaption(d.text);
        l->label()->setFont(*d.font);
        setTextColor(l->widget(), d.color);
        FormLabel[d.index] = l;
    }

    FormImage[0] = new ImageControl(QStringLiteral("FormImage"), 0, this, this, true);
    FormImage[0]->setGeometryTwips(13560, 345, 1080, 1080);
    FormImage[0]->setPicture(loadPicture(QStringLiteral("logo.png")));
    FormImage[0]->widget()->setCursor(handCursor());

    FormImageIco[0] = new ImageControl(QStringLiteral("FormImageIco"), 0, this, this, true);
    FormImageIco[0]->setGeometryTwips(14640, 120, 285, 285);
    FormImageIco[0]->setVisible(false);

    // This label is given no caption here. It lies over the logo, 1095 twips square against 1080,
    // and so it is the one that receives the pointer and carries the tool tip.
    FormImageTxt[0] = new LabelControl(QStringLiteral("FormImageTxt"), 0, this, this);
    FormImageTxt[0]->setGeometryTwips(13560, 345, 1095, 1095);
    FormImageTxt[0]->label()->setFont(designFont(QStringLiteral("Calibri"), 11.25, true));
    FormImageTxt[0]->label()->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setTextColor(FormImageTxt[0]->widget(), 0x00FFFFFF);
    FormImageTxt[0]->widget()->setToolTip(QStringLiteral("Visit ") + config.webHost);
    FormImageTxt[0]->widget()->setCursor(handCursor());
}

void WizardWindow::buildProgressStrip()
{
    // The strip ends at 2655 twips and the page panels begin at 2640. The panels are created
    // later, so they cover the 15 twips shared by both.
    FormFrameTop = new PanelControl(QStringLiteral("FormFrameTop"), -1, this, this, 0x00FFFFFF);
    FormFrameTop->setGeometryTwips(0, 1800, 15120, 855);
    QWidget *strip = FormFrameTop->widget();

    // These lines are children of the strip, so their coordinates count from its corner, not the
    // window's. Grey at 0 and light grey at 15 together look like an engraved edge.
    FormLine[0] = new LineControl(QStringLiteral("FormLine"), 0, strip, this, 0x00808080);
    FormLine[0]->setX2(14880);
    FormLine[1] = new LineControl(QStringLiteral("FormLine"), 1, strip, this, 0x00E0E0E0);
    FormLine[1]->setY1(15);
    FormLine[1]->setY2(15);
    FormLine[1]->setX2(14880);

    const QPixmap arrow = loadPicture(QStringLiteral("marker-arrow.png"));
    const QFont titleFont = designFont(QStringLiteral("Calibri"), 14.25, false, true);
    // The six marker bars, and the arrows further down, start in the first title's place with only
    // number 0 visible. Before another one is shown it has to be moved under its own title.
    for (int k = 0; k < 6; ++k) {
        FormShape[k] =
            new ShapeControl(QStringLiteral("FormShape"), k, strip, this, false, 0x00A200A2, 0x00A200A2);
        FormShape[k]->setGeometryTwips(0, 0, 2175, 180);
        FormShape[k]->setVisible(k == 0);
    }
    for (int k = 0; k < 6; ++k) {
        auto *t = new LabelControl(QStringLiteral("FormShapeTxt"), k, strip, this);
        // Title k starts at 2160 × k, so title 2 starts at 4320. The width of 2175 makes
        // neighbours overlap by 15 twips, which leaves no gap between their white backgrounds.
        t->setGeometryTwips(2160.0f * float(k), 480, 2175, 375);
        t->setCaption(DesignTexts::pageTitle(k));
        t->label()->setFont(titleFont);
        t->label()->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        t->label()->setWordWrap(false);
        // Opaque white titles.
        t->widget()->setAutoFillBackground(true);
        QPalette pal = t->widget()->palette();
        pal.setColor(QPalette::Window, Qt::white);
        t->widget()->setPalette(pal);
        FormShapeTxt[k] = t;
    }
    for (int k = 0; k < 6; ++k) {
        FormShapeArrow[k] = new ImageControl(QStringLiteral("FormShapeArrow"), k, strip, this, false);
        FormShapeArrow[k]->setGeometryTwips(960, 180, 225, 180);
        FormShapeArrow[k]->setPicture(arrow);
        FormShapeArrow[k]->setVisible(k == 0);
    }
}

void WizardWindow::buildPages(const WizardConfig &config)
{
    const QFont body = designFont(QStringLiteral("Calibri"), 12);
    const QFont fieldTitle = designFont(QStringLiteral("Calibri"), 12, true, true);
    const QFont fieldFont = designFont(QStringLiteral("Calibri"), 18);

    // The six panels share one rectangle, so which page is seen depends purely on which panel is
    // visible, and two visible ones would hide each other. They are created first because the
    // helpers below use them as parents.
    for (int k = 0; k < 6; ++k) {
        FormFrame[k] = new PanelControl(QStringLiteral("FormFrame"), k, this, this, 0x00FFFFFF);
        FormFrame[k]->setGeometryTwips(0, 2640, 15120, 7575);
        setTextColor(FormFrame[k]->widget(), 0x00000000);
        FormFrame[k]->setVisible(k == 0);
    }

    // The index is the label's number in the whole window, whereas the page selects its parent
    // panel, from whose corner the coordinates count. The alignment argument is horizontal; the
    // top alignment is added inside.
    auto label = [&](int index, int page, float l, float t, float w, float h, const QString &text,
                     const QFont &font, Qt::Alignment align = Qt::AlignLeft) {
        auto *c = new LabelControl(QStringLiteral("FormLabel"), index, FormFrame[page]->widget(), this);
        c->setGeometryTwips(l, t, w, h);
        c->setCaption(text);
        c->label()->setFont(font);
        c->label()->setAlignment(align | Qt::AlignTop);
        setTextColor(c->widget(), 0x00404040);
        FormLabel[index] = c;
        return c;
    };
    // Draws the frame behind a text box and carries the same index as that box. It must be called
    // before textBox(), or the shape would cover the field. On page 1 the frame starts at 2160 and
    // is 10455 wide, the box starts at 2280 and is 10215 wide, which leaves 120 twips on either
    // side.
    auto glow = [&](int index, int page, bool rounded, quint32 border, float l, float t, float w, float h) {
        FrameTextGlow[index] = new ShapeControl(QStringLiteral("FrameTextGlow"), index,
                                                FormFrame[page]->widget(), this, rounded, 0x00F8F8F8, border);
        FrameTextGlow[index]->setGeometryTwips(l, t, w, h);
    };
    auto textBox = [&](int index, int page, float l, float t, float w, float h, bool multiLine) {
        auto *c = new TextBoxControl(QStringLiteral("FrameText"), index, FormFrame[page]->widget(), this,
                                     multiLine);
        c->setGeometryTwips(l, t, w, h);
        QPalette pal = c->widget()->palette();
        // The same shade as the fill of the frame behind it, so the field and its frame read as
        // one surface.
        pal.setColor(QPalette::Base, colorFromBgr(0x00F8F8F8));
        c->widget()->setPalette(pal);
        FrameText[index] = c;
        return c;
    };
    auto image = [&](const QString &name, int index, QWidget *parentWidget, bool stretch, float l, float t,
                     float w, float h, const QString &file) {
        auto *c = new ImageControl(name, index, parentWidget, this, stretch);
        c->setGeometryTwips(l, t, w, h);
        // An empty file name leaves the control without a picture; the waiting dots use this and
        // receive theirs afterwards.
        if (!file.isEmpty())
            c->setPicture(loadPicture(file));
        return c;
    };

    // Page 0, Introduction.
    label(4, 0, 480, 480, 13725, 885, DesignTexts::page0TextA(), body);
    label(5, 0, 8160, 1320, 6045, 405, QStringLiteral("If you have not yet seen a Tavik Report?"),
          designFont(QStringLiteral("Calibri"), 14.25, false, true));
    label(6, 0, 8160, 1800, 6045, 1725, DesignTexts::page0TextB(), body);
    label(7, 0, 8160, 3480, 6045, 3525, DesignTexts::page0TextC(), body);
    QWidget *page0 = FormFrame[0]->widget();
    DragArrow[0] = image(QStringLiteral("DragArrow"), 0, page0, true, 2160, 1200, 3840, 300,
                         QStringLiteral("arrow-up.png"));
    DragArrow[1] = image(QStringLiteral("DragArrow"), 1, page0, true, 2160, 7200, 3840, 300,
                         QStringLiteral("arrow-down.png"));
    DragArrow[2] = image(QStringLiteral("DragArrow"), 2, page0, true, 120, 2400, 300, 3840,
                         QStringLiteral("arrow-left.png"));
    DragArrow[3] = image(QStringLiteral("DragArrow"), 3, page0, true, 7440, 2400, 300, 3840,
                         QStringLiteral("arrow-right.png"));
    // The picture starts at its top left corner, where nothing more lies above or to the left, so
    // just the arrows for down and right are shown at first.
    DragArrow[0]->setVisible(false);
    DragArrow[2]->setVisible(false);
    FrameDragbox = new PanelControl(QStringLiteral("FrameDragbox"), -1, page0, this, 0x00FFFFFF);
    FrameDragbox->setGeometryTwips(480, 1560, 6855, 5535);
    // The picture is a child of the box, which clips it. At 10800 by 31530 twips in a box of 6855
    // by 5535, it can move left by 3945 and up by 25995 before its far edges reach the box's.
    DragImage = image(QStringLiteral("DragImage"), -1, FrameDragbox->widget(), false, 0, 0, 10800, 31530,
                      QStringLiteral("sample-report.png"));
    DragImage->widget()->setCursor(handCursor());
    // A move with no button pressed matters to the preview.
    DragImage->widget()->setMouseTracking(true);

    // Page 1, Website.
    label(11, 1, 700, 700, 7845, 2805, DesignTexts::page1Text(), body, Qt::AlignRight);
    FrameImage[0] = image(QStringLiteral("FrameImage"), 0, FormFrame[1]->widget(), false, 9000, 720, 5055,
                          2700, QStringLiteral("website-copy.png"));
    label(12, 1, 9000, 3480, 5055, 405, QStringLiteral("Paste into the grey box below..."), body,
          Qt::AlignHCenter);
    label(10, 1, 2160, 5400, 7995, 300, QStringLiteral("Your Website Page To Analyse:"), fieldTitle);
    glow(1, 1, true, 0x00808080, 2160, 5760, 10455, 735);
    // Field numbers do not follow the pages: page 1 has field 1, page 2 field 2, page 3 fields 0
    // and 4, and page 5 field 3.
    textBox(1, 1, 2280, 5880, 10215, 460, false);
    FrameText[1]->lineEdit()->setAlignment(Qt::AlignCenter);
    FrameText[1]->widget()->setFont(fieldFont);
    FrameText[1]->setForeColor(HintColor);
    // The hint is kept in the tag and the box itself receives no text here, so the hint stays
    // available for comparison or for showing again after the field has changed.
    FrameText[1]->setTag(DesignTexts::websiteHint());

    // Page 2, Competitors.
    FrameImage[1] = image(QStringLiteral("FrameImage"), 1, FormFrame[2]->widget(), false, 480, 360, 5595,
                          2925, QStringLiteral("competitor-copy.png"));
    label(14, 2, 6480, 360, 7965, 3045, DesignTexts::page2Text(), body);
    label(13, 2, 720, 3360, 3555, 285, QStringLiteral("Your Competitor List:  "), fieldTitle);
    glow(2, 2, false, 0x00C0C0C0, 720, 3720, 13335, 2895);
    // The multi-line box has no single-line editor inside, so its font is set through the widget
    // and lineEdit() is not called on it.
    textBox(2, 2, 840, 3840, 13095, 2655, true);
    FrameText[2]->widget()->setFont(designFont(QStringLiteral("Calibri"), 11.25));
    FrameText[2]->setForeColor(0x00404040);
    FrameCheck[0] = new CheckBoxControl(QStringLiteral("FrameCheck"), 0, FormFrame[2]->widget(), this);
    FrameCheck[0]->setGeometryTwips(9120, 3405, 4935, 300);
    FrameCheck[0]->checkBox()->setText(QStringLiteral("Enable Tray-Icon Popup Notification"));
    FrameCheck[0]->checkBox()->setFont(designFont(QStringLiteral("Calibri"), 11.25, false, true));
    FrameCheck[0]->checkBox()->setAutoFillBackground(true);
    {
        QPalette pal = FrameCheck[0]->widget()->palette();
        pal.setColor(QPalette::Window, Qt::white);
        pal.setColor(QPalette::WindowText, Qt::black);
        FrameCheck[0]->widget()->setPalette(pal);
    }
    FrameCheck[0]->widget()->setCursor(handCursor());
    FrameCheck[0]->setValue(1);

    // Page 3, Setup.
    label(8, 3, 700, 840, 13245, 1245, DesignTexts::page3Text(config), body, Qt::AlignHCenter);
    label(9, 3, 2040, 2400, 8000, 300, QStringLiteral("New Account Email Address:"), fieldTitle);
    glow(0, 3, true, 0x00808080, 2040, 2760, 10455, 735);
    textBox(0, 3, 2160, 2880, 10215, 460, false);
    FrameText[0]->lineEdit()->setAlignment(Qt::AlignCenter);
    FrameText[0]->widget()->setFont(fieldFont);
    FrameText[0]->setForeColor(HintColor);
    FrameText[0]->setTag(DesignTexts::emailHint());
    label(18, 3, 2040, 3600, 7995, 300, QStringLiteral("Choose Account Password:"), fieldTitle);
    glow(4, 3, true, 0x00808080, 2040, 3960, 10455, 735);
    textBox(4, 3, 2160, 4080, 10215, 540, false);
    FrameText[4]->lineEdit()->setAlignment(Qt::AlignCenter);
    FrameText[4]->lineEdit()->setEchoMode(QLineEdit::Password);
    // The bullet shown for each character is a style hint: a middle dot.
    FrameText[4]->widget()->setStyleSheet(
        QStringLiteral("QLineEdit { lineedit-password-character: 183; background: #F8F8F8; border: none; }"));
    // The style sheet above names no font, so this one applies. It does name a background, because
    // a style sheet takes precedence over the palette colour that textBox() set.
    FrameText[4]->widget()->setFont(designFont(QStringLiteral("Trebuchet MS"), 21.75, true));
    FrameText[4]->setForeColor(0x00404040);
    // Without an input method, typed characters go straight into the field instead of first
    // appearing readable in a composition window. The price is that scripts which depend on one
    // cannot be entered.
    FrameText[4]->lineEdit()->setAttribute(Qt::WA_InputMethodEnabled, false);

    // Page 4, Analysing.
    label(15, 4, 700, 840, 13245, 1245, DesignTexts::page4Text(config), body, Qt::AlignHCenter);
    FormWaiting =
        new PanelControl(QStringLiteral("FormWaiting"), -1, FormFrame[4]->widget(), this, 0x00FFFFFF);
    FormWaiting->setGeometryTwips(6480, 3360, 2175, 1215);
    // Twelve places run clockwise like the hours on a dial, from the top (dot 0) through right
    // (3), bottom (6) and left (9); the thirteenth is the centre. The values are twips inside
    // FormWaiting.
    const float dots[13][2] = {{960, 0},    {1215, 60}, {1440, 225}, {1500, 480}, {1440, 735},
                               {1215, 900}, {960, 960}, {705, 900},  {480, 735},  {400, 480},
                               {480, 225},  {705, 60},  {960, 480}};
    const QPixmap blank = loadPicture(QStringLiteral("spinner-blank.png"));
    for (int k = 0; k < 13; ++k) {
        FrameWaiting[k] = image(QStringLiteral("FrameWaiting"), k, FormWaiting->widget(), false, dots[k][0],
                                dots[k][1], 225, 225, QString());
        // Dots 0 to 5 start with their own pictures and 6 to 12 with the blank one, which is
        // loaded once and shared.
        FrameWaiting[k]->setPicture(k <= 5 ? loadPicture(QStringLiteral("spinner-%1.png").arg(k)) : blank);
    }
    FrameWaiting[12]->setVisible(false);

    // Page 5, Complete.
    label(17, 5, 700, 840, 13245, 1245, DesignTexts::page5Text(), body, Qt::AlignHCenter);
    label(16, 5, 2040, 2400, 8000, 300, QStringLiteral("Your Order Identification Number:"), fieldTitle);
    glow(3, 5, true, 0x00808080, 2040, 2760, 10455, 735);
    textBox(3, 5, 2160, 2880, 10215, 460, false);
    FrameText[3]->lineEdit()->setAlignment(Qt::AlignCenter);
    // Read-only rather than disabled, so the number can still be selected and copied.
    FrameText[3]->lineEdit()->setReadOnly(true);
    FrameText[3]->widget()->setFont(designFont(QStringLiteral("Calibri"), 18, true, true));
    FrameText[3]->setForeColor(0x00800080);
}

void WizardWindow::buildFocusOrder()
{
    // Text fields and the check box in ascending tab index; hidden ones are skipped by the toolkit.
    QWidget *order[] = {FrameText[0]->widget(),  FrameText[1]->widget(), FrameText[2]->widget(),
                        FrameCheck[0]->widget(), FrameText[3]->widget(), FrameText[4]->widget()};
    for (QWidget *w : order)
        w->setFocusPolicy(Qt::StrongFocus);
    // Six fields make five links, each tying one field to the next. The order follows the field
    // numbers rather than the pages, but on one page it still runs from top to bottom: on page 3
    // from the e-mail address (0) to the password (4).
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
}

void WizardWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The fill comes first and covers everything, so the parts that the picture does not reach
    // show the dark grey.
    painter.fillRect(rect(), colorFromBgr(0x00404040));
    painter.drawPixmap(0, 0, m_picture);
}

void WizardWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Size changes before the first show are not reported, since the owner has not loaded yet;
    // showEvent() makes up for them with a single layout call.
    if (m_loaded && onResize)
        onResize();
}

void WizardWindow::showEvent(QShowEvent *event)
{
    if (!m_loaded) {
        // Load runs once, then the first relayout, before the window is first painted.
        m_loaded = true;
        if (onLoad)
            onLoad();
        if (onResize)
            onResize();
        // The window's focus policy refuses focus by mouse or Tab, but an explicit call like this
        // one still works.
        setFocus(Qt::OtherFocusReason);
    }
    QWidget::showEvent(event);
}

bool WizardWindow::requestClose(CloseReason reason)
{
    // close() calls closeEvent() before it returns, so the reason is in place when it is read
    // there. It goes back to User afterwards, because a later click on the title bar's close
    // button arrives without passing through here. The result is false when the owner cancelled.
    m_pendingReason = reason;
    const bool closed = close();
    m_pendingReason = CloseReason::User;
    return closed;
}

void WizardWindow::closeWithoutRequest()
{
    // The flag is not cleared here, so later closes also go through without asking the owner.
    m_closingWithoutRequest = true;
    close();
}

void WizardWindow::closeEvent(QCloseEvent *event)
{
    if (m_closingWithoutRequest || !onCloseRequest) {
        event->accept();
        return;
    }
    // The callback returns true to keep the window open. Without a callback, the branch above has
    // already accepted the close.
    const bool cancel = onCloseRequest(m_pendingReason);
    if (cancel)
        event->ignore();
    else
        event->accept();
}

} // namespace tavik
