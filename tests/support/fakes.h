// Scripted stand-ins for the outside world, for tests only.
#pragma once

#include "app/wizard.h"
#include "model/config.h"
#include "platform/platform.h"

#include <QHash>
#include <QList>
#include <QQueue>
#include <functional>
#include <map>
#include <memory>

namespace tavik {
class EngineHostStarter;
}

namespace tavik::test {

// Answers questions from a queue (OK when empty) and records every question.
class FakeMessageBox : public MessageBoxService {
public:
    struct Question {
        QString text;
        MessageButtons buttons;
        QString title;
        QString details;
    };
    MessageAnswer show(const QString &text, MessageButtons buttons, const QString &title) override;
    MessageAnswer showWithDetails(const QString &text, MessageButtons buttons, const QString &title,
                                  const QString &details) override;

    void setNextAnswer(MessageAnswer answer) { answers.enqueue(answer); }
    QQueue<MessageAnswer> answers;
    QList<Question> asked;
    // Runs while the box "is open", before it answers (to resize or tick meanwhile, say).
    std::function<void(const Question &)> whileOpen;
};

// Answers a proxy's login questions from a queue (Cancel when empty) and records every question.
class FakeProxyLogin : public ProxyLoginService {
public:
    struct Question {
        QString proxyHost;
        bool refused = false;
    };
    std::optional<ProxyLogin> ask(const QString &proxyHost, bool refused) override;

    QQueue<std::optional<ProxyLogin>> answers;
    QList<Question> asked;
};

class MemorySettings : public SettingsStore {
public:
    QString read(const QString &application, const QString &section, const QString &key,
                 const QString &defaultValue) override;
    void write(const QString &application, const QString &section, const QString &key,
               const QString &value) override;
    QString value(const QString &key) const
    {
        return values.value(QStringLiteral("Tavik Wizard/Menu/") + key);
    }
    void setValue(const QString &key, const QString &v)
    {
        values.insert(QStringLiteral("Tavik Wizard/Menu/") + key, v);
    }

    QHash<QString, QString> values;
    QList<QString> writes;
};

class RecordingLauncher : public Launcher {
public:
    void open(const QString &address) override { opened.append(address); }
    QList<QString> opened;
};

// Pumps for real, but ending only records the wish.
class FakeAppControl : public AppControl {
public:
    void pumpEvents() override;
    void endNow() override;
    bool ending() const override { return endCount > 0; }

    int pumps = 0;
    int waitingPumps = 0; // turns of WizardFixture::waitForExchange()
    int endCount = 0;
    std::function<void()> onPump;
};

class FakeClipboard : public ClipboardService {
public:
    ClipboardRead text() override
    {
        ++reads;
        return ClipboardRead{ok, ok ? current : QString()};
    }
    QString current;
    bool ok = true;
    int reads = 0;
};

class RecordingTrayShell : public TrayShell {
public:
    struct Call {
        TrayMessage message;
        NotifyIconData record;
    };
    bool notifyIcon(TrayMessage message, const NotifyIconData &record) override
    {
        calls.append({message, record});
        return true;
    }
    QList<Call> calls;
};

// A browser that serves scripted pages at once. Each navigation or click moves to the next page.
class ScriptedBrowser : public Browser {
    Q_OBJECT
public:
    struct Page {
        std::optional<QString> title = QString();
        std::map<QString, std::optional<QString>> values;
        bool loads = true; // false: the page never completes
    };
    explicit ScriptedBrowser(QObject *parent = nullptr) : Browser(parent) {}

    // The service's order form as the wizard meets it: the estimate, the current version and the new
    // order's identification, and the fields for the answers empty.
    static Page orderForm(const QString &version = QStringLiteral("1.0.0"),
                          const QString &id = QStringLiteral("TVK-1"));

    void navigate(const QString &address) override;
    ReadyState readyState() const override { return m_readyState; }
    bool busy() const override { return m_busy; }
    void readTitle() override;
    void readValue(const QString &name) override;
    void writeValue(const QString &name, const QString &value) override;
    void click(const QString &name) override;
    QString failureCause() const override { return m_failureCause; }
    std::optional<ProxyLoginWanted> proxyLoginWanted() const override { return m_proxyLoginWanted; }
    void setProxyLogin(const QString &host, const QString &user, const QString &password) override;

    // A proxy on the way that wants `login`: a navigation without it fails as the engine's does (the
    // proxy's host as the title), and one whose login it refuses fails saying so. Its login, once
    // accepted, serves every later load, as the engine keeps it.
    struct Proxy {
        QString host;
        ProxyLogin login;
    };
    std::optional<Proxy> proxy;
    // Every login the wizard gave, in order.
    QList<std::pair<QString, ProxyLogin>> proxyLogins;

    // What the wizard will meet: for every navigation the form, for every click the answer.
    std::function<Page(int pass)> formPage;
    std::function<Page(int pass, const std::map<QString, QString> &written)> answerPage;

    QList<QString> navigations;
    QList<std::map<QString, QString>> submissions;
    // Every value the wizard wrote into the page, in order, at the moment it wrote it (also writes to
    // elements the page lacks, and writes never followed by a submission).
    QList<std::pair<QString, QString>> writes;

private:
    void startLoad(const Page &page);
    // Runs `result` on the next turn of the event loop, as an engine answers.
    void later(std::function<void()> result);

    Page m_page;
    bool m_hasDocument = false;
    ReadyState m_readyState = ReadyState::Uninitialized;
    bool m_busy = false;
    std::map<QString, QString> m_written;
    std::optional<ProxyLogin> m_proxyLogin; // given and not yet refused
    bool m_proxyAccepted = false;
    std::optional<ProxyLoginWanted> m_proxyLoginWanted;
    QString m_failureCause;
};

// A wizard on scripted services.
struct WizardFixture {
    // Real services may stand in for the scripted clipboard, tray and proxy login.
    explicit WizardFixture(const WizardConfig &config = testConfig(),
                           ClipboardService *realClipboard = nullptr, TrayShell *realTray = nullptr,
                           ProxyLoginService *realProxyLogin = nullptr);
    ~WizardFixture();

    static WizardConfig testConfig();

    FakeMessageBox messageBox;
    FakeProxyLogin proxyLogin;
    FakeClipboard clipboard;
    MemorySettings settings;
    RecordingLauncher launcher;
    FakeAppControl app;
    RecordingTrayShell tray;
    QPointer<ScriptedBrowser> browser;
    std::function<void(ScriptedBrowser &)> setUpBrowser;
    // When set, the wizard gets this browser (the real engine) instead of a scripted one, or the reason
    // it gives for making none.
    std::function<MadeBrowser(QObject *parent)> realBrowser;
    // Gives the wizard the real engine from the module at `modulePath` as the program gives it: in the
    // host program beside the module, started when the setup page is reached.
    void useEngineModule(const QString &modulePath);
    std::unique_ptr<EngineHostStarter> engine;
    int browsersMade = 0;
    std::unique_ptr<Wizard> wizard;

    WizardWindow &window() { return wizard->window(); }
    WizardState &state() { return wizard->state(); }
    // Shows the window (Load and the first relayout run) and waits until it is exposed.
    void start();
    // Clicks a button's picture (or caption) like a user: press and release.
    void click(Button button, bool caption = false);
    // Clicks twice quickly, as the X server delivers a double click: press, release, double, release.
    // A click that starts an order returns once its exchange has ended (or the program is ending).
    void doubleClick(Button button, bool caption = false);
    // Handles events until the order's exchange has ended or the program is ending; app.onPump runs on
    // every turn.
    void waitForExchange();

    // What a user types on the pages before the analysis.
    struct Answers {
        QString website;
        QString competitors;
        QString email;
        QString password;
    };
    // From the introduction (after start()), fills in each page and presses Continue until `page`
    // (Page::Website to Page::Setup) is in front, and fills that one in too: on the setup page ANALYSE!
    // is left unpressed. Warns when another page came up, so that a test's own check names the fault.
    void fillUpTo(Page page, const Answers &answers);
    // An address, the ten competitors the competitors page asks for, an e-mail address, and a password
    // easy to find wherever it might turn up.
    static Answers sampleAnswers();

    // A wizard against the stand-in service at `hostAndPort` (over http), with the browser `makeBrowser`
    // makes and the machine's patience as its wait limit, on the setup page with the sample answers.
    static std::unique_ptr<WizardFixture>
    onSetupPage(const QString &hostAndPort, std::function<MadeBrowser(QObject *parent)> makeBrowser);
    // Checks that the setup page is in front again, ANALYSE! on Continue, with every answer as the user
    // left it, no order accepted and no browser kept.
    void checkBackOnSetup(const Answers &answers);
};

} // namespace tavik::test
