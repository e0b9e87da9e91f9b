// One run of the engine's costs, printed as one JSON object: wall-clock milliseconds of each step and
// the memory (kB) of this process and of all the engine's processes below it.
#include "engine/moduleloader.h"
#include "support/browsercalls.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTimer>

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

using tavik::Browser;
using tavik::test::clickOn;
using tavik::test::titleOf;
using tavik::test::valueOf;
using tavik::test::writeInto;

namespace {

// Item4 to Item7 carry a name and so are sent with the form; Item1 to Item3 and the button have
// only an id. The form posts to the path that served it, so one address covers both handlers in
// main.
const char FormPage[] = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"></head><body>
<form method="post" action="/version1.0.0/api.php">
<input id="Item1" value="24 hours"><input id="Item2" value="1.0.0"><input id="Item3" value="B-77">
<input id="Item4" name="Item4"><input id="Item5" name="Item5">
<textarea id="Item6" name="Item6"></textarea><input id="Item7" name="Item7" type="password">
<input id="Submit1" type="submit" value="Order">
</form></body></html>
)HTML";

// Wakes on the browser's own notifications: no polling.
bool waitForLoad(tavik::Browser *browser, bool started)
{
    // The 60-second limit runs from the call, not from the start of the navigation.
    QElapsedTimer clock;
    clock.start();
    // A page that is complete and idle may still be the previous one, so the wait also asks for a
    // busy spell, either reported by the caller or seen below.
    bool sawBusy = started;
    auto complete = [&] {
        return browser->readyState() == Browser::ReadyState::Complete && !browser->busy();
    };
    while (!(sawBusy && complete())) {
        if (clock.elapsed() > 60000)
            return false;
        // The loop is the context object of the connection, so each pass drops its connection when
        // the loop goes out of scope.
        QEventLoop loop;
        QObject::connect(browser, &tavik::Browser::stateChanged, &loop, [&] {
            // Noted in the handler itself, because the browser may be idle again by the time
            // exec() returns.
            sawBusy = sawBusy || browser->busy();
            loop.quit();
        });
        // Wakes the wait once a second even without a notification, so the time limit is noticed
        // at most about a second late.
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// The field is given with its colon: for "VmRSS:" the line "VmRSS: 5120 kB" leaves "5120 kB" after
// trimming, and its first word gives 5120. A process that has gone, or a field it lacks, counts as
// 0.
qint64 statusField(qint64 pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Pss divides each shared page among the processes mapping it, so adding it up over the tree does
// not count shared libraries several times, as a sum of VmRSS does. The result is in kB, or 0 when
// the kernel refuses the file.
qint64 pss(qint64 pid)
{
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : rollup.readAll().split('\n')) {
        // The colon keeps out the kernel's finer fields, such as Pss_Anon.
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// This process and everything below it.
QList<qint64> processTree()
{
    // Maps each process to its parent. It is filled before the walk, so /proc is read only once
    // per process.
    QMap<qint64, qint64> parents;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (ok)
            parents.insert(pid, statusField(pid, "PPid:"));
    }
    QList<qint64> tree{QCoreApplication::applicationPid()};
    // The list grows while it is walked, which brings in grandchildren too. The index stays valid
    // when an append moves the storage; an iterator would not.
    for (int i = 0; i < tree.size(); ++i) {
        for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
            if (it.value() == tree[i])
                tree << it.key();
        }
    }
    return tree;
}

// Adds four keys that start with the given word, for example loaded_self_rss_kb and
// loaded_processes. The tree is taken once, so both sums and the process count cover the same
// processes.
void recordMemory(QJsonObject &out, const QString &when)
{
    qint64 rss = 0, proportional = 0;
    const QList<qint64> tree = processTree();
    for (qint64 pid : tree) {
        rss += statusField(pid, "VmRSS:");
        proportional += pss(pid);
    }
    out[when + QStringLiteral("_self_rss_kb")] = statusField(QCoreApplication::applicationPid(), "VmRSS:");
    out[when + QStringLiteral("_all_rss_kb")] = rss;
    out[when + QStringLiteral("_all_pss_kb")] = proportional;
    out[when + QStringLiteral("_processes")] = tree.size();
}

} // namespace

// The form is served from a thread of this process, so the load times need no outside network. The
// steps build on each other: the later loads, the reads and the submission all use the one browser
// made at the start.
int main(int argc, char **argv)
{
    httplib::Server server;
    server.Get("/version1.0.0/api.php", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(FormPage, "text/html; charset=utf-8");
    });
    server.Post("/version1.0.0/api.php", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("<html><head><title>B-77</title></head></html>", "text/html; charset=utf-8");
    });
    // Binding comes before the serving thread starts, because the system picks the port and the
    // address below needs it.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    const QString address = QStringLiteral("http://127.0.0.1:%1/version1.0.0/api.php").arg(port);

    // Kept outside the block, which destroys the application before the server is stopped.
    int rc = 0;
    {
        QApplication app(argc, argv);
        QJsonObject out;
        // The baseline, taken with the application up but before the engine is started.
        recordMemory(out, QStringLiteral("before"));
        QElapsedTimer clock;

        clock.start();
        const tavik::MadeBrowser made =
            tavik::startEngine(nullptr, {QStringLiteral(TAVIK_BENCH_ENGINE_MODULE)});
        tavik::Browser *browser = made.browser;
        out[QStringLiteral("create_ms")] = clock.nsecsElapsed() / 1e6;
        if (!browser) {
            std::fprintf(stderr, "%s\n", qPrintable(made.detail));
            return 1;
        }

        clock.restart();
        browser->navigate(address);
        // If navigate() has already made the browser busy, that change will not be notified again,
        // so the present state is passed in as the start.
        const bool first = waitForLoad(browser, browser->busy());
        out[QStringLiteral("first_load_ms")] = clock.nsecsElapsed() / 1e6;
        out[QStringLiteral("create_and_first_load_ms")] =
            out[QStringLiteral("create_ms")].toDouble() + out[QStringLiteral("first_load_ms")].toDouble();
        recordMemory(out, QStringLiteral("loaded"));

        clock.restart();
        browser->navigate(address);
        const bool second = waitForLoad(browser, browser->busy());
        out[QStringLiteral("second_load_ms")] = clock.nsecsElapsed() / 1e6;

        std::vector<double> later;
        for (int i = 0; i < 9; ++i) {
            clock.restart();
            browser->navigate(address);
            waitForLoad(browser, browser->busy());
            later.push_back(clock.nsecsElapsed() / 1e6);
        }
        // Puts the median of the nine loads at index 4, with four values on each side, so a single
        // slow load does not shift the result.
        std::nth_element(later.begin(), later.begin() + 4, later.end());
        out[QStringLiteral("later_load_ms")] = later[4];

        std::vector<double> reads;
        for (int i = 0; i < 21; ++i) {
            clock.restart();
            valueOf(*browser, QStringLiteral("Item1"));
            reads.push_back(clock.nsecsElapsed() / 1e6);
        }
        // The median again: index 10 of 21 reads.
        std::nth_element(reads.begin(), reads.begin() + 10, reads.end());
        out[QStringLiteral("value_read_ms")] = reads[10];

        // This step covers the four writes, the click and the load of the answer.
        clock.restart();
        writeInto(*browser, QStringLiteral("Item4"), QStringLiteral("someone@example.com"));
        writeInto(*browser, QStringLiteral("Item5"), QStringLiteral("http://www.example.com/"));
        writeInto(*browser, QStringLiteral("Item6"),
                  QStringLiteral("http://a.example/\r\nhttp://b.example/"));
        writeInto(*browser, QStringLiteral("Item7"), QStringLiteral("secret"));
        clickOn(*browser, QStringLiteral("Submit1"));
        // The form page still counts as complete right after the click. Passing false makes the
        // wait hold out for a notification that finds the browser busy.
        const bool submitted = waitForLoad(browser, false);
        out[QStringLiteral("fill_and_submit_ms")] = clock.nsecsElapsed() / 1e6;
        out[QStringLiteral("answer_title")] = titleOf(*browser).value_or(QStringLiteral("<none>"));
        recordMemory(out, QStringLiteral("submitted"));

        clock.restart();
        // Deleted by hand while the application still exists, so that the engine's shutdown can be
        // timed.
        delete browser;
        out[QStringLiteral("delete_ms")] = clock.nsecsElapsed() / 1e6;
        out[QStringLiteral("ok")] = first && second && submitted;
        std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
        // Exit code 2 means that one of the three checked loads ran into its time limit; the JSON
        // is printed all the same.
        rc = out[QStringLiteral("ok")].toBool() ? 0 : 2;
    }
    // Makes listen_after_bind() return in the serving thread; without it the join would wait
    // forever.
    server.stop();
    serving.join();
    return rc;
}
