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
    // One request at a time: a read of the page waits for the engine, and requests that arrive
    // meanwhile queue behind it.
    void serve();
    void answer(engine::Request request);
    void sendState();
    void send(const engine::HostMessage &message);

    int m_channel;
    QSocketNotifier m_reader;
    engine::LineBuffer m_buffer;
    QQueue<engine::Request> m_requests;
    bool m_serving = false;
    int m_current = 0;
    QPointer<Browser> m_browser;
    ProcessSecretGuard m_secrets;
};

} // namespace tavik
