// tavik-test-link: a slow, lossy link between this network and a network of its own, for tests and
// benchmarks on a kernel without netem. It makes a TUN device in each (tvkc, 10.31.0.1, here; tvks,
// 10.31.0.2, there), runs a command in the other network (a service listening on 10.31.0.2), and
// passes every packet across, each way after a delay and with a chance of losing it. Needs root.
//
// Usage: tavik-test-link [--delay-ms N] [--loss PERCENT] [--seed N] [--ready FILE] -- COMMAND [ARGS...]
//   --delay-ms N     one way (a round trip takes twice this); default 0
//   --loss PERCENT   chance of losing each packet, each way; default 0
//   --ready FILE     written once both ends are up and the command started
// Ends with the command's exit status; SIGTERM or SIGINT ends the command and then the link.
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <poll.h>
#include <random>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Packet {
    Clock::time_point due;
    std::vector<char> bytes;
};

volatile sig_atomic_t g_stop = 0;

void onStop(int)
{
    g_stop = 1;
}

int openTun(const char *name)
{
    const int fd = ::open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    ifreq request{};
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
    if (::ioctl(fd, TUNSETIFF, &request) < 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Gives the interface its address (a /24) and brings it up.
bool configure(const char *name, const char *address)
{
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    ifreq request{};
    std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
    auto *in = reinterpret_cast<sockaddr_in *>(&request.ifr_addr);
    in->sin_family = AF_INET;
    bool ok = ::inet_pton(AF_INET, address, &in->sin_addr) == 1 && ::ioctl(s, SIOCSIFADDR, &request) == 0;
    in->sin_family = AF_INET;
    ::inet_pton(AF_INET, "255.255.255.0", &in->sin_addr);
    ok = ok && ::ioctl(s, SIOCSIFNETMASK, &request) == 0;
    ok = ok && ::ioctl(s, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP | IFF_RUNNING;
    ok = ok && ::ioctl(s, SIOCSIFFLAGS, &request) == 0;
    ::close(s);
    return ok;
}

bool loopbackUp()
{
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = s >= 0 && ::ioctl(s, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    ok = ok && ::ioctl(s, SIOCSIFFLAGS, &request) == 0;
    if (s >= 0)
        ::close(s);
    return ok;
}

int fail(const char *what)
{
    std::fprintf(stderr, "tavik-test-link: %s: %s\n", what, std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    long delayMs = 0;
    double loss = 0;
    unsigned seed = std::random_device{}();
    std::string ready;
    int first = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--" && i + 1 < argc) {
            first = i + 1;
            break;
        }
        if (i + 1 >= argc)
            break;
        if (arg == "--delay-ms")
            delayMs = std::strtol(argv[++i], nullptr, 10);
        else if (arg == "--loss")
            loss = std::strtod(argv[++i], nullptr) / 100.0;
        else if (arg == "--seed")
            seed = unsigned(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--ready")
            ready = argv[++i];
    }
    if (first < 0 || delayMs < 0 || loss < 0 || loss > 1) {
        std::fprintf(stderr, "usage: tavik-test-link [--delay-ms N] [--loss PERCENT] [--seed N] "
                             "[--ready FILE] -- COMMAND [ARGS...]\n");
        return 2;
    }

    const int near = openTun("tvkc");
    if (near < 0)
        return fail("cannot make tvkc");
    if (!configure("tvkc", "10.31.0.1"))
        return fail("cannot set up tvkc");
    if (::unshare(CLONE_NEWNET) != 0)
        return fail("cannot make the far network");
    const int far = openTun("tvks");
    if (far < 0)
        return fail("cannot make tvks");
    if (!loopbackUp() || !configure("tvks", "10.31.0.2"))
        return fail("cannot set up tvks");

    std::signal(SIGTERM, onStop);
    std::signal(SIGINT, onStop);
    std::signal(SIGPIPE, SIG_IGN);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0)
        return fail("cannot start the command");
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            _exit(1);
        ::close(near);
        ::close(far);
        ::execvp(argv[first], argv + first);
        std::fprintf(stderr, "tavik-test-link: cannot run %s: %s\n", argv[first], std::strerror(errno));
        _exit(127);
    }
    if (!ready.empty()) {
        const std::string partial = ready + ".partial";
        if (FILE *file = std::fopen(partial.c_str(), "w")) {
            std::fputs("up\n", file);
            std::fclose(file);
            std::rename(partial.c_str(), ready.c_str());
        }
    }

    std::mt19937 random(seed);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    const auto delay = std::chrono::milliseconds(delayMs);
    // Packets on their way: [0] from here to there, [1] back. The delay is the same for all, so each
    // direction is a queue in order of arrival.
    std::deque<Packet> queues[2];
    const int from[2] = {near, far};
    const int to[2] = {far, near};
    int status = 0;
    for (;;) {
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child)
            break;
        if (g_stop) {
            ::kill(child, SIGTERM);
            ::waitpid(child, &status, 0);
            break;
        }
        int timeoutMs = 200;
        const auto now = Clock::now();
        for (const auto &queue : queues) {
            if (!queue.empty()) {
                const auto wait =
                    std::chrono::duration_cast<std::chrono::milliseconds>(queue.front().due - now);
                timeoutMs = std::max(0, std::min<int>(timeoutMs, int(wait.count()) + 1));
            }
        }
        pollfd fds[2] = {{near, POLLIN, 0}, {far, POLLIN, 0}};
        if (::poll(fds, 2, timeoutMs) < 0 && errno != EINTR)
            return fail("poll");
        for (int way = 0; way < 2; ++way) {
            if (!(fds[way].revents & POLLIN))
                continue;
            for (;;) {
                std::vector<char> bytes(65536);
                const ssize_t got = ::read(from[way], bytes.data(), bytes.size());
                if (got <= 0)
                    break;
                if (loss > 0 && chance(random) < loss)
                    continue;
                bytes.resize(std::size_t(got));
                queues[way].push_back({Clock::now() + delay, std::move(bytes)});
            }
        }
        const auto later = Clock::now();
        for (int way = 0; way < 2; ++way) {
            while (!queues[way].empty() && queues[way].front().due <= later) {
                const Packet &packet = queues[way].front();
                if (::write(to[way], packet.bytes.data(), packet.bytes.size()) < 0 && errno != EAGAIN)
                    std::fprintf(stderr, "tavik-test-link: write: %s\n", std::strerror(errno));
                queues[way].pop_front();
            }
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
