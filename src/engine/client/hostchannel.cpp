#include "engine/client/hostchannel.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavik {

using engine::HostMessage;

namespace {

// A host told to end leaves its engine's processes tidily in well under a second; one that does not
// within this is killed.
constexpr int EndGraceMs = 10000;
// One read; a line longer than this arrives over several, each looked at once.
constexpr qsizetype ReadChunkBytes = 256 * 1024;
// Reads per wake-up: a host that floods the channel still leaves the wizard's other events their turn.
constexpr int ReadsPerWake = 16;

// What the host takes from the wizard's environment, by name and by prefix.
const char *const PassedVariables[] = {
    "HOME", "USER", "LOGNAME", "PATH", "TMPDIR", "TZ", "LANG", "LANGUAGE",
    // The session: the host draws offscreen, but the engine still asks the desktop (fonts, and the
    // proxies of the desktop's settings, which it finds by the desktop's name).
    "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "FONTCONFIG_FILE",
    "FONTCONFIG_PATH", "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID", "KDE_FULL_SESSION",
    "KDE_SESSION_VERSION", "KDEHOME",
    // Where GNOME's settings are kept (its proxy among them), when not in the user's usual database.
    "GSETTINGS_BACKEND",
    // The network's proxies, as the wizard would use them.
    "http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "no_proxy", "auto_proxy", "HTTP_PROXY",
    "HTTPS_PROXY", "FTP_PROXY", "ALL_PROXY", "NO_PROXY", "SOCKS_SERVER", "SOCKS_VERSION",
    // Where the system's certificates are, for the service's own certificate.
    "SSL_CERT_DIR", "SSL_CERT_FILE",
    // Where the engine finds its own files, and the user's decision about its sandbox.
    "QTWEBENGINE_RESOURCES_PATH", "QTWEBENGINE_LOCALES_PATH", "QTWEBENGINE_DISABLE_SANDBOX",
    // A sanitizer build's settings, and the mark by which the tests follow a wizard's processes.
    "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TAVIK_TEST_PROCESS"};
const char *const PassedPrefixes[] = {"LC_", "XDG_"};

std::function<std::unique_ptr<SecretGuard>()> &holdMaker()
{
    static std::function<std::unique_ptr<SecretGuard>()> maker;
    return maker;
}

// Holds a guard from a host's start until the host has ended: a child of the host's process object,
// which outlives the channel when the wizard lets a host go.
class RunningHold : public QObject {
public:
    RunningHold(std::unique_ptr<SecretGuard> guard, QObject *parent)
        : QObject(parent), m_guard(std::move(guard))
    {
        m_guard->setHoldingSecret(true);
    }
    ~RunningHold() override { release(); }
    void release()
    {
        if (m_guard)
            m_guard->setHoldingSecret(false);
        m_guard.reset();
    }

private:
    std::unique_ptr<SecretGuard> m_guard;
};

} // namespace

HostChannel::HostChannel(const QString &program, const QStringList &arguments, QObject *parent)
    : QObject(parent), m_process(new QProcess(this))
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        const QString why = QStringLiteral("no channel to the browser engine's host: ") +
                            QString::fromLocal8Bit(std::strerror(errno));
        QMetaObject::invokeMethod(
            this, [this, why] { lose(why); }, Qt::QueuedConnection);
        return;
    }
    m_channel = ends[0];
    const int hostEnd = ends[1];
    ::fcntl(m_channel, F_SETFL, ::fcntl(m_channel, F_GETFL) | O_NONBLOCK);
    m_reader = new QSocketNotifier(m_channel, QSocketNotifier::Read, this);
    m_writer = new QSocketNotifier(m_channel, QSocketNotifier::Write, this);
    m_writer->setEnabled(false);
    connect(m_reader, &QSocketNotifier::activated, this, &HostChannel::onReadable);
    connect(m_writer, &QSocketNotifier::activated, this, &HostChannel::onWritable);

    // The host's end is the one descriptor it inherits besides its standard ones; its input is empty,
    // and what it prints goes where the wizard's output goes.
    m_process->setChildProcessModifier([hostEnd] { ::fcntl(hostEnd, F_SETFD, 0); });
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    m_process->setProcessEnvironment(hostEnvironment(QProcessEnvironment::systemEnvironment()));
    connect(m_process, &QProcess::finished, this, &HostChannel::onFinished);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            onFinished();
    });
    if (holdMaker()) {
        auto *hold = new RunningHold(holdMaker()(), m_process);
        connect(m_process, &QProcess::finished, hold, &RunningHold::release);
        connect(m_process, &QProcess::errorOccurred, hold, [hold](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                hold->release();
        });
    }
    m_process->start(program, QStringList{QLatin1String(engine::ChannelArgument) + QString::number(hostEnd)} +
                                  arguments);
    ::close(hostEnd);
}

HostChannel::~HostChannel()
{
    // The host ends once its input does; it is not waited for here. It goes on its own, with the
    // application object at the latest, and is killed if it lingers.
    closeChannel();
    engine::wipe(m_output);
    if (m_process->state() == QProcess::NotRunning)
        return;
    QProcess *going = m_process;
    disconnect(going, nullptr, this, nullptr);
    going->setParent(QCoreApplication::instance());
    connect(going, &QProcess::finished, going, &QObject::deleteLater);
    QTimer::singleShot(EndGraceMs, going, &QProcess::kill);
}

QProcessEnvironment HostChannel::hostEnvironment(const QProcessEnvironment &wizard)
{
    QProcessEnvironment host;
    const QStringList names = wizard.keys();
    for (const QString &name : names) {
        bool passed = false;
        for (const char *variable : PassedVariables)
            passed |= name == QLatin1String(variable);
        for (const char *prefix : PassedPrefixes)
            passed |= name.startsWith(QLatin1String(prefix));
        if (passed)
            host.insert(name, wizard.value(name));
    }
    // The engine's switches are the host's own; of the user's, only the sandbox's is honoured.
    const QStringList flags = wizard.value(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"))
                                  .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (flags.contains(QLatin1String("--no-sandbox")))
        host.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    // The page is never shown: the host needs no display of its own, nor the display's OpenGL (whose
    // driver would only cost memory in the process that holds the password).
    host.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    host.insert(QStringLiteral("QT_QPA_OFFSCREEN_NO_GLX"), QStringLiteral("1"));
    return host;
}

void HostChannel::setHoldWhileRunning(std::function<std::unique_ptr<SecretGuard>()> makeGuard)
{
    holdMaker() = std::move(makeGuard);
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
    if (m_channel < 0 || m_ended)
        return;
    QByteArray line = engine::encode(request);
    m_output.append(line);
    engine::wipe(line);
    onWritable();
}

void HostChannel::onWritable()
{
    if (m_channel < 0)
        return;
    qsizetype done = 0;
    bool full = false;
    while (done < m_output.size()) {
        // No SIGPIPE: a host that went away ends in onFinished(), not the wizard with it.
        const ssize_t wrote =
            ::send(m_channel, m_output.constData() + done, size_t(m_output.size() - done), MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR)
            continue;
        full = wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        if (wrote <= 0)
            break;
        done += wrote;
    }
    // What is sent goes, overwritten; the rest moves to the front.
    if (done == m_output.size()) {
        engine::wipe(m_output);
        m_writer->setEnabled(false);
        return;
    }
    char *data = m_output.data();
    const qsizetype rest = m_output.size() - done;
    std::memmove(data, data + done, size_t(rest));
    ::explicit_bzero(data + rest, size_t(done));
    m_output.truncate(rest);
    // Broken otherwise: the host is going, and its end says so.
    m_writer->setEnabled(full);
}

void HostChannel::kill()
{
    if (running())
        m_process->kill();
}

void HostChannel::onReadable()
{
    QPointer<HostChannel> self(this);
    QByteArray chunk(ReadChunkBytes, Qt::Uninitialized);
    for (int reads = 0; reads < ReadsPerWake && m_channel >= 0 && !m_ended; ++reads) {
        const ssize_t got = ::read(m_channel, chunk.data(), size_t(chunk.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        if (got == 0) {
            // The host closed its end; its process's end follows.
            m_reader->setEnabled(false);
            break;
        }
        const bool fits = m_input.append(chunk.constData(), got);
        ::explicit_bzero(chunk.data(), size_t(got));
        if (!fits) {
            lose(QStringLiteral("the browser engine's host sent a message over %1 MiB")
                     .arg(engine::MaxLineBytes / (1024 * 1024)));
            return;
        }
        QByteArray lines = m_input.takeLines();
        const QList<HostMessage> messages = engine::takeHostMessages(lines);
        engine::wipe(lines);
        for (const HostMessage &message : messages) {
            emit received(message);
            if (!self)
                return;
        }
    }
}

void HostChannel::onFinished()
{
    if (m_ended)
        return;
    // What the host said before it ended comes first (why it refused to start, say).
    QPointer<HostChannel> self(this);
    while (m_reader && m_reader->isEnabled() && !m_ended && self) {
        char probe;
        if (::recv(m_channel, &probe, 1, MSG_PEEK | MSG_DONTWAIT) <= 0)
            break;
        onReadable();
    }
    if (!self || m_ended)
        return;
    m_ended = true;
    emit ended(m_process->error() == QProcess::FailedToStart
                   ? m_process->program() + QStringLiteral(": ") + m_process->errorString()
                   : QStringLiteral("the browser engine's host ended"));
}

void HostChannel::lose(const QString &why)
{
    if (m_ended)
        return;
    m_ended = true;
    closeChannel();
    kill();
    emit ended(why);
}

void HostChannel::closeChannel()
{
    delete m_reader;
    m_reader = nullptr;
    delete m_writer;
    m_writer = nullptr;
    if (m_channel >= 0)
        ::close(m_channel);
    m_channel = -1;
}

} // namespace tavik
