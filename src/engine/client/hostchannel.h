// The wizard's end of the channel to an engine host: it starts the host program, sends it requests and
// reads its messages line by line, and lets it go when the wizard is done with it.
#pragma once

#include "engine/protocol.h"
#include "platform/services.h"

#include <QObject>
#include <QProcessEnvironment>
#include <QStringList>

#include <functional>
#include <memory>

class QProcess;
class QSocketNotifier;

namespace tavik {

class HostChannel : public QObject {
    Q_OBJECT
public:
    // Starts `program` with `arguments` and returns at once.
    HostChannel(const QString &program, const QStringList &arguments, QObject *parent = nullptr);
    // Tells the host to end and lets it go; one that does not end by itself soon is killed.
    ~HostChannel() override;

    // The host's process id; 0 once it has ended.
    qint64 processId() const;
    bool running() const;
    void send(const engine::Request &request);
    // Ends the host at once; ended() follows.
    void kill();

    // What the host's environment holds of `wizard`'s: what it needs to run and to reach the service
    // (display, session, locale, folders, proxies, the sandbox switch), and nothing that would open the
    // engine to others (a debugging port, switches of the user's for the engine).
    static QProcessEnvironment hostEnvironment(const QProcessEnvironment &wizard);
    // A guard held for the program from each host's start until it has ended: the host holds the
    // password while it runs, and the wizard must not be readable while it could read the channel.
    // Process-wide, as what it guards is; none by default.
    static void setHoldWhileRunning(std::function<std::unique_ptr<SecretGuard>()> makeGuard);

signals:
    // One message of the host. A listener may delete the channel from here: no further message of
    // the same read is delivered then.
    void received(const engine::HostMessage &message);
    // The host ended, or could not be started, or broke the protocol; `why` says which.
    void ended(const QString &why);

private:
    void onReadable();
    void onWritable();
    void onFinished();
    // Closes the wizard's end: the host reads the end of its input and ends.
    void closeChannel();
    void lose(const QString &why);

    QProcess *m_process = nullptr;
    int m_channel = -1;
    QSocketNotifier *m_reader = nullptr;
    QSocketNotifier *m_writer = nullptr;
    engine::LineBuffer m_input;
    QByteArray m_output;
    bool m_ended = false;
};

} // namespace tavik
