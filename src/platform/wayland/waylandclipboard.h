// The clipboard's text in a Wayland session, read whoever has the focus.
//
// A Wayland compositor shows the clipboard to a program through its own surfaces only while that program
// has the keyboard focus, and Xwayland may pass it to X11 programs only when one of them takes the focus:
// copies made in another program while the wizard is in the background would be lost. Compositors that
// offer a data-control protocol (ext-data-control-v1, or the wlroots one that sway, the other wlroots
// compositors and KWin offer) report every change of the clipboard to any client that asks, and let it
// read the text. Here a worker thread with a Wayland connection of its own follows the selection and
// reads the text through a pipe, and the GUI thread waits for the answer only up to a short limit, as
// the X11 reader does. Chosen by the session, not by the Qt platform: it serves the wizard through
// Xwayland and as a native Wayland client alike.
#pragma once

#include "platform/services.h"

#include <cstddef>
#include <memory>

namespace tavik {

class WaylandClipboard : public ClipboardService {
public:
    // Another program's text is read up to this many bytes; a longer one reads as tooLong and its pipe
    // is closed. The same bound as the X11 reader's, for the same reason: 4 MiB is above every text the
    // watcher could still capture (1 Mi UTF-16 characters, at most 3 bytes each in UTF-8), and small
    // enough to keep the reader's memory flat whatever a source writes.
    static constexpr std::size_t MaxTextBytes = std::size_t(4) << 20;

    struct Options {
        // How long text() waits for the source's text before giving up (ok = false).
        int timeoutMs = 150;
        // Keep the last text read and give it again while the compositor reports no new selection;
        // false reads the whole text on every call.
        bool reuseUnchanged = true;
    };

    // The reader for this session, or nullptr when there is no Wayland display (WAYLAND_DISPLAY), or its
    // compositor offers no data-control protocol or no seat. Needs a QGuiApplication; call text() from
    // the GUI thread only.
    static std::unique_ptr<WaylandClipboard> connect();
    static std::unique_ptr<WaylandClipboard> connect(Options options);
    ~WaylandClipboard() override;

    ClipboardRead text() override;

    // The manager interface in use: "ext_data_control_manager_v1" or "zwlr_data_control_manager_v1".
    const char *protocol() const;

private:
    class Worker;
    WaylandClipboard(Options options, std::unique_ptr<Worker> worker);

    Options m_options;
    std::unique_ptr<Worker> m_worker;
};

} // namespace tavik
