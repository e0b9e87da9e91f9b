// Decoding of the percent-encoded sequences in a captured web address.
#pragma once

#include <QString>

namespace tavik {

// Decodes text in place as the wizard's ordered table of 188 search-and-replace passes does
// ("%20" to "%7E", then "%A1" to "%FF" without "%A4" and "%D7", each one Latin-1 character, upper-case
// digits only), and returns a copy of the decoded text. Anything the table does not name stays as it
// is. Keeps no state; any text is accepted.
QString percentDecode(QString &text);

} // namespace tavik
