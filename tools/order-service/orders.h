// Orders as they arrive from the form: decoding, checks, and the durable order log.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tavik::orderservice {

// Decodes an application/x-www-form-urlencoded body; the first value of a repeated name wins.
// Returns false on a malformed percent escape.
bool decodeForm(std::string_view body, std::map<std::string, std::string> &fields);

struct Order {
    std::string orderId;     // Item3, as the form carried it back
    std::string email;       // Item4
    std::string website;     // Item5
    std::string competitors; // Item6, line breaks as sent (CR LF from a browser)
    std::string password;    // Item7; never leaves this process in the clear

    static Order fromFields(const std::map<std::string, std::string> &fields);
};

// What is wrong with an order, one reason each; empty when the order is acceptable.
std::vector<std::string> checkOrder(const Order &order, bool allowEmptyId);

bool isValidUtf8(std::string_view text);
bool isPlausibleEmail(std::string_view text);
bool isPlausibleAddress(std::string_view text);

struct Origin {
    std::string remoteAddress;
    std::string hostHeader;
};

// One JSON line (with its line break) for an accepted order, or an empty string when the password's
// key could not be made. The password appears only as that key, derived from its UTF-8 bytes with
// PBKDF2-HMAC-SHA256 and a fresh random salt, next to the salt and the iteration count.
std::string acceptedRecord(const Order &order, const Origin &origin);
std::string refusedRecord(const Order &order, const Origin &origin, const std::vector<std::string> &reasons);

// An append-only file of order records, each one on disk (fsync) before append() returns.
class OrderLog {
public:
    OrderLog() = default;
    OrderLog(const OrderLog &) = delete;
    OrderLog &operator=(const OrderLog &) = delete;
    ~OrderLog();

    bool open(const std::string &path, std::string &error);
    bool isOpen() const { return m_fd >= 0; }
    bool append(const std::string &line);

private:
    int m_fd = -1;
    std::mutex m_mutex;
};

} // namespace tavik::orderservice
