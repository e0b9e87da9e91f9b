// The wizard's end of the channel to an engine host: it starts the host program, sends it requests and
// reads its messages line by line, and lets it go when the wizard is done with it.
#pragma once

#include "engine/protocol.h"

#include <QObject>
#include <QStringList>

class QProcess;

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

signals:
    // One message of the host. A listener may delete the channel from here: no further message of
    // the same read is delivered then.
    void received(const engine::HostMessage &message);
    // The host ended, or could not be started; `why` says which.
    void ended(const QString &why);

private:
    void onOutput();
    void onFinished();

    QProcess *m_process = nullptr;
    QByteArray m_input;
};

} // namespace tavik
