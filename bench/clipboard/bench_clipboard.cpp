// One read of the clipboard while xclip owns a text of 10 B, 100 KB or 10 MB:
//   unchanged        X11Clipboard, the owner and its text the same as at the last read (the usual tick)
//   transferEachRead X11Clipboard told to transfer the whole text on every read
//   qtClipboard      QClipboard::text(), which transfers on every read and may wait long for an owner
// Wall-clock time: the work happens in another thread, the X server and xclip.
#include "platform/x11/x11clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

QByteArray textOf(qint64 size)
{
    const QByteArray line("http://www.example.com/search?q=competitor&page=2\n");
    QByteArray text;
    while (text.size() < size)
        text += line;
    text.truncate(size);
    return text;
}

xcb_window_t clipboardOwner()
{
    static xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    static const xcb_atom_t clipboard = [] {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 9, "CLIPBOARD"), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
        free(reply);
        return atom;
    }();
    xcb_get_selection_owner_reply_t *reply =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, clipboard), nullptr);
    const xcb_window_t owner = reply ? reply->owner : XCB_NONE;
    free(reply);
    return owner;
}

std::unique_ptr<QProcess> xclip;

// xclip holding a text of `size` bytes; started once per size.
bool ownClipboard(qint64 size)
{
    static qint64 current = -1;
    if (current == size && xclip && xclip->state() == QProcess::Running)
        return true;
    const xcb_window_t before = clipboardOwner();
    auto process = std::make_unique<QProcess>();
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(QStringLiteral("xclip"),
                   {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-quiet")});
    if (!process->waitForStarted())
        return false;
    process->write(textOf(size));
    process->closeWriteChannel();
    for (int i = 0; i < 1000 && (clipboardOwner() == before || clipboardOwner() == XCB_NONE); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    if (clipboardOwner() == before)
        return false;
    if (xclip)
        xclip->waitForFinished(); // it leaves once the new owner has taken over
    xclip = std::move(process);
    current = size;
    return true;
}

void readWith(benchmark::State &state, tavik::X11Clipboard::Options options)
{
    if (!ownClipboard(state.range(0))) {
        state.SkipWithError("xclip did not take the clipboard");
        return;
    }
    tavik::X11Clipboard clipboard(options);
    if (clipboard.text().text.size() != state.range(0)) { // the first read transfers in any case
        state.SkipWithError("the first read failed");
        return;
    }
    for (auto _ : state) {
        const tavik::ClipboardRead read = clipboard.text();
        if (!read.ok || read.text.size() != state.range(0)) {
            state.SkipWithError("a read failed");
            break;
        }
        benchmark::DoNotOptimize(read);
    }
}

void unchanged(benchmark::State &state)
{
    readWith(state, {150, true});
}

void transferEachRead(benchmark::State &state)
{
    readWith(state, {5000, false});
}

void qtClipboard(benchmark::State &state)
{
    if (!ownClipboard(state.range(0))) {
        state.SkipWithError("xclip did not take the clipboard");
        return;
    }
    for (auto _ : state) {
        const QString text = QGuiApplication::clipboard()->text();
        if (text.size() != state.range(0)) {
            state.SkipWithError("a read failed");
            break;
        }
        benchmark::DoNotOptimize(text);
    }
}

#define SIZES ->Arg(10)->Arg(100 << 10)->Arg(10 << 20)->UseRealTime()->Unit(benchmark::kMicrosecond)
BENCHMARK(unchanged) SIZES;
BENCHMARK(transferEachRead) SIZES;
BENCHMARK(qtClipboard) SIZES;

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (xclip) {
        xclip->kill();
        xclip->waitForFinished();
    }
    return 0;
}
