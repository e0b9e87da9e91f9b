// A headless Wayland compositor for the tests: no screen, no input devices; it ends with the test
// process. sway (with its Xwayland) offers background clipboard access through data-control; weston
// offers none, as GNOME's compositor does not. sway refuses to run as root, so under root both run as
// nobody. Started before the QApplication, so that the test's own windows can go to its Xwayland or be
// native Wayland windows on it.
#pragma once

#include <string>
#include <sys/types.h>

namespace tavik::test {

class HeadlessCompositor {
public:
    enum Kind { Sway, Weston };
    explicit HeadlessCompositor(Kind kind = Sway) : m_kind(kind) {}
    ~HeadlessCompositor();
    HeadlessCompositor(const HeadlessCompositor &) = delete;
    HeadlessCompositor &operator=(const HeadlessCompositor &) = delete;

    // Starts the compositor and waits until it runs; on success the process environment names it
    // (WAYLAND_DISPLAY, XDG_RUNTIME_DIR; for sway also DISPLAY for its Xwayland and SWAYSOCK), so that
    // programs the test starts, and the test's own toolkit, are its clients. False, with why(), when it
    // cannot run here.
    bool start();
    bool running() const { return m_pid > 0; }
    const std::string &why() const { return m_why; }
    // The compositor's own log, for a failure message.
    std::string log() const;

private:
    bool letRootIn();
    bool waitForSway(const std::string &runtime);
    bool waitForWeston(const std::string &runtime);

    Kind m_kind;
    pid_t m_pid = -1;
    std::string m_folder;
    std::string m_why;
};

} // namespace tavik::test
