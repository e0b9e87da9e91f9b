// How long a test waits for something the machine does: a transfer, a window, a process, an answer.
//
// Tests also run in a sanitizer build on a busy two-core machine, ten times slower than usual or worse,
// so every wait allows a minute and ends as soon as what it waits for has happened.
#pragma once

namespace tavik::test {

inline constexpr int PatienceMs = 60000;

} // namespace tavik::test
