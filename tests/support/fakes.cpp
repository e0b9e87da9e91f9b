/*
 * Runs a wizard on scripted services within the test's process and drives its window with mouse
 * events. The fixture hands the wizard pointers to its own fakes and a factory for browsers; the
 * fakes record what they are asked and answer from what the test has set. The scripted browser
 * reports its results on a later turn of the event loop, so the fixture's clicks keep that loop
 * turning until the order's exchange has ended. A test calls start() before it fills in pages or
 * clicks.
 */
#include "support/fakes.h"
#include "support/patience.h"

#include "engine/client/hostedbrowser.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

namespace tavik::test {

MessageAnswer FakeMessageBox::show(const QString &text, MessageButtons buttons, const QString &title)
{
    return showWithDetails(text, buttons, title, QString());
}

MessageAnswer FakeMessageBox::showWithDetails(const QString &text, MessageButtons buttons,
                                              const QString &title, const QString &details)
{
    // Recorded before the callback and the answer, so `whileOpen` already finds this question in
    // `asked`.
    asked.append({text, buttons, title, details});
    if (whileOpen)
        whileOpen(asked.last());
    if (!answers.isEmpty())
        return answers.dequeue();
    // With no scripted answer left, the box declines where it can: No or Cancel, and Ok only where
    // that is the sole button.
    switch (buttons) {
    case MessageButtons::Ok:
        return MessageAnswer::Ok;
    case MessageButtons::YesNo:
        return MessageAnswer::No;
    case MessageButtons::RetryCancel:
        return MessageAnswer::Cancel;
    }
    return MessageAnswer::Ok;
}

std::optional<ProxyLogin> FakeProxyLogin::ask(const QString &proxyHost, bool refused)
{
    asked.append({proxyHost, refused});
    return answers.isEmpty() ? std::nullopt : answers.dequeue();
}

QString MemorySettings::read(const QString &application, const QString &section, const QString &key,
                             const QString &defaultValue)
{
    return values.value(application + QLatin1Char('/') + section + QLatin1Char('/') + key, defaultValue);
}

void MemorySettings::write(const QString &application, const QString &section, const QString &key,
                           const QString &value)
{
    // The same form as the prefix in value() and setValue(): what is written for "Tavik Wizard",
    // "Menu" and a key is found there by the key alone.
    const QString path = application + QLatin1Char('/') + section + QLatin1Char('/') + key;
    values.insert(path, value);
    writes.append(path);
}

void FakeAppControl::pumpEvents()
{
    ++pumps;
    // Runs before the events are processed, so that events it posts can be handled in this same
    // call.
    if (onPump)
        onPump();
    QCoreApplication::processEvents();
}

void FakeAppControl::endNow()
{
    // From the first call on ending() is true, which also ends waitForExchange().
    ++endCount;
}

// --- the scripted browser ---------------------------------------------------------------------------

void ScriptedBrowser::later(std::function<void()> result)
{
    // With `this` as the context, the timer drops the result if the browser is destroyed before it
    // fires.
    QTimer::singleShot(0, this, std::move(result));
}

void ScriptedBrowser::startLoad(const Page &page)
{
    m_page = page;
    // Values written into the page before must not turn up in a submission of the new one.
    m_written.clear();
    m_busy = true;
    m_readyState = ReadyState::Loading;
    emit stateChanged();
    // Such a page stays busy and in ReadyState::Loading until another load replaces it.
    if (!page.loads)
        return;
    // The page completes on the next turn of the event loop, as a real engine reports it.
    later([this] {
        m_hasDocument = true;
        m_busy = false;
        m_readyState = ReadyState::Complete;
        emit stateChanged();
    });
}

void ScriptedBrowser::navigate(const QString &address)
{
    navigations.append(address);
    m_proxyLoginWanted.reset();
    m_failureCause.clear();
    // Once a login has been accepted, this check is skipped for every later navigation.
    if (proxy && !m_proxyAccepted) {
        // The login given is offered once: a wrong one is refused and forgotten.
        const bool offered = m_proxyLogin.has_value();
        // Without a login, `offered` is false and the wizard is asked with refused = false. After
        // a wrong one it is asked with refused = true; since that login is forgotten, a further
        // navigation without a new one asks with false again.
        m_proxyAccepted = offered && m_proxyLogin->user == proxy->login.user &&
                          m_proxyLogin->password == proxy->login.password;
        if (!m_proxyAccepted) {
            m_proxyLogin.reset();
            m_proxyLoginWanted = ProxyLoginWanted{proxy->host, offered};
            m_failureCause =
                QStringLiteral("The proxy server %1 asked for a user name and password.").arg(proxy->host);
            // The failed page completes like any other, so the failure shows in failureCause(),
            // proxyLoginWanted() and the title, not in the ready state.
            Page failed;
            failed.title = proxy->host;
            startLoad(failed);
            return;
        }
    }
    // The address was appended above, so the first navigation is pass 1. Navigations the proxy
    // stopped count too: after one of these, the form is asked for with pass 2.
    startLoad(formPage ? formPage(int(navigations.size())) : Page{});
}

void ScriptedBrowser::setProxyLogin(const QString &host, const QString &user, const QString &password)
{
    proxyLogins.append({host, ProxyLogin{user, password}});
    // A login for another host is recorded but never offered to this proxy.
    if (proxy && host == proxy->host)
        m_proxyLogin = ProxyLogin{user, password};
}

void ScriptedBrowser::readTitle()
{
    // Taken at the time of the call, so a load that starts before the answer is delivered does not
    // change it. Until a first page has completed there is no title.
    const std::optional<QString> title = m_hasDocument ? m_page.title : std::nullopt;
    later([this, title] { emit titleRead(title); });
}

void ScriptedBrowser::readValue(const QString &name)
{
    auto it = m_page.values.find(name);
    // An element the page lacks and one listed without a value give the same answer, std::nullopt.
    const std::optional<QString> value = it == m_page.values.end() ? std::nullopt : it->second;
    later([this, name, value] { emit valueRead(name, value); });
}

void ScriptedBrowser::writeValue(const QString &name, const QString &value)
{
    writes.append({name, value});
    auto it = m_page.values.find(name);
    // Writing needs an element that holds a value, and an empty string counts as one. Only writes
    // that succeed reach `m_written`, and so the next submission.
    const bool done = it != m_page.values.end() && it->second;
    if (done) {
        it->second = value;
        m_written[name] = value;
    }
    later([this, name, done] { emit valueWritten(name, done); });
}

void ScriptedBrowser::click(const QString &name)
{
    // A click on a missing element answers false and submits nothing.
    if (m_page.values.find(name) == m_page.values.end()) {
        later([this, name] { emit clicked(name, false); });
        return;
    }
    // Holds only what was written since the page's load began, not the values the page came with.
    submissions.append(m_written);
    const Page answer = answerPage ? answerPage(int(submissions.size()), m_written) : Page{};
    // The click is answered before the submission's load shows, as the engine answers it.
    later([this, name, answer] {
        // A slot connected to clicked() may delete the browser, so it is checked before the load
        // starts.
        QPointer<ScriptedBrowser> self(this);
        emit clicked(name, true);
        if (self)
            startLoad(answer);
    });
}

// --- the fixture ------------------------------------------------------------------------------------

WizardConfig WizardFixture::testConfig()
{
    return {QStringLiteral("tavik.example"), QStringLiteral("www.tavik.example"),
            QStringLiteral("api.tavik.example"), QStringLiteral("https")};
}

WizardFixture::WizardFixture(const WizardConfig &config, ClipboardService *realClipboard, TrayShell *realTray,
                             ProxyLoginService *realProxyLogin)
{
    Platform platform;
    platform.messageBox = &messageBox;
    platform.proxyLogin = realProxyLogin ? realProxyLogin : &proxyLogin;
    platform.clipboard = realClipboard ? realClipboard : &clipboard;
    platform.settings = &settings;
    platform.launcher = &launcher;
    platform.app = &app;
    platform.tray = realTray ? realTray : &tray;
    platform.createBrowser = [this](QObject *parent) -> MadeBrowser {
        // Looked up at each call, so a test can set `realBrowser` after the wizard has been built,
        // as onSetupPage() does. The count rises before the browser is made and therefore includes
        // failed attempts.
        if (realBrowser) {
            ++browsersMade;
            return realBrowser(parent);
        }
        auto *b = new ScriptedBrowser(parent);
        ++browsersMade;
        browser = b;
        // Runs before the wizard gets the browser, so that pages and proxy are in place for its
        // first navigation.
        if (setUpBrowser)
            setUpBrowser(*b);
        return b;
    };
    platform.warmBrowser = [this](const QString &address) {
        if (engine)
            engine->warm(address);
    };
    wizard = std::make_unique<Wizard>(config, platform);
}

WizardFixture::~WizardFixture()
{
    // The wizard was given pointers to the services in this fixture, so it goes while they all
    // still exist.
    wizard.reset();
}

void WizardFixture::useEngineModule(const QString &modulePath)
{
    engine = std::make_unique<EngineHostStarter>(engineHostProgram({modulePath}), QStringList{modulePath});
    realBrowser = [this](QObject *parent) {
        const MadeBrowser made = engine->make(parent);
        if (!made.browser)
            qWarning("no engine: %s", qPrintable(made.detail));
        return made;
    };
}

void WizardFixture::start()
{
    wizard->show();
    // Offscreen the window is exposed at once; a slow (sanitizer) build on a busy machine may still lag.
    QVERIFY(QTest::qWaitForWindowExposed(&wizard->window(), PatienceMs));
}

namespace {

QWidget *buttonWidget(WizardWindow &w, Button button, bool caption)
{
    return caption ? w.buttonCaptions[button]->widget() : w.buttons[button]->widget();
}

// `buttons` is what is held down after the event: the left button for a press, none for a release.
void send(QWidget *target, QEvent::Type type, Qt::MouseButtons buttons)
{
    const QPointF local(target->width() / 2.0, target->height() / 2.0);
    QMouseEvent event(type, local, target->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace

void WizardFixture::click(Button button, bool caption)
{
    // A click made from app.onPump during an exchange must not wait in a second, nested loop; the
    // outer waitForExchange() is already waiting.
    const bool wasRunning = wizard->exchange().running();
    QWidget *target = buttonWidget(window(), button, caption);
    send(target, QEvent::MouseButtonPress, Qt::LeftButton);
    send(target, QEvent::MouseButtonRelease, Qt::NoButton);
    if (!wasRunning)
        waitForExchange();
}

void WizardFixture::doubleClick(Button button, bool caption)
{
    const bool wasRunning = wizard->exchange().running();
    // Looked up once, so all four events go to the same widget whatever the first click changes.
    QWidget *target = buttonWidget(window(), button, caption);
    send(target, QEvent::MouseButtonPress, Qt::LeftButton);
    send(target, QEvent::MouseButtonRelease, Qt::NoButton);
    send(target, QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(target, QEvent::MouseButtonRelease, Qt::NoButton);
    if (!wasRunning)
        waitForExchange();
}

void WizardFixture::waitForExchange()
{
    // Each turn of the loop handles what came in, or waits for it a little; the test's own work
    // (app.onPump) runs between turns, as the user would act meanwhile.
    while (wizard && wizard->exchange().running() && !app.ending()) {
        ++app.waitingPumps;
        if (app.onPump)
            app.onPump();
        // The callback may have ended the exchange, the program or the wizard itself; without this
        // check the loop would use a wizard that is gone or wait for nothing.
        if (!wizard || !wizard->exchange().running() || app.ending())
            break;
        // WaitForMoreEvents blocks until something arrives. The timer ends that after about 50 ms,
        // so that the conditions are checked and app.onPump runs even when nothing else happens.
        QTimer wake;
        wake.setSingleShot(true);
        wake.start(50);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

ScriptedBrowser::Page ScriptedBrowser::orderForm(const QString &version, const QString &id)
{
    Page page;
    // The answer fields hold empty strings, not std::nullopt, because writeValue() refuses an
    // element without a value. Submit1 is listed so that click() finds it.
    page.values = {{QStringLiteral("Item1"), QStringLiteral("3 days")},
                   {QStringLiteral("Item2"), version},
                   {QStringLiteral("Item3"), id},
                   {QStringLiteral("Item4"), QString()},
                   {QStringLiteral("Item5"), QString()},
                   {QStringLiteral("Item6"), QString()},
                   {QStringLiteral("Item7"), QString()},
                   {QStringLiteral("Submit1"), QString()}};
    return page;
}

void WizardFixture::fillUpTo(Page page, const Answers &answers)
{
    WizardWindow &w = window();
    // The steps build on each other: for Page::Competitors, Continue is pressed twice, website and
    // competitors are filled in, and the last step is skipped.
    if (page >= Page::Website) {
        click(Button::Continue);
        w.fields[Field::Website]->setText(answers.website);
    }
    if (page >= Page::Competitors) {
        click(Button::Continue);
        w.fields[Field::Competitors]->setText(answers.competitors);
    }
    if (page >= Page::Setup) {
        click(Button::Continue);
        w.fields[Field::Email]->setText(answers.email);
        w.fields[Field::Password]->setText(answers.password);
    }
    if (state().currentStep != page)
        qWarning("page %d is not in front", indexNumber(page));
}

WizardFixture::Answers WizardFixture::sampleAnswers()
{
    return {QStringLiteral("http://www.my-shop.example/page.html"),
            QStringLiteral("http://rival-1.example/\r\nhttp://rival-2.example/\r\nhttp://rival-3.example/\r\n"
                           "http://rival-4.example/\r\nhttp://rival-5.example/\r\nhttp://rival-6.example/\r\n"
                           "http://rival-7.example/\r\nhttp://rival-8.example/\r\nhttp://rival-9.example/\r\n"
                           "http://rival-10.example/"),
            QStringLiteral("me@my-shop.example"), QStringLiteral("Pa55-only-for-the-service")};
}

std::unique_ptr<WizardFixture>
WizardFixture::onSetupPage(const QString &hostAndPort,
                           std::function<MadeBrowser(QObject *parent)> makeBrowser)
{
    auto f = std::make_unique<WizardFixture>(WizardConfig{QStringLiteral("tavik.example"),
                                                          QStringLiteral("www.tavik.example"), hostAndPort,
                                                          QStringLiteral("http")});
    f->realBrowser = std::move(makeBrowser);
    // Set before any page is filled in, so that it holds for every order the test starts.
    f->wizard->exchange().setWaitLimitMs(PatienceMs);
    f->start();
    f->fillUpTo(Page::Setup, sampleAnswers());
    return f;
}

// By default a failed check marks the test as failed and returns from this method only; the
// caller's code goes on.
void WizardFixture::checkBackOnSetup(const Answers &answers)
{
    WizardWindow &w = window();
    QCOMPARE(state().currentStep, Page::Setup);
    QVERIFY(w.buttons[Button::Continue]->isVisible());
    QCOMPARE(w.buttonCaptions[Button::Continue]->caption(), QStringLiteral("ANALYSE!"));
    QCOMPARE(w.fields[Field::Website]->text(), answers.website);
    QCOMPARE(w.fields[Field::Competitors]->text(), answers.competitors);
    QCOMPARE(w.fields[Field::Email]->text(), answers.email);
    QCOMPARE(w.fields[Field::Password]->text(), answers.password);
    QVERIFY(!state().orderAccepted);
    QVERIFY(!wizard->hasBrowser());
}

} // namespace tavik::test
