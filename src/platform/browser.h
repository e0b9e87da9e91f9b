// The never-visible browser through which orders are placed. The product's implementation lives in a
// module of its own that the engine's host program loads (see engine/), so the wizard itself never
// carries the engine's weight.
#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace tavik {

class Browser : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Browser() override = default;

    // Starts loading `address` and returns at once. `flags` is always 0.
    virtual void navigate2(const QString &address, qint16 flags) = 0;
    // 4 once the current page is complete; 0 before anything was loaded; 1 while loading.
    virtual int readyState() = 0;
    // True while a load is in progress.
    virtual bool busy() = 0;
    // The document's own title ("" when it has none); std::nullopt when there is no document.
    virtual std::optional<QString> documentTitle() = 0;
    // The value of the element with that id or name, as text; std::nullopt when there is no such
    // element or it has no value property at all. An empty value is a value.
    virtual std::optional<QString> elementValue(const QString &name) = 0;
    // Writes a value; false when the element is missing or has no value property.
    virtual bool setElementValue(const QString &name, const QString &value) = 0;
    // Clicks the element as a user would; false when it is missing.
    virtual bool click(const QString &name) = 0;
    // False once the engine behind this Browser is gone for good (its process ended): every call fails
    // from then on, and the next order needs a new Browser.
    virtual bool usable() { return true; }
    // Why the last load failed, in words for the user (what failed, for which host, what to check);
    // empty when it did not fail or the browser cannot tell.
    virtual QString failureCause() { return QString(); }
    // Gets ready to load `address` soon: the engine may start the process that will show it, on its
    // site, but nothing is requested from it. Does nothing by default.
    virtual void prepare(const QString &address) { Q_UNUSED(address); }

signals:
    // Emitted whenever readyState() or busy() may have changed, so waits sleep until then.
    void stateChanged();
};

} // namespace tavik
