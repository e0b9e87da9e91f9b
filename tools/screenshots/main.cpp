// Walks the real wizard window through its six pages and saves what the X server shows of each, at
// the design size and at a large size, for the documentation.
#include "app/wizard.h"
#include "platform/qt/qtplatform.h"
#include "ui/helpwindow.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>

namespace {

using tavik::Button;
using tavik::Field;
using tavik::Page;

// Indexed by the number indexNumber() gives a page, so the order here must follow that numbering;
// the names also become part of the file names.
const char *const PageNames[] = {"introduction", "website", "competitors", "setup", "analysing", "complete"};

void save(QWidget &window, const QString &path)
{
    // qWait keeps the event loop running, so pending repaints reach the screen before the grab; a
    // plain sleep would capture the old contents.
    QTest::qWait(250);
    const QPixmap shot =
        window.screen()->grabWindow(0, window.x(), window.y(), window.width(), window.height());
    shot.save(path);
}

// Uses one wizard for all six shots, so the order matters: each step starts from the page and the
// field values the previous one left.
void walk(const QString &dir, const QSize &size, const QString &suffix)
{
    tavik::QtPlatform platform;
    tavik::Wizard wizard(tavik::WizardConfig::builtIn(), platform.platform());
    tavik::WizardWindow &w = wizard.window();
    w.move(0, 0);
    w.resize(size);
    wizard.show();
    (void)QTest::qWaitForWindowExposed(&w);
    // Only names the file after the page and does not switch to it, so the wizard must already be
    // there. Number 0 with suffix "-large" gives page-0-introduction-large.png.
    auto shot = [&](Page page) {
        const int number = tavik::indexNumber(page);
        save(w, QStringLiteral("%1/page-%2-%3%4.png")
                    .arg(dir)
                    .arg(number)
                    .arg(QLatin1String(PageNames[number]), suffix));
    };
    shot(Page::Introduction);
    wizard.onButtonClicked(Button::Continue);
    w.fields[Field::Website]->setText(QStringLiteral("http://www.my-shop.example/spring-collection.html"));
    w.fields[Field::Website]->setForeColor(tavik::WizardWindow::InputColor);
    shot(Page::Website);
    wizard.onButtonClicked(Button::Continue);
    w.timer->setInterval(0);
    QStringList rivals;
    for (const char *host :
         {"www.rival-boutique.example/spring", "shop.fashion-house.example/new-in",
          "www.trendy-threads.example/collections/spring", "www.style-corner.example/",
          "outlet.dress-depot.example/sale", "www.the-wardrobe.example/women/dresses",
          "www.linen-and-lace.example/", "www.urban-wear.example/spring-summer",
          "www.chic-market.example/catalogue?season=spring", "www.modern-muse.example/lookbook"})
        rivals << QStringLiteral("https://") + QLatin1String(host);
    // One address per line, with a line break between entries but none after the last.
    w.fields[Field::Competitors]->setText(rivals.join(QStringLiteral("\r\n")));
    shot(Page::Competitors);
    wizard.onButtonClicked(Button::Continue);
    w.fields[Field::Email]->setText(QStringLiteral("owner@my-shop.example"));
    w.fields[Field::Email]->setForeColor(tavik::WizardWindow::InputColor);
    w.fields[Field::Password]->setText(QStringLiteral("correct horse"));
    shot(Page::Setup);
    // The order itself is not placed here: the analysing page as it looks while the service answers.
    wizard.pageChange(Page::Setup, Page::Analysing);
    // The comma joins both calls into one loop body. Button, caption and icon are separate
    // widgets, so each is hidden on its own.
    for (Button button : {Button::Continue, Button::Previous})
        w.buttons[button]->setVisible(false), w.buttonCaptions[button]->setVisible(false);
    w.buttonIcons[Button::Previous]->setVisible(false);
    // Calling the handler directly moves the page on by a fixed number of ticks, before any
    // accepted order is in the state.
    for (int i = 0; i < 4; ++i)
        wizard.onTimerTick();
    shot(Page::Analysing);
    // Fills in the service's answer by hand; it must be there before the ticks below, which take
    // the wizard on to the last page.
    wizard.state().orderAccepted = true;
    wizard.state().orderId = QStringLiteral("TVK-7Q2M4X");
    wizard.state().estimatedTime = QStringLiteral("3 days");
    for (int i = 0; i < 50; ++i)
        wizard.onTimerTick();
    shot(Page::Complete);
}

void helpShot(const QString &dir)
{
    tavik::QtPlatform platform;
    tavik::Wizard wizard(tavik::WizardConfig::builtIn(), platform.platform());
    tavik::WizardWindow &w = wizard.window();
    w.move(0, 0);
    wizard.show();
    (void)QTest::qWaitForWindowExposed(&w);
    const QString suffix;
    wizard.onButtonClicked(Button::Help);
    QTest::qWait(300);
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->windowTitle() == QLatin1String("Tavik Help")) {
            QTest::qWait(200);
            const QRect r = top->frameGeometry();
            // Covers both windows, frames included: a main window of 1008x730 at 0,0 and a help
            // window of 400x500 at 900,100 give 1300x730.
            const QRect all = r.united(w.frameGeometry());
            w.screen()
                ->grabWindow(0, all.x(), all.y(), all.width(), all.height())
                .save(QStringLiteral("%1/help%2.png").arg(dir, suffix));
            top->close();
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Each run closes its own windows, which Qt would otherwise take as the signal to quit.
    QApplication::setQuitOnLastWindowClosed(false);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots");
    // Saving a pixmap does not create directories, so the path must exist first.
    QDir().mkpath(dir);
    walk(dir, QSize(1008, 730), QString());
    walk(dir, QSize(1260, 980), QStringLiteral("-large"));
    helpShot(dir);
    return 0;
}
