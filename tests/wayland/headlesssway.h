// A headless sway for the tests: a real Wayland compositor with its Xwayland, no screen, no input
// devices. It refuses to run as root, so under root it runs as nobody; it ends with the test process.
// Started before the QApplication, so that the test's own windows can go to its Xwayland or be native
// Wayland windows on it.
#pragma once

#include <string>
#include <sys/types.h>

namespace tavik::test {

class HeadlessSway {
public:
    HeadlessSway() = default;
    ~HeadlessSway();
    HeadlessSway(const HeadlessSway &) = delete;
    HeadlessSway &operator=(const HeadlessSway &) = delete;

    // Starts sway and waits until it runs; on success the process environment names it
    // (WAYLAND_DISPLAY, XDG_RUNTIME_DIR, DISPLAY for its Xwayland, SWAYSOCK), so that programs the test
    // starts, and the test's own toolkit, are its clients. False, with why(), when it cannot run here.
    bool start();
    bool running() const { return m_pid > 0; }
    const std::string &why() const { return m_why; }
    // sway's own log, for a failure message.
    std::string log() const;

private:
    bool letRootIn();

    pid_t m_pid = -1;
    std::string m_folder;
    std::string m_why;
};

} // namespace tavik::test
