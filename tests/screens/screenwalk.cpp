// Walks the real wizard through its six pages, its help window, a message box and the proxy's login
// dialog on the desktop it is started on, saves what the screen shows of each, and checks in those
// pictures what a user would meet: the whole window and its commands inside the screen's work area, the
// step names readable on their strip, and the pictures drawn at the screen's own pixels.
// Usage: screenwalk OUTDIR [dark] [ratio=R]
//   dark     the desktop's palette must be a dark one
//   ratio=R  the screen must have R device pixels a pixel (the setting took)
#include "app/wizard.h"
#include "platform/qt/qtplatform.h"
#include "ui/helpwindow.h"
#include "ui/proxylogindialog.h"
#include "widgets/labelcontrol.h"
#include "window/wizardcolours.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

using namespace tavik;

const char *const PageNames[] = {"introduction", "website", "competitors", "setup", "analysing", "complete"};

int failures = 0;

void fail(const QString &what)
{
    std::printf("FAIL  %s\n", qPrintable(what));
    ++failures;
}

void note(const QString &what)
{
    std::printf("      %s\n", qPrintable(what));
}

// The screen as the X server shows it, in device pixels.
QImage grabScreen(QScreen *screen)
{
    return screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

QRect devicePixels(const QRect &logical, qreal ratio)
{
    return QRect(
        QPoint(qRound(logical.left() * ratio), qRound(logical.top() * ratio)),
        QPoint(qRound((logical.right() + 1) * ratio) - 1, qRound((logical.bottom() + 1) * ratio) - 1));
}

// The contrast of a label's text on its background, from the picture: the background is the colour of
// the label's corner (the step names are centred), the text the pixel that differs from it the most.
double textContrast(const QImage &shot, const QRect &area)
{
    const QRect r = area.intersected(shot.rect());
    if (r.isEmpty())
        return 0;
    const QColor background = shot.pixelColor(r.topLeft() + QPoint(1, 1));
    double best = 1;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x)
            best = std::max(best, contrastRatio(background, shot.pixelColor(x, y)));
    }
    return best;
}

class Walk {
public:
    Walk(const QString &dir) : m_dir(dir) {}

    void checkWindow(WizardWindow &w, const QString &name)
    {
        QScreen *screen = w.screen();
        const QRect available = screen->availableGeometry();
        if (!available.contains(w.frameGeometry()))
            fail(QStringLiteral("%1: the window (%2,%3 %4x%5) leaves the work area (%6,%7 %8x%9)")
                     .arg(name)
                     .arg(w.frameGeometry().x())
                     .arg(w.frameGeometry().y())
                     .arg(w.frameGeometry().width())
                     .arg(w.frameGeometry().height())
                     .arg(available.x())
                     .arg(available.y())
                     .arg(available.width())
                     .arg(available.height()));
        const QImage shot = grabScreen(screen);
        const qreal ratio = qreal(shot.width()) / screen->geometry().width();
        for (Button b : {Button::Continue, Button::Previous, Button::Cancel, Button::Help}) {
            QWidget *button = w.buttons[b]->widget();
            if (!button->isVisible())
                continue;
            const QRect global(button->mapToGlobal(QPoint(0, 0)) - screen->geometry().topLeft(),
                               button->size());
            if (!shot.rect().contains(devicePixels(global, ratio)))
                fail(QStringLiteral("%1: command %2 is not all on the screen").arg(name).arg(indexNumber(b)));
        }
        // The header's and the bar's pattern reaches the window's right and bottom edges: no flat grey.
        const QColor flat(0x40, 0x40, 0x40);
        const QRect window =
            devicePixels(QRect(w.mapToGlobal(QPoint(0, 0)) - screen->geometry().topLeft(), w.size()), ratio);
        for (const QPoint corner : {QPoint(window.right(), window.top()), window.bottomRight()}) {
            bool patterned = false;
            for (int dx = 0; dx < 8 && !patterned; ++dx)
                patterned = shot.rect().contains(corner - QPoint(dx, 0)) &&
                            shot.pixelColor(corner - QPoint(dx, 0)) != flat;
            if (!patterned)
                fail(QStringLiteral("%1: flat grey at the window's edge (%2, %3)")
                         .arg(name)
                         .arg(corner.x())
                         .arg(corner.y()));
        }
        double lowest = 21;
        for (Page p : every<Page>()) {
            QWidget *title = w.stepTitles[p]->widget();
            const QRect global(title->mapToGlobal(QPoint(0, 0)) - screen->geometry().topLeft(),
                               title->size());
            lowest = std::min(lowest, textContrast(shot, devicePixels(global, ratio)));
        }
        if (lowest < 4.5)
            fail(QStringLiteral("%1: a step name stands at %2:1 on its strip")
                     .arg(name)
                     .arg(lowest, 0, 'f', 2));
        m_lowest = std::min(m_lowest, lowest);
        // Every caption in sight shows all its lines: a caption is clipped to its control, so a line
        // that does not fit is a line the user never reads (a pixel of a descender is let go).
        for (Label l : every<Label>()) {
            const CaptionWidget *caption = w.labels[l]->label();
            if (!caption->isVisibleTo(&w) || caption->text().trimmed().isEmpty())
                continue;
            const QStringList lines = caption->lines();
            const qreal needed = lines.size() * QFontMetricsF(caption->font()).height();
            if (needed > caption->height() + 1)
                fail(QStringLiteral("%1: caption %2 shows %3 of its %4 lines (\"%5…\")")
                         .arg(name)
                         .arg(indexNumber(l))
                         .arg(int(caption->height() / QFontMetricsF(caption->font()).height()))
                         .arg(lines.size())
                         .arg(lines.value(0).left(40)));
        }
        save(shot, name);
    }

    void save(const QImage &shot, const QString &name)
    {
        shot.save(QStringLiteral("%1/%2.png").arg(m_dir, name), "PNG", 60);
    }

    double lowestContrast() const { return m_lowest; }

private:
    QString m_dir;
    double m_lowest = 21;
};

void settle()
{
    QTest::qWait(150);
}

// Resizes the window and waits until the window manager, where there is one, has framed, clamped or
// moved it: what did not come about in the time, the checks after it report.
void resizeTo(QWidget &w, const QSize &target)
{
    w.resize(target);
    static_cast<void>(QTest::qWaitFor(
        [&] { return w.size() == target && w.screen()->availableGeometry().contains(w.frameGeometry()); },
        30000));
    settle();
}

void walk(Walk &walk, Wizard &wizard)
{
    WizardWindow &w = wizard.window();
    auto shot = [&](Page page, const QString &suffix = {}) {
        settle();
        const int number = indexNumber(page);
        walk.checkWindow(
            w, QStringLiteral("page-%1-%2%3").arg(number).arg(QLatin1String(PageNames[number]), suffix));
    };
    // Made as small as it lets itself be made, as one does to keep it beside other windows.
    auto smallest = [&](Page page) {
        const QSize before = w.size();
        resizeTo(w, w.minimumSize());
        shot(page, QStringLiteral("-smallest"));
        resizeTo(w, before);
    };
    shot(Page::Introduction);
    smallest(Page::Introduction);
    wizard.onButtonClicked(Button::Continue);
    w.fields[Field::Website]->setText(QStringLiteral("http://www.my-shop.example/spring-collection.html"));
    w.fields[Field::Website]->setForeColor(WizardWindow::InputColor);
    shot(Page::Website);
    wizard.onButtonClicked(Button::Continue);
    w.timer->setInterval(0);
    QStringList rivals;
    for (int i = 1; i <= 12; ++i)
        rivals << QStringLiteral("https://www.rival-%1.example/spring-collection/dresses").arg(i);
    w.fields[Field::Competitors]->setText(rivals.join(QStringLiteral("\r\n")));
    shot(Page::Competitors);
    smallest(Page::Competitors);
    // Maximised, as one does to see more of a small screen: the frame, where a window manager draws
    // one, fills the work area.
    const QSize designed = w.size();
    const QSize frame = w.frameGeometry().size() - w.geometry().size();
    resizeTo(w, w.screen()->availableGeometry().size() - frame);
    walk.checkWindow(w, QStringLiteral("page-2-competitors-maximised"));
    w.resize(designed);

    // A message box over the wizard: Cancel's question, answered No.
    QTimer::singleShot(400, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            const QRect available = box->screen()->availableGeometry();
            if (!available.contains(box->frameGeometry()))
                fail(QStringLiteral("message box: it leaves the work area"));
            walk.save(grabScreen(box->screen()), QStringLiteral("message-box"));
            box->button(QMessageBox::No)->click();
        } else {
            fail(QStringLiteral("message box: Cancel asked nothing"));
        }
    });
    wizard.onButtonClicked(Button::Cancel);

    wizard.onButtonClicked(Button::Continue);
    w.fields[Field::Email]->setText(QStringLiteral("owner@my-shop.example"));
    w.fields[Field::Email]->setForeColor(WizardWindow::InputColor);
    w.fields[Field::Password]->setText(QStringLiteral("correct horse"));
    shot(Page::Setup);
    // The analysing page as it looks while the service answers; the order itself is not placed here.
    wizard.pageChange(Page::Setup, Page::Analysing);
    for (Button button : {Button::Continue, Button::Previous}) {
        w.buttons[button]->setVisible(false);
        w.buttonCaptions[button]->setVisible(false);
        w.buttonIcons[button]->setVisible(false);
    }
    for (int i = 0; i < 4; ++i)
        wizard.onTimerTick();
    shot(Page::Analysing);
    // The proxy's login dialog over it, with its longer text (after a refused login): inside the work
    // area, and nothing of it cut off.
    QTimer::singleShot(400, [&] {
        auto *dialog = qobject_cast<ProxyLoginDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            fail(QStringLiteral("proxy login: no dialog opened"));
            return;
        }
        if (!dialog->screen()->availableGeometry().contains(dialog->frameGeometry()))
            fail(QStringLiteral("proxy login: the dialog leaves the work area"));
        const QWidget *parts[] = {dialog->message(), dialog->userField(), dialog->passwordField(),
                                  dialog->okButton(), dialog->cancelButton()};
        for (const QWidget *part : parts) {
            if (!dialog->rect().contains(QRect(part->mapTo(dialog, QPoint()), part->size())))
                fail(QStringLiteral("proxy login: %1 is cut off").arg(part->accessibleName()));
        }
        QLabel *message = dialog->message();
        if (message->height() < message->heightForWidth(message->width()))
            fail(QStringLiteral("proxy login: its text is cut off"));
        walk.save(grabScreen(dialog->screen()), QStringLiteral("proxy-login"));
        dialog->reject();
    });
    DialogProxyLogin proxyLogin;
    proxyLogin.ask(QStringLiteral("proxy.corp.example"), true);
    wizard.state().orderAccepted = true;
    wizard.state().orderId = QStringLiteral("TVK-7Q2M4X");
    wizard.state().estimatedTime = QStringLiteral("3 days");
    for (int i = 0; i < 50; ++i)
        wizard.onTimerTick();
    shot(Page::Complete);

    wizard.onButtonClicked(Button::Help);
    settle();
    if (HelpWindow *help = HelpWindow::current()) {
        settle();
        if (!help->screen()->availableGeometry().contains(help->frameGeometry()))
            fail(QStringLiteral("help: the window leaves the work area"));
        walk.save(grabScreen(help->screen()), QStringLiteral("help"));
        help->close();
    } else {
        fail(QStringLiteral("help: no window opened"));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc < 2) {
        std::fprintf(stderr, "usage: screenwalk OUTDIR [dark] [ratio=R]\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    QScreen *screen = QGuiApplication::primaryScreen();
    note(QStringLiteral("screen %1x%2 logical, work area %3x%4 at %5,%6, %7 device pixels a pixel, %8 dpi")
             .arg(screen->geometry().width())
             .arg(screen->geometry().height())
             .arg(screen->availableGeometry().width())
             .arg(screen->availableGeometry().height())
             .arg(screen->availableGeometry().x())
             .arg(screen->availableGeometry().y())
             .arg(screen->devicePixelRatio())
             .arg(screen->logicalDotsPerInch()));
    bool dark = false;
    for (int i = 2; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "dark")
            dark = true;
        else if (arg.startsWith("ratio=") &&
                 !qFuzzyCompare(arg.mid(6).toDouble(), screen->devicePixelRatio()))
            fail(QStringLiteral("the screen has %1 device pixels a pixel, not %2: the setting did not take")
                     .arg(screen->devicePixelRatio())
                     .arg(QString::fromLatin1(arg.mid(6))));
    }
    if (dark) {
        const QPalette desktop = QApplication::palette();
        note(QStringLiteral("desktop palette: text %1 on %2")
                 .arg(desktop.color(QPalette::WindowText).name(), desktop.color(QPalette::Window).name()));
        // Without a dark desktop the walk would show nothing of what it is meant to.
        if (desktop.color(QPalette::Window).lightness() >= 128)
            fail(QStringLiteral("the desktop's palette is not dark: its theme did not load"));
    }

    QtPlatform platform;
    Wizard wizard(WizardConfig::builtIn(), platform.platform());
    WizardWindow &w = wizard.window();
    wizard.show();
    if (!QTest::qWaitForWindowExposed(&w, 30000)) {
        fail(QStringLiteral("the window never showed"));
        return 1;
    }
    note(QStringLiteral("window %1x%2 at %3,%4, smallest %5x%6")
             .arg(w.width())
             .arg(w.height())
             .arg(w.x())
             .arg(w.y())
             .arg(w.minimumWidth())
             .arg(w.minimumHeight()));
    // Pictures drawn one to one on the screen's pixels stay sharp: none is scaled up from a smaller one.
    const qreal sharp = std::min(screen->devicePixelRatio(), 2.0);
    for (const auto &[name, picture] :
         {std::pair{"the sample report", w.previewPicture->picture()},
          std::pair{"the Continue button", w.buttons[Button::Continue]->picture()},
          std::pair{"the page-2 picture", w.illustrations[Illustration::CompetitorCopy]->picture()}}) {
        if (!qFuzzyCompare(picture.devicePixelRatio(), sharp))
            fail(QStringLiteral("%1 is drawn from a picture of %2 device pixels a pixel on a screen of %3")
                     .arg(QLatin1String(name))
                     .arg(picture.devicePixelRatio())
                     .arg(screen->devicePixelRatio()));
    }
    Walk pictures(dir);
    walk(pictures, wizard);
    note(QStringLiteral("lowest step-name contrast %1:1; pictures in %2")
             .arg(pictures.lowestContrast(), 0, 'f', 2)
             .arg(dir));
    std::printf("%s\n", failures ? "FAILED" : "PASSED");
    w.closeWithoutRequest();
    return failures ? 1 : 0;
}
