// The host's side of the channel: it starts the engine from the first usable module and serves one
// Browser over the wizard's requests, one at a time, until the channel ends.
#pragma once

#include "engine/protocol.h"
#include "platform/browser.h"
#include "platform/linux/secretguard.h"

#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QSocketNotifier>
#include <QStringList>

namespace tavik {

class HostServer : public QObject {
public:
    // Reads requests from the socket `channel` and writes messages to it.
    explicit HostServer(int channel);
    ~HostServer() override;

    // Starts the engine, and tells the wizard whether it runs. False when it does not (the host ends).
    bool start(const QStringList &moduleFiles);

private:
    void onInput();
    // One request at a time: a read of the page waits for the engine's result, and requests that
    // arrive meanwhile queue behind it.
    void serve();
    // Starts serving `request`; false when it is answered once the engine's result comes.
    bool begin(const engine::Request &request);
    // The engine's result for the request being served: sent, and the next one begins.
    void finish(const engine::HostMessage &answer);
    void sendState();
    void send(const engine::HostMessage &message);

    int m_channel;
    QSocketNotifier m_reader;
    engine::LineBuffer m_buffer;
    QQueue<engine::Request> m_requests;
    bool m_serving = false;
    int m_current = 0;
    int m_awaited = 0; // the request whose result the engine owes; 0: none
    QPointer<Browser> m_browser;
    ProcessSecretGuard m_secrets;
};

} // namespace tavik
