// Times the exchange of one order from ANALYSE! to acceptance, as the order exchange makes it (load the
// form, read its title and three values, write four, click, wait for the answer, read its title), two
// ways in turn: through an engine that is warm in this process (the least an order can need), and
// through a host started a few seconds ahead and handed out at ANALYSE! (what the program does).
// Usage: bench_order --port N [--runs N]   (the stand-in order service listening on 127.0.0.1:N)
//        bench_order --address URL [--runs N]   (the service's form at URL, http or https)
// Prints one JSON object: {"warm_ms": [...], "hosted_ms": [...], "ok": true}. With TAVIK_BENCH_STEPS set
// it also says on standard error when each form had loaded and when the host was handed out, and when
// ANALYSE! was pressed (CLOCK_MONOTONIC, milliseconds).
#include "engine/client/hostedbrowser.h"
#include "engine/moduleloader.h"
#include "support/browsercalls.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cstdio>
#include <memory>

using tavik::test::clickOn;
using tavik::test::titleOf;
using tavik::test::valueOf;
using tavik::test::writeInto;

namespace {

// Wakes on the browser's own notifications: no polling.
bool waitForLoad(tavik::Browser *browser)
{
    const QDeadlineTimer deadline(60000);
    bool started = !(browser->readyState() == tavik::Browser::ReadyState::Complete && !browser->busy());
    while (!(started && browser->readyState() == tavik::Browser::ReadyState::Complete && !browser->busy())) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QObject::connect(browser, &tavik::Browser::stateChanged, &loop, &QEventLoop::quit);
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
        started =
            started || !(browser->readyState() == tavik::Browser::ReadyState::Complete && !browser->busy());
    }
    return true;
}

void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool placeOrder(tavik::Browser *browser, const QString &address)
{
    QElapsedTimer step;
    step.start();
    browser->navigate(address);
    if (!waitForLoad(browser) || titleOf(*browser) != QString())
        return false;
    if (qEnvironmentVariableIsSet("TAVIK_BENCH_STEPS"))
        std::fprintf(stderr, "form loaded after %.1f ms\n", step.nsecsElapsed() / 1e6);
    valueOf(*browser, QStringLiteral("Item1"));
    valueOf(*browser, QStringLiteral("Item2"));
    const std::optional<QString> id = valueOf(*browser, QStringLiteral("Item3"));
    QString rivals;
    for (int i = 1; i <= 10; ++i)
        rivals += QStringLiteral("http://rival-%1.example/\n").arg(i);
    const bool written = writeInto(*browser, QStringLiteral("Item4"), QStringLiteral("me@my-shop.example")) &&
                         writeInto(*browser, QStringLiteral("Item5"),
                                   QStringLiteral("http://www.my-shop.example/page.html")) &&
                         writeInto(*browser, QStringLiteral("Item6"), rivals.trimmed()) &&
                         writeInto(*browser, QStringLiteral("Item7"), QStringLiteral("secret-pass-1"));
    if (!id || !written || !clickOn(*browser, QStringLiteral("Submit1")) || !waitForLoad(browser))
        return false;
    return titleOf(*browser) == id;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int port = args.value(args.indexOf(QStringLiteral("--port")) + 1).toInt();
    const int runs = args.contains(QStringLiteral("--runs"))
                         ? args.value(args.indexOf(QStringLiteral("--runs")) + 1).toInt()
                         : 5;
    const QString address = args.contains(QStringLiteral("--address"))
                                ? args.value(args.indexOf(QStringLiteral("--address")) + 1)
                                : QStringLiteral("http://127.0.0.1:%1/version1.0.0/api.php").arg(port);

    const tavik::MadeBrowser inProcess =
        tavik::startEngine(nullptr, {QStringLiteral(TAVIK_BENCH_ENGINE_MODULE)});
    std::unique_ptr<tavik::Browser> warm(inProcess.browser);
    if (!warm) {
        std::fprintf(stderr, "%s\n", qPrintable(inProcess.detail));
        return 1;
    }
    // Warm: the engine has loaded the form once already.
    bool ok = placeOrder(warm.get(), address);
    tavik::EngineHostStarter starter(QStringLiteral(TAVIK_BENCH_ENGINE_HOST),
                                     {QStringLiteral(TAVIK_BENCH_ENGINE_MODULE)});
    QJsonArray warmMs, hostedMs;
    QElapsedTimer clock;
    for (int run = 0; run < runs && ok; ++run) {
        clock.start();
        ok = placeOrder(warm.get(), address);
        warmMs.append(clock.nsecsElapsed() / 1e6);

        // The setup page starts the host; the user takes a few seconds to type an address and a password.
        starter.warm(address);
        pause(3000);
        clock.start();
        if (qEnvironmentVariableIsSet("TAVIK_BENCH_STEPS"))
            std::fprintf(stderr, "pressed at %.1f ms\n", clock.msecsSinceReference() + 0.0);
        const tavik::MadeBrowser made = starter.make(nullptr);
        if (qEnvironmentVariableIsSet("TAVIK_BENCH_STEPS"))
            std::fprintf(stderr, "made after %.1f ms\n", clock.nsecsElapsed() / 1e6);
        std::unique_ptr<tavik::Browser> hosted(made.browser);
        ok = ok && hosted && placeOrder(hosted.get(), address);
        hostedMs.append(clock.nsecsElapsed() / 1e6);
        hosted.reset();
        pause(1000);
    }
    std::printf("%s\n", QJsonDocument(QJsonObject{{"warm_ms", warmMs}, {"hosted_ms", hostedMs}, {"ok", ok}})
                            .toJson(QJsonDocument::Compact)
                            .constData());
    return ok ? 0 : 2;
}
