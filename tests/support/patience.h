// How long a test waits for something the machine does: a transfer, a window, a process, an answer.
//
// Tests also run in a sanitizer build on a busy two-core machine, ten times slower than usual or worse,
// so every wait is generous and ends as soon as what it waits for has happened: only a failing test
// pays it.
#pragma once

namespace tavik::test {

// A wait in the test's own process: a window shown, a clipboard read, a tray icon docked.
inline constexpr int PatienceMs = 60000;

// A wait for another process, or for the browser engine: a wizard, the stand-in service or a bus that
// starts or ends, a page the engine loads.
inline constexpr int MachineWaitMs = 120000;

// The wizard's own limit for one wait of the order exchange, for tests of loads that do end: the
// program's limit can pass while a sanitizer build on a busy machine loads an honest answer, which
// would turn an accepted order into a failed one.
inline constexpr int HonestWaitLimitMs = MachineWaitMs;

} // namespace tavik::test
