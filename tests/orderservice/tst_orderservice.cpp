// The stand-in order service as tests and scripts meet it: a process on loopback that hands out the
// order form, checks and records orders, and misbehaves on request.
#include "support/patience.h"
#include "support/require.h"
#include "support/standinservice.h"

#include <httplib.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using tavik::test::MachineWaitMs;
using tavik::test::StandInService;

namespace {

// Runs the order service as a separate process and talks to it over plain HTTP, reading its pages
// with a few regular expressions instead of a browser. A typical test starts the service with
// switches, fetches the form, posts an order built from it, and then compares three things: the
// answer page, the records in the order log and the lines of the request log. Tables of rows
// supply the switches and the expected outcome. The tests of planted files, early stops and the
// command line start the process themselves, because they need its exit code, its error output or
// its process id.
const char *const FormPath = "/version1.0.0/api.php";
const char *const HtmlType = "text/html; charset=utf-8";
// The ids double as the control names that the form must carry. Their order as text matters as
// well: formPage() picks Item4 to Item7 by comparing strings, and Submit1 sorts after them.
const QStringList ElementIds = {"Item1", "Item2", "Item3", "Item4", "Item5", "Item6", "Item7", "Submit1"};

// A client for the service, patient enough for a sanitizer build.
httplib::Client clientOf(const StandInService &service)
{
    httplib::Client client("127.0.0.1", service.port());
    // The client takes seconds while the shared limit is in milliseconds. The division drops
    // fractions, so a limit below 1000 would become 0.
    client.set_read_timeout(MachineWaitMs / 1000);
    return client;
}

// Goes through the text once from left to right and never looks again at what it has put in. That
// keeps doubly escaped text right: "&amp;lt;" becomes "&lt;" and not "<". Entities other than the
// five listed stay as they are.
QString decodeEntities(const QString &text)
{
    static const QRegularExpression entity(QStringLiteral("&(amp|lt|gt|quot|#39);"));
    static const QHash<QString, QString> chars = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"#39", "'"}};
    QString out;
    qsizetype last = 0;
    for (auto it = entity.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        out += text.mid(last, match.capturedStart() - last) + chars.value(match.captured(1));
        last = match.capturedEnd();
    }
    return out + text.mid(last);
}

// What a test needs to know of one of the service's pages.
struct Page {
    QString html;
    bool hasTitle = false;
    QString rawTitle; // as in the markup
    QString title;    // with its entities decoded
    QHash<QString, QString> form;
    // Attributes of each form control by id, with "tag" added.
    QHash<QString, QHash<QString, QString>> controls;

    // Reads just as much markup as the service's pages use. A second form would replace the first,
    // a repeated id would replace the earlier control, and controls without an id share the empty
    // key, so a lookup by a missing id yields an empty table rather than an error.
    static Page parse(const std::string &body)
    {
        Page page;
        page.html = QString::fromStdString(body);
        // The dot has to match line breaks too, or a title standing on a line of its own would
        // count as absent. The shortest match stops at the first closing tag, so an id containing
        // that tag must arrive escaped to be read whole.
        static const QRegularExpression title(QStringLiteral("<title>(.*?)</title>"),
                                              QRegularExpression::DotMatchesEverythingOption);
        const auto titleMatch = title.match(page.html);
        page.hasTitle = titleMatch.hasMatch();
        page.rawTitle = titleMatch.captured(1);
        page.title = decodeEntities(page.rawTitle);

        // A tag ends at its first ">", so attribute values are read whole only if the page escapes
        // that character. A tag cut off before its ">" is not found at all, which is how a form
        // cut short comes out without its Item3.
        static const QRegularExpression tag(
            QStringLiteral("<(form|input|textarea|button|select)\\b([^>]*)>"));
        // The value part is optional: an attribute without one is stored with an empty value, the
        // same as one written with empty quotes.
        static const QRegularExpression attribute(QStringLiteral("([A-Za-z-]+)(?:=\"([^\"]*)\")?"));
        for (auto it = tag.globalMatch(page.html); it.hasNext();) {
            const auto match = it.next();
            // The tag name goes in first under a key of its own, so that formPage() can tell a
            // textarea from an input after the markup is gone.
            QHash<QString, QString> attributes{{"tag", match.captured(1)}};
            for (auto a = attribute.globalMatch(match.captured(2)); a.hasNext();) {
                const auto pair = a.next();
                attributes.insert(pair.captured(1).toLower(), decodeEntities(pair.captured(2)));
            }
            if (match.captured(1) == QLatin1String("form"))
                page.form = attributes;
            else
                page.controls.insert(attributes.value("id"), attributes);
        }
        return page;
    }

    // The values the page's own script puts into Item1..Item3 on load.
    QString scriptValue(const QString &id) const
    {
        // Looks for the id, a colon and a quoted string. The pattern steps over a backslash
        // together with the character after it, so an escaped quote inside the value does not end
        // it. The id goes into the pattern as it is, which suits ids made of letters and digits.
        const QRegularExpression literal(id + QStringLiteral(": (\"(?:[^\"\\\\]|\\\\.)*\")"));
        const auto match = literal.match(html);
        // The brackets turn the bare string into a JSON document, and the parser then undoes the
        // escapes. Without a match the array is empty and the result is an empty string.
        return QJsonDocument::fromJson("[" + match.captured(1).toUtf8() + "]").array().at(0).toString();
    }
};

// application/x-www-form-urlencoded as a browser writes it: blanks as "+", everything else escaped.
QByteArray formBody(const QList<QPair<QString, QString>> &fields)
{
    QByteArray body;
    for (const auto &field : fields) {
        if (!body.isEmpty())
            body += '&';
        // Percent signs in the value are escaped before the replacement, so only real blanks turn
        // into "+": "a b+c" becomes "a+b%2Bc", and a typed "%20" becomes "%2520", which the
        // replacement leaves alone. Field names are sent unescaped.
        body += field.first.toUtf8() + '=' + field.second.toUtf8().toPercentEncoding().replace("%20", "+");
    }
    return body;
}

// The password as it would stand inside a JSON string, to look for it in that form too.
QByteArray jsonEscaped(const QString &text)
{
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // Strips the bracket and quote at both ends. For the text s"1 the array is ["s\"1"], eight
    // bytes, and the four from offset 2 are s\"1.
    return json.mid(2, json.size() - 4);
}

// The lines are joined without a break after the last. Each takes at least 46 characters, so 2000
// of them come to more than 92,000, far beyond 8 KiB.
QString competitorList(int lines)
{
    QStringList list;
    for (int i = 0; i < lines; ++i)
        list.append(QStringLiteral("http://competitor-%1.example/products/page.html").arg(i));
    return list.join("\r\n");
}

// How the title of the answer relates to the order's identification: equal, equal but for white
// space around it, missing, different, or different in letter case alone.
enum class TitleKind { Exact, OwnLine, Absent, Wrong, CaseSwapped };
// What another user may have put at the path of a file the service writes (the folder is often /tmp).
enum class Planted { LinkToFile, LinkToNothing, OtherUsersFile, SecondName, OwnFile, LinkAtTemporaryName };
enum class FaultKind { Status, Reset, Redirect, Endless, Popups, Cut };

// A request whose body is collected as it arrives; an endless one is given up after three signs of life.
struct Fetched {
    // Starts as a failure, so a value that was never filled in cannot pass for a successful
    // request.
    httplib::Error error = httplib::Error::Unknown;
    // Stays 0 when the request fails before a complete answer, since the status and the headers
    // are copied only from a successful result.
    int status = 0;
    std::string contentType;
    std::string location;
    std::string body;
};

// Sends one request to the form's path and keeps whatever part of the body arrived, even if the
// connection then breaks. The fault checks depend on that: a cut or endless page is judged by its
// first part, which a failed result would not hand over.
Fetched fetch(const StandInService &service, const std::string &method, const std::string &body = {},
              bool endless = false)
{
    httplib::Request request;
    request.method = method;
    request.path = FormPath;
    request.body = body;
    // A GET without a body carries no content type. A POST is declared as a form, so a test that
    // needs another type has to use the client directly, as refusedOrder() does.
    if (!body.empty())
        request.set_header("Content-Type", "application/x-www-form-urlencoded");
    Fetched fetched;
    const std::string beat = "still working";
    std::size_t beats = 0;
    // The receiver refers to the body and the counter by reference; both outlive the send below,
    // which returns after the last call.
    request.content_receiver = [&](const char *data, size_t length, uint64_t, uint64_t) {
        // Only the new bytes (and a beat cut in two) are searched: a 10 MiB page arrives in many pieces.
        const std::size_t from =
            fetched.body.size() >= beat.size() ? fetched.body.size() - beat.size() + 1 : 0;
        // The start of the search has to be fixed before the new bytes are added. With 100 bytes
        // held and a beat of 13, it begins at 88: the 12 old bytes can hold the beginning of a
        // beat but not a whole one, so none is missed and none counted twice.
        fetched.body.append(data, length);
        for (std::size_t at = from; (at = fetched.body.find(beat, at)) != std::string::npos; ++at)
            ++beats;
        // Returning false makes the client give up, which it reports as Canceled. A request not
        // marked endless is read to its end, whatever the page says.
        return !(endless && beats >= 3);
    };
    httplib::Client client = clientOf(service);
    const httplib::Result result = client.send(request);
    fetched.error = result.error();
    if (result) {
        fetched.status = result->status;
        fetched.contentType = result->get_header_value("Content-Type");
        fetched.location = result->get_header_value("Location");
    }
    return fetched;
}

} // namespace

// Lets the enums travel through the data columns and QFETCH. The macro belongs at global scope, so
// it stands after the unnamed namespace that holds the types.
Q_DECLARE_METATYPE(TitleKind)
Q_DECLARE_METATYPE(FaultKind)
Q_DECLARE_METATYPE(Planted)

class TestOrderService : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name ending in _data, which fills its rows.
    // Renaming one of the two without the other would leave the QFETCH calls without columns.
    void formPage_data();
    void formPage();
    void acceptedOrder_data();
    void acceptedOrder();
    void refusedOrder_data();
    void refusedOrder();
    void faults_data();
    void faults();
    void unrecordedOrder();
    void stopRightAfterReady();
    void plantedFiles_data();
    void plantedFiles();
    void commandLine_data();
    void commandLine();
};

// Rows name the switches and what the form must then show. The id is given as a pattern because it
// differs from page to page.
void TestOrderService::formPage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("titled");
    QTest::addColumn<QString>("estimate");
    QTest::addColumn<int>("estimateBytes"); // checked instead of the text when not -1
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("idPattern");
    QTest::addColumn<QStringList>("missing");
    QTest::addColumn<bool>("scriptFill");

    const QString id = QStringLiteral("^TVK-[A-Z0-9]{12}$");
    // Has to equal, character for character, the estimate that --markup-values makes the service
    // write. It mixes tags, quotes, an ampersand and a character outside Latin-1, so a missing
    // escape or a wrong encoding shows up.
    const QString markupEstimate =
        QStringLiteral("<b>3 days</b> & \"soon\" <script>alert('Item1')</script> $TIME$ ≈");
    // The pattern applies to the decoded id, which itself contains the five characters "&amp;".
    // Decoding twice, or escaping one time too few, would leave a bare "&" there and fail the
    // match.
    const QString markupId =
        QStringLiteral("^TVK-<i>[A-Z0-9]{12}</i>\"'&amp;</title><script>alert\\(3\\)</script>Ω$");

    QTest::newRow("plain") << QStringList{} << false << "3 days" << -1 << "1.0.0" << id << QStringList{}
                           << false;
    QTest::newRow("other version and estimate")
        << QStringList{"--version", "1.0.1", "--estimate", "zwei Wochen"} << false << "zwei Wochen" << -1
        << "1.0.1" << id << QStringList{} << false;
    // The blank belongs to the version and has to reach the page untrimmed, since the text is
    // compared exactly.
    QTest::newRow("version with a trailing blank") << QStringList{"--version", "1.0.0 "} << false << "3 days"
                                                   << -1 << "1.0.0 " << id << QStringList{} << false;
    QTest::newRow("titled form") << QStringList{"--titled-form"} << true << "3 days" << -1 << "1.0.0" << id
                                 << QStringList{} << false;
    QTest::newRow("missing Item6 and Submit1")
        << QStringList{"--missing", "Item6", "--missing", "Submit1"} << false << "3 days" << -1 << "1.0.0"
        << id << QStringList{"Item6", "Submit1"} << false;
    // Without Item3 there is no identification to read, so neither the pattern nor the comparison
    // between the two pages applies in this row.
    QTest::newRow("missing Item3") << QStringList{"--missing", "Item3"} << false << "3 days" << -1 << "1.0.0"
                                   << id << QStringList{"Item3"} << false;
    QTest::newRow("empty id") << QStringList{"--empty-id"} << false << "3 days" << -1 << "1.0.0"
                              << "^$" << QStringList{} << false;
    QTest::newRow("markup in values") << QStringList{"--markup-values"} << false << markupEstimate << -1
                                      << "1.0.0" << markupId << QStringList{} << false;
    QTest::newRow("filled by script, markup in values")
        << QStringList{"--script-fill", "--markup-values"} << false << markupEstimate << -1 << "1.0.0"
        << markupId << QStringList{} << true;
    // The text column stays empty because the size is checked instead: 10 * 1024 * 1024 is
    // 10,485,760 bytes.
    QTest::newRow("10 MiB Item1") << QStringList{"--huge-item1"} << false << QString() << 10 * 1024 * 1024
                                  << "1.0.0" << id << QStringList{} << false;
}

void TestOrderService::formPage()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, titled);
    QFETCH(QString, estimate);
    QFETCH(int, estimateBytes);
    QFETCH(QString, version);
    QFETCH(QString, idPattern);
    QFETCH(QStringList, missing);
    QFETCH(bool, scriptFill);

    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QVERIFY(service.start(arguments));

    QStringList ids;
    // Two pages come from the same running service, so that their identifications can be compared
    // after the loop.
    for (int round = 0; round < 2; ++round) {
        const Fetched fetched = fetch(service, "GET");
        QCOMPARE(fetched.error, httplib::Error::Success);
        QCOMPARE(fetched.status, 200);
        QCOMPARE(fetched.contentType, std::string(HtmlType));
        const Page page = Page::parse(fetched.body);

        // An empty title element counts as untitled, so a form may have one without failing the
        // rows that expect no title.
        QCOMPARE(page.hasTitle && !page.title.isEmpty(), titled);
        QCOMPARE(page.form.value("method").toLower(), QStringLiteral("post"));
        QCOMPARE(page.form.value("action"), QString::fromLatin1(FormPath));

        // Every element that is there, with the id and name and of the kind the wizard expects.
        for (const QString &element : ElementIds) {
            QCOMPARE(page.controls.contains(element), !missing.contains(element));
            if (missing.contains(element))
                continue;
            const auto attributes = page.controls.value(element);
            QCOMPARE(attributes.value("name"), element);
            // Joins tag and type into one text to compare. A textarea has no type, which leaves
            // "textarea/" with nothing after the slash.
            const QString kind = attributes.value("tag") + "/" + attributes.value("type");
            const QString expected = element == "Item6"     ? "textarea/"
                                     : element == "Item7"   ? "input/password"
                                     : element == "Submit1" ? "input/submit"
                                                            : "input/text";
            QCOMPARE(kind, expected);
            // Compared as text, the range takes in Item4, Item5, Item6 and Item7 and leaves out
            // Submit1. These are the fields the user fills in, so they must arrive empty.
            if (element >= QLatin1String("Item4") && element <= QLatin1String("Item7"))
                QCOMPARE(attributes.value("value"), QString());
        }

        // Reads a value from where this row expects it: the script's text or the control's
        // attribute. The checks below are then the same for both ways of filling the form.
        auto valueOf = [&](const QString &element) {
            return scriptFill ? page.scriptValue(element) : page.controls.value(element).value("value");
        };
        if (scriptFill) {
            // With the script in charge the attributes have to be empty; otherwise a value could
            // come from the markup and the script would go untested.
            for (const char *element : {"Item1", "Item2", "Item3"})
                QCOMPARE(page.controls.value(element).value("value"), QString());
        }
        // The size is taken in UTF-8 bytes, not characters. The -1 of the other rows leads to the
        // comparison of the text.
        if (estimateBytes >= 0)
            QCOMPARE(valueOf("Item1").toUtf8().size(), estimateBytes);
        else
            QCOMPARE(valueOf("Item1"), estimate);
        QCOMPARE(valueOf("Item2"), version);
        if (!missing.contains("Item3")) {
            const QString id = valueOf("Item3");
            QVERIFY2(QRegularExpression(idPattern).match(id).hasMatch(), qPrintable(id));
            ids.append(id);
        }
        // Markup in values stays text: the only script is the page's own.
        QCOMPARE(page.html.count(QStringLiteral("<script")), scriptFill ? 1 : 0);
        QVERIFY(!page.html.contains(QStringLiteral("<b>")));
    }
    // Rows without Item3 have collected no ids, and the row with empty ones has two equal ones by
    // design, so both are left out of the comparison.
    if (ids.size() == 2 && !ids.first().isEmpty())
        QVERIFY2(ids.at(0) != ids.at(1), "every form page carries a fresh order identification");
    QVERIFY(service.stop());
}

// Rows vary either the text the user typed or the switches of the service. The title kind says how
// the answer must then confirm the order, or fail to; the order counts as accepted in every row.
void TestOrderService::acceptedOrder_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("website");
    QTest::addColumn<QString>("competitors");
    QTest::addColumn<QString>("password");
    QTest::addColumn<TitleKind>("titleKind");

    const QString email = QStringLiteral("owner@example.com");
    const QString website = QStringLiteral("http://www.example.com/");
    const QString competitors = QStringLiteral("http://a.example/\r\nhttp://b.example/");
    const QString password = QStringLiteral("secret1");

    QTest::newRow("plain") << QStringList{} << email << website << competitors << password
                           << TitleKind::Exact;
    // Has to come back from the log unchanged. The "%41" shows whether the service decodes once:
    // it is sent as "%2541" and must be recorded as "%41", not as "A". The list keeps its leading
    // mark, its blank lines and its closing textarea tag.
    QTest::newRow("hostile text")
        << QStringList{} << QStringLiteral("o'brien+tag@exämple.com")
        << QStringLiteral("https://exämple.com/pfad?q=\"1\"&r=%41#top")
        << QStringLiteral(
               "\uFEFF\r\n  http://a.example/?q=a b&c=%41  \r\n\r\nhttp://b.example/</textarea>\r\n")
        << QStringLiteral("pa\"ss\\wo'rd </script> +&=%41 äöü€😀") << TitleKind::Exact;
    QTest::newRow("competitor list beyond 8 KiB")
        << QStringList{} << email << website << competitorList(2000) << password << TitleKind::Exact;
    // Counterpart of the refused row with five such characters: the shortest password taken has
    // six characters, however many bytes they need.
    QTest::newRow("six characters in twelve bytes")
        << QStringList{} << email << website << competitors << QStringLiteral("éééééé") << TitleKind::Exact;
    QTest::newRow("delayed") << QStringList{"--delay-ms", "50"} << email << website << competitors << password
                             << TitleKind::Exact;
    QTest::newRow("markup in the order id")
        << QStringList{"--markup-values"} << email << website << competitors << password << TitleKind::Exact;
    QTest::newRow("pop-ups") << QStringList{"--popups"} << email << website << competitors << password
                             << TitleKind::Exact;
    QTest::newRow("blanks in the order id")
        << QStringList{"--spaced-id"} << email << website << competitors << password << TitleKind::Exact;
    QTest::newRow("title on a line of its own")
        << QStringList{"--title-lines"} << email << website << competitors << password << TitleKind::OwnLine;
    // The service itself still records this order, with an empty identification; what is missing
    // is the title that would confirm it.
    QTest::newRow("empty id") << QStringList{"--empty-id"} << email << website << competitors << password
                              << TitleKind::Absent;
    QTest::newRow("wrong title") << QStringList{"--wrong-title"} << email << website << competitors
                                 << password << TitleKind::Wrong;
    QTest::newRow("title in other letter case") << QStringList{"--case-title"} << email << website
                                                << competitors << password << TitleKind::CaseSwapped;
}

// Places two orders the way a browser would, sending back the values found in each form, and then
// checks the same orders from two sides: the answers while they arrive, and the records in the log
// afterwards. The ids collected on the way link a record to its form.
void TestOrderService::acceptedOrder()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, email);
    QFETCH(QString, website);
    QFETCH(QString, competitors);
    QFETCH(QString, password);
    QFETCH(TitleKind, titleKind);

    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QVERIFY(service.start(arguments));

    // Two orders, each on a fresh form, as a retry would place them.
    QStringList ids;
    for (int round = 0; round < 2; ++round) {
        const Page form = Page::parse(fetch(service, "GET").body);
        // Guards the lookups below, which would turn a missing control into an empty id without a
        // word.
        QVERIFY(form.controls.contains("Item3"));
        const QString id = form.controls.value("Item3").value("value");
        ids.append(id);
        const QByteArray body = formBody({{"Item1", form.controls.value("Item1").value("value")},
                                          {"Item2", form.controls.value("Item2").value("value")},
                                          {"Item3", id},
                                          {"Item4", email},
                                          {"Item5", website},
                                          {"Item6", competitors},
                                          {"Item7", password},
                                          {"Submit1", form.controls.value("Submit1").value("value")}});
        const Fetched answer = fetch(service, "POST", body.toStdString());
        QCOMPARE(answer.error, httplib::Error::Success);
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.contentType, std::string(HtmlType));
        const Page page = Page::parse(answer.body);
        switch (titleKind) {
        case TitleKind::Exact:
            QVERIFY(page.hasTitle);
            QCOMPARE(page.title, id);
            QVERIFY2(!page.rawTitle.contains('<'), "the order id stays text inside the title");
            if (arguments.contains(QStringLiteral("--spaced-id"))) {
                // Two blanks and then a single one between groups of four. The double blank
                // matters because a reader that collapses white space would change the id.
                QVERIFY2(
                    QRegularExpression(QStringLiteral("^TVK-\\S{4}  \\S{4} \\S{4}$")).match(id).hasMatch(),
                    qPrintable(id));
            }
            break;
        case TitleKind::OwnLine:
            // Spelled out with its line breaks and indent, as the parser here does not collapse
            // white space the way a browser does.
            QCOMPARE(page.title, QStringLiteral("\n  ") + id + QStringLiteral("\n"));
            break;
        case TitleKind::Absent:
            QVERIFY(!page.hasTitle);
            break;
        case TitleKind::Wrong:
            QVERIFY(page.hasTitle && !page.title.isEmpty());
            QVERIFY(page.title != id);
            break;
        case TitleKind::CaseSwapped:
            // Both checks are needed: the title must differ from the id, yet be the same once
            // letter case is ignored.
            QVERIFY(page.title != id);
            QCOMPARE(page.title.toLower(), id.toLower());
            break;
        }
    }

    // Read while the service is still running, so the records have to be in the log before it is
    // told to stop.
    const QList<QJsonObject> records = service.orders();
    QCOMPARE(records.size(), 2);
    QStringList salts;
    for (int i = 0; i < 2; ++i) {
        const QJsonObject &record = records.at(i);
        const QStringList keys = record.keys();
        // The whole set of keys is compared, so a record with an additional field fails until the
        // field is listed here. This also keeps a field with the plain password from slipping in.
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()),
                 (QSet<QString>{"time", "result", "order", "email", "website", "competitors", "remote",
                                "host", "passwordSalt", "passwordIterations", "passwordPbkdf2Sha256"}));
        QVERIFY(QDateTime::fromString(record.value("time").toString(), Qt::ISODateWithMs).isValid());
        QCOMPARE(record.value("result").toString(), QStringLiteral("accepted"));
        QCOMPARE(record.value("order").toString(), ids.at(i));
        QCOMPARE(record.value("email").toString(), email);
        QCOMPARE(record.value("website").toString(), website);
        QCOMPARE(record.value("competitors").toString(), competitors);
        QCOMPARE(record.value("remote").toString(), QStringLiteral("127.0.0.1"));
        // The port was chosen at the start of the service, so the expected text is built from the
        // running instance.
        QCOMPARE(record.value("host").toString(), QStringLiteral("127.0.0.1:%1").arg(service.port()));

        const QByteArray salt = QByteArray::fromHex(record.value("passwordSalt").toString().toLatin1());
        // Sixteen bytes are stored as 32 hexadecimal digits, which are decoded before counting.
        QCOMPARE(salt.size(), 16);
        salts.append(record.value("passwordSalt").toString());
        // A slow derivation: a copied log must not give the passwords away to a quick guessing run.
        QVERIFY2(record.value("passwordIterations").toInt() >= 600000,
                 qPrintable(record.value("passwordIterations").toVariant().toString()));
        const QString key = record.value("passwordPbkdf2Sha256").toString();
        // A SHA-256 result has 32 bytes and therefore 64 hexadecimal digits. The next check
        // derives the key again from the record and the password that was typed, which shows that
        // the record is enough to verify a password.
        QCOMPARE(key.size(), 64);
        QCOMPARE(key, StandInService::passwordKey(record, password));
    }
    QVERIFY2(salts.at(0) != salts.at(1), "every order has a salt of its own");

    // The password is nowhere in clear, and the request log holds no form values at all.
    const QByteArray log = service.logBytes();
    QVERIFY(!log.contains(password.toUtf8()));
    // The plain search above would miss a password whose quotes or backslashes were escaped on the
    // way into the log, as in the row with hostile text. Searching for the escaped form closes
    // that gap.
    QVERIFY(!log.contains(jsonEscaped(password)));
    // Masks out the read rights of the group and of others; the result must be empty, whatever the
    // owner may do.
    QCOMPARE(QFile::permissions(service.logPath()) & (QFile::ReadGroup | QFile::ReadOther),
             QFile::Permissions());

    // Stopped before the request log is read, so no line can be added while it is being checked.
    QVERIFY(service.stop());
    const QByteArray requests = service.requestLog().toUtf8();
    // The line break in the searched text makes sure that the status ends the line and nothing,
    // such as form values, follows it.
    QCOMPARE(requests.count("GET /version1.0.0/api.php 200\n"), 2);
    QCOMPARE(requests.count("POST /version1.0.0/api.php 200\n"), 2);
    QVERIFY(!requests.contains(password.toUtf8()));
    QVERIFY(!requests.contains(email.toUtf8()));
    QVERIFY(!requests.contains(competitors.left(20).toUtf8()));
}

// Each row starts from a valid order and spoils one thing, so the refusal can be put down to that
// alone. The reason is a word expected both on the page and in the log.
void TestOrderService::refusedOrder_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("password");

    const QString password = QStringLiteral("s3cr3t-Pass");
    // Builds the valid order with one field replaced. A null value removes the field, an empty one
    // sends it blank: QString() for Item3 leaves it out of the body, while "" for Item5 gives
    // "Item5=". Passing a field its usual value yields the untouched order.
    auto order = [&](const QString &name, const QString &value) {
        QList<QPair<QString, QString>> fields = {{"Item3", "TVK-TEST00000001"},
                                                 {"Item4", "owner@example.com"},
                                                 {"Item5", "http://www.example.com/"},
                                                 {"Item6", "http://a.example/\r\nhttp://b.example/"},
                                                 {"Item7", password}};
        for (auto &field : fields) {
            if (field.first == name)
                field.second = value;
        }
        // Has to run before the encoding, where a null and an empty value would look the same.
        fields.removeIf([](const QPair<QString, QString> &field) { return field.second.isNull(); });
        return formBody(fields);
    };
    const QByteArray form = "application/x-www-form-urlencoded";

    QTest::newRow("e-mail without @")
        << order("Item4", "owner.example.com") << form << 400 << "e-mail" << password;
    QTest::newRow("e-mail with a leading blank")
        << order("Item4", " owner@example.com") << form << 400 << "e-mail" << password;
    QTest::newRow("e-mail domain without a dot")
        << order("Item4", "owner@localhost") << form << 400 << "e-mail" << password;
    QTest::newRow("password of five characters") << order("Item7", "12345") << form << 400 << "password"
                                                 << "12345";
    // Counting bytes would find ten and let this password through, so the row shows that
    // characters are counted.
    QTest::newRow("password of five characters in ten bytes")
        << order("Item7", "ééééé") << form << 400 << "password"
        << "ééééé";
    QTest::newRow("no page address") << order("Item5", "") << form << 400 << "web page" << password;
    QTest::newRow("page address with a blank")
        << order("Item5", "http://www.example.com/a b") << form << 400 << "web page" << password;
    QTest::newRow("page address in another scheme")
        << order("Item5", "ftp://www.example.com/") << form << 400 << "web page" << password;
    QTest::newRow("competitor list of blank lines")
        << order("Item6", "\r\n  \r\n\t\r\n") << form << 400 << "competitor" << password;
    QTest::newRow("no order identification")
        << order("Item3", QString()) << form << 400 << "identification" << password;
    // The bad bytes are put in after encoding, because formBody() writes valid UTF-8 and would
    // escape a percent sign given to it. The "x" merely marks the place. The next row uses the
    // same trick for an escape that is not hexadecimal.
    QTest::newRow("not UTF-8") << order("Item6", "x").replace("Item6=x", "Item6=%FF%FEa.example") << form
                               << 400 << "UTF-8" << password;
    QTest::newRow("malformed escape")
        << order("Item6", "x").replace("Item6=x", "Item6=%G1") << form << 400 << "malformed" << password;
    // The body is in order and would be accepted as a form; the declared type alone causes the
    // refusal, hence a status of its own.
    QTest::newRow("not form-encoded") << order("Item4", "owner@example.com") << QByteArray("text/plain")
                                      << 415 << "form-encoded" << password;
}

// Posts without fetching a form first, so an identification that the service never handed out gets
// as far as the other checks.
void TestOrderService::refusedOrder()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(int, status);
    QFETCH(QString, reason);
    QFETCH(QString, password);

    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QVERIFY(service.start({}));
    // Used directly because fetch() would declare the body as a form, and one row needs another
    // type.
    httplib::Client client = clientOf(service);
    const httplib::Result answer = client.Post(FormPath, body.toStdString(), contentType.toStdString());
    // Makes sure there is an answer before it is dereferenced below.
    QVERIFY(answer);
    QCOMPARE(answer->status, status);
    QCOMPARE(answer->get_header_value("Content-Type"), std::string(HtmlType));
    const Page page = Page::parse(answer->body);
    QVERIFY2(!page.hasTitle, "a refusal never confirms an order");
    QVERIFY2(page.html.contains(reason), qPrintable(page.html));

    const QList<QJsonObject> records = service.orders();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().value("result").toString(), QStringLiteral("refused"));
    QVERIFY(records.first().value("reason").toString().contains(reason));
    // Not even a derived key of the password may be kept for a refused order.
    for (const char *key : {"passwordSalt", "passwordIterations", "passwordPbkdf2Sha256"})
        QVERIFY2(!records.first().contains(key), key);
    QVERIFY(!service.logBytes().contains(password.toUtf8()));
    QVERIFY(!service.logBytes().contains(jsonEscaped(password)));
    QVERIFY(service.stop());
}

// The two flags say which of the two requests, form and answer, meets the fault; the other one
// must go through normally. A status of 0 stands for kinds whose check does not look at it.
void TestOrderService::faults_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("onForm");
    QTest::addColumn<bool>("onAnswer");
    QTest::addColumn<FaultKind>("kind");
    QTest::addColumn<int>("status");

    const QString elsewhere = QStringLiteral("http://elsewhere.example/landing");
    QTest::newRow("500 on both") << QStringList{"--http500"} << true << true << FaultKind::Status << 500;
    QTest::newRow("500 on the answer")
        << QStringList{"--http500", "--fault-on", "answer"} << false << true << FaultKind::Status << 500;
    QTest::newRow("reset on both") << QStringList{"--reset"} << true << true << FaultKind::Reset << 0;
    QTest::newRow("reset on the form")
        << QStringList{"--reset", "--fault-on", "form"} << true << false << FaultKind::Reset << 0;
    // The form is redirected with 302, the answer to a POST with 303, which tells the client to
    // fetch the new address with a GET.
    QTest::newRow("redirect of the form") << QStringList{"--redirect-to", elsewhere, "--fault-on", "form"}
                                          << true << false << FaultKind::Redirect << 302;
    QTest::newRow("redirect of the answer") << QStringList{"--redirect-to", elsewhere, "--fault-on", "answer"}
                                            << false << true << FaultKind::Redirect << 303;
    QTest::newRow("endless form") << QStringList{"--endless", "--fault-on", "form"} << true << false
                                  << FaultKind::Endless << 0;
    QTest::newRow("endless answer") << QStringList{"--endless", "--fault-on", "answer"} << false << true
                                    << FaultKind::Endless << 0;
    QTest::newRow("pop-ups on the answer")
        << QStringList{"--popups", "--fault-on", "answer"} << false << true << FaultKind::Popups << 200;
    QTest::newRow("form cut before its id")
        << QStringList{"--cut", "before-id", "--fault-on", "form"} << true << false << FaultKind::Cut << 0;
    QTest::newRow("answer cut after its id")
        << QStringList{"--cut", "after-id", "--fault-on", "answer"} << false << true << FaultKind::Cut << 0;
    // The fault is used up by the first request, the form, so the order that follows must be
    // answered normally although no --fault-on limits it.
    QTest::newRow("reset once") << QStringList{"--reset", "--fault-once"} << true << false << FaultKind::Reset
                                << 0;
}

// Requests the form, posts an order and checks each answer as faulty or normal by the row's flags.
// The number of recorded orders at the end tells whether a fault struck before or after the order
// was taken.
void TestOrderService::faults()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, onForm);
    QFETCH(bool, onAnswer);
    QFETCH(FaultKind, kind);
    QFETCH(int, status);

    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    QVERIFY(service.start(arguments));

    // A failed QCOMPARE in a lambda leaves the lambda and not the test, which is why
    // currentTestFailed() is asked after the calls.
    auto checkFault = [&](const Fetched &fetched) {
        switch (kind) {
        case FaultKind::Status:
            QCOMPARE(fetched.status, status);
            QCOMPARE(Page::parse(fetched.body).title, QStringLiteral("500 Internal Server Error"));
            break;
        case FaultKind::Reset:
            QVERIFY(fetched.error != httplib::Error::Success);
            // Canceled would mean that the receiver in fetch() gave up by itself; a reset has to
            // come from the other side.
            QVERIFY(fetched.error != httplib::Error::Canceled);
            QVERIFY(fetched.body.empty());
            break;
        case FaultKind::Redirect:
            QCOMPARE(fetched.status, status);
            QCOMPARE(QString::fromStdString(fetched.location),
                     QStringLiteral("http://elsewhere.example/landing"));
            break;
        case FaultKind::Endless:
            // Given up by the client after three signs of life: the page had begun and never ended.
            QCOMPARE(fetched.error, httplib::Error::Canceled);
            QVERIFY(fetched.body.find("<body>") != std::string::npos);
            QVERIFY(fetched.body.find("</html>") == std::string::npos);
            break;
        case FaultKind::Popups:
            QCOMPARE(fetched.status, 200);
            QVERIFY(fetched.body.find("window.open(") != std::string::npos);
            QVERIFY(fetched.body.find("window.alert(") != std::string::npos);
            break;
        case FaultKind::Cut: {
            // The whole page announced, part of it sent: the client misses the rest.
            QVERIFY(fetched.error != httplib::Error::Success);
            // The cut must fall exactly at the chosen point. After the id, the body ends with the
            // identification and without the closing title tag; before it, with the opening quote
            // of Item3's value.
            const QString body = QString::fromStdString(fetched.body);
            if (arguments.contains(QStringLiteral("after-id")))
                QVERIFY2(body.contains(QRegularExpression(QStringLiteral("<title>TVK-[A-Z0-9]{12}$"))),
                         qPrintable(body.right(80)));
            else
                QVERIFY2(body.endsWith(QStringLiteral("id=\"Item3\" name=\"Item3\" value=\"")),
                         qPrintable(body.right(80)));
            break;
        }
        }
    };
    auto checkClean = [&](const Fetched &fetched) {
        QCOMPARE(fetched.error, httplib::Error::Success);
        QCOMPARE(fetched.status, 200);
        // Tells a normal page from one with pop-ups, which also arrives with status 200.
        QVERIFY(fetched.body.find("window.open(") == std::string::npos);
    };

    // Reading is broken off only when this very request is the endless one. A normal page must be
    // read to its end to pass as clean.
    const Fetched form = fetch(service, "GET", {}, kind == FaultKind::Endless && onForm);
    if (onForm)
        checkFault(form);
    else
        checkClean(form);
    if (QTest::currentTestFailed())
        return;

    QString id = Page::parse(form.body).controls.value("Item3").value("value");
    // A form lost to a reset, an error or a cut before the id gives no identification. This one,
    // twelve characters after the prefix like those of the service, lets the order go out all the
    // same.
    if (id.isEmpty())
        id = QStringLiteral("TVK-FAULT0000001");
    const QByteArray order = formBody({{"Item3", id},
                                       {"Item4", "owner@example.com"},
                                       {"Item5", "http://www.example.com/"},
                                       {"Item6", "http://a.example/"},
                                       {"Item7", "secret1"}});
    const Fetched answer =
        fetch(service, "POST", order.toStdString(), kind == FaultKind::Endless && onAnswer);
    if (onAnswer) {
        checkFault(answer);
    } else {
        checkClean(answer);
        // A normal answer must confirm the order even when the form before it failed.
        QCOMPARE(Page::parse(answer.body).title, id);
    }
    if (QTest::currentTestFailed())
        return;
    // An answer replaced by a fault takes no order; pop-ups come on top of a normal answer, and an answer
    // cut short was lost after the order was taken.
    QCOMPARE(service.orders().size(),
             onAnswer && kind != FaultKind::Popups && kind != FaultKind::Cut ? 0 : 1);

    // The pages that the pop-ups lead to must exist, and the download has to be offered as an
    // attachment: rfind() with position 0 tests only whether the header begins with that word.
    if (kind == FaultKind::Popups) {
        httplib::Client client = clientOf(service);
        const auto popup = client.Get("/version1.0.0/popup.html");
        QVERIFY(popup && popup->status == 200);
        const auto download = client.Get("/version1.0.0/report.bin");
        QVERIFY(download && download->status == 200);
        QVERIFY(download->get_header_value("Content-Disposition").rfind("attachment", 0) == 0);
    }
    QVERIFY(service.stop());
}

void TestOrderService::unrecordedOrder()
{
    // An order that cannot be made durable is not confirmed.
    StandInService service(QStringLiteral(TAVIK_ORDER_SERVICE_BINARY));
    // On Linux this device can be opened, but writes to it fail as on a full disk. The service
    // therefore starts normally and fails at the moment of recording.
    QVERIFY(service.start({"--log", "/dev/full"}));
    const QByteArray order = formBody({{"Item3", "TVK-UNRECORDED01"},
                                       {"Item4", "owner@example.com"},
                                       {"Item5", "http://www.example.com/"},
                                       {"Item6", "http://a.example/"},
                                       {"Item7", "secret1"}});
    const Fetched answer = fetch(service, "POST", order.toStdString());
    QCOMPARE(answer.status, 500);
    // The title confirms an order, so the error page must not carry the identification.
    QVERIFY(Page::parse(answer.body).title != QStringLiteral("TVK-UNRECORDED01"));
    QVERIFY(service.stop());
    QVERIFY(service.requestLog().toUtf8().contains("could not record"));
}

void TestOrderService::stopRightAfterReady()
{
    // Scripts stop the service as soon as the port is announced; no stop may be lost in that moment.
    for (int round = 0; round < 20; ++round) {
        // A new folder for each round, so the ready file of the round before cannot be taken for
        // this one's. It is declared ahead of the process and so goes after it.
        QTemporaryDir dir;
        const QString ready = dir.filePath("ready");
        QProcess process;
        // Port 0 lets the system choose a free port, so rounds and parallel tests do not collide.
        process.start(TAVIK_ORDER_SERVICE_BINARY, {"--port", "0", "--ready-file", ready});
        QVERIFY(process.waitForStarted(MachineWaitMs));
        // Polled without the event loop's pauses, to stop it as early as a shell loop would.
        QDeadlineTimer deadline(MachineWaitMs);
        while (!QFile::exists(ready) && !deadline.hasExpired())
            QThread::usleep(100);
        process.terminate();
        QVERIFY2(process.waitForFinished(MachineWaitMs), "the service ignored a stop");
        // A stop that arrives before the service can handle it would end the process by the
        // signal, not with exit code 0. The handling has to be in place before the ready file
        // appears.
        QCOMPARE(process.exitCode(), 0);
    }
}

// Rows pair an option that names a file with what already lies at that path. The last column says
// whether the service must refuse to start or go on.
void TestOrderService::plantedFiles_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<Planted>("planted");
    QTest::addColumn<bool>("refused");

    QTest::newRow("log: link to a file elsewhere") << "--log" << Planted::LinkToFile << true;
    QTest::newRow("log: link to no file yet") << "--log" << Planted::LinkToNothing << true;
    QTest::newRow("log: another user's file") << "--log" << Planted::OtherUsersFile << true;
    QTest::newRow("log: a second name of a file elsewhere") << "--log" << Planted::SecondName << true;
    QTest::newRow("log: own log of an earlier run") << "--log" << Planted::OwnFile << false;
    QTest::newRow("ready: link to a file elsewhere") << "--ready-file" << Planted::LinkToFile << true;
    QTest::newRow("ready: link to no file yet") << "--ready-file" << Planted::LinkToNothing << true;
    QTest::newRow("ready: another user's file") << "--ready-file" << Planted::OtherUsersFile << true;
    QTest::newRow("ready: own file of an earlier run") << "--ready-file" << Planted::OwnFile << false;
    // A temporary name made of the path and the process id can be guessed and planted in advance.
    QTest::newRow("ready: link at the path, dot, tmp and the process id")
        << "--ready-file" << Planted::LinkAtTemporaryName << false;
}

// Plants something at the path, starts the service on it and waits until the process has ended or
// announced its port. Then it checks that the expected one of the two happened, and in both cases
// that the planted things and what they point to are unchanged.
void TestOrderService::plantedFiles()
{
    QFETCH(QString, option);
    QFETCH(Planted, planted);
    QFETCH(bool, refused);

    QTemporaryDir shared;    // where the other user plants things
    QTemporaryDir elsewhere; // what the planted links point to
    QVERIFY(shared.isValid() && elsewhere.isValid());
    const bool isLog = option == QLatin1String("--log");
    const QString path = shared.filePath(isLog ? "orders.jsonl" : "ready");
    const QString target = elsewhere.filePath("precious");
    const QByteArray precious = "not the service's to write\n";
    auto write = [](const QString &file, const QByteArray &bytes) {
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    };
    // With a link to nothing the target must stay absent, so that a file created through the link
    // can be noticed at the end.
    if (planted != Planted::LinkToNothing)
        QVERIFY(write(target, precious));

    uid_t nobody = 0;
    // Declared after the two folders and therefore destroyed first: when a check fails early, the
    // process ends before its files are removed.
    QProcess process;
    switch (planted) {
    case Planted::LinkToFile:
    case Planted::LinkToNothing:
        QVERIFY(QFile::link(target, path));
        break;
    case Planted::OtherUsersFile: {
        // Only root can give a file away; scripts/test run by an ordinary user (a developer's
        // desktop) leaves this row to the runs as root (CI, containers).
        if (::geteuid() != 0)
            QSKIP("root, to plant a file that belongs to another user");
        const passwd *user = ::getpwnam("nobody");
        TAVIK_REQUIRE(user != nullptr, "the user nobody");
        // Remembered for the last check, which compares the file's owner. The service inherits
        // root's rights in this row, so ordinary file permissions would not keep it from writing;
        // it has to look at the owner itself.
        nobody = user->pw_uid;
        QVERIFY(write(path, precious));
        QCOMPARE(::chown(QFile::encodeName(path).constData(), user->pw_uid, user->pw_gid), 0);
        break;
    }
    case Planted::SecondName:
        // A second name for the same file, not a link that could be recognised as such: both names
        // are equal, and writing to one changes what the other shows.
        QCOMPARE(::link(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
        break;
    case Planted::OwnFile:
        // The old log holds one complete record, to which a second will be added. The old ready
        // file holds a word that reads as port 0, so the wait below goes on until the service has
        // replaced it.
        QVERIFY(write(path, isLog ? QByteArray("{\"result\":\"refused\"}\n") : QByteArray("stale\n")));
        break;
    case Planted::LinkAtTemporaryName: {
        // Planted by the child itself between fork and exec, when its process id is known. The child
        // may run on a small stack of its own: the name is built in a small buffer.
        const QByteArray prefix = QFile::encodeName(path) + ".tmp";
        const QByteArray to = QFile::encodeName(target);
        // Keeps the name within its 224 bytes: at most 199 of prefix, 19 digits for the largest
        // 64-bit number and the closing zero make 219.
        QVERIFY(prefix.size() < 200);
        // Between fork and exec the child should not allocate memory, so the name is put together
        // with plain bytes. The texts are captured by value and were prepared in the parent.
        process.setChildProcessModifier([prefix, to] {
            char name[224];
            std::memcpy(name, prefix.constData(), std::size_t(prefix.size()));
            char *end = name + prefix.size();
            char digits[24];
            int count = 0;
            // Division yields the digits from the last to the first: 1234 is stored as 4, 3, 2, 1,
            // and the loop below copies them backwards.
            for (long pid = ::getpid(); pid > 0; pid /= 10)
                digits[count++] = char('0' + pid % 10);
            while (count > 0)
                *end++ = digits[--count];
            *end = '\0';
            (void)::symlink(to.constData(), name);
        });
        break;
    }
    }

    // When the log is the file under test, the port still has to be learned somewhere. The ready
    // file then goes to the other folder, so that the shared one holds nothing but the log.
    const QString ownReady = elsewhere.filePath("ready");
    QStringList arguments = {"--port", "0", option, path};
    if (isLog)
        arguments += {"--ready-file", ownReady};
    const QString readyPath = isLog ? ownReady : path;
    process.start(TAVIK_ORDER_SERVICE_BINARY, arguments);
    QVERIFY(process.waitForStarted(MachineWaitMs));
    // The process id is known only after the start. The name has to match the one built in the
    // child, or the last check would look in the wrong place.
    const QString guessableName = path + ".tmp" + QString::number(process.processId());

    // The port in the ready file, once the service has written it there.
    auto announcedPort = [&] {
        // Gives 0 while the file is missing, empty or without a number, which the wait takes as
        // not ready yet.
        QFile ready(readyPath);
        return ready.open(QIODevice::ReadOnly) ? ready.readAll().trimmed().toInt() : 0;
    };
    int port = 0;
    // Ends on either outcome, so a refusal is noticed at once instead of after the full wait. The
    // port is assigned inside the condition and keeps its value for the checks that follow.
    QVERIFY(QTest::qWaitFor(
        [&] { return process.state() == QProcess::NotRunning || (port = announcedPort()) > 0; },
        MachineWaitMs));

    // A refusal is an orderly end with code 1, unlike the 2 for a wrong command line, and its
    // message names the path. The folder is listed with QDir::System because a link to nothing
    // would otherwise be left out of the list.
    if (refused) {
        QVERIFY2(process.state() == QProcess::NotRunning, "the service went on with a planted file");
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        const QString message = QString::fromLocal8Bit(process.readAllStandardError());
        QVERIFY2(message.contains("refusing " + path + ": "), qPrintable(message));
        // Nothing of the service's is left beside what was planted.
        QCOMPARE(QDir(shared.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                 QStringList{QFileInfo(path).fileName()});
    } else {
        QVERIFY2(port > 0, process.readAllStandardError().constData());
        if (isLog) {
            // A later record is appended to what the earlier run wrote.
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(MachineWaitMs / 1000);
            // An order with only an identification is refused but still recorded, which is the
            // shortest way to get one more line into the log.
            const auto answer =
                client.Post(FormPath, "Item3=TVK-TEST00000001", "application/x-www-form-urlencoded");
            QVERIFY(answer && answer->status == 400);
            QFile log(path);
            QVERIFY(log.open(QIODevice::ReadOnly));
            // Trimmed first, because the line break at the end would yield an empty third entry.
            const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
            QCOMPARE(lines.size(), 2);
            QCOMPARE(QJsonDocument::fromJson(lines.at(1)).object().value("order").toString(),
                     QStringLiteral("TVK-TEST00000001"));
        }
        process.terminate();
        QVERIFY(process.waitForFinished(MachineWaitMs));
        QCOMPARE(process.exitCode(), 0);
        if (!isLog) {
            // The temporary file was renamed into place: only the ready file (and what was planted) is left.
            QStringList left =
                QDir(shared.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
            // The link planted in the last row begins with this prefix and stays in the folder, so
            // such names are left out before the comparison.
            left.removeIf([](const QString &name) { return name.startsWith(QLatin1String("ready.tmp")); });
            QCOMPARE(left, QStringList{"ready"});
            // Writing through the link at the guessed name and renaming it afterwards would have
            // moved the link itself to this path.
            QVERIFY(!QFileInfo(path).isSymLink());
        }
    }

    // What the planted names point to is untouched, and so is the other user's file.
    if (planted == Planted::LinkToNothing) {
        QVERIFY2(!QFile::exists(target), "a file was created where the planted link points");
    } else {
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), precious);
    }
    if (planted == Planted::OtherUsersFile) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), precious);
        // The contents alone would not reveal a file replaced by an equal one, so the owner is
        // compared too. lstat() looks at the path itself and does not follow a link.
        struct stat st {};
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(st.st_uid, nobody);
    }
    // The child ignores whether its symlink() call worked. Without this check the row could pass
    // though nothing had been planted.
    if (planted == Planted::LinkAtTemporaryName)
        QVERIFY2(QFileInfo(guessableName).isSymLink(), "the link was planted and left where it was");
}

// Unusable command lines must end with code 2 and a message containing the given text, mostly the
// option at fault. Asking for help is no error and ends with 0.
void TestOrderService::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    QTest::newRow("non-loopback host") << QStringList{"--host", "192.0.2.1"} << 2 << "--allow-remote";
    QTest::newRow("unknown element") << QStringList{"--missing", "Item8"} << 2 << "--missing";
    QTest::newRow("two titles") << QStringList{"--wrong-title", "--case-title"} << 2 << "exclude";
    QTest::newRow("two faults") << QStringList{"--http500", "--reset"} << 2 << "--reset";
    QTest::newRow("cut and reset") << QStringList{"--reset", "--cut", "after-id"} << 2 << "--cut";
    QTest::newRow("unknown cut point") << QStringList{"--cut", "halfway"} << 2 << "--cut";
    // There is no handshake to log without TLS, so the message points to the option that would
    // turn it on.
    QTest::newRow("handshakes of plain http") << QStringList{"--log-handshakes"} << 2 << "--tls-cert";
    QTest::newRow("blanks in no id") << QStringList{"--spaced-id", "--empty-id"} << 2 << "--spaced-id";
    QTest::newRow("port out of range") << QStringList{"--port", "70000"} << 2 << "--port";
    QTest::newRow("unknown fault target") << QStringList{"--fault-on", "sideways"} << 2 << "--fault-on";
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2 << "--frobnicate";
    QTest::newRow("value on a switch") << QStringList{"--reset=now"} << 2 << "--reset";
    QTest::newRow("help") << QStringList{"--help"} << 0 << "--ready-file FILE";
}

void TestOrderService::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    QProcess process;
    // Both outputs are read as one, so a row need not say whether its text goes to standard output
    // or to the error output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(TAVIK_ORDER_SERVICE_BINARY, arguments);
    // A service that accepted the arguments would keep running, and the wait would fail at its
    // limit.
    QVERIFY(process.waitForFinished(MachineWaitMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    const QString output = QString::fromUtf8(process.readAll());
    QVERIFY2(output.contains(message), qPrintable(output));
    // Even a process that ends with the right code must not have opened its port first.
    QVERIFY(!output.contains(QStringLiteral("listening on")));
}

// The tests need Qt's event loop and processes but no window, so the program also runs without a
// display.
QTEST_GUILESS_MAIN(TestOrderService)
#include "tst_orderservice.moc"
