#include "engine/host/hostserver.h"

#include "engine/moduleloader.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace tavik {

using engine::HostMessage;
using engine::Operation;
using engine::Request;

HostServer::HostServer(int channel) : m_channel(channel), m_reader(channel, QSocketNotifier::Read)
{
    connect(&m_reader, &QSocketNotifier::activated, this, &HostServer::onInput);
}

HostServer::~HostServer()
{
    // The requests still queued may hold what the user typed.
    for (engine::Request &request : m_requests) {
        if (request.value.isDetached())
            request.value.fill(QChar(0));
    }
}

bool HostServer::start(const QStringList &moduleFiles)
{
    const MadeBrowser made = startEngine(this, moduleFiles);
    if (!made.browser) {
        send(HostMessage::refused(made.detail));
        return false;
    }
    m_browser = made.browser;
    connect(m_browser, &Browser::stateChanged, this, &HostServer::sendState);
    connect(m_browser, &Browser::titleRead, this,
            [this](const std::optional<QString> &title) { finish(HostMessage::answer(m_awaited, title)); });
    connect(m_browser, &Browser::valueRead, this,
            [this](const QString &, const std::optional<QString> &value) {
                finish(HostMessage::answer(m_awaited, value));
            });
    connect(m_browser, &Browser::valueWritten, this,
            [this](const QString &, bool done) { finish(HostMessage::answer(m_awaited, done)); });
    connect(m_browser, &Browser::clicked, this,
            [this](const QString &, bool done) { finish(HostMessage::answer(m_awaited, done)); });
    // From here on the host holds what the user writes into the form, the password among it: no core
    // file, and no other process of the user may read its memory. (The engine's sandbox is set up by
    // now; it needs the process dumpable while it starts.) The host holds it until it ends.
    m_secrets.setHoldingSecret(true);
    send(HostMessage::ready(loadedEngineModule()));
    return true;
}

void HostServer::onInput()
{
    char chunk[65536];
    const ssize_t got = ::read(m_channel, chunk, sizeof chunk);
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (got <= 0) {
        // The wizard let the engine go, or ended itself.
        m_reader.setEnabled(false);
        QCoreApplication::quit();
        return;
    }
    const bool fits = m_buffer.append(chunk, got);
    ::explicit_bzero(chunk, size_t(got));
    if (!fits) {
        // No wizard sends that: whoever does is not one.
        m_reader.setEnabled(false);
        QCoreApplication::quit();
        return;
    }
    QByteArray lines = m_buffer.takeLines();
    m_requests.append(engine::takeRequests(lines));
    engine::wipe(lines);
    serve();
}

void HostServer::serve()
{
    if (m_serving)
        return;
    m_serving = true;
    while (m_awaited == 0 && !m_requests.isEmpty() && m_browser) {
        Request request = m_requests.dequeue();
        if (!begin(request))
            m_awaited = request.id;
        // The request's copy of a written value goes now; the page has its own.
        if (request.value.isDetached())
            request.value.fill(QChar(0));
    }
    m_serving = false;
}

bool HostServer::begin(const Request &request)
{
    m_current = request.id;
    switch (request.operation) {
    case Operation::Prepare:
        m_browser->prepare(request.address);
        return true;
    case Operation::Navigate:
        m_browser->navigate(request.address);
        sendState();
        return true;
    case Operation::Title:
        m_browser->readTitle();
        return false;
    case Operation::Value:
        m_browser->readValue(request.name);
        return false;
    case Operation::Set:
        m_browser->writeValue(request.name, request.value);
        return false;
    case Operation::Click:
        m_browser->click(request.name);
        return false;
    case Operation::ProxyLogin:
        // The engine's Browser keeps its own copy for this host's run; the request's goes in serve().
        m_browser->setProxyLogin(request.address, request.name, request.value);
        return true;
    case Operation::Unknown:
        send(HostMessage::answer(request.id, std::optional<QString>()));
        return true;
    }
    return true;
}

void HostServer::finish(const HostMessage &answer)
{
    if (m_awaited == 0)
        return;
    m_awaited = 0;
    send(answer);
    serve();
}

void HostServer::sendState()
{
    if (!m_browser)
        return;
    send(HostMessage::state(int(m_browser->readyState()), m_browser->busy(), m_current,
                            m_browser->failureCause(), m_browser->proxyLoginWanted()));
}

void HostServer::send(const HostMessage &message)
{
    QByteArray line = engine::encode(message);
    // A value too long for the channel is refused: the read answers null, as for no value at all.
    if (line.size() > engine::MaxLineBytes) {
        engine::wipe(line);
        line = engine::encode(HostMessage::answer(message.id, std::optional<QString>()));
    }
    qsizetype done = 0;
    while (done < line.size()) {
        const ssize_t wrote =
            ::send(m_channel, line.constData() + done, size_t(line.size() - done), MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            // Nobody reads any more: the wizard is gone.
            QCoreApplication::quit();
            break;
        }
        done += wrote;
    }
    engine::wipe(line);
}

} // namespace tavik
