/*
 * Runs a private sway or weston without a screen and points this process's environment at it, so
 * that clients opened afterwards reach that session. start() prepares a temporary folder, forks
 * the compositor and polls until it can be used; only then are the session's variables set. When
 * the test runs as root the compositor runs as nobody, which is why the folder is handed over and
 * why Xwayland must be told to admit root. The destructor ends the process and removes the folder,
 * also after a failed start.
 */
#include "headlesscompositor.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>

namespace tavik::test {

namespace {

// Serves as user and as group id.
constexpr uid_t Nobody = 65534;
// As every wait in the tests: a sanitizer build on a busy machine, and sway with its Xwayland.
constexpr auto StartPatience = std::chrono::seconds(60);

// Gives an empty string for a file that does not exist, which waitForSway takes as "not yet".
std::string readFile(const std::string &path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

bool HeadlessCompositor::start()
{
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char folder[] = "/tmp/tavik-compositor-XXXXXX";
    if (!mkdtemp(folder)) {
        m_why = "no temporary folder";
        return false;
    }
    // Set only once the folder exists, because the destructor deletes whatever this names.
    m_folder = folder;
    const std::string runtime = m_folder + "/run";
    const std::string config = m_folder + "/config";
    mkdir(runtime.c_str(), 0700);
    if (m_kind == Sway) {
        // The session's names reach the test through the file `env` writes, complete once renamed.
        std::ofstream file(config);
        file << "xwayland enable\n"
             << "exec env > " << m_folder << "/env.new && mv " << m_folder << "/env.new " << m_folder
             << "/env\n";
    }
    const bool root = geteuid() == 0;
    if (root) {
        // mkdtemp makes the folder accessible to its owner alone, so without this nobody could not
        // enter it.
        if (chown(m_folder.c_str(), Nobody, Nobody) != 0 || chown(runtime.c_str(), Nobody, Nobody) != 0 ||
            (m_kind == Sway && chown(config.c_str(), Nobody, Nobody) != 0)) {
            m_why = "cannot hand the folder to nobody";
            return false;
        }
    }
    const std::string logPath = m_folder + "/log";
    // Taken before the fork, so the child can tell whether its parent is still the test.
    const pid_t test = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        m_why = "fork failed";
        return false;
    }
    if (pid == 0) {
        const std::string home = "HOME=" + m_folder;
        const std::string xdg = "XDG_RUNTIME_DIR=" + runtime;
        const char *path = std::getenv("PATH");
        const std::string pathVar = std::string("PATH=") + (path ? path : "/usr/bin:/bin");
        // The whole environment of the compositor. The desktop's own DISPLAY and WAYLAND_DISPLAY
        // are left out, so they can't lead it to another session.
        char *env[] = {const_cast<char *>(home.c_str()),
                       const_cast<char *>(xdg.c_str()),
                       const_cast<char *>(pathVar.c_str()),
                       const_cast<char *>("WLR_BACKENDS=headless"),
                       const_cast<char *>("WLR_LIBINPUT_NO_DEVICES=1"),
                       const_cast<char *>("WLR_RENDERER=pixman"),
                       nullptr};
        // Opened while still root if the test is. The copies on 1 and 2 stay open across exec; the
        // original descriptor closes there.
        const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
        }
        // Root drops to nobody here rather than through setpriv: a change of user clears the signal
        // that ends sway with the test, so it is asked for afterwards. A test that is killed (a
        // timeout) then leaves no compositor behind.
        if (root && (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0))
            _exit(126);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != test) // the test ended before the signal was asked for
            _exit(125);
        if (m_kind == Sway) {
            const char *args[] = {"sway", "-c", config.c_str(), nullptr};
            execvpe("sway", const_cast<char **>(args), env);
        } else {
            const char *args[] = {"weston",
                                  "--backend=headless-backend.so",
                                  "--socket=tavik-weston",
                                  "--no-config",
                                  "--idle-time=0",
                                  nullptr};
            execvpe("weston", const_cast<char **>(args), env);
        }
        // Reached only when exec failed. _exit skips the exit handlers and buffered output
        // inherited from the test; the parent sees the end in its wait loop.
        _exit(127);
    }
    m_pid = pid;
    return m_kind == Sway ? waitForSway(runtime) : waitForWeston(runtime);
}

bool HeadlessCompositor::waitForSway(const std::string &runtime)
{
    const auto deadline = std::chrono::steady_clock::now() + StartPatience;
    std::string names;
    while ((names = readFile(m_folder + "/env")).empty()) {
        int status = 0;
        // WNOHANG gives 0 while sway runs and its pid once it has ended. That also reaps it, so
        // m_pid is cleared to keep the destructor from signalling a number that may belong to
        // another process.
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            m_why = "sway ended: " + log();
            return false;
        }
        // m_pid is kept here, so the destructor still stops the slow compositor.
        if (std::chrono::steady_clock::now() > deadline) {
            m_why = "sway did not start in time: " + log();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // libwayland would take a connection inherited through this variable before looking at
    // WAYLAND_DISPLAY.
    unsetenv("WAYLAND_SOCKET");
    std::istringstream lines(names);
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        // Split at the first equals sign, so a value may contain more: "DISPLAY=:1" gives DISPLAY
        // and ":1".
        const std::string name = line.substr(0, equals);
        if (name == "WAYLAND_DISPLAY" || name == "DISPLAY" || name == "SWAYSOCK")
            setenv(name.c_str(), line.substr(equals + 1).c_str(), 1);
    }
    // No X authority: Xwayland knows none, and another desktop's cookie would not fit.
    unsetenv("XAUTHORITY");
    if (!std::getenv("WAYLAND_DISPLAY")) {
        m_why = "sway named no Wayland display";
        return false;
    }
    if (geteuid() == 0 && std::getenv("DISPLAY") && !letRootIn()) {
        m_why = "Xwayland does not let root in";
        return false;
    }
    return true;
}

bool HeadlessCompositor::waitForWeston(const std::string &runtime)
{
    // weston names its socket as asked; it is ready once the socket exists.
    const std::string socket = runtime + "/tavik-weston";
    const auto deadline = std::chrono::steady_clock::now() + StartPatience;
    struct stat info {};
    while (stat(socket.c_str(), &info) != 0) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            m_why = "weston ended: " + log();
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            m_why = "weston did not start in time: " + log();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // A bare name is looked up in XDG_RUNTIME_DIR, so the two variables belong together.
    setenv("WAYLAND_DISPLAY", "tavik-weston", 1);
    unsetenv("WAYLAND_SOCKET");
    // An X server from elsewhere (the test desktop's) is not this session's.
    unsetenv("DISPLAY");
    unsetenv("XAUTHORITY");
    return true;
}

// Xwayland lets in only clients of the user it runs as; that user tells it to let root in too.
bool HeadlessCompositor::letRootIn()
{
    // Dropping to nobody can't be undone, so a child does it and reports through its exit status;
    // the test stays root.
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // The user id goes last, since without root the groups could no longer be changed.
        if (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0)
            _exit(1);
        // Connects to the DISPLAY that waitForSway has just set. xcb returns an object even on
        // failure, hence the separate check.
        xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection))
            _exit(1);
        // Type and name are separated by a NUL. The length sent is 14 bytes: 9, the NUL and 4,
        // without the literal's own final NUL.
        const char root[] = "localuser\0root";
        xcb_generic_error_t *error = xcb_request_check(
            connection,
            xcb_change_hosts_checked(connection, XCB_HOST_MODE_INSERT, XCB_FAMILY_SERVER_INTERPRETED,
                                     sizeof root - 1, reinterpret_cast<const std::uint8_t *>(root)));
        _exit(error ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal counts as a refusal too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string HeadlessCompositor::log() const
{
    return m_folder.empty() ? std::string() : readFile(m_folder + "/log");
}

HeadlessCompositor::~HeadlessCompositor()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        // Waits up to 30 seconds, 3000 times 10 ms, for a clean end; the loop stops as soon as
        // waitpid has reaped the process.
        for (int i = 0; i < 3000 && waitpid(m_pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Gives 0 only if the process still runs. Once reaped in the loop it gives -1, and no
        // SIGKILL is sent.
        if (waitpid(m_pid, &status, WNOHANG) == 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
        }
    }
    // Comes after the process has ended, as its log and socket are in this folder.
    if (!m_folder.empty()) {
        const std::string remove = "rm -rf '" + m_folder + "'";
        (void)!std::system(remove.c_str());
    }
}

} // namespace tavik::test
