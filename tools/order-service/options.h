// Command-line options of the stand-in order service.
#pragma once

#include <cstddef>
#include <set>
#include <string>

namespace tavik::orderservice {

// The requests a fault hits: the form page (GET), the answer to an order (POST), or both.
enum class FaultTarget { Form, Answer, Both };

// Faults at the HTTP level; at most one is chosen per run.
enum class HttpFault { None, Redirect, Endless, Http500, Reset, Cut };

// Where a cut answer ends: just before the order identification's first byte, or just after its last.
enum class CutPoint { BeforeId, AfterId };

struct Options {
    std::string host = "127.0.0.1";
    int port = 0; // 0: the system picks a free port
    bool allowRemote = false;
    std::string logFile;
    std::string readyFile;
    bool exitWithParent = false;
    // https with this certificate (PEM, the chain after the leaf) and key; plain http when empty.
    std::string tlsCertificate;
    std::string tlsKey;
    bool logHandshakes = false; // a line on standard error for every TLS connection set up

    // What the form page offers.
    std::string version = "1.0.0";
    std::string estimate = "3 days";
    bool titledForm = false;
    bool scriptFill = false;
    bool emptyId = false;
    std::set<std::string> missing; // element ids left out of the form page
    std::size_t hugeItem1 = 0;     // bytes of Item1; 0 keeps the estimate
    std::size_t hugeItem2 = 0;     // bytes of Item2; 0 keeps the version
    std::size_t hugeItem3 = 0;     // bytes of Item3; 0 keeps the order id
    bool markupValues = false;
    bool spacedId = false; // runs of blanks inside Item3

    // How the answer is titled.
    bool wrongTitle = false;
    bool caseTitle = false;
    bool titleLines = false; // the title element's text on a line of its own, indented

    // Hostile behaviour.
    int delayMs = 0;
    bool closeAfterOrder = false; // record the order, then close the connection without an answer
    int lateFirstFormMs = 0;      // the first request for the form page waits this long; later ones do not
    int lateAnswerMs = 0;         // an order is recorded at once and answered this much later
    bool popups = false;
    std::string leakTo; // host:port the form page's script sends the password to, by every route
    HttpFault httpFault = HttpFault::None;
    std::string redirectTo;
    FaultTarget faultTarget = FaultTarget::Both;
    CutPoint cutPoint = CutPoint::BeforeId;
    bool faultOnce = false; // the fault hits the first request it would hit, and no later one

    bool hits(bool isForm) const
    {
        return faultTarget == FaultTarget::Both || (faultTarget == FaultTarget::Form) == isForm;
    }
};

struct ParseResult {
    bool ok = false;
    bool helpRequested = false;
    std::string error;
};

ParseResult parseOptions(int argc, char **argv, Options &options);
std::string usageText();

} // namespace tavik::orderservice
