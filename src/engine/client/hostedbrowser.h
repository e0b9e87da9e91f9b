// The program's Browser: the engine runs in a host process of its own (tavik-engine-host, beside the
// engine's module), which this forwards every call to over the host's standard input and output. The
// wizard never loads the engine, so it keeps none of its weight after an order, an engine that crashes
// ends the host and not the wizard, and the engine starts while the user is still on the setup page.
#pragma once

#include "engine/moduleloader.h"
#include "engine/protocol.h"
#include "platform/platform.h"

#include <QHash>
#include <QList>
#include <QPointer>

#include <functional>

class QEventLoop;

namespace tavik {

class HostChannel;

class HostedBrowser final : public Browser {
    Q_OBJECT
public:
    enum class Phase {
        Starting, // the host runs, and its engine is starting
        Ready,    // the engine runs: calls are forwarded
        Refused,  // the host found no usable module (see detail()) and ended
        Lost,     // the host ended, or did not answer in time: every call fails from now on
    };

    // Starts `program` with `moduleFiles` as its arguments and returns at once.
    HostedBrowser(const QString &program, const QStringList &moduleFiles, QObject *parent = nullptr);
    // Tells the host to end and lets it go; one that does not end by itself soon is killed.
    ~HostedBrowser() override;

    Phase phase() const { return m_phase; }
    QString detail() const { return m_detail; }
    // The module the host's engine was loaded from, once it runs.
    QString module() const { return m_module; }
    // The host's process id; 0 once it has ended.
    qint64 processId() const;
    // Handles events until the host is no longer starting, or `deadlineMs` passed (the host is then
    // ended). False when this Browser went away meanwhile.
    bool waitWhileStarting(int deadlineMs);

    void navigate2(const QString &address, qint16 flags) override;
    int readyState() override { return m_readyState; }
    bool busy() override { return m_busy; }
    QString failureCause() override { return m_failureCause; }
    bool usable() override { return m_phase == Phase::Starting || m_phase == Phase::Ready; }
    void prepare(const QString &address) override;
    std::optional<QString> documentTitle() override;
    std::optional<QString> elementValue(const QString &name) override;
    bool setElementValue(const QString &name, const QString &value) override;
    bool click(const QString &name) override;

    // How long the host may take to answer one call: the engine's own limit for a read of the page,
    // and time to spare for a slow machine.
    static constexpr int CallDeadlineMs = 60000;

private:
    void onEnded(const QString &why);
    void handle(const engine::HostMessage &message);
    void lose(const QString &why);
    // Handles events until `done()` holds, `deadlineMs` passed (`timedOut`) or the program is ending.
    // Other events are handled meanwhile (the wizard's timer among them); one of them may delete this
    // Browser or end the program. False when this Browser went away: the caller touches nothing of it.
    bool waitUntil(const std::function<bool()> &done, int deadlineMs, bool *timedOut);
    // Sends a request and handles events until its answer, the host's end or the deadline.
    std::optional<engine::HostMessage> call(engine::Request request);
    void send(const engine::Request &request);
    void stopWaits();

    HostChannel *m_channel = nullptr;
    Phase m_phase = Phase::Starting;
    QString m_detail;
    QString m_module;
    int m_lastId = 0;
    int m_navigateId = -1; // state from before the last navigation is stale
    int m_readyState = 0;
    bool m_busy = false;
    QString m_failureCause;
    QHash<int, engine::HostMessage> m_answers;
    QList<QPointer<QEventLoop>> m_waits;
};

// Starts engine hosts for the program: one ahead of need (warm()), so that the engine is up by the time
// an order is placed, and hands it out as the order's Browser (make()).
class EngineHostStarter {
public:
    // The host `program` with the engine's `moduleFiles` (engineModuleFiles()) to try, in order.
    EngineHostStarter(QString program, QStringList moduleFiles);
    ~EngineHostStarter();

    // Starts a host now, ready for an order to `address`, unless one is already starting or running, or
    // the engine would refuse to start.
    void warm(const QString &address, const EngineUser &user = EngineUser::current());
    // The warm host, or a new one, once its engine runs; why not when it cannot start. A host that ended
    // while starting is handed out all the same: the order then fails as a connection would, and may be
    // retried.
    MadeBrowser make(QObject *parent, const EngineUser &user = EngineUser::current());

    // How long the engine may take to start.
    static constexpr int StartDeadlineMs = 120000;

private:
    QString m_program;
    QStringList m_moduleFiles;
    QPointer<HostedBrowser> m_warm;
};

// The host program beside the first of `moduleFiles` whose folder holds one; empty when none does.
QString engineHostProgram(const QStringList &moduleFiles);

} // namespace tavik
