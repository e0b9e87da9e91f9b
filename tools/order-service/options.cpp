/*
 * Turns the command line into an Options object, or into a message that says why it can't. A table
 * maps each option name to a rule: whether the option takes a value, and a setter that checks the
 * value and stores it straight into the caller's Options. One loop splits the arguments, looks up
 * the rule and runs the setter; checks that concern several options wait until the loop is over,
 * so the order of options doesn't matter to them. The first error ends the parse and leaves behind
 * whatever was stored before it, so the Options are meant for use only when the result says ok.
 */
#include "options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <map>

namespace tavik::orderservice {

namespace {

// Shared by all three --huge-item options, not just the first. The usage text states the same 10
// MiB by hand, so change both together.
constexpr std::size_t DefaultHugeItem1 = 10 * 1024 * 1024;

// Accepts plain decimal digits within min..max, both ends included, and leaves `out` untouched on
// failure. Callers pick a range that fits their own type, which makes their later narrowing casts
// lossless.
bool parseNumber(const std::string &text, long long min, long long max, long long &out)
{
    // strtoll alone would let leading blanks and a sign through; this turns away " 5", "+5" and
    // "-5", as well as an empty text.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // strtoll reports an overflow through errno but doesn't clear it on success, so a leftover
    // error from an earlier call would otherwise make a good number fail.
    errno = 0;
    char *end = nullptr;
    // Base 10 is fixed, so "010" is ten and not octal eight.
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < min || value > max)
        return false;
    out = value;
    return true;
}

// The match is exact and case-sensitive: "item1" is refused. --missing relies on this to turn a
// mistyped name into an error instead of a form page that silently lacks nothing.
bool isElementName(const std::string &name)
{
    static const std::set<std::string> names = {"Item1", "Item2", "Item3", "Item4",
                                                "Item5", "Item6", "Item7", "Submit1"};
    return names.count(name) != 0;
}

} // namespace

// The defaults and exclusions quoted here are plain text, not derived from Options or from the
// rules in parseOptions, so a change there needs the same change here. The caller prints it to
// standard output for --help and to standard error after a parse error.
std::string usageText()
{
    return "Usage: tavik-order-service [options]\n"
           "A stand-in for the order service: serves the order form at /version1.0.0/api.php\n"
           "and answers orders posted to it.\n"
           "\n"
           "Listening:\n"
           "  --host ADDR          address to listen on (default 127.0.0.1); loopback only\n"
           "  --allow-remote       allow a non-loopback --host\n"
           "  --port N             port (default 0: a free port)\n"
           "  --ready-file FILE    write the port there once listening\n"
           "  --log FILE           append one JSON line per order (made durable before answering)\n"
           "  --exit-with-parent   stop when the starting process ends\n"
           "  --tls-cert FILE      serve https with this certificate chain (PEM; needs --tls-key)\n"
           "  --tls-key FILE       the certificate's private key (PEM)\n"
           "  --log-handshakes     say on standard error when a TLS connection is set up, and for whom\n"
           "\n"
           "The form page:\n"
           "  --version TEXT       value of Item2 (default 1.0.0)\n"
           "  --estimate TEXT      value of Item1 (default \"3 days\")\n"
           "  --titled-form        give the form page a title\n"
           "  --script-fill        leave Item1..Item3 empty in the markup; the page's script fills them\n"
           "  --missing NAME       leave out element NAME (Item1..Item7, Submit1); repeatable\n"
           "  --empty-id           an empty Item3 (the answer is then untitled)\n"
           "  --huge-item1[=BYTES] an Item1 of BYTES bytes (default 10 MiB)\n"
           "  --huge-item2[=BYTES] an Item2 (the version) of BYTES bytes (default 10 MiB)\n"
           "  --huge-item3[=BYTES] an Item3 (the order id) of BYTES bytes (default 10 MiB); orders\n"
           "                       that carry it back are taken whatever their size\n"
           "  --markup-values      markup, quotes and script in the Item1 and Item3 values\n"
           "  --spaced-id          an Item3 with runs of blanks inside (\"TVK-ABCD  EFGH IJKL\")\n"
           "\n"
           "The answer:\n"
           "  --wrong-title        title the answer with something other than the order id\n"
           "  --case-title         title the answer with the order id in swapped letter case\n"
           "  --title-lines        write the answer's title on a line of its own, between line breaks\n"
           "\n"
           "Faults (--redirect-to, --endless, --http500, --reset and --cut exclude each other):\n"
           "  --delay-ms N         wait N ms before every answer\n"
           "  --late-first-form-ms N  hold the first request for the form page N ms\n"
           "  --late-answer-ms N   record an order at once, and answer it N ms later\n"
           "  --popups             pages open windows, alerts, a download and permission requests\n"
           "  --leak-to HOST:PORT  the form page's script sends the password, once filled in, to\n"
           "                       HOST:PORT by every route a page has (pictures, scripts, prefetch,\n"
           "                       WebSocket, workers, WebRTC) before it lets the form go\n"
           "  --redirect-to URL    answer with a redirect to URL\n"
           "  --endless            an answer that never ends\n"
           "  --http500            answer 500 Internal Server Error\n"
           "  --reset              reset the connection instead of answering\n"
           "  --cut WHERE          send the status, the headers (the whole page's length) and the page\n"
           "                       up to just before (before-id) or after (after-id) its order\n"
           "                       identification, then close the connection; an order is recorded first\n"
           "  --close-after-order  record an order, then close the connection without answering\n"
           "  --fault-on WHICH     form, answer or both (default): the requests that --popups,\n"
           "                       --redirect-to, --endless, --http500, --reset and --cut hit\n"
           "  --fault-once         the fault hits only the first request it would hit\n"
           "\n"
           "  -h, --help           show this text\n";
}

// Keeps `ok` false on every return but the last one. A help request also returns with `ok` false
// and no error, so a caller must look at `helpRequested` first.
ParseResult parseOptions(int argc, char **argv, Options &o)
{
    ParseResult result;
    // Returns a copy of the result with the message filled in, so that an error can be stored and
    // returned in one statement.
    auto fail = [&result](const std::string &message) {
        result.error = message;
        return result;
    };

    using Setter = std::function<bool(const std::string &)>;
    struct OptionRule {
        // A Value is taken from after "=" or from the next argument. An OptionalValue counts only
        // when joined with "=": in "--huge-item1 500" the 500 is read as the next option and
        // refused as unknown.
        enum Kind { Flag, Value, OptionalValue } kind;
        Setter set;
    };
    // The setter keeps a reference to the Options field itself, not a copy, and writes to it only
    // once the number has passed.
    auto milliseconds = [](int &target) {
        return OptionRule{OptionRule::Value, [&target](const std::string &v) {
                              long long n = 0;
                              if (!parseNumber(v, 0, INT_MAX, n))
                                  return false;
                              target = int(n);
                              return true;
                          }};
    };
    auto httpFault = [&o](HttpFault fault) {
        // A second, different fault is a conflict, while the same one again is fine: "--reset
        // --http500" fails, "--reset --reset" passes.
        if (o.httpFault != HttpFault::None && o.httpFault != fault)
            return false;
        o.httpFault = fault;
        return true;
    };
    auto huge = [](std::size_t &target) {
        return OptionRule{OptionRule::OptionalValue, [&target](const std::string &v) {
                              // Stays in force when the value is empty, so "--huge-item1" and
                              // "--huge-item1=" both mean 10 MiB.
                              long long n = DefaultHugeItem1;
                              // The minimum is 1 because 0 in these fields means the option is
                              // off. The upper limit, 2147483648, is one more than a 32-bit int
                              // holds, hence the LL.
                              if (!v.empty() && !parseNumber(v, 1, 1LL << 31, n))
                                  return false;
                              target = std::size_t(n);
                              return true;
                          }};
    };
    auto flag = [](bool &target) {
        // The assignment yields true, so such a flag can't fail and may be repeated.
        return OptionRule{OptionRule::Flag, [&target](const std::string &) { return target = true; }};
    };

    // Built anew on each call, since the setters hold references to this call's `o`; making it
    // static would leave them pointing at an earlier caller's Options. A setter returns false to
    // refuse its value. For --missing that includes a name given twice, because insert() then
    // reports nothing new.
    const std::map<std::string, OptionRule> rules = {
        {"--host",
         {OptionRule::Value,
          [&o](const std::string &v) {
              // Stored before it is checked, which does no harm: an empty value fails the whole
              // parse.
              o.host = v;
              return !v.empty();
          }}},
        {"--allow-remote", flag(o.allowRemote)},
        {"--port",
         {OptionRule::Value,
          [&o](const std::string &v) {
              long long n = 0;
              // -1 marks a refused number, because 0 is a valid port here and asks for a free one.
              // "65536" gives -1 and so fails.
              o.port = parseNumber(v, 0, 65535, n) ? int(n) : -1;
              return o.port >= 0;
          }}},
        {"--ready-file",
         {OptionRule::Value,
          [&o](const std::string &v) {
              o.readyFile = v;
              return !v.empty();
          }}},
        {"--log",
         {OptionRule::Value,
          [&o](const std::string &v) {
              o.logFile = v;
              return !v.empty();
          }}},
        {"--exit-with-parent", flag(o.exitWithParent)},
        {"--tls-cert",
         {OptionRule::Value,
          [&o](const std::string &v) {
              o.tlsCertificate = v;
              return !v.empty();
          }}},
        {"--tls-key",
         {OptionRule::Value,
          [&o](const std::string &v) {
              o.tlsKey = v;
              return !v.empty();
          }}},
        {"--log-handshakes", flag(o.logHandshakes)},
        {"--version",
         {OptionRule::Value,
          [&o](const std::string &v) {
              // Unlike the host or the file names, an empty text is accepted here: "--version="
              // gives an empty version.
              o.version = v;
              return true;
          }}},
        {"--estimate",
         {OptionRule::Value,
          [&o](const std::string &v) {
              o.estimate = v;
              return true;
          }}},
        {"--titled-form", flag(o.titledForm)},
        {"--script-fill", flag(o.scriptFill)},
        {"--missing",
         {OptionRule::Value,
          [&o](const std::string &v) { return isElementName(v) && o.missing.insert(v).second; }}},
        {"--empty-id", flag(o.emptyId)},
        {"--huge-item1", huge(o.hugeItem1)},
        {"--huge-item2", huge(o.hugeItem2)},
        {"--huge-item3", huge(o.hugeItem3)},
        {"--markup-values", flag(o.markupValues)},
        {"--spaced-id", flag(o.spacedId)},
        {"--wrong-title", flag(o.wrongTitle)},
        {"--case-title", flag(o.caseTitle)},
        {"--title-lines", flag(o.titleLines)},
        {"--delay-ms",
         {OptionRule::Value,
          [&o](const std::string &v) {
              long long n = 0;
              // As with the port, 0 is a valid value, so -1 stands for a refused one.
              o.delayMs = parseNumber(v, 0, INT_MAX, n) ? int(n) : -1;
              return o.delayMs >= 0;
          }}},
        {"--late-first-form-ms", milliseconds(o.lateFirstFormMs)},
        {"--late-answer-ms", milliseconds(o.lateAnswerMs)},
        {"--popups", flag(o.popups)},
        {"--close-after-order", flag(o.closeAfterOrder)},
        {"--leak-to",
         {OptionRule::Value,
          [&o](const std::string &v) {
              // It goes into a script: letters, digits, dots, colons and dashes only.
              if (v.empty() || v.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                   "0123456789.:-") != std::string::npos)
                  return false;
              o.leakTo = v;
              return true;
          }}},
        {"--redirect-to",
         {OptionRule::Value,
          [&o, httpFault](const std::string &v) {
              // The URL goes into a header: line breaks would forge headers of their own.
              if (v.empty() || v.find_first_of("\r\n") != std::string::npos)
                  return false;
              o.redirectTo = v;
              // Claims the single fault slot last; if another fault holds it, the parse fails and
              // the URL just stored goes unused.
              return httpFault(HttpFault::Redirect);
          }}},
        {"--endless",
         {OptionRule::Flag, [httpFault](const std::string &) { return httpFault(HttpFault::Endless); }}},
        {"--http500",
         {OptionRule::Flag, [httpFault](const std::string &) { return httpFault(HttpFault::Http500); }}},
        {"--reset",
         {OptionRule::Flag, [httpFault](const std::string &) { return httpFault(HttpFault::Reset); }}},
        {"--cut",
         {OptionRule::Value,
          [&o, httpFault](const std::string &v) {
              static const std::map<std::string, CutPoint> points = {{"before-id", CutPoint::BeforeId},
                                                                     {"after-id", CutPoint::AfterId}};
              const auto it = points.find(v);
              if (it == points.end())
                  return false;
              // A repeated --cut is no conflict, so the last one decides: "--cut before-id --cut
              // after-id" cuts after the id.
              o.cutPoint = it->second;
              return httpFault(HttpFault::Cut);
          }}},
        {"--fault-once", flag(o.faultOnce)},
        {"--fault-on",
         {OptionRule::Value,
          [&o](const std::string &v) {
              static const std::map<std::string, FaultTarget> targets = {
                  {"form", FaultTarget::Form}, {"answer", FaultTarget::Answer}, {"both", FaultTarget::Both}};
              const auto it = targets.find(v);
              if (it == targets.end())
                  return false;
              o.faultTarget = it->second;
              return true;
          }}},
    };

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            // Takes effect when reached: "--help --bogus" shows the help, while "--bogus --help"
            // stops at the unknown option.
            result.helpRequested = true;
            return result;
        }
        std::string value;
        bool hasValue = false;
        const auto eq = arg.find('=');
        // Splits at the first "=", so a value may contain more of them: "--estimate=a=b" gives
        // "a=b". An argument without the two dashes stays whole and is then looked up as it is.
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            // The value must be copied out before the next line cuts it off `arg`.
            value = arg.substr(eq + 1);
            arg.resize(eq);
            hasValue = true;
        }
        const auto it = rules.find(arg);
        if (it == rules.end())
            return fail("unknown option " + arg);
        const OptionRule &rule = it->second;
        // Without this, "--popups=no" would switch the popups on, as the flag's setter ignores its
        // text.
        if (rule.kind == OptionRule::Flag && hasValue)
            return fail(arg + " takes no value");
        if (rule.kind == OptionRule::Value && !hasValue) {
            if (i + 1 >= argc)
                return fail(arg + " needs a value");
            // The next argument is taken whatever it looks like, so "--log --port" names a log
            // file "--port". Moving `i` on keeps it from being parsed again as an option.
            value = argv[++i];
        }
        // Among the flags only the HTTP faults can fail here, through a conflict; they have no
        // value to show in the message.
        if (!rule.set(value))
            return fail("invalid or conflicting " + arg + (rule.kind == OptionRule::Flag ? "" : " " + value));
    }

    // Fails when exactly one of the two is given. Both empty means plain http.
    if (o.tlsCertificate.empty() != o.tlsKey.empty())
        return fail("--tls-cert and --tls-key go together");
    if (o.logHandshakes && o.tlsCertificate.empty())
        return fail("--log-handshakes needs --tls-cert");
    if (o.wrongTitle && o.caseTitle)
        return fail("--wrong-title and --case-title exclude each other");
    if (o.spacedId && (o.emptyId || o.markupValues))
        return fail("--spaced-id excludes --empty-id and --markup-values");
    // Above 0 means the option was given, since its setter takes nothing smaller than 1. Each of
    // these options decides what Item3 holds, so they can't be combined.
    if (o.hugeItem3 > 0 && (o.emptyId || o.spacedId || o.markupValues))
        return fail("--huge-item3 excludes --empty-id, --spaced-id and --markup-values");
    result.ok = true;
    return result;
}

} // namespace tavik::orderservice
