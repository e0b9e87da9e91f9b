// The wizard's own work, measured in-process on a real tavik::Wizard over the product's QtPlatform
// (real widgets on the X server, the real X11 clipboard reader):
//   relayout/<page>          one relayout pass on page 0..5, the client size changing on every pass
//   clipboardTick/<bytes>    one timer tick on page 2 while xclip owns an unchanged text, and in turn
//                            with it one read of that text alone, the least a tick can do
//   previewArrow             holding the preview's down arrow for 2 s: pixels scrolled per second
// Run it under an X server with a session bus; bench/run does.
//
// `bench_wizard --targets` prints, as JSON, where the controls that bench/run clicks sit in the window
// (logical pixels from the window's top left corner, at the designed client size), so scripts that
// drive the real program with xdotool follow the layout code instead of copying its numbers.
#include "app/wizard.h"
#include "platform/qt/qtplatform.h"
#include "ui/relayout.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

using namespace tavik;

namespace {

// Counts the reads the wizard makes; the reads themselves are the product's.
class CountingClipboard : public ClipboardService {
public:
    explicit CountingClipboard(ClipboardService &inner) : m_inner(inner) {}
    ClipboardRead text() override
    {
        ++reads;
        return m_inner.text();
    }
    qint64 reads = 0;

private:
    ClipboardService &m_inner;
};

struct Bench {
    QtPlatform qt;
    Platform platform = qt.platform();
    CountingClipboard clipboard{*qt.platform().clipboard};
    std::unique_ptr<Wizard> wizard;

    Bench()
    {
        platform.clipboard = &clipboard;
        // Nothing here places an order.
        platform.createBrowser = nullptr;
        wizard = std::make_unique<Wizard>(WizardConfig::builtIn(), platform);
        wizard->show();
        (void)QTest::qWaitForWindowExposed(&wizard->window());
    }

    WizardWindow &window() { return wizard->window(); }
    WizardState &state() { return wizard->state(); }

    // Puts a page in front as a page change does, without the checks that guard the buttons.
    void showPage(Page front)
    {
        WizardWindow &w = window();
        w.timer->setInterval(0);
        state().currentStep = front;
        for (Page page : every<Page>()) {
            w.pages[page]->setVisible(page == front);
            w.stepMarkers[page]->setVisible(page == front);
            w.stepArrows[page]->setVisible(page == front);
        }
        w.setClientSizeOverride(std::nullopt);
        relayout(w, state());
        QCoreApplication::processEvents();
    }
};

// Made on first use, gone before the application object.
std::unique_ptr<Bench> g_bench;
std::unique_ptr<QProcess> g_xclip;

Bench &bench()
{
    if (!g_bench)
        g_bench = std::make_unique<Bench>();
    return *g_bench;
}

// --- relayout ---------------------------------------------------------------------------------------

void relayoutPass(benchmark::State &state)
{
    Bench &b = bench();
    b.showPage(Page(state.range(0)));
    // Two client sizes, so every pass moves and sizes the controls as a real resize does.
    const QSizeF sizes[2] = {
        {WizardWindow::DesignClientWidth, WizardWindow::DesignClientHeight},
        {WizardWindow::DesignClientWidth + 3000, WizardWindow::DesignClientHeight + 1500}};
    int i = 0;
    for (auto _ : state) {
        b.window().setClientSizeOverride(sizes[i ^= 1]);
        relayout(b.window(), b.state());
    }
    b.window().setClientSizeOverride(std::nullopt);
    relayout(b.window(), b.state());
    QCoreApplication::processEvents();
}

// --- the clipboard ----------------------------------------------------------------------------------

// Plain text, not an address, so the tick that first sees it captures nothing.
QByteArray plainText(qint64 size)
{
    const QByteArray line("notes about our competitors, copied from another program\n");
    QByteArray text;
    text.reserve(size + line.size());
    while (text.size() < size)
        text += line;
    text.truncate(size);
    return text;
}

// xclip owning a text of `size` bytes; a new owner only when the size changes.
bool ownClipboard(qint64 size)
{
    static qint64 current = -1;
    std::unique_ptr<QProcess> &xclip = g_xclip;
    if (current == size && xclip && xclip->state() == QProcess::Running)
        return true;
    auto process = std::make_unique<QProcess>();
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(QStringLiteral("xclip"),
                   {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-quiet")});
    if (!process->waitForStarted())
        return false;
    process->write(plainText(size));
    process->closeWriteChannel();
    process->waitForBytesWritten(-1);
    // The new owner is in place once a read gives its text.
    Bench &b = bench();
    for (int i = 0; i < 400; ++i) {
        QCoreApplication::processEvents();
        const ClipboardRead read = b.clipboard.text();
        if (read.ok && read.text.size() == size) {
            if (xclip)
                xclip->waitForFinished(2000); // the old owner leaves once it has lost the selection
            xclip = std::move(process);
            current = size;
            return true;
        }
        QThread::msleep(10);
    }
    return false;
}

// Page 2 with the clipboard text already seen by a tick.
bool clipboardSettled(benchmark::State &state)
{
    Bench &b = bench();
    const qint64 size = state.range(0);
    if (!ownClipboard(size)) {
        state.SkipWithError("xclip did not take the clipboard");
        return false;
    }
    if (b.state().currentStep != Page::Competitors)
        b.showPage(Page::Competitors);
    for (int i = 0; i < 100 && b.state().clipboard.seenText.size() != size; ++i) {
        b.wizard->onTimerTick();
        QCoreApplication::processEvents();
    }
    if (b.state().clipboard.seenText.size() != size) {
        state.SkipWithError("the tick did not take the clipboard's text");
        return false;
    }
    return true;
}

// A tick and one bare read of the same text, in turn on every iteration, so both meet the same load.
// The time reported is the tick's; the counters give the read's and the ratio.
void clipboardTick(benchmark::State &state)
{
    if (!clipboardSettled(state))
        return;
    Bench &b = bench();
    const std::int32_t captured = b.state().competitorCount;
    const QString list = b.window().fields[Field::Competitors]->text();
    qint64 tickNs = 0, readNs = 0, tickReads = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        const qint64 readsBefore = b.clipboard.reads;
        clock.start();
        b.wizard->onTimerTick();
        const qint64 tick = clock.nsecsElapsed();
        tickReads += b.clipboard.reads - readsBefore;
        clock.start();
        const ClipboardRead read = b.clipboard.text();
        benchmark::DoNotOptimize(read);
        const qint64 alone = clock.nsecsElapsed();
        tickNs += tick;
        readNs += alone;
        state.SetIterationTime(double(tick) / 1e9);
    }
    const double ticks = double(state.iterations());
    state.counters["reads_per_tick"] = double(tickReads) / ticks;
    state.counters["read_us"] = double(readNs) / ticks / 1e3;
    state.counters["tick_per_read"] = readNs > 0 ? double(tickNs) / double(readNs) : 0;
    if (b.state().competitorCount != captured || b.window().fields[Field::Competitors]->text() != list)
        state.SkipWithError("a tick with the clipboard unchanged captured something");
}

// --- holding a preview arrow --------------------------------------------------------------------------

void previewArrow(benchmark::State &state)
{
    Bench &b = bench();
    b.showPage(Page::Introduction);
    WizardWindow &w = b.window();
    QWidget *arrow = w.previewArrows[Arrow::Down]->widget();
    double pixels = 0, seconds = 0;
    for (auto _ : state) {
        // From the top of the sample report, as a user who just opened the wizard.
        w.previewPicture->setTop(0);
        const float top = w.previewPicture->top();
        QElapsedTimer held;
        QTest::mousePress(arrow, Qt::LeftButton, {}, arrow->rect().center());
        held.start();
        QEventLoop loop;
        QTimer::singleShot(2000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
        QTest::mouseRelease(arrow, Qt::LeftButton, {}, arrow->rect().center());
        const double s = double(held.nsecsElapsed()) / 1e9;
        const double px = double(top - w.previewPicture->top()) / double(TwipsPerPixel);
        state.SetIterationTime(s);
        pixels += px;
        seconds += s;
    }
    state.counters["px_per_s"] = seconds > 0 ? pixels / seconds : 0;
}

// --- where to click -------------------------------------------------------------------------------------

QJsonArray centreOf(Control *control, QWidget *window)
{
    QWidget *widget = control->widget();
    const QPoint c = widget->mapTo(window, widget->rect().center());
    return QJsonArray{c.x(), c.y()};
}

int printTargets()
{
    Bench &b = bench();
    WizardWindow &w = b.window();
    QJsonObject out;
    out[QStringLiteral("client")] = QJsonArray{int(WizardWindow::DesignClientWidth / TwipsPerPixel),
                                               int(WizardWindow::DesignClientHeight / TwipsPerPixel)};
    QJsonArray pages;
    for (Page k : every<Page>()) {
        b.showPage(k);
        QJsonObject page;
        page[QStringLiteral("continue")] = centreOf(w.buttons[Button::Continue], &w);
        page[QStringLiteral("previous")] = centreOf(w.buttons[Button::Previous], &w);
        for (Field field : every<Field>()) {
            // Keyed by the field's control name, which the suite reads.
            if (w.pages[k]->widget()->isAncestorOf(w.fields[field]->widget()))
                page[QStringLiteral("FrameText%1").arg(indexNumber(field))] = centreOf(w.fields[field], &w);
        }
        if (k == Page::Introduction)
            page[QStringLiteral("arrowDown")] = centreOf(w.previewArrows[Arrow::Down], &w);
        pages.append(page);
    }
    out[QStringLiteral("pages")] = pages;
    std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
    return 0;
}

} // namespace

BENCHMARK(relayoutPass)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(clipboardTick)
    ->Arg(10)
    ->Arg(100 << 10)
    ->Arg(10 << 20)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(previewArrow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    const bool targets = argc > 1 && std::strcmp(argv[1], "--targets") == 0;
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavik Wizard"));
    QApplication::setQuitOnLastWindowClosed(false);
    int rc = 0;
    if (targets) {
        rc = printTargets();
    } else {
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            return 1;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    g_bench.reset();
    if (g_xclip) {
        g_xclip->terminate();
        g_xclip->waitForFinished(2000);
        g_xclip.reset();
    }
    return rc;
}
