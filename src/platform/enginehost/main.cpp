// tavik-engine-host: the browser engine in a process of its own. The wizard starts it beside the
// engine's module with the module files to try as arguments, and speaks to it over its standard input
// and output (platform/qt/enginehostprotocol.h). It ends when its input does.
#include "platform/qt/enginehostprotocol.h"
#include "platform/qt/enginemodule.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QQueue>
#include <QSocketNotifier>

#include <cerrno>
#include <unistd.h>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

using namespace tavik;

namespace {

class Host : public QObject {
public:
    Host(int input, int output) : m_input(input), m_output(output), m_reader(input, QSocketNotifier::Read)
    {
        connect(&m_reader, &QSocketNotifier::activated, this, &Host::onInput);
    }

    bool start(const QStringList &moduleFiles)
    {
        const MadeBrowser made = startEngine(this, moduleFiles);
        if (!made.browser) {
            send(
                {{QLatin1String("event"), QLatin1String("refused")}, {QLatin1String("detail"), made.detail}});
            return false;
        }
        m_browser = made.browser;
        connect(m_browser, &Browser::stateChanged, this, &Host::sendState);
#ifdef Q_OS_LINUX
        // From here on the host holds what the user writes into the form, the password among it: no core
        // file, and no other process of the user may read its memory. (The engine's sandbox is set up
        // by now; it needs the process dumpable while it starts.)
        ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
        send({{QLatin1String("event"), QLatin1String("ready")},
              {QLatin1String("module"), loadedEngineModule()}});
        return true;
    }

private:
    void onInput()
    {
        char chunk[65536];
        const ssize_t got = ::read(m_input, chunk, sizeof chunk);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (got <= 0) {
            // The wizard let the engine go, or ended itself.
            m_reader.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        m_buffer.append(chunk, got);
        m_requests.append(enginehost::takeMessages(m_buffer));
        serve();
    }

    // One request at a time: a read of the page waits for the engine, and requests that arrive meanwhile
    // queue behind it.
    void serve()
    {
        if (m_serving)
            return;
        m_serving = true;
        while (!m_requests.isEmpty() && m_browser)
            answer(m_requests.dequeue());
        m_serving = false;
    }

    void answer(const QJsonObject &request)
    {
        const int id = request.value(QLatin1String("id")).toInt();
        const QString op = request.value(QLatin1String("op")).toString();
        const QString name = request.value(QLatin1String("name")).toString();
        m_current = id;
        QJsonValue result;
        if (op == QLatin1String("prepare")) {
            m_browser->prepare(request.value(QLatin1String("address")).toString());
            return;
        } else if (op == QLatin1String("navigate")) {
            m_browser->navigate2(request.value(QLatin1String("address")).toString(), 0);
            sendState();
            return;
        } else if (op == QLatin1String("title")) {
            result = text(m_browser->documentTitle());
        } else if (op == QLatin1String("value")) {
            result = text(m_browser->elementValue(name));
        } else if (op == QLatin1String("set")) {
            result = m_browser->setElementValue(name, request.value(QLatin1String("value")).toString());
        } else if (op == QLatin1String("click")) {
            result = m_browser->click(name);
        }
        send({{QLatin1String("id"), id}, {QLatin1String("result"), result}});
    }

    static QJsonValue text(const std::optional<QString> &value)
    {
        return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
    }

    void sendState()
    {
        if (!m_browser)
            return;
        send({{QLatin1String("event"), QLatin1String("state")},
              {QLatin1String("ready"), m_browser->readyState()},
              {QLatin1String("busy"), m_browser->busy()},
              {QLatin1String("after"), m_current}});
    }

    void send(const QJsonObject &message)
    {
        const QByteArray line = enginehost::encode(message);
        qsizetype done = 0;
        while (done < line.size()) {
            const ssize_t wrote = ::write(m_output, line.constData() + done, size_t(line.size() - done));
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0) {
                // Nobody reads any more: the wizard is gone.
                QCoreApplication::quit();
                return;
            }
            done += wrote;
        }
    }

    int m_input;
    int m_output;
    QSocketNotifier m_reader;
    QByteArray m_buffer;
    QQueue<QJsonObject> m_requests;
    bool m_serving = false;
    int m_current = 0;
    QPointer<Browser> m_browser;
};

} // namespace

int main(int argc, char *argv[])
{
    // The channel to the wizard is a copy of standard output; standard output itself goes where standard
    // error goes, so that nothing the engine or a library prints can ever be taken for a message.
    const int output = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    if (output < 0)
        return 2;

    // Nobody ever sees this engine's page, so it draws without the graphics card: no GPU thread, no
    // graphics driver loaded into the process holding the password (less memory, and a faulty driver
    // cannot take the order down with it).
    QByteArray chromiumFlags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    chromiumFlags.append(chromiumFlags.isEmpty() ? "--disable-gpu" : " --disable-gpu");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", chromiumFlags);

    QGuiApplication app(argc, argv);
    // The engine describes its graphics set-up when it starts; that is for its developers, not ours.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    QStringList moduleFiles = QCoreApplication::arguments();
    moduleFiles.removeFirst();
    Host host(STDIN_FILENO, output);
    if (!host.start(moduleFiles))
        return 1;
    const int status = app.exec();
    return status;
}
