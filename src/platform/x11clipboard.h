// The clipboard's text, read without ever waiting long for another program.
//
// Qt reads another program's X11 selection on the GUI thread and waits up to several seconds for an owner
// that does not answer. Here a worker thread with an X connection of its own asks the owner (UTF8_STRING,
// then STRING and TEXT, incremental transfers included) and the GUI thread waits for the answer only up
// to a short limit. The wizard's own copies, and every platform other than X11, are read through
// QClipboard.
#pragma once

#include "platform/services.h"

#include <memory>

namespace tavik {

class X11Clipboard : public ClipboardService {
public:
    struct Options {
        // How long text() waits for another program's answer before giving up (ok = false).
        int timeoutMs = 150;
        // Keep the last text read and give it again while the X server reports no new owner (XFixes
        // selection events); false transfers the whole text on every read.
        bool reuseUnchanged = true;
    };

    // Needs a QGuiApplication. Call text() from the GUI thread only.
    X11Clipboard();
    explicit X11Clipboard(Options options);
    ~X11Clipboard() override;

    ClipboardRead text() override;

    // True when reads of other programs' selections go through the worker (an X11 session).
    bool readsSelectionDirectly() const { return m_worker != nullptr; }

private:
    class Worker;
    Options m_options;
    std::unique_ptr<Worker> m_worker;
};

} // namespace tavik
