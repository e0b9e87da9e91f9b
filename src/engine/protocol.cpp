/*
 * Turns requests and host messages into lines of JSON and back. On the way out, encode() writes
 * the fields that the operation or kind uses. On the way in, LineBuffer gathers raw reads and
 * hands over whole lines, which takeRequests() or takeHostMessages() split through takeObjects()
 * and decode one by one. Both directions use the same word tables, so a new operation or event
 * needs its entry there as well as its case in encode().
 */
#include "engine/protocol.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace tavik::engine {

namespace {

// The operations' words on the wire, in the order of the enum (Unknown has none).
constexpr std::array<std::pair<Operation, const char *>, 7> OperationWords{{
    {Operation::Prepare, "prepare"},
    {Operation::Navigate, "navigate"},
    {Operation::Title, "title"},
    {Operation::Value, "value"},
    {Operation::Set, "set"},
    {Operation::Click, "click"},
    {Operation::ProxyLogin, "proxylogin"},
}};

// Answer has no word: a message without an event is taken for one.
constexpr std::array<std::pair<HostMessage::Kind, const char *>, 3> EventWords{{
    {HostMessage::Kind::Ready, "ready"},
    {HostMessage::Kind::Refused, "refused"},
    {HostMessage::Kind::State, "state"},
}};

// Wraps the word without copying it, so the word must outlive the result; literals do.
QLatin1String key(const char *word)
{
    return QLatin1String(word);
}

QByteArray line(const QJsonObject &object)
{
    // Indented output would spread one message over several lines, and the reader cuts at each
    // line break.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// The JSON objects of every complete line at the front of `buffer`, taken out of it.
QList<QJsonObject> takeObjects(QByteArray &buffer)
{
    QList<QJsonObject> objects;
    qsizetype start = 0;
    // With `{"id":1}`, a line break, `{"id":2}`, a line break and `{"i` in the buffer, the breaks
    // are found at 8 and 17, start ends at 18, and the remove() below leaves `{"i` for the next
    // read.
    for (qsizetype end = buffer.indexOf('\n'); end >= 0; end = buffer.indexOf('\n', start)) {
        QByteArray text = buffer.mid(start, end - start);
        const QJsonDocument doc = QJsonDocument::fromJson(text);
        // The text stops short of its line break, so it is a copy of its own and really gets
        // overwritten. The parsed object still holds the values.
        wipe(text);
        start = end + 1;
        if (doc.isObject())
            objects << doc.object();
    }
    buffer.remove(0, start);
    return objects;
}

Request decodeRequest(const QJsonObject &object)
{
    Request request;
    request.id = object.value(key("id")).toInt();
    const QString word = object.value(key("op")).toString();
    // A word that matches nothing leaves the default, Unknown, and the request is still handed on
    // with its id so that it can be answered.
    for (const auto &[operation, spelled] : OperationWords) {
        if (word == QLatin1String(spelled))
            request.operation = operation;
    }
    // Read whatever the operation is: a field that encode() left out comes back as an empty
    // string.
    request.address = object.value(key("address")).toString();
    request.name = object.value(key("name")).toString();
    request.value = object.value(key("value")).toString();
    return request;
}

std::optional<HostMessage> decodeHostMessage(const QJsonObject &object)
{
    HostMessage message;
    const QString word = object.value(key("event")).toString();
    // `{"id":7,"result":true}` has no event and becomes the answer to request 7.
    if (word.isEmpty()) {
        message.kind = HostMessage::Kind::Answer;
        message.id = object.value(key("id")).toInt();
        message.result = object.value(key("result"));
        return message;
    }
    const auto known = std::find_if(EventWords.begin(), EventWords.end(), [&word](const auto &event) {
        return word == QLatin1String(event.second);
    });
    if (known == EventWords.end())
        return std::nullopt;
    message.kind = known->first;
    message.module = object.value(key("module")).toString();
    message.detail = object.value(key("detail")).toString();
    message.readyState = object.value(key("ready")).toInt();
    message.busy = object.value(key("busy")).toBool();
    message.after = object.value(key("after")).toInt();
    const QJsonValue proxy = object.value(key("proxy"));
    // Without a proxy object the login stays nullopt, which differs from a proxy whose host is
    // empty.
    if (proxy.isObject())
        message.proxyLogin = ProxyLoginWanted{proxy[key("host")].toString(), proxy[key("refused")].toBool()};
    return message;
}

} // namespace

Request Request::toAddress(int id, Operation operation, const QString &address)
{
    Request request;
    request.id = id;
    request.operation = operation;
    request.address = address;
    return request;
}

// Leaves the id at 0, since no parameter carries one; the caller has to set it before an answer
// can be matched to the request.
Request Request::onPage(Operation operation, const QString &name, const QString &value)
{
    Request request;
    request.operation = operation;
    request.name = name;
    request.value = value;
    return request;
}

Request Request::proxyLogin(int id, const QString &host, const QString &user, const QString &password)
{
    Request request;
    request.id = id;
    request.operation = Operation::ProxyLogin;
    request.address = host;
    request.name = user;
    request.value = password;
    return request;
}

HostMessage HostMessage::answer(int id, const std::optional<QString> &text)
{
    HostMessage message;
    message.id = id;
    // Null stands for no text at all; an empty text is sent as an empty string, and text() keeps
    // the two apart.
    message.result = text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
    return message;
}

// A string literal as second argument would also land here, because a pointer converts to bool in
// preference to optional<QString>.
HostMessage HostMessage::answer(int id, bool done)
{
    HostMessage message;
    message.id = id;
    message.result = done;
    return message;
}

HostMessage HostMessage::ready(const QString &module)
{
    HostMessage message;
    message.kind = Kind::Ready;
    message.module = module;
    return message;
}

HostMessage HostMessage::refused(const QString &detail)
{
    HostMessage message;
    message.kind = Kind::Refused;
    message.detail = detail;
    return message;
}

HostMessage HostMessage::state(int readyState, bool busy, int after, const QString &failureCause,
                               const std::optional<ProxyLoginWanted> &proxyLogin)
{
    HostMessage message;
    message.proxyLogin = proxyLogin;
    message.detail = failureCause;
    message.kind = Kind::State;
    message.readyState = readyState;
    message.busy = busy;
    message.after = after;
    return message;
}

std::optional<QString> HostMessage::text() const
{
    if (!result.isString())
        return std::nullopt;
    return result.toString();
}

bool HostMessage::done() const
{
    // Only a JSON true counts: null, a text or a missing result reads as false.
    return result.toBool(false);
}

// Set on element q with value x and id 4 gives `{"id":4,"name":"q","op":"set","value":"x"}`.
// Unknown has no word, so its op is left out and decodes as Unknown again.
QByteArray encode(const Request &request)
{
    QJsonObject object{{key("id"), request.id}};
    for (const auto &[operation, spelled] : OperationWords) {
        if (operation == request.operation)
            object.insert(key("op"), key(spelled));
    }
    switch (request.operation) {
    case Operation::Prepare:
    case Operation::Navigate:
        object.insert(key("address"), request.address);
        break;
    case Operation::ProxyLogin:
        object.insert(key("address"), request.address);
        object.insert(key("name"), request.name);
        object.insert(key("value"), request.value);
        break;
    case Operation::Set:
        object.insert(key("value"), request.value);
        // Set needs the element's name too, which the shared case below adds.
        Q_FALLTHROUGH();
    case Operation::Value:
    case Operation::Click:
        object.insert(key("name"), request.name);
        break;
    case Operation::Title:
    case Operation::Unknown:
        break;
    }
    return line(object);
}

QByteArray encode(const HostMessage &message)
{
    QJsonObject object;
    switch (message.kind) {
    case HostMessage::Kind::Answer:
        // Returns before the event word is looked up, as its absence marks an answer.
        return line({{key("id"), message.id}, {key("result"), message.result}});
    case HostMessage::Kind::Ready:
        object.insert(key("module"), message.module);
        break;
    case HostMessage::Kind::Refused:
        object.insert(key("detail"), message.detail);
        break;
    case HostMessage::Kind::State:
        object.insert(key("ready"), message.readyState);
        object.insert(key("busy"), message.busy);
        object.insert(key("after"), message.after);
        // The cause and the proxy are left out when there are none; decoding then restores the
        // same empty values.
        if (!message.detail.isEmpty())
            object.insert(key("detail"), message.detail);
        if (message.proxyLogin)
            object.insert(key("proxy"), QJsonObject{{key("host"), message.proxyLogin->host},
                                                    {key("refused"), message.proxyLogin->refused}});
        break;
    }
    for (const auto &[kind, spelled] : EventWords) {
        if (kind == message.kind)
            object.insert(key("event"), key(spelled));
    }
    return line(object);
}

QList<Request> takeRequests(QByteArray &buffer)
{
    QList<Request> requests;
    for (const QJsonObject &object : takeObjects(buffer))
        requests << decodeRequest(object);
    return requests;
}

QList<HostMessage> takeHostMessages(QByteArray &buffer)
{
    QList<HostMessage> messages;
    for (const QJsonObject &object : takeObjects(buffer)) {
        // An unknown event is skipped here, whereas an unknown operation stays in the list of
        // takeRequests().
        if (std::optional<HostMessage> message = decodeHostMessage(object))
            messages << *message;
    }
    return messages;
}

LineBuffer::~LineBuffer()
{
    wipe(m_data);
}

bool LineBuffer::append(const char *data, qsizetype size)
{
    // Once a line has passed the limit, later calls stop here too, so the buffer does not go on
    // growing.
    if (m_data.size() - m_complete > MaxLineBytes)
        return false;
    // The size must not be negative: QByteArray would then measure the data as a zero-terminated
    // string.
    m_data.append(data, size);
    // Only what is new: the unfinished line before it has been looked at already.
    for (qsizetype end = m_data.indexOf('\n', m_scanned); end >= 0; end = m_data.indexOf('\n', m_scanned)) {
        // The line break itself is not counted, so a line of exactly MaxLineBytes passes.
        if (end - m_complete > MaxLineBytes)
            return false;
        m_complete = end + 1;
        m_scanned = end + 1;
    }
    // After `ab`, a line break and `cd`, m_complete is 3 and m_scanned 5; if `e` and a line break
    // follow, the search starts at 5 and both move to 7.
    m_scanned = m_data.size();
    return m_data.size() - m_complete <= MaxLineBytes;
}

QByteArray LineBuffer::takeLines()
{
    if (m_complete == 0)
        return QByteArray();
    QByteArray lines = m_data.left(m_complete);
    const QByteArray rest = m_data.mid(m_complete);
    // If nothing unfinished follows, the lines share these bytes and wipe() merely lets go of
    // them, which keeps the result intact.
    wipe(m_data);
    m_data = rest;
    // A successful append() has already searched the rest, so the next search starts behind it.
    m_scanned = m_data.size();
    m_complete = 0;
    return lines;
}

// Leaves the array empty in either case. The overwriting uses explicit_bzero() because a plain
// memset() just before the bytes are released may be optimised away.
void wipe(QByteArray &bytes)
{
    // data() of a shared copy would only make another copy to overwrite.
    if (!bytes.isEmpty() && bytes.isDetached())
        ::explicit_bzero(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

} // namespace tavik::engine
