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
    while (!m_requests.isEmpty() && m_browser)
        answer(m_requests.dequeue());
    m_serving = false;
}

void HostServer::answer(Request request)
{
    m_current = request.id;
    switch (request.operation) {
    case Operation::Prepare:
        m_browser->prepare(request.address);
        return;
    case Operation::Navigate:
        m_browser->navigate2(request.address, 0);
        sendState();
        return;
    case Operation::Title:
        send(HostMessage::answer(request.id, m_browser->documentTitle()));
        return;
    case Operation::Value:
        send(HostMessage::answer(request.id, m_browser->elementValue(request.name)));
        return;
    case Operation::Set: {
        send(HostMessage::answer(request.id, m_browser->setElementValue(request.name, request.value)));
        // The request's copy of the value goes now; the page has its own.
        if (request.value.isDetached())
            request.value.fill(QChar(0));
        return;
    }
    case Operation::Click:
        send(HostMessage::answer(request.id, m_browser->click(request.name)));
        return;
    case Operation::Unknown:
        send(HostMessage::answer(request.id, std::optional<QString>()));
        return;
    }
}

void HostServer::sendState()
{
    if (!m_browser)
        return;
    send(
        HostMessage::state(m_browser->readyState(), m_browser->busy(), m_current, m_browser->failureCause()));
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
