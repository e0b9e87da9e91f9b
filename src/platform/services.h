// The outside world as the wizard sees it: small interfaces that the Qt implementations serve in the
// product and that tests replace with scripted ones.
#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace tavik {

enum class MessageButtons { Ok, YesNo, RetryCancel };
enum class MessageAnswer { Ok, Yes, No, Retry, Cancel };

// A modal question with the warning icon. Blocks (running a nested event loop) until answered.
class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    virtual MessageAnswer show(const QString &text, MessageButtons buttons, const QString &title) = 0;
    // The same, with a longer explanation the user may open under the text ("Show Details..."); the
    // text, title and buttons stay what they are without it.
    virtual MessageAnswer showWithDetails(const QString &text, MessageButtons buttons, const QString &title,
                                          const QString &details)
    {
        Q_UNUSED(details);
        return show(text, buttons, title);
    }
};

// A proxy's user name and password as the user gave them. The password is a secret as the account's
// is: never logged, stored or shown, and overwritten by whoever lets the last copy go.
struct ProxyLogin {
    QString user;
    QString password;

    void wipePassword()
    {
        // Where this copy is the only one; a shared one is overwritten by its last holder.
        if (password.isDetached())
            password.fill(QChar(0));
        password.clear();
    }
};

// Asks the user for the login of a proxy that wants one, in a modal dialog of the wizard's look.
// Blocks (running a nested event loop) until answered, as a message box does.
class ProxyLoginService {
public:
    virtual ~ProxyLoginService() = default;
    // `proxyHost`: the proxy that asks; `refused`: it refused the login given last time. std::nullopt:
    // the user cancelled.
    virtual std::optional<ProxyLogin> ask(const QString &proxyHost, bool refused) = 0;
};

// The clipboard's text. A clipboard without text reads as "". `ok` is false when the clipboard could
// not be read in time (its owner does not answer); the text is then "" and means nothing. `tooLong`
// (with ok) says that the owner offered more text than any web address can be and that it was not read
// whole, so that memory stays bounded: the text is then "" and stands for a text that is never captured.
struct ClipboardRead {
    bool ok = true;
    QString text;
    bool tooLong = false;
};

class ClipboardService {
public:
    virtual ~ClipboardService() = default;
    virtual ClipboardRead text() = 0;
};

// Per-user string values addressed by application, section and key. Reads never fail (a missing or
// unreadable value gives the default); every write is on disk when write() returns, or silently lost
// when the store cannot be written.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual QString read(const QString &application, const QString &section, const QString &key,
                         const QString &defaultValue) = 0;
    virtual void write(const QString &application, const QString &section, const QString &key,
                       const QString &value) = 0;
};

// Opens a web address the way the desktop does (the default browser). Failures are ignored by callers,
// so there is nothing to report.
class Launcher {
public:
    virtual ~Launcher() = default;
    virtual void open(const QString &address) = 0;
};

// Event pumping and the end of the program.
class AppControl {
public:
    virtual ~AppControl() = default;
    // Handles the events that are pending, then returns.
    virtual void pumpEvents() = 0;
    // Ends the program at once: windows close without a close request, open message boxes unwind.
    virtual void endNow() = 0;
    // True once endNow() has been called; code after a message box must check it and return.
    virtual bool ending() const = 0;
};

// What a window asks of the desktop's window manager beyond what the toolkit says for it.
class WindowHints {
public:
    virtual ~WindowHints() = default;
    // Leaves a top-level window out of the task bar. Called before the window is first shown.
    virtual void keepOutOfTaskBar(QWidget *window) = 0;
};

// Keeps a secret the user types (the order's password) out of the process's memory images while the
// process may hold it: no core file is written, and no other program of the same user may attach to the
// process or read its memory. Released only once the secret is gone, so that tools which inspect the
// ending process (a leak checker) work again.
class SecretGuard {
public:
    virtual ~SecretGuard() = default;
    // Calls may repeat; releasing restores what the process was before the first hold.
    virtual void setHoldingSecret(bool holding) = 0;
};

} // namespace tavik
