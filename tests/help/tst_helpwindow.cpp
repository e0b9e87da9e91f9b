// The Help window as a window: one at a time, owned by the wizard, placed on it, sized, kept flush,
// and fresh after every close.
#include "model/config.h"
#include "support/patience.h"
#include "ui/helpwindow.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextObjectInterface>
#include <QWindow>
#include <cmath>
#include <memory>

using tavik::HelpWindow;
using tavik::WizardConfig;
using tavik::test::PatienceMs;

namespace {

// Names under .test are reserved for testing, so they belong to no real host.
WizardConfig testConfig()
{
    return {QStringLiteral("example.test"), QStringLiteral("www.example.test"),
            QStringLiteral("api.example.test"), QStringLiteral("https")};
}

// Removes the windows that close() handed to deleteLater().
void flushDeletes()
{
    // Deferred deletions normally wait until control returns to the event loop. Sending them by
    // hand makes the moment of deletion explicit, so a test can look at the state before and after
    // it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The pictures of a document, in order.
QList<QTextImageFormat> pictures(const QTextDocument *doc)
{
    // The formats are copies and carry the width and height in force at the time of the call. Call
    // this again after a resize to see new sizes.
    QList<QTextImageFormat> found;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                found << it.fragment().charFormat().toImageFormat();
    return found;
}

// Mean absolute difference per colour channel, 0 to 255.
double meanDifference(const QImage &a, const QImage &b)
{
    // In this format a pixel is one 32-bit value, which is what lets the scan lines below be read
    // as QRgb. Transparency plays no part in the comparison.
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    // Images of different size can't be compared pixel by pixel; they count as the largest
    // possible difference, which fails any sensible limit.
    if (x.size() != y.size())
        return 255;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col])) +
                   std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    // Three channels per pixel: images that differ by 3 in red and not at all in green and blue
    // give 3 / 3 = 1. Both images must be non-empty, or this divides by zero.
    return sum / (3.0 * x.width() * x.height());
}

// Hidden windows are listed too, including a closed one that still awaits its deletion. Call
// flushDeletes() first to count just those that will stay.
QList<HelpWindow *> helpWindows()
{
    QList<HelpWindow *> found;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *help = qobject_cast<HelpWindow *>(w))
            found << help;
    return found;
}

} // namespace

// init() and cleanup() run around each test function and each data row, so a test starts with a
// fresh, exposed owner and no Help window.
class TestHelpWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensOnceAndComesForward();
    void isOwnedByTheWizardAndModeless();
    void diesWithItsOwner();
    void isCentredOnTheOwnerEachTimeItIsLoaded_data();
    void isCentredOnTheOwnerEachTimeItIsLoaded();
    void keepsItsPlaceWhileOpen();
    void startsWithTheDesignClientArea();
    void textAreaStaysFlush_data();
    void textAreaStaysFlush();
    void textAreaFillsAMaximisedWindow();
    void picturesFitTheTextWidth();
    void picturesAreDrawnSmoothlyFromTheRightRendition_data();
    void picturesAreDrawnSmoothlyFromTheRightRendition();
    void reopeningStartsAtTheTop();
    void openingWhileTheClosedOneAwaitsDeletionGivesAFreshWindow();
    void windowDecoration();
    void readsLineByLineAndClosesOnEscape();

private:
    std::unique_ptr<QWidget> m_owner;
};

void TestHelpWindow::init()
{
    m_owner = std::make_unique<QWidget>();
    m_owner->setWindowTitle(QStringLiteral("stand-in wizard"));
    // A known starting geometry, larger than the Help window's 624 x 602.
    m_owner->setGeometry(100, 80, 900, 700);
    m_owner->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_owner.get(), PatienceMs));
}

// Closing posts a deferred deletion, so the first flush removes the Help window while its owner
// still exists. The second flush catches whatever the owner's destruction may have posted. A test
// that has already closed the window or reset the owner passes through here without harm.
void TestHelpWindow::cleanup()
{
    if (HelpWindow *help = HelpWindow::current())
        help->close();
    flushDeletes();
    m_owner.reset();
    flushDeletes();
    // Makes a window left behind fail the test that left it, before it can disturb the next one.
    QVERIFY(helpWindows().isEmpty());
}

void TestHelpWindow::opensOnceAndComesForward()
{
    // A transient window counts as active while its owner is (QWindow::isActive), so compare the
    // application's active window itself.
    HelpWindow *first = HelpWindow::open(m_owner.get(), testConfig());
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), first, PatienceMs);

    // The user goes back to the wizard and presses Help again.
    m_owner->activateWindow();
    // The wizard must really have become active first; otherwise the last check could pass merely
    // because the Help window never lost activation.
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), m_owner.get(), PatienceMs);
    HelpWindow *second = HelpWindow::open(m_owner.get(), testConfig());

    QCOMPARE(second, first);
    QCOMPARE(HelpWindow::current(), first);
    // Equal pointers alone wouldn't reveal a second window created on the side, so the windows are
    // counted as well.
    QCOMPARE(helpWindows().size(), 1);
    QVERIFY(first->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), first, PatienceMs);
}

void TestHelpWindow::isOwnedByTheWizardAndModeless()
{
    // Opened from a control deep inside the wizard, it still belongs to the wizard window.
    auto *button = new QWidget(m_owner.get());
    // The button is passed as the parent, yet parentWidget() below must be the wizard's top-level
    // window.
    HelpWindow *help = HelpWindow::open(button, testConfig());
    QVERIFY(QTest::qWaitForWindowExposed(help, PatienceMs));

    QVERIFY(help->isWindow());
    QCOMPARE(help->parentWidget(), m_owner.get());
    QVERIFY(help->windowHandle());
    // Besides the widget parent, the native windows must be linked, since it is the transient
    // parent that the window system uses to keep the guide with its wizard.
    QCOMPARE(help->windowHandle()->transientParent(), m_owner->windowHandle());
    // Modelessness is checked from three sides: the window's own setting, the application's modal
    // widget and the owner still accepting input.
    QCOMPARE(help->windowModality(), Qt::NonModal);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(m_owner->isEnabled());
}

void TestHelpWindow::diesWithItsOwner()
{
    // QPointer turns null when its object is destroyed, so the pointer itself tells whether the
    // window is gone.
    QPointer<HelpWindow> help = HelpWindow::open(m_owner.get(), testConfig());
    QVERIFY(help);
    m_owner.reset();
    // No flush here: as a child, the window is deleted at once together with its owner. current()
    // must then report nothing instead of a stale pointer.
    QVERIFY(!help);
    QCOMPARE(HelpWindow::current(), nullptr);
}

// With the smaller owner, 400 x 300, the guide sticks out on all sides, so its position lies left
// of and above the owner's. The odd sizes bring rounding into play.
void TestHelpWindow::isCentredOnTheOwnerEachTimeItIsLoaded_data()
{
    QTest::addColumn<QRect>("ownerGeometry");
    QTest::newRow("larger owner") << QRect(100, 80, 900, 700);
    QTest::newRow("smaller owner") << QRect(300, 250, 400, 300);
    QTest::newRow("odd sizes") << QRect(201, 133, 777, 555);
}

void TestHelpWindow::isCentredOnTheOwnerEachTimeItIsLoaded()
{
    QFETCH(QRect, ownerGeometry);
    m_owner->setGeometry(ownerGeometry);

    // The second round shows that the position is worked out anew for a new window and not
    // remembered from the first.
    for (int opening = 0; opening < 2; ++opening) {
        HelpWindow *help = HelpWindow::open(m_owner.get(), testConfig());
        QVERIFY(QTest::qWaitForWindowExposed(help, PatienceMs));
        // An owner 777 wide and a guide 624 wide have no common centre pixel, so one pixel of
        // rounding is allowed. The length adds both axes, which makes it one pixel in total.
        const QPoint offset = help->geometry().center() - m_owner->geometry().center();
        QVERIFY2(offset.manhattanLength() <= 1, qPrintable(QStringLiteral("help %1 owner %2")
                                                               .arg(QDebug::toString(help->geometry()),
                                                                    QDebug::toString(m_owner->geometry()))));
        help->close();
        // The closed window has to be gone before the next opening, so that this test deals with
        // one window at a time.
        flushDeletes();
        // The wizard moves before the next opening; the guide follows it.
        m_owner->move(m_owner->pos() + QPoint(37, 21));
    }
}

// Centring belongs to a new window. Asking for Help while the guide is open returns the same
// window and must leave alone the place and size the user gave it, even though the owner has
// moved.
void TestHelpWindow::keepsItsPlaceWhileOpen()
{
    HelpWindow *help = HelpWindow::open(m_owner.get(), testConfig());
    QVERIFY(QTest::qWaitForWindowExposed(help, PatienceMs));
    const QRect moved(10, 20, 500, 400);
    help->setGeometry(moved);
    m_owner->move(m_owner->pos() + QPoint(50, 50));

    QCOMPARE(HelpWindow::open(m_owner.get(), testConfig()), help);
    QCOMPARE(help->geometry(), moved);
}

void TestHelpWindow::startsWithTheDesignClientArea()
{
    HelpWindow *help = HelpWindow::open(m_owner.get(), testConfig());
    QVERIFY(QTest::qWaitForWindowExposed(help, PatienceMs));
    // 9360 x 9030 twips at 15 twips to a pixel.
    QCOMPARE(help->size(), QSize(624, 602));
    // The text area starts at the corner and has the window's full size: no layout margin and no
    // frame of the window around it.
    QCOMPARE(help->textBrowser(0)->geometry(), QRect(0, 0, 624, 602));
}

// The tiny row also shows that no minimum size gets in the way: with one, the window would never
// reach 1 x 1 and the wait for its size would run out.
void TestHelpWindow::textAreaStaysFlush_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("larger") << QSize(1000, 760);
    QTest::newRow("smaller") << QSize(300, 200);
    QTest::newRow("narrow and tall") << QSize(120, 700);
    QTest::newRow("tiny") << QSize(1, 1);
    QTest::newRow("back to design") << QSize(624, 602);
}

void TestHelpWindow::textAreaStaysFlush()
{
    QFETCH(QSize, size);
    HelpWindow *help = HelpWindow::open(m_owner.get(), testConfig());
    QVERIFY(QTest::qWaitForWindowExposed(help, PatienceMs));
    // Two steps, so that each case also leaves a size behind it.
    help->resize(800, 640);
    help->resize(size);
    // The window system may apply a resize later than the call, so wait for the size before
    // looking at the text area.
    QTRY_COMPARE_WITH_TIMEOUT(help->size(), size, PatienceMs);
    QTextBrowser *text = help->textBrowser(0);
    QCOMPARE(text->parentWidget(), help);
    QCOMPARE(text->geometry(), help->rect());
}

void TestHelpWindow::textAreaFillsAMaximisedWindow()
{
    HelpWindow *help = HelpWindow::open(m_owner.get(), testConfig());
    QVERIFY(QTest::qWaitForWindowExposed(help, PatienceMs));
    help->showMaximized();
    // The maximised size depends on the screen, so the test waits for any size other than the
    // design one and then compares the text area with whatever the window became.
    QTRY_VERIFY_WITH_TIMEOUT(help->size() != QSize(624, 602), PatienceMs);
    QCOMPARE(help->textBrowser(0)->geometry(), help->rect());
    help->showNormal();
    // Restoring must bring back the design size, with the text area following it down again.
    QTRY_COMPARE_WITH_TIMEOUT(help->size(), QSize(624, 602), PatienceMs);
    QCOMPARE(help->textBrowser(0)->geometry(), help->rect());
}

void TestHelpWindow::picturesFitTheTextWidth()
{
    HelpWindow *help = HelpWindow::open(m_owner.get(), testConfig());
    QVERIFY(QTest::qWaitForWindowExposed(help, PatienceMs));
    QTextBrowser *text = help->textBrowser(0);

    // Returns an empty string when the pictures fit and otherwise a description of the first
    // mismatch. Comparing that with an empty string can be retried while the layout settles, and a
    // failure prints the actual numbers.
    auto check = [&](bool atDesignSize) {
        // The margin lies on both sides of the text: a viewport of 610 with a margin of 4 leaves
        // 602. The result is cut to whole pixels, as the widths of the pictures must be.
        const qreal textWidth =
            std::floor(text->viewport()->width() - 2 * text->document()->documentMargin());
        const QList<QTextImageFormat> shown = pictures(text->document());
        if (shown.size() != 3)
            return QStringLiteral("%1 pictures").arg(shown.size());
        for (const QTextImageFormat &image : shown) {
            // The natural size comes from the image file, not from the format, because the window
            // has already changed the width and height in the format.
            const QSizeF design = QImage(image.name()).size();
            const qreal width = atDesignSize ? design.width() : textWidth;
            // The width must match exactly, while the height may be rounded: a 680 x 246 picture
            // at a width of 600 works out at 217.06, so 217 passes.
            if (image.width() != width ||
                std::abs(image.height() - design.height() * width / design.width()) > 0.5)
                return QStringLiteral("%1 shown %2x%3 in %4")
                    .arg(image.name())
                    .arg(image.width())
                    .arg(image.height())
                    .arg(textWidth);
        }
        return QString();
    };
    // At the first size the text is narrower than the pictures.
    QVERIFY(text->viewport()->width() < 680);
    QCOMPARE(check(false), QString());
    // A range of zero means that nothing reaches past the right edge, so the reader need not
    // scroll sideways.
    QCOMPARE(text->horizontalScrollBar()->maximum(), 0);
    // From 680 pixels of text on, they show at their own size; smaller again, they shrink again.
    help->resize(1000, 700);
    QTRY_COMPARE_WITH_TIMEOUT(check(true), QString(), PatienceMs);
    help->resize(400, 500);
    // Shrinking after growing shows that the sizes follow the window in both directions.
    QTRY_COMPARE_WITH_TIMEOUT(check(false), QString(), PatienceMs);
    QCOMPARE(text->horizontalScrollBar()->maximum(), 0);
}

void TestHelpWindow::picturesAreDrawnSmoothlyFromTheRightRendition_data()
{
    QTest::addColumn<qreal>("pixelRatio");
    QTest::newRow("100 %") << 1.0;
    QTest::newRow("200 %") << 2.0;
}

// Calls the document's image handler directly instead of grabbing the window. The density is then
// set by the test and doesn't depend on the screen it runs on.
void TestHelpWindow::picturesAreDrawnSmoothlyFromTheRightRendition()
{
    QFETCH(qreal, pixelRatio);
    HelpWindow *help = HelpWindow::open(m_owner.get(), testConfig());
    QVERIFY(QTest::qWaitForWindowExposed(help, PatienceMs));
    QTextDocument *doc = help->textBrowser(0)->document();
    QTextObjectInterface *handler = doc->documentLayout()->handlerForObject(QTextFormat::ImageObject);
    QVERIFY(handler);

    for (const QTextImageFormat &image : pictures(doc)) {
        // Drawn into a device of the given density, at the size the window shows it.
        const QSizeF shown(image.width(), image.height());
        // The layout works in logical units, so the reported size must be the shown size, whatever
        // the density of the device.
        QCOMPARE(handler->intrinsicSize(doc, 0, image), shown);
        // The buffer has device pixels: a picture shown at 600 x 217 gets 1200 x 434 of them at a
        // ratio of 2. Setting the ratio on the image lets the painter go on using logical
        // coordinates.
        QImage drawn((shown * pixelRatio).toSize(), QImage::Format_ARGB32);
        drawn.setDevicePixelRatio(pixelRatio);
        drawn.fill(Qt::white);
        QPainter painter(&drawn);
        handler->drawObject(&painter, QRectF(QPointF(0, 0), shown), doc, 0, image);
        // Painting must be finished before the image is read for the comparison.
        painter.end();

        // What it should look like: the rendition for that density, scaled down smoothly.
        QString source = image.name();
        // Above a ratio of 1 the double-size file is the right source, since the normal one would
        // have to be enlarged and look blurred.
        if (pixelRatio > 1)
            source.insert(source.lastIndexOf(QLatin1Char('.')), QStringLiteral("@2x"));
        // Scaling to the exact size of the drawing, without keeping the aspect ratio, avoids a
        // one-pixel mismatch from a rounded height, which meanDifference() would report as 255.
        const QImage expected =
            QImage(source).scaled(drawn.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QVERIFY2(!expected.isNull(), qPrintable(source));
        // A faithful drawing differs by about 0.2 to 0.3; unsmoothed scaling or the other rendition by 2.
        const double difference = meanDifference(drawn, expected);
        QVERIFY2(difference < 1.0, qPrintable(QStringLiteral("%1: %2").arg(source).arg(difference)));
    }
}

void TestHelpWindow::reopeningStartsAtTheTop()
{
    QPointer<HelpWindow> help = HelpWindow::open(m_owner.get(), testConfig());
    QVERIFY(QTest::qWaitForWindowExposed(help, PatienceMs));
    QTextBrowser *text = help->textBrowser(0);
    // Taken before anything is touched and compared with the reopened guide at the end. The HTML
    // includes the picture sizes, so both windows must have the same size for this to match.
    const QString stored = text->toHtml();
    QScrollBar *bar = text->verticalScrollBar();
    // The guide is far longer than the window: the user must be able to scroll through it.
    QVERIFY(bar->maximum() > text->viewport()->height());
    bar->setValue(bar->maximum());
    // Leaves scroll position and selection changed too, so that the checks after reopening have
    // something to find if state were carried over.
    text->selectAll();
    // Whatever happened to the text meanwhile is gone after a close.
    text->setReadOnly(false);
    // textCursor() returns a copy, but inserting through it edits the document itself.
    text->textCursor().insertText(QStringLiteral("scribbled over"));
    // Confirms that the text really changed; without that, the equality at the end would prove
    // nothing.
    QVERIFY(text->toHtml() != stored);

    help->close();
    flushDeletes();
    QVERIFY(!help);

    HelpWindow *again = HelpWindow::open(m_owner.get(), testConfig());
    QVERIFY(QTest::qWaitForWindowExposed(again, PatienceMs));
    // Three kinds of state must be back at the start: the scroll position, the caret and the text.
    QCOMPARE(again->textBrowser(0)->verticalScrollBar()->value(), 0);
    QCOMPARE(again->textBrowser(0)->textCursor().position(), 0);
    QCOMPARE(again->textBrowser(0)->toHtml(), stored);
}

void TestHelpWindow::openingWhileTheClosedOneAwaitsDeletionGivesAFreshWindow()
{
    // A close only schedules the deletion; a Help press handled before it happens must not get the
    // hidden, dying window back.
    QPointer<HelpWindow> closing = HelpWindow::open(m_owner.get(), testConfig());
    QVERIFY(QTest::qWaitForWindowExposed(closing, PatienceMs));
    QVERIFY(closing->close());
    // Still set, because the closed window exists until the event loop or flushDeletes() removes
    // it. current() must already disown it.
    QVERIFY(closing);
    QCOMPARE(HelpWindow::current(), nullptr);

    HelpWindow *fresh = HelpWindow::open(m_owner.get(), testConfig());
    QVERIFY(fresh != closing.data());
    QVERIFY(fresh->isVisible());
    // The old window is destroyed while the new one is open. Its end must not clear what current()
    // returns, which the checks below confirm.
    flushDeletes();
    QVERIFY(!closing);
    QCOMPARE(HelpWindow::current(), fresh);
    QCOMPARE(helpWindows().size(), 1);
}

void TestHelpWindow::windowDecoration()
{
    // Gives the wizard an icon of its own, so that the comparison of cache keys further down would
    // expose one taken over from it.
    m_owner->setWindowIcon(QIcon(QStringLiteral(":/guide/tip-holistic.png")));
    HelpWindow *help = HelpWindow::open(m_owner.get(), testConfig());
    QVERIFY(QTest::qWaitForWindowExposed(help, PatienceMs));

    QCOMPARE(help->windowTitle(), QStringLiteral("Tavik Help"));
    // The window type is a value in the low bits and not a single flag, since Qt::Dialog contains
    // the bit of Qt::Window. It is therefore masked out and compared whole.
    const Qt::WindowFlags flags = help->windowFlags();
    // A dialog-type window, modeless: the type that makes it transient for the wizard on X11.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(flags & Qt::WindowMaximizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(flags & Qt::WindowTitleHint);

    // Its own icon, drawn at each size rather than scaled, and not the wizard's.
    const QIcon icon = help->windowIcon();
    for (int px : {16, 24, 32}) {
        QVERIFY2(icon.availableSizes().contains(QSize(px, px)), qPrintable(QString::number(px)));
        const QImage asset(QStringLiteral(":/guide/help-%1.png").arg(px));
        // A missing asset would load as a null image; checking its size first gives a clearer
        // failure than the pixel comparison.
        QCOMPARE(asset.size(), QSize(px, px));
        // Both sides are converted because images of different formats may compare unequal. The
        // ratio of 1.0 keeps the request at px by px pixels on a dense screen as well.
        QCOMPARE(icon.pixmap(QSize(px, px), 1.0).toImage().convertToFormat(QImage::Format_ARGB32),
                 asset.convertToFormat(QImage::Format_ARGB32));
    }
    QVERIFY(icon.cacheKey() != m_owner->windowIcon().cacheKey());

    QCOMPARE(help->font().family(), QStringLiteral("Calibri"));
    // 8.25 is exact in binary floating point, so it can be compared directly.
    QCOMPARE(help->font().pointSizeF(), 8.25);
    QCOMPARE(help->palette().color(QPalette::Window), QColor(Qt::white));
    // The white background colour of the palette is painted by the window itself just when this is
    // on.
    QVERIFY(help->autoFillBackground());
    QVERIFY(help->textBrowser(0)->isReadOnly());
    // Index 0 is the one text area; the next index must give a null pointer and not fail.
    QCOMPARE(help->textBrowser(1), nullptr);
}

void TestHelpWindow::readsLineByLineAndClosesOnEscape()
{
    QPointer<HelpWindow> help = HelpWindow::open(m_owner.get(), testConfig());
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), help.data(), PatienceMs);
    QTextBrowser *text = help->textBrowser(0);
    // The focus has to land in the text without a click, so that the keyboard works as soon as the
    // guide opens.
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), text, PatienceMs);
    // Down moves a caret a line at a time (where a screen reader reads), and changes nothing.
    const QString stored = text->toHtml();
    QCOMPARE(text->textCursor().position(), 0);
    QTest::keyClick(text, Qt::Key_Down);
    const int second = text->textCursor().position();
    // The checks compare positions instead of fixed numbers, because where a line wraps depends on
    // the fonts in use.
    QVERIFY(second > 0);
    QTest::keyClick(text, Qt::Key_Down);
    QVERIFY(text->textCursor().position() > second);
    QTest::keyClick(text, Qt::Key_Up);
    // Up must return to the exact position reached by the first Down.
    QCOMPARE(text->textCursor().position(), second);
    // The caret is there for reading: typed characters must leave the text as it was.
    QTest::keyClicks(text, QStringLiteral("typed"));
    QCOMPARE(text->toHtml(), stored);
    // Escape closes it, as it closes a message box.
    QTest::keyClick(text, Qt::Key_Escape);
    // The window can still be asked here, because closing hides it at once and leaves the deletion
    // for later.
    QVERIFY(!help->isVisible());
    QCOMPARE(HelpWindow::current(), nullptr);
}

// Supplies main() with one application object shared by the tests, which is why windows left over
// from one test could reach the next.
QTEST_MAIN(TestHelpWindow)

#include "tst_helpwindow.moc"
