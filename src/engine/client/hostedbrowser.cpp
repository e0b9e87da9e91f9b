#include "engine/client/hostedbrowser.h"

#include "engine/client/hostchannel.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

namespace tavik {

using engine::HostMessage;
using engine::Operation;
using engine::Request;

HostedBrowser::HostedBrowser(const QString &program, const QStringList &moduleFiles, QObject *parent)
    : Browser(parent)
{
    // Every wait returns once the program is ending.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &HostedBrowser::stopWaits);
    m_channel = new HostChannel(program, moduleFiles, this);
    connect(m_channel, &HostChannel::received, this, &HostedBrowser::handle);
    connect(m_channel, &HostChannel::ended, this, &HostedBrowser::onEnded);
}

HostedBrowser::~HostedBrowser()
{
    stopWaits();
    // The channel lets the host go as it is deleted.
    disconnect(m_channel, nullptr, this, nullptr);
}

qint64 HostedBrowser::processId() const
{
    return m_channel->processId();
}

bool HostedBrowser::waitWhileStarting(int deadlineMs)
{
    if (m_phase != Phase::Starting)
        return true;
    bool timedOut = false;
    if (!waitUntil([this] { return m_phase != Phase::Starting; }, deadlineMs, &timedOut))
        return false;
    if (m_phase == Phase::Starting)
        lose(QStringLiteral("the browser engine did not start in time"));
    return true;
}

bool HostedBrowser::waitUntil(const std::function<bool()> &done, int deadlineMs, bool *timedOut)
{
    QPointer<HostedBrowser> self(this);
    QEventLoop loop;
    m_waits.append(&loop);
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(deadlineMs);
    while (!done() && deadline.isActive()) {
        const int code = loop.exec();
        if (!self)
            return false;
        // -1: the program is ending and quits every loop at once; the caller checks for it.
        if (code == -1)
            break;
    }
    m_waits.removeAll(nullptr);
    m_waits.removeAll(&loop);
    *timedOut = !deadline.isActive();
    return true;
}

void HostedBrowser::handle(const HostMessage &message)
{
    switch (message.kind) {
    case HostMessage::Kind::Answer:
        m_answers.insert(message.id, message);
        stopWaits();
        break;
    case HostMessage::Kind::State:
        if (message.after < m_navigateId)
            return;
        m_readyState = message.readyState;
        m_busy = message.busy;
        m_failureCause = message.detail;
        emit stateChanged();
        break;
    case HostMessage::Kind::Ready:
        if (m_phase == Phase::Starting)
            m_phase = Phase::Ready;
        m_module = message.module;
        stopWaits();
        break;
    case HostMessage::Kind::Refused:
        m_phase = Phase::Refused;
        m_detail = message.detail;
        stopWaits();
        break;
    }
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
    m_phase = Phase::Lost;
    m_detail = why;
    qWarning("Browser engine lost: %s", qPrintable(why));
    m_channel->kill();
    stopWaits();
    // No load will report its end now.
    m_readyState = 4;
    m_busy = false;
    emit stateChanged();
}

void HostedBrowser::stopWaits()
{
    for (const QPointer<QEventLoop> &loop : std::as_const(m_waits)) {
        if (loop)
            loop->quit();
    }
}

void HostedBrowser::send(const Request &request)
{
    m_channel->send(request);
}

void HostedBrowser::navigate2(const QString &address, qint16 /*flags*/)
{
    m_readyState = 1;
    if (m_phase != Phase::Ready) {
        // As a load that started and failed at once, so that a caller waiting for it is not left waiting.
        m_busy = false;
        emit stateChanged();
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_readyState = 4;
                emit stateChanged();
            },
            Qt::QueuedConnection);
        return;
    }
    m_navigateId = ++m_lastId;
    m_busy = true;
    m_failureCause.clear();
    send(Request::toAddress(m_navigateId, Operation::Navigate, address));
    emit stateChanged();
}

void HostedBrowser::prepare(const QString &address)
{
    // Sent at once, even while the host starts: it reads its input once its engine runs.
    if (usable())
        send(Request::toAddress(++m_lastId, Operation::Prepare, address));
}

std::optional<HostMessage> HostedBrowser::call(Request request)
{
    if (m_phase != Phase::Ready)
        return std::nullopt;
    const int id = ++m_lastId;
    request.id = id;
    send(request);

    bool timedOut = false;
    if (!waitUntil([this, id] { return m_answers.contains(id) || m_phase != Phase::Ready; }, CallDeadlineMs,
                   &timedOut))
        return std::nullopt;
    if (m_answers.contains(id))
        return m_answers.take(id);
    // A host that neither answers nor ends cannot be trusted with the next call.
    if (m_phase == Phase::Ready && timedOut)
        lose(QStringLiteral("the browser engine did not answer in time"));
    return std::nullopt;
}

std::optional<QString> HostedBrowser::documentTitle()
{
    const std::optional<HostMessage> answer = call(Request::onPage(Operation::Title));
    return answer ? answer->text() : std::nullopt;
}

std::optional<QString> HostedBrowser::elementValue(const QString &name)
{
    const std::optional<HostMessage> answer = call(Request::onPage(Operation::Value, name));
    return answer ? answer->text() : std::nullopt;
}

bool HostedBrowser::setElementValue(const QString &name, const QString &value)
{
    const std::optional<HostMessage> answer = call(Request::onPage(Operation::Set, name, value));
    return answer && answer->done();
}

bool HostedBrowser::click(const QString &name)
{
    const std::optional<HostMessage> answer = call(Request::onPage(Operation::Click, name));
    return answer && answer->done();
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
    if (!m_warm || !m_warm->usable()) {
        delete m_warm.data();
        m_warm = new HostedBrowser(m_program, m_moduleFiles);
    }
    QPointer<HostedBrowser> browser = m_warm;
    m_warm.clear();
    if (!browser->waitWhileStarting(StartDeadlineMs) || !browser)
        return {BrowserProblem::ModuleUnusable,
                QStringLiteral("the browser engine went away while starting")};
    if (browser->phase() == HostedBrowser::Phase::Refused) {
        const QString why = browser->detail();
        delete browser.data();
        return {BrowserProblem::ModuleUnusable, why};
    }
    browser->setParent(parent);
    return browser.data();
}

} // namespace tavik
