#include "capture/redirects.h"

#include "capture/addressdecode.h"

#include <QByteArray>
#include <QList>
#include <QStringDecoder>

namespace {

using tavik::decodeRedirectTarget;

enum class TargetIn {
    Parameter,       // the first non-empty parameter of the names, tried in their order, percent-encoded
    Base64Parameter, // the first non-empty parameter of the name: the marker, then the base64url of the
                     // target's UTF-8 bytes without padding, which may themselves be percent-encoded
    PathSegment,     // in the path, from the marker to the next end marker (or the path's end)
};

struct Redirector {
    // Exact host names separated by spaces. A name ending in ".*" takes any top-level domain after its
    // dot: one label of ASCII letters, or "co." or "com." and two letters (google.de, google.co.uk).
    const char *hosts;
    const char *path; // the exact path, case-sensitive; empty for any
    TargetIn where;
    const char *names;  // parameter names, space-separated; for PathSegment the start marker
    const char *marker; // Base64Parameter: what precedes the base64url; PathSegment: the end marker
};

// One more engine is one more row.
const Redirector Redirectors[] = {
    // https://www.google.de/url?sa=t&url=<target>&usg=..., and https://www.google.com/url?q=<target>&sa=U
    {"google.* www.google.*", "/url", TargetIn::Parameter, "url q", ""},
    // https://www.bing.com/ck/a?!&&p=...&u=a1aHR0cHM6Ly9...&ntb=1
    {"bing.com www.bing.com", "/ck/a", TargetIn::Base64Parameter, "u", "a1"},
    // https://duckduckgo.com/l/?uddg=<target>&rut=..., also written from "//duckduckgo.com/l/"
    {"duckduckgo.com www.duckduckgo.com", "/l/", TargetIn::Parameter, "uddg", ""},
    // https://r.search.yahoo.com/_ylt=...;_ylu=.../RV=2/RE=.../RO=10/RU=<target>/RK=2/RS=...
    {"r.search.yahoo.com", "", TargetIn::PathSegment, "/RU=", "/R"},
};

struct LinkParts {
    QStringView host;
    QStringView path;
    QStringView query;
};

bool splitLink(QStringView text, LinkParts &parts)
{
    for (const QChar c : text) {
        if (c.unicode() <= 0x20)
            return false;
    }
    qsizetype start = 0;
    if (text.startsWith(u"//"))
        start = 2;
    else if (text.startsWith(u"http://", Qt::CaseInsensitive))
        start = 7;
    else if (text.startsWith(u"https://", Qt::CaseInsensitive))
        start = 8;
    else
        return false;
    qsizetype end = start;
    while (end < text.size() && text[end] != u'/' && text[end] != u'?' && text[end] != u'#')
        ++end;
    QStringView host = text.mid(start, end - start);
    const qsizetype at = host.lastIndexOf(u'@');
    if (at >= 0)
        host = host.mid(at + 1);
    const qsizetype colon = host.indexOf(u':');
    if (colon >= 0) {
        for (const QChar c : host.mid(colon + 1)) {
            if (!c.isDigit() || c.unicode() > u'9')
                return false;
        }
        host = host.left(colon);
    }
    QStringView rest = text.mid(end);
    const qsizetype hash = rest.indexOf(u'#');
    if (hash >= 0)
        rest = rest.left(hash);
    const qsizetype question = rest.indexOf(u'?');
    parts.host = host;
    parts.path = question < 0 ? rest : rest.left(question);
    parts.query = question < 0 ? QStringView() : rest.mid(question + 1);
    return true;
}

bool isAsciiLetters(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        const char16_t u = c.toLower().unicode();
        if (u < u'a' || u > u'z')
            return false;
    }
    return true;
}

bool isTopLevelDomain(QStringView suffix)
{
    if (isAsciiLetters(suffix))
        return true;
    for (const QStringView second : {QStringView(u"co."), QStringView(u"com.")}) {
        if (suffix.startsWith(second, Qt::CaseInsensitive)) {
            const QStringView country = suffix.mid(second.size());
            return country.size() == 2 && isAsciiLetters(country);
        }
    }
    return false;
}

bool hostMatches(QStringView host, const char *hosts)
{
    const QString list = QString::fromLatin1(hosts);
    for (const QStringView name : QStringView(list).split(u' ')) {
        if (name.endsWith(u".*")) {
            const QStringView stem = name.chopped(1); // "google."
            if (host.startsWith(stem, Qt::CaseInsensitive) && isTopLevelDomain(host.mid(stem.size())))
                return true;
        } else if (host.compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

QStringView parameter(QStringView query, const char *names)
{
    const QString list = QString::fromLatin1(names);
    for (const QStringView name : QStringView(list).split(u' ')) {
        for (const QStringView field : query.split(u'&')) {
            const qsizetype equals = field.indexOf(u'=');
            if (equals > 0 && equals + 1 < field.size() &&
                field.left(equals).compare(name, Qt::CaseInsensitive) == 0)
                return field.mid(equals + 1);
        }
    }
    return QStringView();
}

// The target's text from the base64url of its UTF-8 bytes; nothing when either is malformed.
std::optional<QString> fromBase64Url(QStringView encoded)
{
    if (encoded.isEmpty() || encoded.size() % 4 == 1)
        return std::nullopt;
    for (const QChar c : encoded) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
                        u == u'-' || u == u'_';
        if (!ok)
            return std::nullopt;
    }
    const QByteArray bytes = QByteArray::fromBase64(encoded.toLatin1(), QByteArray::Base64UrlEncoding);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString text = utf8(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> targetOf(const Redirector &row, const LinkParts &link)
{
    QString encoded;
    switch (row.where) {
    case TargetIn::Parameter:
        encoded = parameter(link.query, row.names).toString();
        break;
    case TargetIn::Base64Parameter: {
        const QStringView value = parameter(link.query, row.names);
        const QLatin1String marker(row.marker);
        if (!value.startsWith(marker))
            return std::nullopt;
        const std::optional<QString> text = fromBase64Url(value.mid(marker.size()));
        if (!text)
            return std::nullopt;
        encoded = *text;
        break;
    }
    case TargetIn::PathSegment: {
        const QLatin1String start(row.names);
        const qsizetype from = link.path.indexOf(start);
        if (from < 0)
            return std::nullopt;
        const qsizetype begin = from + start.size();
        const qsizetype end = link.path.indexOf(QLatin1String(row.marker), begin);
        encoded = link.path.mid(begin, end < 0 ? -1 : end - begin).toString();
        break;
    }
    }
    if (encoded.isEmpty())
        return std::nullopt;
    QString target = decodeRedirectTarget(encoded);
    if (!target.startsWith(u"http://", Qt::CaseInsensitive) &&
        !target.startsWith(u"https://", Qt::CaseInsensitive))
        return std::nullopt;
    return target;
}

} // namespace

namespace tavik {

std::optional<QString> searchRedirectTarget(const QString &text)
{
    LinkParts link;
    if (!splitLink(text, link))
        return std::nullopt;
    for (const Redirector &row : Redirectors) {
        if (!hostMatches(link.host, row.hosts))
            continue;
        if (*row.path && link.path != QLatin1String(row.path))
            return std::nullopt;
        return targetOf(row, link);
    }
    return std::nullopt;
}

} // namespace tavik
