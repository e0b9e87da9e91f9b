#include "engine/client/hostedbrowser.h"

#include "engine/client/hostchannel.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace tavik {

using engine::HostMessage;
using engine::Operation;
using engine::Request;

HostedBrowser::HostedBrowser(const QString &program, const QStringList &moduleFiles, QObject *parent)
    : Browser(parent), m_callDeadline(new QTimer(this)), m_startDeadline(new QTimer(this))
{
    m_channel = new HostChannel(program, moduleFiles, this);
    connect(m_channel, &HostChannel::received, this, &HostedBrowser::handle);
    connect(m_channel, &HostChannel::ended, this, &HostedBrowser::onEnded);
    // A host that neither answers nor ends cannot be trusted with the next request.
    m_callDeadline->setSingleShot(true);
    connect(m_callDeadline, &QTimer::timeout, this,
            [this] { lose(QStringLiteral("the browser engine did not answer in time")); });
    m_startDeadline->setSingleShot(true);
    connect(m_startDeadline, &QTimer::timeout, this,
            [this] { lose(QStringLiteral("the browser engine did not start in time")); });
    m_startDeadline->start(StartDeadlineMs);
}

HostedBrowser::~HostedBrowser()
{
    // The channel lets the host go as it is deleted; nothing is answered any more.
    disconnect(m_channel, nullptr, this, nullptr);
}

qint64 HostedBrowser::processId() const
{
    return m_channel->processId();
}

void HostedBrowser::handle(const HostMessage &message)
{
    switch (message.kind) {
    case HostMessage::Kind::Answer: {
        const auto it = m_pending.find(message.id);
        if (it == m_pending.end())
            return;
        const Pending pending = *it;
        m_pending.erase(it);
        if (m_pending.isEmpty())
            m_callDeadline->stop();
        else
            m_callDeadline->start(CallDeadlineMs);
        deliver(pending, message);
        break;
    }
    case HostMessage::Kind::State:
        if (message.after < m_navigateId)
            return;
        m_readyState = static_cast<ReadyState>(message.readyState);
        m_busy = message.busy;
        m_failureCause = message.detail;
        m_proxyLogin = message.proxyLogin;
        emit stateChanged();
        break;
    case HostMessage::Kind::Ready:
        m_module = message.module;
        if (m_phase == Phase::Starting) {
            m_phase = Phase::Ready;
            leaveStarting();
        }
        break;
    case HostMessage::Kind::Refused:
        if (m_phase != Phase::Starting)
            return;
        m_phase = Phase::Refused;
        m_detail = message.detail;
        qWarning("No browser engine: %s", qPrintable(m_detail));
        failPending();
        // No load will report its end now.
        m_readyState = ReadyState::Complete;
        m_busy = false;
        leaveStarting();
        break;
    }
}

void HostedBrowser::leaveStarting()
{
    m_startDeadline->stop();
    QPointer<HostedBrowser> self(this);
    emit started();
    if (self)
        emit stateChanged();
}

void HostedBrowser::onEnded(const QString &why)
{
    if (m_phase == Phase::Refused)
        return;
    lose(why);
}

void HostedBrowser::lose(const QString &why)
{
    if (m_phase == Phase::Lost || m_phase == Phase::Refused)
        return;
    const bool wasStarting = m_phase == Phase::Starting;
    m_phase = Phase::Lost;
    m_detail = why;
    qWarning("Browser engine lost: %s", qPrintable(why));
    m_channel->kill();
    m_callDeadline->stop();
    m_startDeadline->stop();
    failPending();
    // No load will report its end now.
    m_readyState = ReadyState::Complete;
    m_busy = false;
    QPointer<HostedBrowser> self(this);
    if (wasStarting)
        emit started();
    if (self)
        emit stateChanged();
}

void HostedBrowser::failPending()
{
    // Later, from the event loop, as every answer comes: never from inside the call that failed.
    const QList<Pending> failed = m_pending.values();
    m_pending.clear();
    for (const Pending &pending : failed) {
        QMetaObject::invokeMethod(
            this, [this, pending] { deliver(pending, std::nullopt); }, Qt::QueuedConnection);
    }
}

void HostedBrowser::deliver(const Pending &pending, const std::optional<HostMessage> &answer)
{
    const std::optional<QString> text = answer ? answer->text() : std::nullopt;
    const bool done = answer && answer->done();
    switch (pending.operation) {
    case Operation::Title:
        emit titleRead(text);
        break;
    case Operation::Value:
        emit valueRead(pending.name, text);
        break;
    case Operation::Set:
        emit valueWritten(pending.name, done);
        break;
    case Operation::Click:
        emit clicked(pending.name, done);
        break;
    case Operation::Prepare:
    case Operation::Navigate:
    case Operation::ProxyLogin:
    case Operation::Unknown:
        break;
    }
}

void HostedBrowser::navigate(const QString &address)
{
    m_readyState = ReadyState::Loading;
    if (!usable()) {
        // As a load that started and failed at once, so that a caller waiting for it is not left waiting.
        m_busy = false;
        emit stateChanged();
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_readyState = ReadyState::Complete;
                emit stateChanged();
            },
            Qt::QueuedConnection);
        return;
    }
    // Sent at once, even while the host starts: it reads its input once its engine runs.
    m_navigateId = ++m_lastId;
    m_busy = true;
    m_failureCause.clear();
    m_proxyLogin.reset();
    m_channel->send(Request::toAddress(m_navigateId, Operation::Navigate, address));
    emit stateChanged();
}

void HostedBrowser::prepare(const QString &address)
{
    if (usable())
        m_channel->send(Request::toAddress(++m_lastId, Operation::Prepare, address));
}

void HostedBrowser::setProxyLogin(const QString &host, const QString &user, const QString &password)
{
    if (!usable())
        return;
    // Before the next navigation, which the host serves after it. The channel overwrites the line once
    // sent; the request's copy of the password is the caller's own (shared), which it overwrites.
    m_channel->send(Request::proxyLogin(++m_lastId, host, user, password));
}

void HostedBrowser::call(Request request)
{
    const Pending pending{request.operation, request.name};
    if (!usable()) {
        QMetaObject::invokeMethod(
            this, [this, pending] { deliver(pending, std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    request.id = ++m_lastId;
    m_pending.insert(request.id, pending);
    m_channel->send(request);
    // The host serves one request at a time; the deadline runs for the oldest one unanswered, and only
    // once the engine runs.
    if (m_phase == Phase::Ready && !m_callDeadline->isActive())
        m_callDeadline->start(CallDeadlineMs);
}

void HostedBrowser::readTitle()
{
    call(Request::onPage(Operation::Title));
}

void HostedBrowser::readValue(const QString &name)
{
    call(Request::onPage(Operation::Value, name));
}

void HostedBrowser::writeValue(const QString &name, const QString &value)
{
    call(Request::onPage(Operation::Set, name, value));
}

void HostedBrowser::click(const QString &name)
{
    call(Request::onPage(Operation::Click, name));
}

// --- starting hosts ---------------------------------------------------------------------------------

QString engineHostProgram(const QStringList &moduleFiles)
{
    for (const QString &file : moduleFiles) {
        const QFileInfo host(QFileInfo(file).dir(), QLatin1String(engine::HostProgramName));
        if (host.isFile() && host.isExecutable())
            return host.absoluteFilePath();
    }
    return QString();
}

EngineHostStarter::EngineHostStarter(QString program, QStringList moduleFiles)
    : m_program(std::move(program)), m_moduleFiles(std::move(moduleFiles))
{
}

EngineHostStarter::~EngineHostStarter()
{
    delete m_warm.data();
}

void EngineHostStarter::warm(const QString &address, const EngineUser &user)
{
    if ((m_warm && m_warm->usable()) || m_program.isEmpty() || !engineStartProblem(user).isEmpty())
        return;
    delete m_warm.data();
    m_warm = new HostedBrowser(m_program, m_moduleFiles);
    // The engine's first load costs several times a later one (it starts the page's process then):
    // that part is done now, while the user types.
    m_warm->prepare(address);
}

MadeBrowser EngineHostStarter::make(QObject *parent, const EngineUser &user)
{
    // Checked before any host starts: the engine would end the host at once, and the user learns more
    // from being told why.
    const QString refusal = engineStartProblem(user);
    if (!refusal.isEmpty())
        return {BrowserProblem::RunsAsRoot, refusal};
    if (m_program.isEmpty() || !QFileInfo(m_program).isExecutable())
        return {BrowserProblem::ModuleUnusable, QStringLiteral("no %1 beside the browser engine's module")
                                                    .arg(QLatin1String(engine::HostProgramName))};
    if (m_warm && m_warm->phase() == HostedBrowser::Phase::Refused) {
        const QString why = m_warm->detail();
        delete m_warm.data();
        return {BrowserProblem::ModuleUnusable, why};
    }
    if (!m_warm || !m_warm->usable()) {
        delete m_warm.data();
        m_warm = new HostedBrowser(m_program, m_moduleFiles);
    }
    HostedBrowser *browser = m_warm.data();
    m_warm.clear();
    browser->setParent(parent);
    return browser;
}

} // namespace tavik
