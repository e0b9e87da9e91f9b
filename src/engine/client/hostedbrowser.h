// The program's Browser: the engine runs in a host process of its own (tavik-engine-host, beside the
// engine's module), which this forwards every call to over the host's standard input and output. The
// wizard never loads the engine, so it keeps none of its weight after an order, an engine that crashes
// ends the host and not the wizard, and the engine starts while the user is still on the setup page.
#pragma once

#include "engine/moduleloader.h"
#include "engine/protocol.h"
#include "platform/platform.h"

#include <QMap>
#include <QPointer>

class QTimer;

namespace tavik {

class HostChannel;

class HostedBrowser final : public Browser {
    Q_OBJECT
public:
    enum class Phase {
        Starting, // the host runs, and its engine is starting: requests wait in the channel
        Ready,    // the engine runs: requests are served
        Refused,  // the host found no usable module (see detail()) and ended
        Lost,     // the host ended, or did not answer in time: every operation fails from now on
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

    void navigate(const QString &address) override;
    ReadyState readyState() const override { return m_readyState; }
    bool busy() const override { return m_busy; }
    QString failureCause() const override { return m_failureCause; }
    std::optional<ProxyLoginWanted> proxyLoginWanted() const override { return m_proxyLogin; }
    // Goes to the host, which holds it until it ends; nothing of it stays here.
    void setProxyLogin(const QString &host, const QString &user, const QString &password) override;
    void readTitle() override;
    void readValue(const QString &name) override;
    void writeValue(const QString &name, const QString &value) override;
    void click(const QString &name) override;
    bool starting() const override { return m_phase == Phase::Starting; }
    bool usable() const override { return m_phase == Phase::Starting || m_phase == Phase::Ready; }
    BrowserProblem problem() const override
    {
        return m_phase == Phase::Refused ? BrowserProblem::ModuleUnusable : BrowserProblem::None;
    }
    void prepare(const QString &address) override;

    // How long the host may take to answer one request: the engine's own limit for a read of the page,
    // and time to spare for a slow machine.
    static constexpr int CallDeadlineMs = 60000;
    // How long the engine may take to start.
    static constexpr int StartDeadlineMs = 120000;

signals:
    // The host is no longer starting: its engine runs, or it refused or ended.
    void started();

private:
    // A request sent and not answered yet.
    struct Pending {
        engine::Operation operation = engine::Operation::Unknown;
        QString name;
    };

    void onEnded(const QString &why);
    void handle(const engine::HostMessage &message);
    void lose(const QString &why);
    void leaveStarting();
    // Sends a request whose answer comes by the operation's own signal; fails it (later) when the host
    // cannot serve it.
    void call(engine::Request request);
    // Delivers an answer, or a failure (std::nullopt), by the operation's own signal.
    void deliver(const Pending &pending, const std::optional<engine::HostMessage> &answer);
    // Fails every request still unanswered: their answers can no longer come.
    void failPending();

    HostChannel *m_channel = nullptr;
    Phase m_phase = Phase::Starting;
    QString m_detail;
    QString m_module;
    int m_lastId = 0;
    int m_navigateId = -1; // state from before the last navigation is stale
    ReadyState m_readyState = ReadyState::Uninitialized;
    bool m_busy = false;
    QString m_failureCause;
    std::optional<ProxyLoginWanted> m_proxyLogin;
    QMap<int, Pending> m_pending;
    QTimer *m_callDeadline = nullptr;
    QTimer *m_startDeadline = nullptr;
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
    // The warm host, or a new one, at once, while its engine may still be starting; why not when it
    // cannot start. A host that refuses later says so through its problem(); one that ends while
    // starting fails the order as a connection would, and may be retried.
    MadeBrowser make(QObject *parent, const EngineUser &user = EngineUser::current());

private:
    QString m_program;
    QStringList m_moduleFiles;
    QPointer<HostedBrowser> m_warm;
};

// The host program beside the first of `moduleFiles` whose folder holds one; empty when none does.
QString engineHostProgram(const QStringList &moduleFiles);

} // namespace tavik
