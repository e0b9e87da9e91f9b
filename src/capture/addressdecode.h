// How the capture step decodes a copied address: the decoding table's passes, with the characters that
// browsers write as percent-encoded UTF-8 kept whole.
#pragma once

#include <QString>

namespace tavik {

// The UTF-8 rule, applied before the table's passes:
//  - A byte is written as "%" and two upper-case hexadecimal digits, or double-encoded as "%25" and two
//    upper-case digits (a redirect link encodes the target's own "%C3%A9" as "%25C3%25A9"). Where both
//    readings fit, the double-encoded one is taken.
//  - Scanning left to right, a byte that starts a well-formed UTF-8 character of two to four bytes,
//    together with the bytes written directly behind it (nothing between them), is replaced by that one
//    character, U+0080 to U+10FFFF. Well-formed is Unicode's definition: lead C2 to DF with one
//    continuation; E0 with A0-BF, E1 to EC and EE to EF with 80-BF, ED with 80-9F, each then one more
//    80-BF; F0 with 90-BF, F1 to F3 with 80-BF, F4 with 80-8F, each then two more 80-BF.
//  - Every other byte stays as written, and the scan goes on behind it: a lone or truncated lead, a
//    stray continuation byte, an overlong form (C0, C1, E0 80-9F, F0 80-8F), a surrogate (ED A0-BF),
//    above U+10FFFF (F4 90-BF, F5 to FF), ASCII bytes and lower-case digits. The passes then treat them
//    exactly as they treat any text.
// So a text without such characters decodes exactly as the passes decode it; one with them gets, in
// place of each, the character where the passes would give one Latin-1 character per byte (and leave
// 80 to A0, A4 and D7 encoded).
QString decodeCapturedText(const QString &text);

// A search engine's redirect target: the two digits after every "%" are first upper-cased (some engines
// write lower-case hex), and so are the two after a "%25" that stands for a "%". Then as
// decodeCapturedText.
QString decodeRedirectTarget(const QString &text);

} // namespace tavik
