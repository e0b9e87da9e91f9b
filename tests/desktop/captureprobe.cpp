// The wizard on its competitor page, reading the real X11 clipboard on its own timer, for a script that
// makes another program copy (packaging/prove-chromium) and checks what the list gets. As in the capture
// tests, the wizard runs on scripted services except for the clipboard.
//
// It says what happens as JSON lines on standard output:
//   "ready"    the competitor page is entered; "snapshot": what the clipboard held then (never captured)
//   "seen"     the wizard took a new clipboard text; "text": exactly as its reader got it
//   "capture"  a line was appended to the list; "count", "lines", and "line": the list's last line
// It runs until it is ended.
#include "platform/x11/x11clipboard.h"
#include "support/fakes.h"
#include "support/patience.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimer>
#include <cstdio>

using namespace tavik;
using namespace tavik::test;

namespace {

void say(const QJsonObject &line)
{
    std::fputs(QJsonDocument(line).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    X11Clipboard clipboard;
    if (!clipboard.readsSelectionDirectly()) {
        std::fputs("captureprobe: needs an X11 session\n", stderr);
        return 2;
    }
    WizardFixture f(WizardFixture::testConfig(), &clipboard);
    f.wizard->show();
    if (!QTest::qWaitForWindowExposed(&f.window(), PatienceMs)) {
        std::fputs("captureprobe: the window was never shown\n", stderr);
        return 2;
    }
    // To the competitor page as a user goes: Continue, the website, Continue.
    f.click(Button::Continue);
    f.window().fields[Field::Website]->setText(QStringLiteral("http://www.my-shop.example/"));
    f.click(Button::Continue);
    if (f.state().currentStep != Page::Competitors) {
        std::fputs("captureprobe: the competitor page was not reached\n", stderr);
        return 2;
    }
    QString seen = f.state().clipboard.seenText;
    std::int32_t count = 0;
    say({{"event", "ready"}, {"snapshot", seen}});

    // The wizard's own timer does the capturing; this only watches, far more often than it ticks.
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (f.state().clipboard.seenText != seen) {
            seen = f.state().clipboard.seenText;
            say({{"event", "seen"}, {"text", seen}});
        }
        if (f.state().competitorCount != count) {
            count = f.state().competitorCount;
            const QStringList lines =
                f.window().fields[Field::Competitors]->text().split(QStringLiteral("\r\n"));
            say({{"event", "capture"},
                 {"count", count},
                 {"lines", int(lines.size())},
                 {"line", lines.last()}});
        }
    });
    look.start();
    return app.exec();
}
