// What a test needs from the machine: the X server, the session bus, a tray host, a tool.
#pragma once

#include <QTest>
#include <QtGlobal>

namespace tavik::test {

// scripts/test provides everything the tests need and sets TAVIK_TEST_REQUIRE_ALL=1, so there a
// missing piece is a fault of the run, not a reason to skip: a skipped test would pass unseen.
inline bool missingIsFailure()
{
    return qEnvironmentVariableIntValue("TAVIK_TEST_REQUIRE_ALL") == 1;
}

} // namespace tavik::test

// Skips the test when run by hand without what it needs; fails it under scripts/test.
#define TAVIK_REQUIRE(condition, what)                                                                       \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            if (tavik::test::missingIsFailure())                                                             \
                QFAIL("missing under scripts/test: " what);                                                  \
            QSKIP(what);                                                                                     \
        }                                                                                                    \
    } while (0)
