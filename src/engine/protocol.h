// What the wizard and its engine host say to each other over the channel, a socket pair (a socket,
// unlike a pipe, cannot be opened again through /proc): one compact JSON object a line (JSON escapes
// every line break inside a text, so a line is one message). Both sides speak it through the types
// here; the words on the wire are spelled in protocol.cpp alone. The channel belongs to the two
// processes alone; nothing that crosses it is logged.
//
// Requests (wizard to host) carry an id and an operation. Every request but Prepare, Navigate and
// ProxyLogin is answered with its id and a result: a text or null for Title and Value, true or false for Set
// and Click. Events (host to wizard): Ready (the engine runs, from that module file), Refused (no usable
// module: the host then ends), and State, sent whenever the load state may have changed, with the id of the
// last request the host began and, after a failed load, why it failed (in `detail`) and which proxy
// wanted a login (in `proxy`).
#pragma once

#include "platform/browser.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace tavik::engine {

inline constexpr const char *HostProgramName = "tavik-engine-host";
// The host's first argument names its end of the channel, a descriptor it inherits: --channel=N.
inline constexpr const char *ChannelArgument = "--channel=";
// No line is longer: a side that meets a longer one takes the other for broken. A value whose line
// would be longer is not sent (a read of it answers null).
inline constexpr qsizetype MaxLineBytes = 16 * 1024 * 1024;

enum class Operation {
    Prepare,  // get ready for `address`
    Navigate, // start loading `address`; answered by State events, not by an answer
    Title,    // the document's title
    Value,    // the value of element `name`
    Set,      // write `value` into element `name`
    Click,    // click element `name`
    // the login for the proxy `address`: user name `name`, password `value`; answered by nothing
    ProxyLogin,
    Unknown, // a word this host does not know: answered with null
};

struct Request {
    int id = 0;
    Operation operation = Operation::Unknown;
    QString address; // Prepare, Navigate; ProxyLogin: the proxy's host
    QString name;    // Value, Set, Click; ProxyLogin: the user name
    QString value;   // Set; ProxyLogin: the password (both overwritten once used, as every value)

    // A request to go to `address` (Prepare, Navigate), or one about the page and its elements.
    static Request toAddress(int id, Operation operation, const QString &address);
    static Request onPage(Operation operation, const QString &name = QString(),
                          const QString &value = QString());
    static Request proxyLogin(int id, const QString &host, const QString &user, const QString &password);
};

// What the host sends: an answer to a request, or one of its events.
struct HostMessage {
    enum class Kind { Answer, Ready, Refused, State };

    Kind kind = Kind::Answer;
    // Answer: the request answered, and its result.
    int id = 0;
    QJsonValue result;
    // Ready: the module file the engine runs from. Refused: why no engine runs. State: why the last
    // load failed, if it did.
    QString module;
    QString detail;
    // State: the page's load state, and the id of the last request the host began.
    int readyState = 0;
    bool busy = false;
    int after = 0;
    // State: the proxy that wanted a login during the last load, if one did.
    std::optional<ProxyLoginWanted> proxyLogin;

    static HostMessage answer(int id, const std::optional<QString> &text);
    static HostMessage answer(int id, bool done);
    static HostMessage ready(const QString &module);
    static HostMessage refused(const QString &detail);
    static HostMessage state(int readyState, bool busy, int after, const QString &failureCause = QString(),
                             const std::optional<ProxyLoginWanted> &proxyLogin = std::nullopt);

    // An answer's result read as Title and Value give it; as Set and Click give it.
    std::optional<QString> text() const;
    bool done() const;
};

QByteArray encode(const Request &request);
QByteArray encode(const HostMessage &message);

// The messages of every complete line at the front of `buffer`, taken out of it; an unfinished last
// line stays for the next read. A line that is no JSON object, or an event this side does not know,
// is dropped.
QList<Request> takeRequests(QByteArray &buffer);
QList<HostMessage> takeHostMessages(QByteArray &buffer);

// What one side has read and not yet taken. Each byte is looked at once for a line's end, however the
// lines arrive; the complete lines are handed out whole.
class LineBuffer {
public:
    ~LineBuffer();
    // Adds what was read. False once the unfinished line is longer than MaxLineBytes: the other side
    // is broken, and nothing more is taken from it.
    bool append(const char *data, qsizetype size);
    // Every complete line read so far (for takeRequests() and takeHostMessages()), taken out.
    QByteArray takeLines();

private:
    QByteArray m_data;
    qsizetype m_scanned = 0;  // no line ends before this
    qsizetype m_complete = 0; // everything before this is complete lines
};

// Overwrites the bytes before they are let go, where this copy is the only one: a line may carry the
// password.
void wipe(QByteArray &bytes);

} // namespace tavik::engine
