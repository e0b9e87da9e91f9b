// What the wizard and its engine host say to each other over the host's standard input and output: one
// compact JSON object a line (JSON escapes every line break inside a text, so a line is one message).
// The pipes belong to the two processes alone; nothing that crosses them is logged.
//
// Requests (wizard to host) carry "id" and "op": prepare {address}, navigate {address}, title, value {name},
// set {name, value}, click {name}. Every request but navigate is answered {id, result}: a text or null
// for title and value, true or false for set and click.
// Events (host to wizard) carry "event": ready {module} (the engine runs, from that file), refused {detail}
// (no usable module: the host then ends), and state {ready, busy, after}, sent whenever the load state may
// have changed, where "after" is the id of the last request the host began.
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

namespace tavik::enginehost {

inline constexpr const char *HostProgramName = "tavik-engine-host";

inline QByteArray encode(const QJsonObject &message)
{
    return QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
}

// The messages of every complete line at the front of `buffer`, taken out of it; an unfinished last
// line stays for the next read.
inline QList<QJsonObject> takeMessages(QByteArray &buffer)
{
    QList<QJsonObject> messages;
    qsizetype start = 0;
    for (qsizetype end = buffer.indexOf('\n'); end >= 0; end = buffer.indexOf('\n', start)) {
        const QJsonDocument doc = QJsonDocument::fromJson(buffer.mid(start, end - start));
        start = end + 1;
        if (doc.isObject())
            messages << doc.object();
    }
    buffer.remove(0, start);
    return messages;
}

} // namespace tavik::enginehost
