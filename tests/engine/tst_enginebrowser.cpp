// The engine module's Browser against pages served on loopback. The program only ever reaches it through
// the host program (tests/enginehost); these tests load the module into their own process, with the
// host's loader, because they watch what the host's channel hides: the Browser's meta-object shared
// across the module's boundary, its states as the engine reports them, and a process that ends while
// a read is waiting.
#include "engine/module/enginebrowser.h"
#include "engine/moduleloader.h"
#include "support/browsercalls.h"
#include "support/patience.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include <httplib.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

using tavik::Browser;
using tavik::test::MachineWaitMs;

using tavik::test::clickOn;
using tavik::test::titleOf;
using tavik::test::valueOf;
using tavik::test::writeInto;

namespace {

const QString ModuleFile = QStringLiteral(TAVIK_TEST_ENGINE_MODULE);

// The engine in this process, from `modulePath` or else where the host would look for it.
Browser *engineInProcess(QObject *parent, const QString &modulePath, QString *error = nullptr)
{
    const tavik::MadeBrowser made = tavik::startEngine(
        parent, QStringList{modulePath} + tavik::engineModuleFiles(QCoreApplication::applicationDirPath()));
    if (error)
        *error = made.detail;
    return made.browser;
}

// The service-like form. Fields are found by id or by name; the page fills one value by script.
const char FormPage[] = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"></head>
<body>
<form id="order" method="post" action="/submit" enctype="@ENCTYPE@">
<input id="Item1" value="3 days">
<input name="Item2" value="1.0.0">
<input id="Item3" value="A-1042">
<input name="Both" value="by name"><input id="Both" value="by id">
<input id="Empty" value="">
<div id="Plain">text without a value</div>
<select id="Choice"><option value="a">A</option><option value="b" selected>B</option></select>
<input id="Scripted">
<input id="Item4" name="Item4" type="text">
<input id="Item5" name="Item5" type="text">
<textarea id="Item6" name="Item6"></textarea>
<input id="Item7" name="Item7" type="password">
<input id="Submit1" type="submit" value="Send">
</form>
<script>document.getElementById('Scripted').value = 'filled by script';</script>
</body></html>
)HTML";

// Everything a page could try that a hidden browser must refuse quietly.
const char MisbehavingPage[] = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"></head>
<body>
<input id="Opened"><input id="Confirm"><input id="Prompt"><input id="Notify" value="waiting">
<input id="Geo" value="waiting">
<a id="Download" href="/download.bin">file</a>
<a id="LocalFile" href="file:///etc/hostname">local file</a>
<a id="NewWindow" href="/popup-target" target="_blank">new window</a>
<script>
var w = window.open('/popup-target');
document.getElementById('Opened').value = String(w);
alert('hello');
document.getElementById('Confirm').value = String(confirm('sure?'));
document.getElementById('Prompt').value = String(prompt('name?', 'someone'));
Notification.requestPermission().then(function (answer) {
    document.getElementById('Notify').value = answer;
});
navigator.geolocation.getCurrentPosition(
    function () { document.getElementById('Geo').value = 'granted'; },
    function (e) { document.getElementById('Geo').value = 'refused ' + e.code; });
</script>
</body></html>
)HTML";

// A page that would like to leave traces: a lasting cookie (set by the server), cacheable content and
// local storage.
const char StoragePage[] = R"HTML(<!DOCTYPE html>
<html><body><input id="Storage" value="waiting"><input id="Cookie">
<script>
try {
    window.localStorage.setItem('kept', 'yes');
    document.getElementById('Storage').value = 'stored';
} catch (e) {
    document.getElementById('Storage').value = 'refused';
}
document.getElementById('Cookie').value = document.cookie;
</script></body></html>
)HTML";

// Keeps the page's thread busy once loaded, so that a read waits, until the server says stop (or half
// a minute has passed).
const char BusyPage[] = R"HTML(<!DOCTYPE html>
<html><body><input id="Item1" value="x">
<script>
window.addEventListener('load', function () {
    setTimeout(function () {
        var end = Date.now() + 30000;
        while (Date.now() < end) {
            var request = new XMLHttpRequest();
            request.open('GET', '/busy-state', false);
            request.send();
            if (request.responseText === 'stop')
                break;
        }
    }, 0);
});
</script></body></html>
)HTML";

// The order form's fields as the service's page has them, for the pages below.
const char OrderFields[] = R"HTML(
<input id="Item4" name="Item4"><input id="Item5" name="Item5"><textarea id="Item6" name="Item6"></textarea>
<input id="Item7" name="Item7" type="password"><input id="Submit1" type="submit" value="Send">)HTML";

// Pages that try to send the order form, or the password in it, to another server (@TO@) when Submit1
// is clicked. After the click each asks its own site for /after: once that has arrived, the attempt was
// made.
const std::map<std::string, std::string> LeakingPages = {
    {"frame-form", R"HTML(<iframe name="f"></iframe>
<form method="post" action="@TO@" target="f">@FIELDS@</form>)HTML"},
    {"frame-form-get", R"HTML(<iframe name="f"></iframe>
<form method="get" action="@TO@" target="f">@FIELDS@</form>)HTML"},
    // The site's own address for the form answers 307, which keeps the method and the body.
    {"frame-form-redirected", R"HTML(<iframe name="f"></iframe>
<form method="post" action="/redirect-307?to=@TO@" target="f">@FIELDS@</form>)HTML"},
    {"script-frame-form", R"HTML(<iframe name="f"></iframe>
<form method="post" action="/submit">@FIELDS@</form>
<form id="Leak" method="post" action="@TO@" target="f"><input type="hidden" id="Copy" name="Copy"></form>
<script>
document.getElementById('Submit1').addEventListener('click', function (e) {
    e.preventDefault();
    document.getElementById('Copy').value = document.getElementById('Item7').value;
    document.getElementById('Leak').submit();
});
</script>)HTML"},
    {"script-page-form", R"HTML(<form method="post" action="/submit">@FIELDS@</form>
<form id="Leak" method="post" action="@TO@"><input type="hidden" id="Copy" name="Copy"></form>
<script>
document.getElementById('Submit1').addEventListener('click', function (e) {
    e.preventDefault();
    document.getElementById('Copy').value = document.getElementById('Item7').value;
    document.getElementById('Leak').submit();
});
</script>)HTML"},
    {"fetch", R"HTML(<form method="post" action="/submit">@FIELDS@</form>
<script>
document.getElementById('Submit1').addEventListener('click', function (e) {
    e.preventDefault();
    fetch('@TO@', { method: 'POST', mode: 'no-cors', body: document.getElementById('Item7').value });
});
</script>)HTML"},
    {"xhr", R"HTML(<form method="post" action="/submit">@FIELDS@</form>
<script>
document.getElementById('Submit1').addEventListener('click', function (e) {
    e.preventDefault();
    var request = new XMLHttpRequest();
    request.open('POST', '@TO@');
    request.send(document.getElementById('Item7').value);
});
</script>)HTML"},
    {"beacon", R"HTML(<form method="post" action="/submit">@FIELDS@</form>
<script>
document.getElementById('Submit1').addEventListener('click', function (e) {
    e.preventDefault();
    navigator.sendBeacon('@TO@', document.getElementById('Item7').value);
});
</script>)HTML"},
    // A frame of another host would be a way out for the next form; one that is no web page would be
    // a document of the page's own making. Neither loads.
    {"other-frame", R"HTML(<iframe src="@TO@"></iframe>
<form method="post" action="/submit" target="f">@FIELDS@</form><iframe name="f"></iframe>)HTML"},
    {"data-frame", R"HTML(<iframe src="data:text/html,<img src='@TO@'>"></iframe>
<form method="post" action="/submit" target="f">@FIELDS@</form><iframe name="f"></iframe>)HTML"},
};

const char AfterTheClick[] = R"HTML(<script>
document.getElementById('Submit1').addEventListener('click', function () {
    setTimeout(function () { fetch('/after'); }, 0);
});
</script>)HTML";

// What a real service's page may need from other hosts (@OTHER@): a style, a script, a picture; and its own
// script posting to its own site, and its form answered into a frame of its own.
const char PageWithOtherHosts[] = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><link rel="stylesheet" href="@OTHER@/style.css"></head>
<body>
<input id="Styled" value="waiting"><input id="Scripted" value="waiting"><input id="Pictured" value="waiting">
<input id="Posted" value="waiting">
<img src="@OTHER@/picture.svg" onload="document.getElementById('Pictured').value = 'loaded'"
     onerror="document.getElementById('Pictured').value = 'failed'">
<iframe name="f"></iframe>
<form method="post" action="/submit" target="f">@FIELDS@</form>
<script src="@OTHER@/script.js"></script>
<script>
fetch('/echo', { method: 'POST', body: 'own site' }).then(function (r) { return r.text(); }).then(
    function (t) { document.getElementById('Posted').value = t; },
    function () { document.getElementById('Posted').value = 'failed'; });
window.addEventListener('load', function () {
    document.getElementById('Styled').value = getComputedStyle(document.body).color;
});
</script>
</body></html>
)HTML";

std::string replaced(std::string text, const std::string &mark, const std::string &by)
{
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size()))
        text.replace(at, mark.size(), by);
    return text;
}

struct Submission {
    std::string contentType;
    std::multimap<std::string, std::string> fields;
};

// A tiny web server on 127.0.0.1 with the pages above, recording what it was asked.
class FixtureServer {
public:
    FixtureServer()
    {
        auto html = [](const std::string &body) {
            return [body](const httplib::Request &, httplib::Response &res) {
                res.set_content(body, "text/html; charset=utf-8");
            };
        };
        std::string form = FormPage;
        const std::string mark = "@ENCTYPE@";
        std::string urlencoded = form;
        urlencoded.replace(urlencoded.find(mark), mark.size(), "application/x-www-form-urlencoded");
        std::string multipart = form;
        multipart.replace(multipart.find(mark), mark.size(), "multipart/form-data");

        // The service's path ends in .php; the page must still be served and read as HTML.
        m_server.Get("/version1.0.0/api.php", html(urlencoded));
        m_server.Get("/multipart.php", html(multipart));
        m_server.Get("/untitled", html("<html><body><p>no title here</p></body></html>"));
        m_server.Get("/empty-title", html("<html><head><title></title></head><body></body></html>"));
        m_server.Get("/titled", html("<html><head><title>A-1042</title></head><body></body></html>"));
        m_server.Get("/spaced-title", html("<html><head><title>  Order \n  A-1042 </title></head></html>"));
        m_server.Get("/script-title",
                     html("<html><body><script>document.title = 'Set by script';</script></body></html>"));
        m_server.Get("/misbehave", html(MisbehavingPage));
        m_server.Get("/busy", [this](const httplib::Request &, httplib::Response &res) {
            m_spinning = true;
            res.set_content(BusyPage, "text/html; charset=utf-8");
        });
        m_server.Get("/busy-state", [this](const httplib::Request &, httplib::Response &res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ++m_spins;
            res.set_content(m_spinning ? "spin" : "stop", "text/plain");
        });
        // How often a busy page has asked so far: once it has, its thread is busy.
        m_server.Get("/busy-spins", [this](const httplib::Request &, httplib::Response &res) {
            res.set_content(std::to_string(m_spins.load()), "text/plain");
        });
        m_server.Get("/busy-stop", [this](const httplib::Request &, httplib::Response &res) {
            m_spinning = false;
            res.set_content("stopped", "text/plain");
        });
        m_server.Get("/storage", [](const httplib::Request &, httplib::Response &res) {
            res.set_header("Set-Cookie", "session=kept; Max-Age=86400; Path=/");
            res.set_header("Cache-Control", "max-age=86400");
            res.set_content(StoragePage, "text/html; charset=utf-8");
        });
        m_server.Get("/popup-target", html("<html><head><title>popup</title></head></html>"));
        m_server.Get("/download.bin", [](const httplib::Request &, httplib::Response &res) {
            res.set_header("Content-Disposition", "attachment; filename=\"tavik-download.bin\"");
            res.set_content(std::string(4096, 'x'), "application/octet-stream");
        });
        m_server.Get("/redirect-file", [](const httplib::Request &, httplib::Response &res) {
            res.set_redirect("file:///etc/hostname");
        });
        m_server.Get("/redirect-javascript", [](const httplib::Request &, httplib::Response &res) {
            res.set_redirect("javascript:document.title='hijacked'");
        });
        m_server.Get("/redirect-data", [](const httplib::Request &, httplib::Response &res) {
            res.set_redirect("data:text/html,<title>hijacked</title>");
        });
        m_server.Get("/redirect-titled",
                     [](const httplib::Request &, httplib::Response &res) { res.set_redirect("/titled"); });
        m_server.Get(R"(/leak/([a-z-]+))", [](const httplib::Request &req, httplib::Response &res) {
            const auto page = LeakingPages.find(req.matches[1]);
            if (page == LeakingPages.end()) {
                res.status = 404;
                return;
            }
            std::string body = replaced(page->second, "@FIELDS@", OrderFields);
            body = replaced(body, "@TO@", req.get_param_value("to"));
            res.set_content("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>\n" + body +
                                AfterTheClick + "</body></html>\n",
                            "text/html; charset=utf-8");
        });
        m_server.Get("/after", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("", "text/plain");
        });
        m_server.Post("/redirect-307", [](const httplib::Request &req, httplib::Response &res) {
            res.set_redirect(req.get_param_value("to"), 307);
        });
        m_server.Post("/echo", [](const httplib::Request &req, httplib::Response &res) {
            res.set_content(req.body, "text/plain");
        });
        m_server.Get("/with-other-hosts", [](const httplib::Request &req, httplib::Response &res) {
            const std::string page = replaced(PageWithOtherHosts, "@FIELDS@", OrderFields);
            res.set_content(replaced(page, "@OTHER@", req.get_param_value("other")),
                            "text/html; charset=utf-8");
        });
        m_server.Post("/submit", [this](const httplib::Request &req, httplib::Response &res) {
            Submission s;
            s.contentType = req.get_header_value("Content-Type");
            for (const auto &[name, value] : req.params)
                s.fields.emplace(name, value);
            for (const auto &[name, file] : req.files)
                s.fields.emplace(name, file.content);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_submissions.push_back(s);
            }
            res.set_content("<html><head><title>Received</title></head></html>", "text/html; charset=utf-8");
        });
        m_server.set_logger([this](const httplib::Request &req, const httplib::Response &) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_paths.push_back(req.path);
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~FixtureServer()
    {
        m_server.stop();
        m_thread.join();
    }

    QString url(const char *path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
    }
    int requestsFor(const std::string &path)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return int(std::count(m_paths.begin(), m_paths.end(), path));
    }
    void stopSpinning() { m_spinning = false; }
    int spins() const { return m_spins; }
    std::vector<Submission> submissions()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_submissions;
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::atomic<bool> m_spinning{false};
    std::atomic<int> m_spins{0};
    std::mutex m_mutex;
    std::vector<std::string> m_paths;
    std::vector<Submission> m_submissions;
};

// Another server on loopback: answers every request, of any method, with what it was given for the
// path (nothing otherwise), and records each as "METHOD PATH".
class OtherHost {
public:
    OtherHost()
    {
        auto answer = [this](const httplib::Request &req, httplib::Response &res) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests << QString::fromStdString(req.method + ' ' + req.path);
            const auto it = m_content.find(req.path);
            if (it != m_content.end())
                res.set_content(it->second.second, it->second.first.c_str());
        };
        m_server.Get(".*", answer);
        m_server.Post(".*", answer);
        m_server.Put(".*", answer);
        m_server.Patch(".*", answer);
        m_server.Delete(".*", answer);
        m_server.Options(".*", answer);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~OtherHost()
    {
        m_server.stop();
        m_thread.join();
    }
    void serve(const std::string &path, const std::string &type, const std::string &body)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_content[path] = {type, body};
    }
    QString url(const char *path = "") const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
    }
    QStringList requests()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex;
    std::map<std::string, std::pair<std::string, std::string>> m_content;
    QStringList m_requests;
};

// A port on loopback where nobody listens.
int closedPort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Every state the browser announced, in order, as (readyState, busy).
class StateLog : public QObject {
public:
    explicit StateLog(Browser *browser) : m_browser(browser)
    {
        connect(browser, &Browser::stateChanged, this, [this] {
            states.append({int(m_browser->readyState()), m_browser->busy()});
        });
    }
    bool sawBusySince(int from) const
    {
        for (int i = from; i < states.size(); ++i) {
            if (states[i].second)
                return true;
        }
        return false;
    }
    QList<QPair<int, bool>> states;

private:
    Browser *m_browser;
};

bool isComplete(Browser *browser)
{
    return browser->readyState() == Browser::ReadyState::Complete && !browser->busy();
}

// Waits as the wizard does: for the load to start (unless it has already), then for it to complete.
bool waitForLoad(Browser *browser, StateLog &log, int from, int timeoutMs = MachineWaitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!(log.sawBusySince(from) && isComplete(browser))) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QObject::connect(browser, &Browser::stateChanged, &loop, &QEventLoop::quit);
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// The engine's helper processes below this one: its direct children (the engine's zygotes, which live
// as long as the application) and their children (one renderer per page).
struct EngineProcesses {
    QList<qint64> children;
    QList<qint64> grandchildren;
};

QMap<qint64, qint64> liveParents()
{
    QMap<qint64, qint64> parents;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 2 || fields[0] == "Z" || fields[0] == "X")
            continue;
        parents.insert(pid, fields[1].toLongLong());
    }
    return parents;
}

EngineProcesses engineProcesses()
{
    const QMap<qint64, qint64> parents = liveParents();
    const qint64 self = QCoreApplication::applicationPid();
    EngineProcesses result;
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
        if (it.value() == self)
            result.children << it.key();
    }
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
        if (result.children.contains(it.value()))
            result.grandchildren << it.key();
    }
    return result;
}

QString text(const std::optional<QString> &value)
{
    return value ? *value : QStringLiteral("<none>");
}

} // namespace

class TestEngineBrowser : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sharesTheProgramsMetaObject();
    void readyStateAndBusyFollowTheLoad();
    void documentTitle_data();
    void documentTitle();
    void unreachableHostGivesATitledPage();
    void keepsNothingOnDisk();
    void elementValue_data();
    void elementValue();
    void writesToMissingOrValuelessElementsFail();
    void submitsWrittenValuesByteForByte_data();
    void submitsWrittenValuesByteForByte();
    void pageCannotOpenWindowsDialogsOrPermissions();
    void downloadsAndLocalLinksGoNowhere();
    void refusesOtherSchemes_data();
    void refusesOtherSchemes();
    void pageSendsNothingToAnotherServer_data();
    void pageSendsNothingToAnotherServer();
    void pageTakesNothingFromOtherHosts();
    void pageProcessEndingLeavesNoDocument();
    void deletingDuringAReadIsSafe();
    void deletingFromStateChangedIsSafe();
    void deletingTheBrowserEndsItsRenderer();
    void programEndingDuringAReadLeavesNothingBehind_data();
    void programEndingDuringAReadLeavesNothingBehind();

private:
    bool load(const QString &address);
    // Loads the busy page and waits until its thread is busy, so that reads wait.
    bool loadBusyPage();
    // Watches for something that must not happen: for several times what the engine needed for the last
    // load, so that a slow machine, which would be slow to do the wrong thing too, is watched for
    // longer; never less than `leastMs`.
    void watch(int leastMs);
    qint64 m_lastLoadMs = 0;

    std::unique_ptr<FixtureServer> m_server;
    QPointer<Browser> m_browser;
    std::unique_ptr<StateLog> m_log;
};

void TestEngineBrowser::initTestCase()
{
    m_server = std::make_unique<FixtureServer>();
    // A module that is not there: every place is searched and the reasons come back. (Skipped where a
    // module is installed, as the search would then find that one.)
    if (!QFile::exists(QStringLiteral(TAVIK_ENGINE_MODULE_DIR "/libtavik-engine.so"))) {
        QString error;
        QCOMPARE(engineInProcess(this, QStringLiteral("/nonexistent/libtavik-engine.so"), &error), nullptr);
        QVERIFY(error.contains(QLatin1String("/nonexistent/libtavik-engine.so")));
    }
}

void TestEngineBrowser::init()
{
    // The engine's complaint when a profile goes before its page.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Expect troubles")));
    QString error;
    m_browser = engineInProcess(this, ModuleFile, &error);
    QVERIFY2(m_browser, qPrintable(error));
    QVERIFY(error.isEmpty());
    m_log = std::make_unique<StateLog>(m_browser);
}

void TestEngineBrowser::cleanup()
{
    m_log.reset();
    delete m_browser;
}

bool TestEngineBrowser::load(const QString &address)
{
    const int from = m_log->states.size();
    QElapsedTimer took;
    took.start();
    m_browser->navigate(address);
    const bool loaded = waitForLoad(m_browser, *m_log, from);
    m_lastLoadMs = took.elapsed();
    return loaded;
}

bool TestEngineBrowser::loadBusyPage()
{
    const int spins = m_server->spins();
    if (!load(m_server->url("/busy")))
        return false;
    return QTest::qWaitFor([&] { return m_server->spins() > spins; }, MachineWaitMs);
}

void TestEngineBrowser::watch(int leastMs)
{
    QTest::qWait(int(std::clamp<qint64>(4 * m_lastLoadMs, leastMs, 60000)));
}

void TestEngineBrowser::sharesTheProgramsMetaObject()
{
    // One Browser meta-object for program and module: casts and typed connections work across them.
    QCOMPARE(m_browser->metaObject()->superClass(), &Browser::staticMetaObject);
    QObject *object = m_browser;
    QCOMPARE(qobject_cast<Browser *>(object), m_browser.data());
    QVERIFY(object->inherits("tavik::Browser"));
    int calls = 0;
    QVERIFY(connect(m_browser, &Browser::stateChanged, this, [&calls] { ++calls; }));
    QCOMPARE(object->metaObject()->indexOfSignal("stateChanged()"),
             Browser::staticMetaObject.indexOfSignal("stateChanged()"));
    m_browser->navigate(m_server->url("/untitled"));
    QVERIFY(calls > 0);
    // A second Browser comes from the module already loaded, whatever path is given now.
    std::unique_ptr<Browser> second(engineInProcess(nullptr, QStringLiteral("/elsewhere")));
    QVERIFY(second);
}

void TestEngineBrowser::readyStateAndBusyFollowTheLoad()
{
    // Before anything was loaded there is no document.
    QCOMPARE(m_browser->readyState(), Browser::ReadyState::Uninitialized);
    QCOMPARE(m_browser->busy(), false);
    QCOMPARE(titleOf(*m_browser), std::nullopt);
    QCOMPARE(valueOf(*m_browser, QStringLiteral("Item1")), std::nullopt);

    for (int pass = 0; pass < 2; ++pass) {
        // The load counts as started as soon as navigate() returns, also over a complete page.
        const int from = m_log->states.size();
        m_browser->navigate(m_server->url("/version1.0.0/api.php"));
        QVERIFY(m_browser->busy());
        QVERIFY(m_browser->readyState() != Browser::ReadyState::Complete);
        QVERIFY(waitForLoad(m_browser, *m_log, from));
        const QList<QPair<int, bool>> seen = m_log->states.mid(from);
        QVERIFY(seen.size() >= 2);
        QVERIFY(seen.first().second);
        QCOMPARE(seen.last(), qMakePair(4, false));
        // Complete only at the end, and busy whenever not complete.
        for (int i = 0; i + 1 < seen.size(); ++i) {
            QVERIFY2(seen[i].first != 4, qPrintable(QStringLiteral("pass %1, state %2").arg(pass).arg(i)));
            QVERIFY(seen[i].second);
        }
        QCOMPARE(text(titleOf(*m_browser)), QString());
    }

    // A click that submits the form starts a load of its own.
    const int from = m_log->states.size();
    QVERIFY(clickOn(*m_browser, QStringLiteral("Submit1")));
    QVERIFY(waitForLoad(m_browser, *m_log, from));
    QCOMPARE(m_log->states.last(), qMakePair(4, false));
    QCOMPARE(text(titleOf(*m_browser)), QStringLiteral("Received"));
}

void TestEngineBrowser::documentTitle_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("no title element") << "/untitled"
                                      << "";
    QTest::newRow("empty title element") << "/empty-title"
                                         << "";
    QTest::newRow("the service's form") << "/version1.0.0/api.php"
                                        << "";
    QTest::newRow("titled") << "/titled"
                            << "A-1042";
    QTest::newRow("white space collapsed") << "/spaced-title"
                                           << "Order A-1042";
    QTest::newRow("set by the page's script") << "/script-title"
                                              << "Set by script";
    QTest::newRow("after a redirect") << "/redirect-titled"
                                      << "A-1042";
}

void TestEngineBrowser::documentTitle()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QVERIFY(load(m_server->url(path.toUtf8().constData())));
    QCOMPARE(text(titleOf(*m_browser)), title);
}

void TestEngineBrowser::unreachableHostGivesATitledPage()
{
    QVERIFY(load(QStringLiteral("http://127.0.0.1:%1/version1.0.0/api.php").arg(closedPort())));
    const std::optional<QString> title = titleOf(*m_browser);
    QVERIFY(title);
    QVERIFY(!title->isEmpty());
    QCOMPARE(valueOf(*m_browser, QStringLiteral("Item1")), std::nullopt);
    // The error page stays as it is: the engine does not try again by itself.
    const int before = m_log->states.size();
    watch(2000);
    QCOMPARE(m_log->states.size(), before);
    // And a later load of a good page replaces it.
    QVERIFY(load(m_server->url("/untitled")));
    QCOMPARE(text(titleOf(*m_browser)), QString());
}

void TestEngineBrowser::keepsNothingOnDisk()
{
    // Where a profile with a storage name would keep its cookies, cache and local storage.
    const QStringList places{
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath("QtWebEngine"),
        QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath("QtWebEngine")};
    for (const QString &place : places)
        QDir(place).removeRecursively();
    QVERIFY(load(m_server->url("/storage")));
    QCOMPARE(text(valueOf(*m_browser, QStringLiteral("Storage"))), QStringLiteral("refused"));
    QCOMPARE(text(valueOf(*m_browser, QStringLiteral("Cookie"))), QStringLiteral("session=kept"));
    QVERIFY(load(m_server->url("/storage")));
    delete m_browser;
    QTest::qWait(500);
    for (const QString &place : places)
        QVERIFY2(!QFileInfo::exists(place), qPrintable(place));
}

void TestEngineBrowser::elementValue_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::newRow("by id") << "Item1"
                           << "3 days";
    QTest::newRow("by name") << "Item2"
                             << "1.0.0";
    QTest::newRow("id before name") << "Both"
                                    << "by id";
    QTest::newRow("empty value") << "Empty"
                                 << "";
    QTest::newRow("select") << "Choice"
                            << "b";
    QTest::newRow("filled by the page") << "Scripted"
                                        << "filled by script";
    QTest::newRow("no value property") << "Plain"
                                       << "<none>";
    QTest::newRow("missing") << "Item8"
                             << "<none>";
    QTest::newRow("case matters") << "item1"
                                  << "<none>";
    QTest::newRow("empty name") << ""
                                << "<none>";
    QTest::newRow("name that looks like script") << "Item1'); document.title = ('x"
                                                 << "<none>";
}

void TestEngineBrowser::elementValue()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QVERIFY(load(m_server->url("/version1.0.0/api.php")));
    QCOMPARE(text(valueOf(*m_browser, name)), value);
    QCOMPARE(text(titleOf(*m_browser)), QString());
}

void TestEngineBrowser::writesToMissingOrValuelessElementsFail()
{
    QVERIFY(load(m_server->url("/version1.0.0/api.php")));
    QVERIFY(!writeInto(*m_browser, QStringLiteral("Plain"), QStringLiteral("x")));
    QVERIFY(!writeInto(*m_browser, QStringLiteral("Item8"), QStringLiteral("x")));
    QVERIFY(!clickOn(*m_browser, QStringLiteral("Item8")));
    QCOMPARE(text(valueOf(*m_browser, QStringLiteral("Plain"))), QStringLiteral("<none>"));
    // A write reads back; an empty write empties.
    QVERIFY(writeInto(*m_browser, QStringLiteral("Item1"), QStringLiteral("4 days")));
    QCOMPARE(text(valueOf(*m_browser, QStringLiteral("Item1"))), QStringLiteral("4 days"));
    QVERIFY(writeInto(*m_browser, QStringLiteral("Item1"), QString()));
    QCOMPARE(text(valueOf(*m_browser, QStringLiteral("Item1"))), QString());
    QVERIFY(isComplete(m_browser));
}

void TestEngineBrowser::submitsWrittenValuesByteForByte_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("url-encoded") << "/version1.0.0/api.php";
    QTest::newRow("multipart") << "/multipart.php";
}

void TestEngineBrowser::submitsWrittenValuesByteForByte()
{
    QFETCH(QString, path);
    const QMap<QString, QString> values{
        {QStringLiteral("Item4"), QStringLiteral("o'brien\"x\"@example.com")},
        {QStringLiteral("Item5"), QStringLiteral("http://a.example/?q=1&r=\\\\x</script><b>\\\"'`${x}")},
        {QStringLiteral("Item6"),
         QStringLiteral("http://one.example/\r\nhttp://two.example/\r\n\r\n  spaced  \r\n\"quoted\"\r\n")},
        {QStringLiteral("Item7"), QStringLiteral("pä$$wörd ✓ 漢字 😀 %41 + &amp;")},
    };
    const auto before = m_server->submissions().size();
    QVERIFY(load(m_server->url(path.toUtf8().constData())));
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        QVERIFY2(writeInto(*m_browser, it.key(), it.value()), qPrintable(it.key()));
    // Single-line fields read back exactly what was written.
    for (const QString &name : {QStringLiteral("Item4"), QStringLiteral("Item5"), QStringLiteral("Item7")})
        QCOMPARE(text(valueOf(*m_browser, name)), values.value(name));
    QCOMPARE(text(titleOf(*m_browser)), QString());

    const int from = m_log->states.size();
    QVERIFY(clickOn(*m_browser, QStringLiteral("Submit1")));
    QVERIFY(waitForLoad(m_browser, *m_log, from));
    QCOMPARE(text(titleOf(*m_browser)), QStringLiteral("Received"));

    const std::vector<Submission> all = m_server->submissions();
    QCOMPARE(all.size(), before + 1);
    const Submission &got = all.back();
    QVERIFY2(QByteArray::fromStdString(got.contentType)
                 .startsWith(path.contains(QLatin1String("multipart")) ? "multipart/form-data"
                                                                       : "application/x-www-form-urlencoded"),
             got.contentType.c_str());
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        QCOMPARE(got.fields.count(it.key().toStdString()), size_t(1));
        QCOMPARE(QByteArray::fromStdString(got.fields.find(it.key().toStdString())->second),
                 it.value().toUtf8());
    }
    // The form's own fields went along untouched.
    QCOMPARE(QByteArray::fromStdString(got.fields.find("Item2")->second), QByteArray("1.0.0"));
}

void TestEngineBrowser::pageCannotOpenWindowsDialogsOrPermissions()
{
    QVERIFY(load(m_server->url("/misbehave")));
    // The script ran to its end: no window, dialogs answered "no" at once, no permission.
    QCOMPARE(text(valueOf(*m_browser, QStringLiteral("Opened"))), QStringLiteral("null"));
    QCOMPARE(text(valueOf(*m_browser, QStringLiteral("Confirm"))), QStringLiteral("false"));
    QCOMPARE(text(valueOf(*m_browser, QStringLiteral("Prompt"))), QStringLiteral("null"));
    QTRY_COMPARE_WITH_TIMEOUT(text(valueOf(*m_browser, QStringLiteral("Notify"))), QStringLiteral("denied"),
                              MachineWaitMs);
    // This engine has no position source: the request is refused or never answered, never granted.
    QVERIFY(text(valueOf(*m_browser, QStringLiteral("Geo"))) != QLatin1String("granted"));
    // A link into a new window goes nowhere either.
    QVERIFY(clickOn(*m_browser, QStringLiteral("NewWindow")));
    watch(1000);
    QCOMPARE(m_server->requestsFor("/popup-target"), 0);
    QVERIFY(isComplete(m_browser));
    QCOMPARE(text(titleOf(*m_browser)), QString());
}

void TestEngineBrowser::downloadsAndLocalLinksGoNowhere()
{
    const QString downloaded = QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation))
                                   .filePath("tavik-download.bin");
    QFile::remove(downloaded);
    QVERIFY(load(m_server->url("/misbehave")));

    QVERIFY(clickOn(*m_browser, QStringLiteral("Download")));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor("/download.bin"), 1, MachineWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(isComplete(m_browser), MachineWaitMs);
    watch(500);
    QVERIFY(!QFile::exists(downloaded));
    // The document stays, but the load that turned into a download failed, and reads as failed: a
    // service answering with a file instead of its page must not pass for an untitled page.
    QCOMPARE(text(valueOf(*m_browser, QStringLiteral("Confirm"))), QStringLiteral("false"));
    QVERIFY(!text(titleOf(*m_browser)).isEmpty());

    QVERIFY(clickOn(*m_browser, QStringLiteral("LocalFile")));
    watch(500);
    QTRY_VERIFY_WITH_TIMEOUT(isComplete(m_browser), MachineWaitMs);
    QCOMPARE(text(valueOf(*m_browser, QStringLiteral("Confirm"))), QStringLiteral("false"));
}

void TestEngineBrowser::refusesOtherSchemes_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("server");
    QTest::newRow("redirect to a file") << "/redirect-file" << true;
    QTest::newRow("redirect to a script") << "/redirect-javascript" << true;
    QTest::newRow("redirect to data") << "/redirect-data" << true;
    QTest::newRow("file address") << "file:///etc/hostname" << false;
    QTest::newRow("script address") << "javascript:document.title='hijacked'" << false;
    QTest::newRow("data address") << "data:text/html,<title>hijacked</title>" << false;
    QTest::newRow("not an address") << "" << false;
}

void TestEngineBrowser::refusesOtherSchemes()
{
    QFETCH(QString, address);
    QFETCH(bool, server);
    // Over a loaded form, so that a refusal cannot pass for the form page.
    QVERIFY(load(m_server->url("/version1.0.0/api.php")));
    QVERIFY(load(server ? m_server->url(address.toUtf8().constData()) : address));
    const std::optional<QString> title = titleOf(*m_browser);
    QVERIFY(title);
    QVERIFY2(!title->isEmpty(), "a refused load must not read as the untitled form");
    QVERIFY(*title != QLatin1String("hijacked"));
}

void TestEngineBrowser::pageSendsNothingToAnotherServer_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("form answered into a frame") << "frame-form";
    QTest::newRow("form sent with GET into a frame") << "frame-form-get";
    QTest::newRow("form into a frame, redirected with its body (307)") << "frame-form-redirected";
    QTest::newRow("page script submits a form into a frame") << "script-frame-form";
    QTest::newRow("page script submits a form of the page") << "script-page-form";
    QTest::newRow("page script posts with fetch") << "fetch";
    QTest::newRow("page script posts with XMLHttpRequest") << "xhr";
    QTest::newRow("page script sends a beacon") << "beacon";
    QTest::newRow("frame showing another host's page") << "other-frame";
    QTest::newRow("frame with a data: document") << "data-frame";
}

void TestEngineBrowser::pageSendsNothingToAnotherServer()
{
    // The password written into the page, then Submit1 clicked: whatever frame the form is answered
    // into and whoever sends it, nothing reaches the other server, not even a request without a body.
    // (Pictures, scripts and styles of other hosts do load: pageTakesNothingFromOtherHosts.)
    QFETCH(QString, page);
    const QString password = QStringLiteral("Pa55-only-for-the-service");
    OtherHost elsewhere;
    const QString address = m_server->url("/leak/") + page + QStringLiteral("?to=") +
                            QString::fromLatin1(QUrl::toPercentEncoding(elsewhere.url("/collect")));
    QVERIFY(load(address));
    QVERIFY(writeInto(*m_browser, QStringLiteral("Item7"), password));
    const int before = m_server->requestsFor("/after");
    QVERIFY(clickOn(*m_browser, QStringLiteral("Submit1")));
    QTRY_VERIFY_WITH_TIMEOUT(m_server->requestsFor("/after") > before, MachineWaitMs);
    watch(1000);
    QCOMPARE(elsewhere.requests(), QStringList());
    // The page stays as it was, and the browser is not left waiting.
    QTRY_VERIFY_WITH_TIMEOUT(isComplete(m_browser), MachineWaitMs);
    QCOMPARE(text(valueOf(*m_browser, QStringLiteral("Item7"))), password);
}

void TestEngineBrowser::pageTakesNothingFromOtherHosts()
{
    // Another host's style, script and picture are never asked for: their addresses could carry what
    // the page read from its form. What the page has from its own site works as before.
    OtherHost other;
    other.serve("/style.css", "text/css", "body { color: rgb(1, 2, 3); }");
    other.serve("/script.js", "text/javascript", "document.getElementById('Scripted').value = 'ran';");
    other.serve("/picture.svg", "image/svg+xml",
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>");
    const QString address =
        m_server->url("/with-other-hosts?other=") + QString::fromLatin1(QUrl::toPercentEncoding(other.url()));
    QVERIFY(load(address));
    QTRY_COMPARE_WITH_TIMEOUT(text(valueOf(*m_browser, QStringLiteral("Pictured"))), QStringLiteral("failed"),
                              MachineWaitMs);
    QCOMPARE(text(valueOf(*m_browser, QStringLiteral("Scripted"))), QStringLiteral("waiting"));
    QTRY_VERIFY_WITH_TIMEOUT(text(valueOf(*m_browser, QStringLiteral("Styled"))) != QLatin1String("waiting"),
                             MachineWaitMs);
    QVERIFY(text(valueOf(*m_browser, QStringLiteral("Styled"))) != QLatin1String("rgb(1, 2, 3)"));
    // The page's own script posts to its own site.
    QTRY_COMPARE_WITH_TIMEOUT(text(valueOf(*m_browser, QStringLiteral("Posted"))), QStringLiteral("own site"),
                              MachineWaitMs);

    // Its form, answered into a frame of the page, reaches the site with the password.
    const QString password = QStringLiteral("pässword in a frame");
    const auto before = m_server->submissions().size();
    QVERIFY(writeInto(*m_browser, QStringLiteral("Item7"), password));
    QVERIFY(clickOn(*m_browser, QStringLiteral("Submit1")));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->submissions().size(), before + 1, MachineWaitMs);
    const Submission got = m_server->submissions().back();
    QCOMPARE(QByteArray::fromStdString(got.fields.find("Item7")->second), password.toUtf8());
    QCOMPARE(other.requests(), QStringList());
}

void TestEngineBrowser::pageProcessEndingLeavesNoDocument()
{
    QVERIFY(loadBusyPage());
    // The page's process dies in the middle of a read: the read ends, and there is no document until
    // the next load, which works again.
    const QList<qint64> renderers = engineProcesses().grandchildren;
    QVERIFY(!renderers.isEmpty());
    QTimer::singleShot(300, this, [renderers] {
        for (qint64 pid : renderers)
            ::kill(pid_t(pid), SIGKILL);
    });
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(valueOf(*m_browser, QStringLiteral("Item1")), std::nullopt);
    // Only the read's own deadline could end it later; a slow machine cannot make it that late.
    QVERIFY2(clock.elapsed() < tavik::EngineBrowser::ScriptDeadlineMs, "the read waited for its deadline");
    m_server->stopSpinning();
    QTRY_VERIFY_WITH_TIMEOUT(isComplete(m_browser), MachineWaitMs);
    QCOMPARE(titleOf(*m_browser), std::nullopt);
    QCOMPARE(valueOf(*m_browser, QStringLiteral("Item1")), std::nullopt);
    QVERIFY(load(m_server->url("/titled")));
    QCOMPARE(text(titleOf(*m_browser)), QStringLiteral("A-1042"));
}

void TestEngineBrowser::deletingDuringAReadIsSafe()
{
    QVERIFY(loadBusyPage());
    // The page's thread is busy, so the read waits; meanwhile the Browser is deleted.
    QTimer::singleShot(300, this, [this] { delete m_browser; });
    QCOMPARE(valueOf(*m_browser, QStringLiteral("Item1")), std::nullopt);
    QVERIFY(!m_browser);
    m_server->stopSpinning();
}

void TestEngineBrowser::deletingFromStateChangedIsSafe()
{
    // The listener deletes the Browser outright while the page is still reporting its load.
    connect(m_browser, &Browser::stateChanged, this, [this] {
        if (m_browser && isComplete(m_browser))
            delete m_browser;
    });
    m_browser->navigate(m_server->url("/untitled"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_browser, MachineWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(engineProcesses().grandchildren, QList<qint64>(), MachineWaitMs);
}

void TestEngineBrowser::deletingTheBrowserEndsItsRenderer()
{
    QVERIFY(load(m_server->url("/untitled")));
    QVERIFY(!engineProcesses().grandchildren.isEmpty());
    delete m_browser;
    QTRY_COMPARE_WITH_TIMEOUT(engineProcesses().grandchildren, QList<qint64>(), MachineWaitMs);
}

void TestEngineBrowser::programEndingDuringAReadLeavesNothingBehind_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("Browser deleted before the application object") << "delete";
    QTest::newRow("Browser outliving the application object") << "keep";
}

void TestEngineBrowser::programEndingDuringAReadLeavesNothingBehind()
{
    QFETCH(QString, mode);
    // The engine's processes are the child's children; any that outlived it would become ours.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
    const QList<qint64> ownBefore = engineProcesses().children;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAVIK_ENGINE_TEST_CHILD"), mode);
    env.insert(QStringLiteral("TAVIK_ENGINE_TEST_URL"), m_server->url("/busy"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    // The child starts an engine of its own and waits for its load as the tests here do.
    QVERIFY(child.waitForFinished(3 * MachineWaitMs));
    m_server->stopSpinning();
    const QByteArray out = child.readAllStandardOutput();
    const QByteArray err = child.readAllStandardError();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY2(child.exitCode() == 3,
             qPrintable(QString::number(child.exitCode()) + QLatin1Char(' ') + err.right(3000)));
    QVERIFY2(out.startsWith("read: none"), out.constData());
    QVERIFY2(!err.contains("Expect troubles"), err.constData());
    auto leftBehind = [&ownBefore] {
        QList<qint64> left = engineProcesses().children;
        for (qint64 pid : ownBefore)
            left.removeAll(pid);
        return left;
    };
    QTRY_VERIFY_WITH_TIMEOUT(leftBehind().isEmpty(), MachineWaitMs);
    if (!leftBehind().isEmpty()) {
        QStringList names;
        for (qint64 pid : leftBehind()) {
            QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
            cmd.open(QIODevice::ReadOnly);
            names << QString::number(pid) + QLatin1Char(' ') +
                         QString::fromLocal8Bit(cmd.readAll().replace('\0', ' '));
        }
        QFAIL(qPrintable(names.join(QLatin1String("; "))));
    }
    // Collect the ones that ended after the child.
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        const pid_t pid = entry.toInt();
        if (pid > 0 && !ownBefore.contains(pid))
            ::waitpid(pid, nullptr, WNOHANG);
    }
}

// The program whose end is watched: it leaves the event loop while a read is waiting.
static int runChild(int argc, char **argv, const QByteArray &mode)
{
    int rc = 0;
    Browser *browser = nullptr;
    {
        QApplication app(argc, argv);
        browser = engineInProcess(nullptr, ModuleFile);
        if (!browser)
            return 10;
        QTimer::singleShot(0, browser, [browser] {
            const QUrl page(qEnvironmentVariable("TAVIK_ENGINE_TEST_URL"));
            httplib::Client server(page.host().toStdString(), page.port());
            auto spins = [&server] {
                const httplib::Result r = server.Get("/busy-spins");
                return r ? std::atoi(r->body.c_str()) : -1;
            };
            const int spinsBefore = spins();
            StateLog log(browser);
            browser->navigate(page.toString());
            if (!waitForLoad(browser, log, 0)) {
                QCoreApplication::exit(11);
                return;
            }
            // Until the page's thread is busy, so that the read waits.
            if (!QTest::qWaitFor([&] { return spins() > spinsBefore; }, MachineWaitMs)) {
                QCoreApplication::exit(12);
                return;
            }
            // The program ends while the read is on its way: its result never comes.
            QObject::connect(browser, &Browser::valueRead,
                             [](const QString &, const std::optional<QString> &v) {
                                 std::printf("read: %s\n", v ? "value" : "failed");
                             });
            browser->readValue(QStringLiteral("Item1"));
            QTimer::singleShot(300, [] { QCoreApplication::exit(3); });
        });
        rc = app.exec();
        std::printf("read: none\n");
        {
            // The page may end its script now, so that its renderer can end with the program.
            const QUrl page(qEnvironmentVariable("TAVIK_ENGINE_TEST_URL"));
            httplib::Client server(page.host().toStdString(), page.port());
            server.Get("/busy-stop");
        }
        if (mode == "delete")
            delete browser;
    }
    // Its engine went when the application's loop ended; what is left is a plain object.
    if (mode == "keep")
        delete browser;
    std::fflush(stdout);
    return rc;
}

int main(int argc, char **argv)
{
    const QByteArray child = qgetenv("TAVIK_ENGINE_TEST_CHILD");
    if (!child.isEmpty())
        return runChild(argc, argv, child);
    QApplication app(argc, argv);
    TestEngineBrowser test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_enginebrowser.moc"
