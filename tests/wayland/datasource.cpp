// Another Wayland client that copies a text through data-control, as clipboard tools do, and says on
// standard output what it is asked: "offered" once its text is the clipboard, "asked" for each request
// to write it, "cancelled" when another copy replaces it (it then ends).
//   datasource TEXT          writes the text at once
//   datasource TEXT hold     keeps every request's pipe open without writing, as a frozen program does,
//                            until a line arrives on standard input; then writes them all ("answered")
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct State {
    wl_seat *seat = nullptr;
    zwlr_data_control_manager_v1 *manager = nullptr;
    std::string text;
    bool hold = false;
    bool cancelled = false;
    std::vector<int> held;
};

void say(const char *what)
{
    std::printf("%s\n", what);
    std::fflush(stdout);
}

void writeAll(int fd, const std::string &text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    close(fd);
}

void global(void *data, wl_registry *registry, std::uint32_t name, const char *interface, std::uint32_t)
{
    auto *state = static_cast<State *>(data);
    if (!std::strcmp(interface, wl_seat_interface.name) && !state->seat)
        state->seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (!std::strcmp(interface, zwlr_data_control_manager_v1_interface.name))
        state->manager = static_cast<zwlr_data_control_manager_v1 *>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
}

void globalRemove(void *, wl_registry *, std::uint32_t) {}

void send(void *data, zwlr_data_control_source_v1 *, const char *, int32_t fd)
{
    auto *state = static_cast<State *>(data);
    say("asked");
    if (state->hold)
        state->held.push_back(fd);
    else
        writeAll(fd, state->text);
}

void cancelled(void *data, zwlr_data_control_source_v1 *)
{
    static_cast<State *>(data)->cancelled = true;
    say("cancelled");
}

const wl_registry_listener RegistryListener{global, globalRemove};
const zwlr_data_control_source_v1_listener SourceListener{send, cancelled};

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2)
        return 2;
    std::signal(SIGPIPE, SIG_IGN);
    State state;
    state.text = argv[1];
    state.hold = argc > 2 && !std::strcmp(argv[2], "hold");
    wl_display *display = wl_display_connect(nullptr);
    if (!display)
        return 2;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, &state);
    wl_display_roundtrip(display);
    if (!state.seat || !state.manager)
        return 3;
    zwlr_data_control_device_v1 *device =
        zwlr_data_control_manager_v1_get_data_device(state.manager, state.seat);
    zwlr_data_control_source_v1 *source = zwlr_data_control_manager_v1_create_data_source(state.manager);
    zwlr_data_control_source_v1_add_listener(source, &SourceListener, &state);
    for (const char *type : {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING"})
        zwlr_data_control_source_v1_offer(source, type);
    zwlr_data_control_device_v1_set_selection(device, source);
    wl_display_roundtrip(display);
    say("offered");

    bool input = true;
    while (!state.cancelled) {
        while (wl_display_prepare_read(display) != 0)
            wl_display_dispatch_pending(display);
        wl_display_flush(display);
        pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {input ? 0 : -1, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) {
            wl_display_cancel_read(display);
            break;
        }
        if (fds[0].revents & POLLIN) {
            if (wl_display_read_events(display) < 0)
                break;
        } else {
            wl_display_cancel_read(display);
        }
        if (wl_display_dispatch_pending(display) < 0)
            break;
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char line[64];
            // Standard input closed: nobody will say "answer", the held pipes stay as they are.
            if (read(0, line, sizeof line) <= 0) {
                input = false;
                continue;
            }
            for (int fd : state.held)
                writeAll(fd, state.text);
            state.held.clear();
            state.hold = false;
            say("answered");
        }
    }
    wl_display_disconnect(display);
    return 0;
}
