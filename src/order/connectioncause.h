// What the details of the connectivity message say: why this pass of the order failed, for which host,
// and what to check. The browser knows why a load failed; the exchange knows the rest (a wait that ran
// out, a page that is not the form, an answer that does not confirm the order).
#pragma once

#include <QString>

namespace tavik {

enum class ExchangeFailure {
    Load,         // a load failed or the page could not be read: the browser's cause, if it gave one
    TimedOut,     // a load did not finish within the wait limit
    NotTheForm,   // the page that came back has a title: not the service's form
    NotConfirmed, // the answer's title is not the order identification
};

// `address` is the service's address; `browserCause` what the browser said about its last load;
// `title` the page's title (NotTheForm, NotConfirmed); `waitLimitMs` the limit that ran out.
QString connectionCause(ExchangeFailure failure, const QString &address, const QString &browserCause,
                        const QString &title, int waitLimitMs);

} // namespace tavik
