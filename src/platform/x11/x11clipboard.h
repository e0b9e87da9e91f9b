// The clipboard's text, read without ever waiting long for another program.
//
// Qt reads another program's X11 selection on the GUI thread and waits up to several seconds for an owner
// that does not answer. Here a worker thread with an X connection of its own asks the owner (UTF8_STRING,
// then STRING and TEXT, incremental transfers included) and the GUI thread waits for the answer only up
// to a short limit. The wizard's own copies, and every platform other than X11, are read through
// QClipboard.
#pragma once

#include "platform/services.h"

#include <cstddef>
#include <memory>

namespace tavik {

class X11Clipboard : public ClipboardService {
public:
    // Another program's text is read up to this many bytes; a longer one reads as tooLong, and the rest
    // of its transfer is dropped. The watcher never captures more than 1 Mi UTF-16 characters
    // (MaxCaptureChars); UTF-8 takes at most 3 bytes for one of them (a 4-byte sequence gives two,
    // every invalid byte one), Latin-1 one: 4 MiB is above every text that could still be captured, and
    // small enough to keep the reader's memory flat whatever an owner sends.
    static constexpr std::size_t MaxTextBytes = std::size_t(4) << 20;
    // The rest of a longer incremental transfer is taken without being kept, so that its owner finishes;
    // one that goes on beyond this many bytes in all (or announces more) is dropped: an owner may never
    // end its transfer, and the reader must not spend itself on it. Four times the bound: texts a few
    // times too long still end as their owner expects.
    static constexpr std::size_t MaxDrainBytes = std::size_t(16) << 20;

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
