// One browser operation at a time, its result waited for: what a test or a benchmark asks of a Browser
// directly. Header only, so that the benchmarks, built without the tests, share it.
#pragma once

#include "platform/browser.h"

#include <QPointer>
#include <QTest>

#include <functional>
#include <optional>

namespace tavik::test {

namespace detail {

// Starts `operation` and handles events until `signal` comes (its arguments go to `take`), the
// Browser goes, or `deadlineMs` pass; false when the signal did not come.
template <typename Signal, typename Take>
bool waitForResult(Browser &browser, Signal signal, Take take, const std::function<void()> &operation,
                   int deadlineMs)
{
    bool came = false;
    QPointer<Browser> alive(&browser);
    const QMetaObject::Connection connection = QObject::connect(&browser, signal, [&](const auto &...args) {
        came = true;
        take(args...);
    });
    operation();
    (void)QTest::qWaitFor([&] { return came || !alive; }, deadlineMs);
    QObject::disconnect(connection);
    return came;
}

} // namespace detail

// Each starts the operation and waits for its signal; std::nullopt or false also when it does not come
// within `deadlineMs`.
inline constexpr int BrowserCallDeadlineMs = 120000;

inline std::optional<QString> titleOf(Browser &browser, int deadlineMs = BrowserCallDeadlineMs)
{
    std::optional<QString> title;
    detail::waitForResult(
        browser, &Browser::titleRead, [&](const std::optional<QString> &t) { title = t; },
        [&] { browser.readTitle(); }, deadlineMs);
    return title;
}

inline std::optional<QString> valueOf(Browser &browser, const QString &name,
                                      int deadlineMs = BrowserCallDeadlineMs)
{
    std::optional<QString> value;
    detail::waitForResult(
        browser, &Browser::valueRead, [&](const QString &, const std::optional<QString> &v) { value = v; },
        [&] { browser.readValue(name); }, deadlineMs);
    return value;
}

inline bool writeInto(Browser &browser, const QString &name, const QString &value,
                      int deadlineMs = BrowserCallDeadlineMs)
{
    bool done = false;
    detail::waitForResult(
        browser, &Browser::valueWritten, [&](const QString &, bool d) { done = d; },
        [&] { browser.writeValue(name, value); }, deadlineMs);
    return done;
}

inline bool clickOn(Browser &browser, const QString &name, int deadlineMs = BrowserCallDeadlineMs)
{
    bool done = false;
    detail::waitForResult(
        browser, &Browser::clicked, [&](const QString &, bool d) { done = d; }, [&] { browser.click(name); },
        deadlineMs);
    return done;
}

} // namespace tavik::test
