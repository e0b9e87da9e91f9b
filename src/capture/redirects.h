// Search engines' result links, which lead to the result through the engine's own redirector.
#pragma once

#include <QString>

#include <optional>

namespace tavik {

// The target of a search engine's redirect link, decoded (decodeRedirectTarget), when text is such a
// link alone and holds one; otherwise nothing, and the text is captured as any other.
//
// The text is a link alone when it holds no space or control character (U+0000 to U+0020) and starts
// with "http://" or "https://" (scheme in any letter case) or "//". Its host is what follows up to the
// first "/", "?" or "#", less a user part up to the last "@" and a ":" port of digits; hosts compare in
// any letter case. The path runs up to the first "?" or "#", the query from that "?" up to the first
// "#"; the query's parameters are separated by "&" and named up to their first "=", names in any case.
//
// The redirectors are listed in redirects.cpp, one row each: its hosts and path, and where the target
// stands. The target found must be non-empty and, decoded, start with "http://" or "https://" (any
// case); otherwise the row gives nothing.
std::optional<QString> searchRedirectTarget(const QString &text);

} // namespace tavik
