// Starts a program and watches it from outside, through the X server: when its window is mapped, when
// pictures covering that whole window have landed on the screen (the first frame, seen through the
// DAMAGE extension on the root window, which nothing can draw past unseen), and, a
// given time after the start, the memory of the program and of every process below it (/proc). Then
// it ends the program and prints one JSON object.
//
//   startwatch [--name TEXT] [--sample-ms N] [--timeout-ms N] -- PROGRAM [ARGS...]
//
// Plain xcb: the DAMAGE requests are sent by hand (xcb's damage binding is not installed here), so
// the watcher needs nothing beyond libxcb.
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// The monotonic clock does not jump when the system time is set, so differences between two calls
// hold.
double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// --- DAMAGE by hand ---------------------------------------------------------------------------------

xcb_extension_t damageExtension = {"DAMAGE", 0};

// Request numbers within the extension; the extension's own major number is assigned by the server
// and filled in by xcb.
enum : uint8_t { DamageQueryVersion = 0, DamageCreate = 1 };
// At this level the server reports each drawing operation with its rectangle, and nothing has to
// be acknowledged before the next report comes.
enum : uint8_t { ReportRawRectangles = 0 };

// The structs below mirror the wire format, so field order and sizes must stay as they are.
// xcb_send_request fills in major, minor and length.
struct QueryVersionRequest {
    uint8_t major, minor;
    uint16_t length;
    uint32_t majorVersion, minorVersion;
};

// 32 bytes, the fixed size of an X reply without extra data.
struct QueryVersionReply {
    uint8_t responseType, pad0;
    uint16_t sequence;
    uint32_t length, majorVersion, minorVersion;
    uint8_t pad1[16];
};

// 16 bytes with the padding; X requests must be a multiple of four bytes long.
struct CreateRequest {
    uint8_t major, minor;
    uint16_t length;
    uint32_t damage, drawable;
    uint8_t level, pad[3];
};

// 32 bytes, the size of an X event, so a generic event can be read through a cast to this type.
struct NotifyEvent {
    uint8_t responseType, level;
    uint16_t sequence;
    uint32_t drawable, damage, timestamp;
    xcb_rectangle_t area, geometry;
};

// Returns the sequence number by which a reply is fetched. A void request has no reply, and its
// error would arrive in the event queue; for the others the error is kept for the call that waits
// for the reply.
unsigned sendExtensionRequest(xcb_connection_t *c, uint8_t opcode, void *request, size_t size, bool isVoid)
{
    xcb_protocol_request_t protocol = {1, &damageExtension, opcode, isVoid ? uint8_t(1) : uint8_t(0)};
    // xcb uses the two entries before the one it is given for itself, so the request goes into the
    // third and a pointer to that is passed.
    iovec parts[3];
    parts[2].iov_base = request;
    parts[2].iov_len = size;
    return xcb_send_request(c, isVoid ? 0 : XCB_REQUEST_CHECKED, parts + 2, &protocol);
}

// The version has to be agreed before other DAMAGE requests are made. It offers 1.1 and accepts a
// major version of 1 or more.
bool damageQueryVersion(xcb_connection_t *c)
{
    QueryVersionRequest request{0, DamageQueryVersion, 0, 1, 1};
    const unsigned sequence = sendExtensionRequest(c, DamageQueryVersion, &request, sizeof request, false);
    xcb_generic_error_t *error = nullptr;
    auto *reply = static_cast<QueryVersionReply *>(xcb_wait_for_reply(c, sequence, &error));
    const bool ok = reply && !error && reply->majorVersion >= 1;
    free(reply);
    free(error);
    return ok;
}

// The id is not kept: the damage object is never changed and goes away with the connection.
void damageCreate(xcb_connection_t *c, xcb_drawable_t drawable)
{
    CreateRequest request{0, DamageCreate, 0, xcb_generate_id(c), drawable, ReportRawRectangles, {0, 0, 0}};
    sendExtensionRequest(c, DamageCreate, &request, sizeof request, true);
}

// Reads at most 1024 four-byte units, that is 4096 bytes, of the name. A window without the
// property, or one already destroyed, gives an empty string.
std::string windowName(xcb_connection_t *c, xcb_window_t window)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    std::string name;
    if (reply) {
        // The property value is not null-terminated, so its length must be passed.
        name.assign(static_cast<const char *>(xcb_get_property_value(reply)),
                    size_t(xcb_get_property_value_length(reply)));
        free(reply);
    }
    return name;
}

// --- /proc -------------------------------------------------------------------------------------------

std::map<std::string, long long> statusOf(pid_t pid)
{
    // The line "VmRSS: 5120 kB" becomes VmRSS = 5120, since atoll skips the leading blanks and
    // stops at the unit. Values that are words become 0. A process that has ended gives an empty
    // map, in which a lookup by operator[] also yields 0.
    std::map<std::string, long long> fields;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        fields[line.substr(0, colon)] = std::atoll(line.c_str() + colon + 1);
    }
    return fields;
}

long long pssOf(pid_t pid)
{
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
        if (line.rfind("Pss:", 0) == 0)
            return std::atoll(line.c_str() + 4);
    }
    return 0;
}

// The process and everything below it.
std::vector<pid_t> processTree(pid_t root)
{
    // Keyed by parent, so that the walk below finds the children of a process directly.
    std::multimap<pid_t, pid_t> children;
    if (DIR *proc = opendir("/proc")) {
        while (dirent *entry = readdir(proc)) {
            const pid_t pid = pid_t(std::atoi(entry->d_name));
            // atoi gives 0 for names that do not start with a number, which drops the entries of
            // /proc that are not processes.
            if (pid > 0)
                children.emplace(pid_t(statusOf(pid)["PPid"]), pid);
        }
        closedir(proc);
    }
    std::vector<pid_t> tree{root};
    // The vector grows during the walk, so it is indexed. The range belongs to the multimap and is
    // untouched by push_back.
    for (size_t i = 0; i < tree.size(); ++i) {
        auto range = children.equal_range(tree[i]);
        for (auto it = range.first; it != range.second; ++it)
            tree.push_back(it->second);
    }
    return tree;
}

// Sums over the process tree in kB. The peak adds up each process's own high-water mark; these
// need not have fallen at the same moment, so it may exceed what was in use at any one time.
struct Memory {
    long long rssKb = 0, peakKb = 0, pssKb = 0;
    size_t processes = 0;
};

Memory memoryOf(pid_t root)
{
    Memory m;
    for (pid_t pid : processTree(root)) {
        auto status = statusOf(pid);
        m.rssKb += status["VmRSS"];
        m.peakKb += status["VmHWM"];
        m.pssKb += pssOf(pid);
        ++m.processes;
    }
    return m;
}

// Exit code 2 sets a wrong command line apart from a failed measurement, which gives 1.
int usage()
{
    std::fprintf(stderr,
                 "usage: startwatch [--name TEXT] [--sample-ms N] [--timeout-ms N] -- PROGRAM [ARGS...]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    std::string wantedName = "Tavik Wizard";
    double sampleMs = 2000, timeoutMs = 30000;
    // Ends up as the index of the program. With "--sample-ms 500 -- prog" it goes from 1 over the
    // value to 3, finds "--" there and stops at 4.
    int first = 1;
    for (; first < argc; ++first) {
        const std::string arg = argv[first];
        if (arg == "--") {
            ++first;
            break;
        }
        // Each option takes a value, so an argument with nothing after it cannot be valid.
        if (first + 1 >= argc)
            return usage();
        if (arg == "--name")
            wantedName = argv[++first];
        else if (arg == "--sample-ms")
            sampleMs = std::atof(argv[++first]);
        else if (arg == "--timeout-ms")
            timeoutMs = std::atof(argv[++first]);
        else
            return usage();
    }
    if (first >= argc)
        return usage();

    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, so the error has to be asked for.
    if (const int error = xcb_connection_has_error(c)) {
        std::fprintf(stderr, "startwatch: cannot open the display (xcb error %d)\n", error);
        return 1;
    }
    // This reply is cached by xcb and belongs to the connection: it must not be freed, and the
    // event loop uses it until the disconnect.
    const xcb_query_extension_reply_t *damage = xcb_get_extension_data(c, &damageExtension);
    if (!damage || !damage->present || !damageQueryVersion(c)) {
        std::fprintf(stderr, "startwatch: the X server has no DAMAGE extension\n");
        return 1;
    }
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // Asks for the map notifications of the root's direct children.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    // Everything drawn on the screen, the program's windows included, is reported from now on.
    damageCreate(c, screen->root);
    // No reply is awaited after these requests, so without the flush they could still sit in the
    // buffer when the program starts drawing.
    xcb_flush(c);

    // Taken before the fork, so the reported times include creating and loading the process.
    const double start = nowMs();
    const pid_t child = fork();
    if (child == 0) {
        // Returns only on failure. _exit then leaves without running the parent's exit handlers or
        // flushing its copied buffers.
        execvp(argv[first], argv + first);
        std::perror("startwatch: exec");
        _exit(127);
    }
    if (child < 0) {
        std::perror("startwatch: fork");
        return 1;
    }

    // The window that carries the wanted name once mapped, where it is, and what was seen.
    xcb_window_t mapped = XCB_NONE;
    int x = 0, y = 0;
    uint32_t width = 0, height = 0;
    // -1 stands for "not seen" and is printed as such.
    double mapMs = -1, firstDamageMs = -1, frameMs = -1;
    uint64_t damagedArea = 0;
    Memory memory;
    bool sampled = false;
    int status = 0;
    bool exited = false;

    const int fd = xcb_get_file_descriptor(c);
    while (true) {
        const double elapsed = nowMs() - start;
        // Sampled once, at the first pass after the due time, whether or not the frame has been
        // seen.
        if (!sampled && elapsed >= sampleMs) {
            memory = memoryOf(child);
            sampled = true;
        }
        if ((sampled && frameMs >= 0) || elapsed >= timeoutMs)
            break;
        // A program that ends by itself before both results are in makes the run fail. It is
        // reaped here, so the shutdown below is skipped for it.
        if (waitpid(child, &status, WNOHANG) == child) {
            exited = true;
            break;
        }
        // The queue must be emptied before poll(): events xcb has already read, for example while
        // waiting for a reply below, no longer make the descriptor readable.
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            const double at = nowMs() - start;
            // The top bit marks events sent by another client and is not part of the type.
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_MAP_NOTIFY) {
                auto *e = reinterpret_cast<xcb_map_notify_event_t *>(event);
                // Only the first match counts. Override-redirect windows such as menus and
                // tooltips are passed over, and the wanted name may be any part of the title.
                if (mapped == XCB_NONE && !e->override_redirect && e->event == screen->root &&
                    windowName(c, e->window).find(wantedName) != std::string::npos) {
                    mapped = e->window;
                    mapMs = at;
                    xcb_get_geometry_reply_t *g =
                        xcb_get_geometry_reply(c, xcb_get_geometry(c, mapped), nullptr);
                    if (g) {
                        x = g->x;
                        y = g->y;
                        width = g->width;
                        height = g->height;
                        free(g);
                    }
                }
            } else if (type == damage->first_event) {
                auto *e = reinterpret_cast<NotifyEvent *>(event);
                // Drawing reported before the window was mapped is ignored.
                if (mapped != XCB_NONE) {
                    // Drawing on the screen, in root coordinates: what of it fell inside the window.
                    const int left = std::max<int>(x, e->area.x), top = std::max<int>(y, e->area.y);
                    // For a window of 800 by 600 at (100, 50) and drawing of 500 by 400 at (0, 0),
                    // the overlap runs from 100 to 500 and from 50 to 400: 400 by 350 pixels.
                    const int right = std::min<int>(x + int(width), e->area.x + e->area.width);
                    const int bottom = std::min<int>(y + int(height), e->area.y + e->area.height);
                    if (right > left && bottom > top) {
                        if (firstDamageMs < 0)
                            firstDamageMs = at;
                        // The frame is there once pictures covering the whole window have landed.
                        damagedArea += uint64_t(right - left) * uint64_t(bottom - top);
                        // For a window of 800 by 600 the mark is 480000 pixels, reached by one
                        // full picture or by two halves of 240000.
                        if (frameMs < 0 && damagedArea >= uint64_t(width) * height)
                            frameMs = at;
                    }
                }
            }
            free(event);
        }
        if (xcb_connection_has_error(c))
            break;
        pollfd p{fd, POLLIN, 0};
        const double next = sampled ? timeoutMs : std::min(sampleMs, timeoutMs);
        // Waits at most 20 ms, so that an exit of the program is noticed soon, and less when the
        // sample is due: 5 ms if 1995 of 2000 ms have passed. The lower bound of 1 matters, since
        // a negative timeout would wait without end.
        poll(&p, 1, std::max(1, std::min(20, int(next - (nowMs() - start)))));
    }

    if (!exited) {
        // The program gets about two seconds, 200 waits of 10 ms, to end on its own.
        kill(child, SIGTERM);
        for (int i = 0; i < 200 && waitpid(child, &status, WNOHANG) != child; ++i)
            usleep(10000);
        // 0 means that it is still running. If the loop has already reaped it, waitpid returns -1
        // and no signal goes to a process id that may have been reused.
        if (waitpid(child, &status, WNOHANG) == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
    }
    xcb_disconnect(c);

    std::printf(
        "{\"map_ms\": %.2f, \"first_damage_ms\": %.2f, \"frame_ms\": %.2f, \"width\": %u, \"height\": %u, "
        "\"sample_ms\": %.0f, \"rss_kb\": %lld, \"peak_kb\": %lld, \"pss_kb\": %lld, \"processes\": %zu, "
        "\"ok\": %s}\n",
        mapMs, firstDamageMs, frameMs, width, height, sampleMs, memory.rssKb, memory.peakKb, memory.pssKb,
        memory.processes, (frameMs >= 0 && sampled && !exited) ? "true" : "false");
    // Success needs the frame, the sample and a program that was still running, the same condition
    // as "ok" in the output.
    return frameMs >= 0 && sampled && !exited ? 0 : 1;
}
