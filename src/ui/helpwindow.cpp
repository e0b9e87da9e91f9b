#include "ui/helpwindow.h"

#include "model/config.h"
#include "model/designassets.h"
#include "platform/services.h"
#include "widgets/accessibility.h"
#include "window/screenfit.h"
#include "window/wizardcolours.h"

#include <QAbstractTextDocumentLayout>
#include <QCloseEvent>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextObjectInterface>
#include <cmath>

namespace tavik {

namespace {

const QString GuideResource = QStringLiteral(":/guide/guide.html");
const QString HostPlaceholder = QStringLiteral("{{WEB_HOST}}");

// Draws the guide's pictures. The stock handler scales them without smoothing, which turns the small
// lettering of the diagrams ragged once they are shown narrower than drawn; on a high-density screen it
// takes the name@2x rendition so they stay sharp.
class PictureHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;

    QSizeF intrinsicSize(QTextDocument *doc, int, const QTextFormat &format) override
    {
        const QTextImageFormat image = format.toImageFormat();
        if (image.width() > 0 && image.height() > 0)
            return QSizeF(image.width(), image.height());
        const QPixmap pixmap = picture(doc, image.name(), 1.0);
        return pixmap.deviceIndependentSize();
    }

    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int,
                    const QTextFormat &format) override
    {
        const QPixmap pixmap =
            picture(doc, format.toImageFormat().name(), painter->device()->devicePixelRatio());
        if (pixmap.isNull())
            return;
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(rect, pixmap, QRectF(pixmap.rect()));
        painter->restore();
    }

private:
    QPixmap picture(QTextDocument *doc, const QString &name, qreal pixelRatio)
    {
        return pictureForRatio(name, pixelRatio, [&](const QString &rendition, qreal ratio) {
            return load(doc, rendition, ratio);
        });
    }

    QPixmap load(QTextDocument *doc, const QString &name, qreal pixelRatio)
    {
        const auto cached = m_cache.constFind(name);
        if (cached != m_cache.constEnd())
            return *cached;
        const QVariant data = doc->resource(QTextDocument::ImageResource, QUrl(name));
        QPixmap pixmap;
        if (data.userType() == QMetaType::QPixmap)
            pixmap = data.value<QPixmap>();
        else if (data.userType() == QMetaType::QImage)
            pixmap = QPixmap::fromImage(data.value<QImage>());
        else if (data.userType() == QMetaType::QByteArray)
            pixmap.loadFromData(data.toByteArray());
        if (!pixmap.isNull())
            pixmap.setDevicePixelRatio(pixelRatio);
        m_cache.insert(name, pixmap);
        return pixmap;
    }

    QHash<QString, QPixmap> m_cache;
};

} // namespace

QPointer<HelpWindow> HelpWindow::s_current;

HelpWindow *HelpWindow::open(QWidget *owner, const WizardConfig &config, WindowHints *hints)
{
    if (HelpWindow *open = s_current.data()) {
        if (open->isMinimized())
            open->setWindowState(open->windowState() & ~Qt::WindowMinimized);
        open->show();
        open->raise();
        open->activateWindow();
        return open;
    }
    QWidget *ownerWindow = owner ? owner->window() : nullptr;
    auto *help = new HelpWindow(ownerWindow, config);
    help->m_hints = hints;
    s_current = help;
    // Placed each time it is loaded; while it stays open, the user's placement holds.
    help->placeCentredOn(ownerWindow);
    help->show();
    help->activateWindow();
    return help;
}

HelpWindow *HelpWindow::current()
{
    return s_current.data();
}

QString HelpWindow::guideHtml(const QString &webHost)
{
    QFile file(GuideResource);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QString html = QString::fromUtf8(file.readAll());
    html.replace(HostPlaceholder, webHost.toHtmlEscaped());
    return html;
}

HelpWindow::HelpWindow(QWidget *owner, const WizardConfig &config)
    // A window, not a QDialog (Escape closes it by the text's own key handling below). A dialog-type window:
    // on X11 only that makes Qt write WM_TRANSIENT_FOR, which keeps it in front of the wizard (a plain
    // Qt::Window with a parent gets none). On Windows both are owned windows. The flags give title, system
    // menu, maximise and close, and no minimise.
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    // The guide names the fonts it was written with.
    installFontStandIns();
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("Help"));
    // Reads as a window of its own; before the title is set, which asks for the interface.
    setAccessibleRole(this, QAccessible::Window);
    setWindowTitle(QStringLiteral("Tavik Help"));

    QIcon icon;
    for (int size : {16, 24, 32})
        icon.addFile(QStringLiteral(":/guide/help-%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);

    QFont windowFont(QStringLiteral("Calibri"));
    windowFont.setPointSizeF(8.25);
    setFont(windowFont);

    // The guide is written dark on white: its text, its blue and its links keep the wizard's light colours
    // on a dark desktop too.
    QPalette white = wizardPalette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    m_richTextBox = new QTextBrowser(this);
    m_richTextBox->setObjectName(QStringLiteral("RichTextBox"));
    m_richTextBox->setProperty("index", 0);
    m_richTextBox->setAccessibleName(QStringLiteral("User guide"));
    m_richTextBox->setOpenLinks(false);
    // A caret the arrow keys move, so that a screen reader reads the guide line by line.
    m_richTextBox->setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
    m_richTextBox->document()->setDocumentMargin(10);
    m_richTextBox->document()->setUndoRedoEnabled(false);
    m_richTextBox->setHtml(guideHtml(config.webHost));
    m_richTextBox->installEventFilter(this);
    m_richTextBox->viewport()->installEventFilter(this);
    m_richTextBox->document()->documentLayout()->registerHandler(QTextFormat::ImageObject,
                                                                 new PictureHandler(m_richTextBox));
    for (QTextBlock block = m_richTextBox->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat()) {
                const QTextImageFormat image = format.toImageFormat();
                m_pictureSizes.insert(image.name(), QSizeF(image.width(), image.height()));
            }
        }
    }
    // Design size of the text area; the first resize makes it fill the window.
    m_richTextBox->setGeometry(0, 0, 625, 601);

    resize(DesignClientWidth, DesignClientHeight);
}

HelpWindow::~HelpWindow()
{
    if (s_current == this)
        s_current = nullptr;
}

QTextBrowser *HelpWindow::textBrowser(int index) const
{
    return index == 0 ? m_richTextBox : nullptr;
}

void HelpWindow::fitTextToWindow()
{
    // Move 0, 0, ScaleWidth, ScaleHeight: the text area covers the client area exactly.
    m_richTextBox->setGeometry(0, 0, width(), height());
}

void HelpWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitTextToWindow();
}

void HelpWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Windows leaves owned windows out of the task bar by itself; other desktops are asked to.
    if (!event->spontaneous() && m_hints)
        m_hints->keepOutOfTaskBar(this);
}

void HelpWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // The window is deleted later; from now on the Help command must open a fresh one.
    if (event->isAccepted() && s_current == this)
        s_current = nullptr;
}

bool HelpWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Escape closes the guide, as it closes a message box.
    if (watched == m_richTextBox && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    // The viewport may change size while hidden (the vertical scroll bar arrives with the first layout)
    // without a resize event of its own, so its showing counts too.
    if (watched == m_richTextBox->viewport() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        fitPictures();
    return QWidget::eventFilter(watched, event);
}

void HelpWindow::fitPictures()
{
    // The pictures are drawn 680 pixels wide, wider than the text at the window's first size. Rather than
    // cut them at the right edge behind a sideways scroll bar, they shrink to the width of the text and
    // keep their proportions; from that width on they show at their own size.
    QTextDocument *doc = m_richTextBox->document();
    const qreal available =
        std::max(1.0, std::floor(m_richTextBox->viewport()->width() - 2 * doc->documentMargin()));
    struct Change {
        int position;
        int length;
        QTextImageFormat format;
    };
    QList<Change> changes;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat image = fragment.charFormat().toImageFormat();
            const QSizeF design = m_pictureSizes.value(image.name());
            if (design.isEmpty())
                continue;
            const qreal width = std::min(design.width(), available);
            const qreal height = std::round(design.height() * width / design.width());
            if (image.width() == width && image.height() == height)
                continue;
            image.setWidth(width);
            image.setHeight(height);
            changes.append({fragment.position(), fragment.length(), image});
        }
    }
    for (const Change &change : changes) {
        QTextCursor cursor(doc);
        cursor.setPosition(change.position);
        cursor.setPosition(change.position + change.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(change.format);
    }
}

void HelpWindow::placeCentredOn(QWidget *ownerWindow)
{
    QRect area(QPoint(0, 0), size());
    if (ownerWindow) {
        // Centring the client areas centres the frames too: both windows wear the same decoration.
        area.moveCenter(ownerWindow->geometry().center());
    } else if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        area.moveCenter(screen->availableGeometry().center());
    }
    setGeometry(area);
    // Centred on a wizard that fills a small screen, its title bar would be above the screen's top.
    fitWindowToScreen(this, minimumSize());
}

} // namespace tavik

#include "helpwindow.moc"
