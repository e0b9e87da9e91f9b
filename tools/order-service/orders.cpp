#include "orders.h"
#include "files.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringDecoder>

#include <cctype>
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>

namespace tavik::orderservice {

namespace {

// A slow derivation, so that a copied log does not give the passwords away to a quick guessing run.
constexpr int PasswordIterations = 600000;
constexpr int PasswordSaltBytes = 16;
constexpr int PasswordKeyBytes = 32;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool decodeComponent(std::string_view in, std::string &out)
{
    out.clear();
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '+') {
            out += ' ';
        } else if (in[i] == '%') {
            if (i + 2 >= in.size())
                return false;
            const int hi = hexValue(in[i + 1]);
            const int lo = hexValue(in[i + 2]);
            if (hi < 0 || lo < 0)
                return false;
            out += char(hi * 16 + lo);
            i += 2;
        } else {
            out += in[i];
        }
    }
    return true;
}

bool isBlankOrControl(unsigned char c)
{
    return c <= 0x20 || c == 0x7f;
}

bool hasBlankOrControl(std::string_view text)
{
    for (const char c : text)
        if (isBlankOrControl(static_cast<unsigned char>(c)))
            return true;
    return false;
}

bool isPlausibleDomain(std::string_view domain)
{
    return domain.find('.') != std::string_view::npos && domain.front() != '.' && domain.back() != '.' &&
           domain.find("..") == std::string_view::npos;
}

std::size_t codePoints(std::string_view utf8)
{
    std::size_t n = 0;
    for (const char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xc0) != 0x80)
            ++n;
    return n;
}

// Records keep the text exactly: a leading byte-order mark stays a character, as the customer sent it.
QString text(const std::string &utf8)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
}

QJsonObject baseRecord(const char *result, const Order &order, const Origin &origin)
{
    QJsonObject record;
    record.insert("time", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    record.insert("result", QString::fromLatin1(result));
    record.insert("order", text(order.orderId));
    record.insert("email", text(order.email));
    record.insert("website", text(order.website));
    record.insert("competitors", text(order.competitors));
    record.insert("remote", text(origin.remoteAddress));
    record.insert("host", text(origin.hostHeader));
    return record;
}

std::string line(const QJsonObject &record)
{
    return QJsonDocument(record).toJson(QJsonDocument::Compact).toStdString() + "\n";
}

} // namespace

bool decodeForm(std::string_view body, std::map<std::string, std::string> &fields)
{
    std::size_t start = 0;
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string_view::npos)
            end = body.size();
        const std::string_view pair = body.substr(start, end - start);
        if (!pair.empty()) {
            const std::size_t eq = pair.find('=');
            std::string name, value;
            if (!decodeComponent(pair.substr(0, eq), name))
                return false;
            if (eq != std::string_view::npos && !decodeComponent(pair.substr(eq + 1), value))
                return false;
            fields.emplace(std::move(name), std::move(value));
        }
        start = end + 1;
    }
    return true;
}

Order Order::fromFields(const std::map<std::string, std::string> &fields)
{
    auto get = [&fields](const char *name) {
        const auto it = fields.find(name);
        return it == fields.end() ? std::string() : it->second;
    };
    return Order{get("Item3"), get("Item4"), get("Item5"), get("Item6"), get("Item7")};
}

bool isValidUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len;
        unsigned min;
        unsigned cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xe0) == 0xc0) {
            len = 2, min = 0x80, cp = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            len = 3, min = 0x800, cp = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            len = 4, min = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > s.size())
            return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xc0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3f);
        }
        if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
            return false;
        i += len;
    }
    return true;
}

bool isPlausibleEmail(std::string_view s)
{
    if (s.empty() || s.size() > 254 || hasBlankOrControl(s) ||
        s.find_first_of("()<>,;:\\\"[]") != std::string_view::npos)
        return false;
    const std::size_t at = s.find('@');
    if (at == std::string_view::npos || at != s.rfind('@') || at == 0 || at > 64)
        return false;
    const std::string_view domain = s.substr(at + 1);
    return !domain.empty() && isPlausibleDomain(domain);
}

bool isPlausibleAddress(std::string_view s)
{
    if (s.empty() || s.size() > 2048 || hasBlankOrControl(s))
        return false;
    std::string_view rest = s;
    const std::size_t schemeEnd = rest.find("://");
    if (schemeEnd != std::string_view::npos) {
        std::string scheme(rest.substr(0, schemeEnd));
        for (char &c : scheme)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (scheme != "http" && scheme != "https")
            return false;
        rest = rest.substr(schemeEnd + 3);
    }
    std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    const std::size_t at = host.rfind('@');
    if (at != std::string_view::npos)
        host = host.substr(at + 1);
    if (!host.empty() && host.front() == '[') // an IPv6 literal
        return host.find(']') != std::string_view::npos && host.find(']') > 1;
    host = host.substr(0, host.find(':'));
    return !host.empty() && (host == "localhost" || isPlausibleDomain(host));
}

std::vector<std::string> checkOrder(const Order &order, bool allowEmptyId)
{
    std::vector<std::string> reasons;
    for (const std::string *field :
         {&order.orderId, &order.email, &order.website, &order.competitors, &order.password}) {
        if (!isValidUtf8(*field)) {
            reasons.push_back("the form data is not valid UTF-8");
            return reasons;
        }
    }
    if (order.orderId.empty() && !allowEmptyId)
        reasons.push_back("the order identification is missing");
    if (!isPlausibleEmail(order.email))
        reasons.push_back("the e-mail address is missing or not plausible");
    if (codePoints(order.password) <= 5)
        reasons.push_back("the password must be longer than 5 characters");
    if (!isPlausibleAddress(order.website))
        reasons.push_back("the web page address is missing or not plausible");

    bool anyCompetitor = false;
    std::size_t start = 0;
    while (start <= order.competitors.size() && !anyCompetitor) {
        std::size_t end = order.competitors.find('\n', start);
        if (end == std::string::npos)
            end = order.competitors.size();
        const std::string_view lineText = std::string_view(order.competitors).substr(start, end - start);
        anyCompetitor = lineText.find_first_not_of(" \t\r") != std::string_view::npos;
        start = end + 1;
    }
    if (!anyCompetitor)
        reasons.push_back("the competitor list holds no address");
    return reasons;
}

std::string acceptedRecord(const Order &order, const Origin &origin)
{
    QByteArray salt(PasswordSaltBytes, '\0');
    QByteArray key(PasswordKeyBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), int(salt.size())) != 1 ||
        PKCS5_PBKDF2_HMAC(order.password.data(), int(order.password.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                          PasswordIterations, EVP_sha256(), int(key.size()),
                          reinterpret_cast<unsigned char *>(key.data())) != 1)
        return {};

    QJsonObject record = baseRecord("accepted", order, origin);
    record.insert("passwordSalt", QString::fromLatin1(salt.toHex()));
    record.insert("passwordIterations", PasswordIterations);
    record.insert("passwordPbkdf2Sha256", QString::fromLatin1(key.toHex()));
    return line(record);
}

std::string refusedRecord(const Order &order, const Origin &origin, const std::vector<std::string> &reasons)
{
    QJsonObject record = baseRecord("refused", order, origin);
    std::string joined;
    for (const std::string &reason : reasons)
        joined += (joined.empty() ? "" : "; ") + reason;
    record.insert("reason", text(joined));
    return line(record);
}

OrderLog::~OrderLog()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool OrderLog::open(const std::string &path, std::string &error)
{
    // The log holds customers' addresses: only its owner may read it.
    bool created = false;
    m_fd = openForAppend(path, 0600, created, error);
    if (m_fd < 0)
        return false;
    if (created) {
        // A new file's directory entry must be on disk too, or a crash could lose the whole log.
        const std::size_t slash = path.rfind('/');
        const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
    }
    return true;
}

bool OrderLog::append(const std::string &record)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An empty record is one that could not be made: the order is not recorded.
    if (m_fd < 0 || record.empty())
        return false;
    return writeAll(m_fd, record.data(), record.size()) && ::fsync(m_fd) == 0;
}

} // namespace tavik::orderservice
