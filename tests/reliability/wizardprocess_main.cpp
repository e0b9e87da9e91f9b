// The real wizard as a process of its own, for tests that drive it from outside with real input and end
// it the hard way: the program's own platform (message boxes, clipboard, settings file, tray, launcher,
// end of program) and browser engine, built for the order service named on the command line.
//
//   wizardprocess --api HOST:PORT [--scheme http|https] [--module libtavik-engine.so] [--hold-completion 1]
//                 [--wait-limit MS]
//
// --hold-completion keeps the wizard between the order's acceptance and its completion for as long as
// the test needs: the timer's ticks after acceptance do not reach the wizard, so the completion never
// comes and any ending falls into that window whatever the machine's speed. --wait-limit replaces the
// order exchange's limit for one browser wait, for pages the engine takes long over.
// It says what happens as JSON lines on standard output: "shown", "step" (with the screen positions of
// the controls the user can reach), "browser" (the hidden page's loads: busy or not, and how many have
// started), "accepted" (the service confirmed the order), "capture", "tray",
// "message" (an open message box with its buttons), "released" (the wizard let its browser go), "quit"
// (the application is leaving its loop), "left loop" and "exited" (everything is destroyed, the
// application object and the engine hosts it ended last among it; with the process's dumpable setting).
// Lines on standard input: "session-end" makes the application ask the wizard to save its data as the
// session manager does when the desktop is logging out; "ping" is answered with "pong" by the event
// loop that runs (a message box's too); "dumpable" is answered with the process's dumpable setting.
#include "app/wizard.h"
#include "engine/client/hostedbrowser.h"
#include "engine/moduleloader.h"
#include "platform/qt/qtplatform.h"
#include "ui/proxylogindialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>
#include <QtGui/private/qguiapplication_p.h>
#include <cstdio>
#include <memory>
#include <optional>
#include <sys/prctl.h>
#include <unistd.h>

using namespace tavik;

namespace {

QElapsedTimer g_clock;

void say(QJsonObject line)
{
    line.insert(QStringLiteral("ms"), g_clock.elapsed());
    std::fputs(QJsonDocument(line).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QJsonArray centre(const QWidget *widget)
{
    const QPoint p = widget->mapToGlobal(widget->rect().center());
    return QJsonArray{p.x(), p.y()};
}

// Watches the wizard from its own timer, which also runs inside message boxes and order waits.
class Reporter : public QObject {
public:
    explicit Reporter(Wizard &wizard) : m_wizard(wizard)
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &Reporter::look);
        m_timer.start();
        m_wizard.window().installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            say({{"event", "close event"}, {"on", watched->metaObject()->className()}});
        return QObject::eventFilter(watched, event);
    }

private:
    void look()
    {
        WizardWindow &w = m_wizard.window();
        const WizardState &s = m_wizard.state();
        // Shown: on the screen, where the user (and the window manager's close box) can reach it.
        if (!m_shown && w.windowHandle() && w.windowHandle()->isExposed()) {
            m_shown = true;
            say({{"event", "shown"},
                 {"pid", qint64(::getpid())},
                 {"title", w.windowTitle()},
                 {"email", w.fields[Field::Email]->text()},
                 {"window", qint64(w.winId())}});
        }
        if (!m_shown)
            return;
        if (s.currentStep != m_step) {
            m_step = s.currentStep;
            QJsonObject at;
            const std::pair<Button, const char *> buttons[] = {{Button::Logo, "logo"},
                                                               {Button::Continue, "continue"},
                                                               {Button::Previous, "previous"},
                                                               {Button::Cancel, "cancel"},
                                                               {Button::Help, "help"}};
            for (const auto &[button, name] : buttons) {
                if (w.buttons[button]->isVisible())
                    at.insert(QLatin1String(name), centre(w.buttons[button]->widget()));
            }
            const std::pair<Field, const char *> fields[] = {{Field::Email, "email"},
                                                             {Field::Website, "website"},
                                                             {Field::Competitors, "competitors"},
                                                             {Field::OrderId, "id"},
                                                             {Field::Password, "password"}};
            for (const auto &[index, name] : fields) {
                QWidget *field = w.fields[index]->widget();
                if (field->isVisible())
                    at.insert(QLatin1String(name), centre(field));
            }
            say({{"event", "step"}, {"step", indexNumber(*m_step)}, {"at", at}});
        }
        if (s.competitorCount != m_captures) {
            m_captures = s.competitorCount;
            const QStringList lines = w.fields[Field::Competitors]->text().split(QStringLiteral("\r\n"));
            say({{"event", "capture"},
                 {"count", m_captures},
                 {"lines", int(lines.size())},
                 {"last", lines.last()}});
        }
        if (m_hadBrowser && !m_wizard.hasBrowser())
            say({{"event", "released"}});
        m_hadBrowser = m_wizard.hasBrowser();
        if (m_wizard.hasBrowser() && m_wizard.browser() != m_watched) {
            // Followed by its own news as well as by the timer: the exchange goes from the form's
            // load to the order's in less than a tick, and a load missed is a load never counted.
            if (m_watched)
                disconnect(m_watched, nullptr, this, nullptr);
            m_watched = m_wizard.browser();
            connect(m_watched, &Browser::stateChanged, this, &Reporter::lookAtLoads);
        }
        lookAtLoads();
        if (s.orderAccepted != m_accepted) {
            m_accepted = s.orderAccepted;
            say({{"event", "accepted"}, {"accepted", m_accepted}});
        }
        if (s.trayShown != m_tray) {
            m_tray = s.trayShown;
            say({{"event", "tray"}, {"shown", m_tray}});
        }
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box && box != m_box && box->isVisible()) {
            m_box = box;
            QJsonObject buttons;
            for (QAbstractButton *button : box->buttons())
                buttons.insert(button->text().remove(QLatin1Char('&')), centre(button));
            say({{"event", "message"},
                 {"title", box->windowTitle()},
                 {"text", box->text()},
                 {"buttons", buttons}});
        }
    }

    // Loads of the hidden page: the first busy one is the form's, the second the order's.
    void lookAtLoads()
    {
        if (!m_shown || !m_wizard.hasBrowser())
            return;
        const bool busy = m_wizard.browser()->busy();
        if (busy != m_busy) {
            m_busy = busy;
            if (busy)
                ++m_loads;
            say({{"event", "browser"}, {"busy", busy}, {"load", m_loads}});
        }
    }

    Wizard &m_wizard;
    QTimer m_timer;
    QPointer<Browser> m_watched;
    bool m_shown = false;
    std::optional<Page> m_step;
    int m_captures = 0;
    bool m_tray = false;
    bool m_accepted = false;
    bool m_busy = false;
    bool m_hadBrowser = false;
    int m_loads = 0;
    QPointer<QMessageBox> m_box;
};

} // namespace

int main(int argc, char *argv[])
{
    g_clock.start();
    WizardConfig config{QStringLiteral("tavik.example"), QStringLiteral("www.tavik.example"), QString(),
                        QStringLiteral("http")};
    QString module;
    bool holdCompletion = false;
    int waitLimitMs = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QByteArray option = argv[i];
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (option == "--api")
            config.apiHost = value;
        else if (option == "--scheme")
            config.apiScheme = value;
        else if (option == "--module")
            module = value;
        else if (option == "--hold-completion")
            holdCompletion = value == QLatin1String("1");
        else if (option == "--wait-limit")
            waitLimitMs = value.toInt();
    }

    // As the program starts: no arguments reach the toolkit, and the wizard decides when it ends.
    int toolkitArgc = 1;
    // Gone before "exited" is said: the hosts the wizard let go end with it at the latest.
    auto app = std::make_unique<QApplication>(toolkitArgc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavik Wizard"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(app.get(), &QCoreApplication::aboutToQuit, [] { say({{"event", "quit"}}); });

    auto input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(input.get(), &QSocketNotifier::activated, [&input, &pending] {
        char chunk[256];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            input->setEnabled(false);
            return;
        }
        pending.append(chunk, qsizetype(n));
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            // What Qt does when the session manager asks the application to save its data.
            if (line == "session-end")
                static_cast<QGuiApplicationPrivate *>(QObjectPrivate::get(qApp))->commitData();
            else if (line == "ping")
                say({{"event", "pong"}});
            else if (line == "dumpable")
                say({{"event", "dumpable"}, {"dumpable", ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0)}});
        }
    });

    {
        QtPlatform qtPlatform;
        Platform platform = qtPlatform.platform();
        // As the program asks for a proxy's login.
        DialogProxyLogin proxyLogin;
        platform.proxyLogin = &proxyLogin;
        // The engine runs as the program runs it, in its host process; only the module the host loads is
        // the test's (the one beside the test's build of the program).
        EngineHostStarter engine(engineHostProgram({module}), {module});
        if (!module.isEmpty()) {
            platform.createBrowser = [&engine](QObject *parent) { return engine.make(parent); };
            platform.warmBrowser = [&engine](const QString &address) { engine.warm(address); };
        }
        Wizard wizard(config, platform);
        if (waitLimitMs > 0)
            wizard.exchange().setWaitLimitMs(waitLimitMs);
        if (holdCompletion) {
            TimerControl &timer = *wizard.window().timer;
            timer.onTick = [&wizard, tick = timer.onTick] {
                if (!(wizard.state().orderAccepted && wizard.state().currentStep == Page::Analysing))
                    tick();
            };
        }
        Reporter reporter(wizard);
        wizard.show();
        const int status = app->exec();
        say({{"event", "left loop"}, {"status", status}});
    }
    input.reset();
    app.reset();
    say({{"event", "exited"}, {"dumpable", ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0)}});
    return 0;
}
