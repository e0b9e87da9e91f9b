// tavik-order-service: a stand-in for the vendor's order service, for tests, demos and benchmarks.
#include "files.h"
#include "options.h"
#include "orders.h"
#include "server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>

using namespace tavik::orderservice;

namespace {

// True when every address the name stands for is a loopback address.
bool isLoopback(const std::string &host, std::string &error)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *list = nullptr;
    const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &list);
    if (rc != 0) {
        error = "cannot resolve " + host + ": " + gai_strerror(rc);
        return false;
    }
    bool loopback = list != nullptr;
    for (const addrinfo *a = list; a; a = a->ai_next) {
        if (a->ai_family == AF_INET) {
            const auto *in = reinterpret_cast<const sockaddr_in *>(a->ai_addr);
            loopback = loopback && (ntohl(in->sin_addr.s_addr) >> 24) == 127;
        } else if (a->ai_family == AF_INET6) {
            const auto *in6 = reinterpret_cast<const sockaddr_in6 *>(a->ai_addr);
            const bool mapped = IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr) && in6->sin6_addr.s6_addr[12] == 127;
            loopback = loopback && (IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr) || mapped);
        } else {
            loopback = false;
        }
    }
    freeaddrinfo(list);
    if (!loopback)
        error = host + " is not a loopback address (use --allow-remote to listen there)";
    return loopback;
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    const ParseResult parsed = parseOptions(argc, argv, options);
    if (parsed.helpRequested) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    if (!parsed.ok) {
        std::fprintf(stderr, "tavik-order-service: %s\n\n%s", parsed.error.c_str(), usageText().c_str());
        return 2;
    }

    std::string error;
    if (!options.allowRemote && !isLoopback(options.host, error)) {
        std::fprintf(stderr, "tavik-order-service: %s\n", error.c_str());
        return 2;
    }

    OrderLog log;
    if (!options.logFile.empty() && !log.open(options.logFile, error)) {
        std::fprintf(stderr, "tavik-order-service: %s\n", error.c_str());
        return 1;
    }

    // Writes to a client that has gone must fail, not end the service.
    std::signal(SIGPIPE, SIG_IGN);
    // Stop requests are taken by one thread; every other thread, the library's too, keeps them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    if (options.exitWithParent) {
        const pid_t parent = getppid();
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            return 0;
    }

    OrderService service(options, log.isOpen() ? &log : nullptr);
    if (!service.isValid()) {
        std::fprintf(stderr, "tavik-order-service: cannot use the TLS certificate %s with the key %s\n",
                     options.tlsCertificate.c_str(), options.tlsKey.c_str());
        return 1;
    }
    const int port = service.bind();
    if (port <= 0) {
        std::fprintf(stderr, "tavik-order-service: cannot listen on %s port %d: %s\n", options.host.c_str(),
                     options.port, std::strerror(errno));
        return 1;
    }
    // Renamed into place, so that a reader never sees half a port number.
    if (!options.readyFile.empty() &&
        !replaceWhole(options.readyFile, std::to_string(port) + "\n", 0644, error)) {
        std::fprintf(stderr, "tavik-order-service: %s\n", error.c_str());
        return 1;
    }
    const bool ipv6 = options.host.find(':') != std::string::npos;
    std::fprintf(stderr, "tavik-order-service: listening on %s://%s%s%s:%d/version1.0.0/api.php\n",
                 options.tlsCertificate.empty() ? "http" : "https", ipv6 ? "[" : "", options.host.c_str(),
                 ipv6 ? "]" : "", port);
    std::fflush(stderr);

    // A stop asked for is a clean end, even when it comes before the server's loop has started (the
    // library then reports that loop as failed). The service lives on this stack: it is not let go while
    // the stop is still at work on it, and a stop that comes once it is ending leaves it alone.
    static struct StopState {
        std::mutex mutex;
        std::condition_variable changed;
        bool asked = false;
        bool done = false;
        bool ending = false;
    } stop;
    std::thread([&service, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        {
            std::lock_guard<std::mutex> lock(stop.mutex);
            if (stop.ending)
                return;
            stop.asked = true;
        }
        service.stop();
        std::lock_guard<std::mutex> lock(stop.mutex);
        stop.done = true;
        stop.changed.notify_all();
    }).detach();

    const bool served = service.run();
    bool stopAsked = false;
    {
        std::unique_lock<std::mutex> lock(stop.mutex);
        stop.ending = true;
        stop.changed.wait(lock, [] { return !stop.asked || stop.done; });
        stopAsked = stop.asked;
    }
    std::fprintf(stderr, "tavik-order-service: stopped\n");
    return served || stopAsked ? 0 : 1;
}
