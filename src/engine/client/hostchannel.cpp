#include "engine/client/hostchannel.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QTimer>

namespace tavik {

using engine::HostMessage;

namespace {

// A host told to end leaves its engine's processes tidily in well under a second; one that does not
// within this is killed.
constexpr int EndGraceMs = 10000;

} // namespace

HostChannel::HostChannel(const QString &program, const QStringList &arguments, QObject *parent)
    : QObject(parent), m_process(new QProcess(this))
{
    // The engine's messages go where the wizard's go; its standard output is the host's channel.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The page is never shown: the host needs no display of its own, nor the display's OpenGL (whose
    // driver would only cost memory in the process that holds the password).
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_QPA_OFFSCREEN_NO_GLX"), QStringLiteral("1"));
    m_process->setProcessEnvironment(environment);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &HostChannel::onOutput);
    connect(m_process, &QProcess::finished, this, &HostChannel::onFinished);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            onFinished();
    });
    m_process->start(program, arguments);
}

HostChannel::~HostChannel()
{
    if (m_process->state() == QProcess::NotRunning)
        return;
    // The host ends once its input does; it is not waited for here. It goes on its own, with the
    // application object at the latest, and is killed if it lingers.
    QProcess *going = m_process;
    disconnect(going, nullptr, this, nullptr);
    going->setParent(QCoreApplication::instance());
    going->closeWriteChannel();
    connect(going, &QProcess::finished, going, &QObject::deleteLater);
    QTimer::singleShot(EndGraceMs, going, &QProcess::kill);
}

qint64 HostChannel::processId() const
{
    return m_process->processId();
}

bool HostChannel::running() const
{
    return m_process->state() != QProcess::NotRunning;
}

void HostChannel::send(const engine::Request &request)
{
    m_process->write(engine::encode(request));
}

void HostChannel::kill()
{
    if (running())
        m_process->kill();
}

void HostChannel::onOutput()
{
    m_input += m_process->readAllStandardOutput();
    const QList<HostMessage> messages = engine::takeHostMessages(m_input);
    QPointer<HostChannel> self(this);
    for (const HostMessage &message : messages) {
        emit received(message);
        if (!self)
            return;
    }
}

void HostChannel::onFinished()
{
    emit ended(m_process->error() == QProcess::FailedToStart
                   ? m_process->program() + QStringLiteral(": ") + m_process->errorString()
                   : QStringLiteral("the browser engine's host ended"));
}

} // namespace tavik
