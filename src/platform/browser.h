// The never-visible browser through which orders are placed. The product's implementation lives in a
// module of its own that the engine's host program loads (see engine/), so the wizard itself never
// carries the engine's weight.
#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <optional>

namespace tavik {

// Why no browser can serve an order. Either way the install, or the way the program was started, has to
// change before an order can be placed, so the user is told what to do instead of being asked to retry.
enum class BrowserProblem {
    None,
    // The engine's module is missing, unreadable or not one this program can use: reinstall.
    ModuleUnusable,
    // The engine would refuse to start, and end the program with it: it runs as root with the engine's
    // sandbox on. Run it as an ordinary user.
    RunsAsRoot,
};

// A proxy that wanted a user name and password during the last load, and did not get one it accepted.
struct ProxyLoginWanted {
    QString host;         // the proxy, as the engine names it
    bool refused = false; // it refused the login it was given for this load
};

// Every operation is started by a call that returns at once; its result comes later, never from inside
// the call, by the signal of the same name, in the order the operations were started.
class Browser : public QObject {
    Q_OBJECT
public:
    // The current document's load state, in a browser's own terms.
    enum class ReadyState { Uninitialized = 0, Loading = 1, Interactive = 3, Complete = 4 };
    Q_ENUM(ReadyState)

    using QObject::QObject;
    ~Browser() override = default;

    // Starts loading `address`; a load still running is stopped first. How the load goes shows in
    // readyState() and busy(), announced by stateChanged().
    virtual void navigate(const QString &address) = 0;
    virtual ReadyState readyState() const = 0;
    // True while a load is in progress.
    virtual bool busy() const = 0;
    // The current page is complete and nothing loads.
    bool loaded() const { return readyState() == ReadyState::Complete && !busy(); }

    // titleRead(): the document's own title ("" when it has none); std::nullopt when there is no
    // document.
    virtual void readTitle() = 0;
    // valueRead(): the value of the element with that id or name, as text; std::nullopt when there is
    // no such element or it has no value property at all. An empty value is a value.
    virtual void readValue(const QString &name) = 0;
    // valueWritten(): false when the element is missing or has no value property.
    virtual void writeValue(const QString &name, const QString &value) = 0;
    // clicked(): the element was clicked as a user would; false when it is missing.
    virtual void click(const QString &name) = 0;

    // True while the engine behind this Browser is still starting: loads and reads wait for it.
    virtual bool starting() const { return false; }
    // False once the engine behind this Browser is gone for good (its process ended): every operation
    // fails from then on, and the next order needs a new Browser.
    virtual bool usable() const { return true; }
    // Why this Browser can never serve an order, when retrying cannot mend it.
    virtual BrowserProblem problem() const { return BrowserProblem::None; }
    // Why the last load failed, in words for the user (what failed, for which host, what to check);
    // empty when it did not fail or the browser cannot tell.
    virtual QString failureCause() const { return QString(); }
    // The proxy that wanted a login during the last load and had none it accepted; std::nullopt when no
    // proxy asked, or the browser cannot tell.
    virtual std::optional<ProxyLoginWanted> proxyLoginWanted() const { return std::nullopt; }
    // The login for the proxy at `host`, for the loads that follow: held in memory only, and offered to
    // the proxy once for each load that it asks in. One the proxy refuses is forgotten. The caller
    // overwrites its own copy of the password.
    virtual void setProxyLogin(const QString &host, const QString &user, const QString &password)
    {
        Q_UNUSED(host);
        Q_UNUSED(user);
        Q_UNUSED(password);
    }
    // Gets ready to load `address` soon: the engine may start the process that will show it, on its
    // site, but nothing is requested from it. Does nothing by default.
    virtual void prepare(const QString &address) { Q_UNUSED(address); }

signals:
    // readyState() or busy() may have changed.
    void stateChanged();
    void titleRead(const std::optional<QString> &title);
    void valueRead(const QString &name, const std::optional<QString> &value);
    void valueWritten(const QString &name, bool done);
    void clicked(const QString &name, bool done);
};

} // namespace tavik

Q_DECLARE_METATYPE(std::optional<QString>)
