// A clipboard owner that misbehaves on purpose, for the cases a well-behaved owner (xclip) cannot show:
//   selectionowner held TEXT       holds every text request until a line comes on stdin, then answers
//                                  all requests held so far; prints "asked" for each request it holds
//   selectionowner reassert TEXT   takes the clipboard again, with the same window, for each line on stdin
//   selectionowner incr-dies SIZE  starts an incremental transfer of SIZE bytes and exits after one chunk
//   selectionowner incr-endless SIZE
//                                  announces an incremental transfer of at least SIZE bytes and sends
//                                  chunks for as long as the requestor takes them; prints "asked" for each
//                                  request and "dropped BYTES" when a requestor stops listening
//   selectionowner plain SIZE      answers with SIZE bytes in one property, however large
// Prints "owned" each time it has taken the clipboard. Exits when another program takes it (a holding
// owner once it has answered what it was asked).
//
// A held owner is late for as long as the test wants, whatever the speed of the machine.
#include "support/x11atoms.h"

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

xcb_connection_t *connection;
xcb_window_t window;
xcb_atom_t clipboard, utf8, targets, incr;

xcb_atom_t atom(const char *name)
{
    return tavik::test::internAtom(connection, name);
}

void own()
{
    xcb_set_selection_owner(connection, window, clipboard, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t *reply =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, clipboard), nullptr);
    const bool owned = reply && reply->owner == window;
    std::free(reply);
    if (!owned)
        std::exit(2);
    std::printf("owned\n");
    std::fflush(stdout);
}

void notify(const xcb_selection_request_event_t &request, xcb_atom_t property)
{
    xcb_selection_notify_event_t event{};
    event.response_type = XCB_SELECTION_NOTIFY;
    event.time = request.time;
    event.requestor = request.requestor;
    event.selection = request.selection;
    event.target = request.target;
    event.property = property;
    xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(connection);
}

void answerText(const xcb_selection_request_event_t &request, const std::string &text)
{
    if (request.target == targets) {
        const xcb_atom_t list[] = {targets, utf8};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                            XCB_ATOM_ATOM, 32, 2, list);
        notify(request, request.property);
    } else if (request.target == utf8) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, request.property, utf8, 8,
                            text.size(), text.data());
        notify(request, request.property);
    } else {
        notify(request, XCB_NONE);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return 1;
    const std::string mode = argv[1];
    connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 1;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    clipboard = atom("CLIPBOARD");
    utf8 = atom("UTF8_STRING");
    targets = atom("TARGETS");
    incr = atom("INCR");

    std::string text = mode == "held" || mode == "reassert" ? argv[2] : "";
    const bool endless = mode == "incr-endless";
    const std::size_t incrSize = mode == "incr-dies" || endless ? std::strtoul(argv[2], nullptr, 10) : 0;
    if (mode == "plain")
        text.assign(std::strtoul(argv[2], nullptr, 10), 'p');
    // Well below the largest request without BIG-REQUESTS.
    const std::string endlessChunk(200000, 'e');
    std::size_t sent = 0;
    own();

    std::vector<xcb_selection_request_event_t> held;
    xcb_window_t incrRequestor = XCB_NONE;
    xcb_atom_t incrProperty = XCB_NONE;
    int incrChunks = 0;
    bool leaving = false;
    std::string line;

    for (;;) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            const int type = event->response_type & 0x7f;
            if (type == XCB_SELECTION_CLEAR) {
                if (held.empty())
                    return 0;
                leaving = true; // answer what was asked before leaving
            }
            if (type == XCB_SELECTION_REQUEST) {
                const auto request = *reinterpret_cast<xcb_selection_request_event_t *>(event);
                if (mode == "held" && request.target == utf8) {
                    held.push_back(request);
                    std::printf("asked\n");
                    std::fflush(stdout);
                } else if ((mode == "incr-dies" || endless) && request.target == utf8) {
                    if (endless) {
                        std::printf("asked\n");
                        std::fflush(stdout);
                        sent = 0;
                    }
                    const std::uint32_t size = incrSize;
                    // A requestor that stops listening destroys its window.
                    const std::uint32_t mask =
                        XCB_EVENT_MASK_PROPERTY_CHANGE | (endless ? XCB_EVENT_MASK_STRUCTURE_NOTIFY : 0);
                    xcb_change_window_attributes(connection, request.requestor, XCB_CW_EVENT_MASK, &mask);
                    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor,
                                        request.property, incr, 32, 1, &size);
                    incrRequestor = request.requestor;
                    incrProperty = request.property;
                    notify(request, request.property);
                } else {
                    answerText(request, text);
                }
            }
            if (type == XCB_PROPERTY_NOTIFY) {
                const auto *property = reinterpret_cast<xcb_property_notify_event_t *>(event);
                if (property->window == incrRequestor && property->atom == incrProperty &&
                    property->state == XCB_PROPERTY_DELETE) {
                    if (endless) {
                        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, incrRequestor, incrProperty,
                                            utf8, 8, endlessChunk.size(), endlessChunk.data());
                        xcb_flush(connection);
                        sent += endlessChunk.size();
                        std::free(event);
                        continue;
                    }
                    if (incrChunks++ > 0) {
                        std::free(event);
                        return 0; // leave in the middle of the transfer
                    }
                    const std::string chunk(std::min<std::size_t>(incrSize, 65536), 'x');
                    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, incrRequestor, incrProperty, utf8,
                                        8, chunk.size(), chunk.data());
                    xcb_flush(connection);
                }
            }
            if (type == XCB_DESTROY_NOTIFY && endless &&
                reinterpret_cast<xcb_destroy_notify_event_t *>(event)->window == incrRequestor) {
                std::printf("dropped %zu\n", sent);
                std::fflush(stdout);
                incrRequestor = XCB_NONE;
            }
            std::free(event);
        }
        if (xcb_connection_has_error(connection))
            return 1;

        xcb_flush(connection);
        pollfd fds[2] = {{xcb_get_file_descriptor(connection), POLLIN, 0},
                         {mode == "reassert" || mode == "held" ? 0 : -1, POLLIN, 0}};
        poll(fds, 2, -1);
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char c;
            const ssize_t n = read(0, &c, 1);
            if (n <= 0) {
                fds[1].fd = -1;
                if (n == 0)
                    return 0;
            } else if (c == '\n' && mode == "held") {
                for (const auto &request : held)
                    answerText(request, text);
                held.clear();
                if (leaving)
                    return 0;
            } else if (c == '\n') {
                text = line;
                line.clear();
                own();
            } else {
                line += c;
            }
        }
    }
}
