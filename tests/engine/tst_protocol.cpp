// The wizard and the engine's host read each other's lines: every request and every host message comes
// back out of the other side's decoder as it went in, lines split across reads wait for their end, and
// the words on the wire stay the ones an older host or wizard speaks.
#include "engine/protocol.h"

#include <QTest>

using namespace tavik::engine;

// Checks the encoders and decoders against fixed lines, byte for byte, then feeds them input that
// is split, malformed or too long. The first two tests and the last run once per row of the table
// built by the function of the same name ending in _data. The messages travel from table to test
// as columns, so both types are registered as metatypes. The middle tests and the last drive the
// decoders and LineBuffer directly. The tests share no state, so none relies on another having
// run.
Q_DECLARE_METATYPE(tavik::engine::Request)
Q_DECLARE_METATYPE(tavik::engine::HostMessage)

class TestProtocol : public QObject {
    Q_OBJECT
private slots:
    void requestsGoThrough_data();
    void requestsGoThrough();
    void hostMessagesGoThrough_data();
    void hostMessagesGoThrough();
    void linesWaitForTheirEnd();
    void strangeLinesAreDropped();
    void lineBufferTakesWholeLines();
    void lineBufferRefusesOverlongLines_data();
    void lineBufferRefusesOverlongLines();
};

void TestProtocol::requestsGoThrough_data()
{
    // The test fetches each column by this name and type, so a renamed column or changed type must
    // be changed in the matching QFETCH too.
    QTest::addColumn<Request>("request");
    QTest::addColumn<QByteArray>("line");

    // onPage takes no id, unlike toAddress and proxyLogin, so the id is set afterwards.
    Request title = Request::onPage(Operation::Title);
    title.id = 3;
    Request set = Request::onPage(Operation::Set, QStringLiteral("Item7"), QStringLiteral("pa\"ss\nword"));
    set.id = 9;
    Request click = Request::onPage(Operation::Click, QStringLiteral("Submit"));
    click.id = 12;
    // The comparison is of bytes, so the order of the keys counts as well: they stand
    // alphabetically, and a field the request does not use is left out instead of being written
    // empty.
    QTest::newRow("prepare") << Request::toAddress(1, Operation::Prepare, QStringLiteral("http://a.example/"))
                             << QByteArray(R"({"address":"http://a.example/","id":1,"op":"prepare"})");
    QTest::newRow("navigate") << Request::toAddress(2, Operation::Navigate, QStringLiteral("http://b/"))
                              << QByteArray(R"({"address":"http://b/","id":2,"op":"navigate"})");
    QTest::newRow("title") << title << QByteArray(R"({"id":3,"op":"title"})");
    // In the raw string, \n is a backslash and an n, while the request's value holds a real line
    // break. The encoder has to escape it, since a bare one would end the line in the middle of
    // the message.
    QTest::newRow("set, a value with a quote and a line break")
        << set << QByteArray(R"({"id":9,"name":"Item7","op":"set","value":"pa\"ss\nword"})");
    QTest::newRow("click") << click << QByteArray(R"({"id":12,"name":"Submit","op":"click"})");
    // A login has no keys of its own on the wire: the proxy's host goes as address, the user as
    // name and the password as value.
    QTest::newRow("a proxy's login")
        << Request::proxyLogin(13, QStringLiteral("proxy.corp.example"), QStringLiteral("tavik"),
                               QStringLiteral("se\"cret"))
        << QByteArray(R"({"address":"proxy.corp.example","id":13,"name":"tavik","op":"proxylogin",)"
                      R"("value":"se\"cret"})");
}

void TestProtocol::requestsGoThrough()
{
    QFETCH(Request, request);
    QFETCH(QByteArray, line);
    // Not const, because takeRequests removes from this buffer what it has read.
    QByteArray wire = encode(request);
    QCOMPARE(wire, line + '\n');
    const QList<Request> read = takeRequests(wire);
    // A failed QCOMPARE returns from the test, so read[0] is not reached with an empty list.
    QCOMPARE(read.size(), 1);
    QCOMPARE(read[0].id, request.id);
    QCOMPARE(read[0].operation, request.operation);
    QCOMPARE(read[0].address, request.address);
    QCOMPARE(read[0].name, request.name);
    QCOMPARE(read[0].value, request.value);
    QVERIFY(wire.isEmpty());
}

void TestProtocol::hostMessagesGoThrough_data()
{
    QTest::addColumn<HostMessage>("message");
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("text answer") << HostMessage::answer(4, std::optional<QString>(QStringLiteral("Order")))
                                 << QByteArray(R"({"id":4,"result":"Order"})");
    // A text that is there but empty goes out as "", even when the QString is null; just an
    // optional without a value, as in the next row, becomes null.
    QTest::newRow("empty text answer")
        << HostMessage::answer(5, std::optional<QString>(QString())) << QByteArray(R"({"id":5,"result":""})");
    QTest::newRow("no text") << HostMessage::answer(6, std::optional<QString>())
                             << QByteArray(R"({"id":6,"result":null})");
    // Text and done answers share the key "result"; the JSON type of its value is what differs.
    QTest::newRow("done") << HostMessage::answer(7, true) << QByteArray(R"({"id":7,"result":true})");
    QTest::newRow("not done") << HostMessage::answer(8, false) << QByteArray(R"({"id":8,"result":false})");
    QTest::newRow("ready") << HostMessage::ready(QStringLiteral("/usr/lib/tavik-wizard/libtavik-engine.so"))
                           << QByteArray(
                                  R"({"event":"ready","module":"/usr/lib/tavik-wizard/libtavik-engine.so"})");
    QTest::newRow("refused") << HostMessage::refused(QStringLiteral("no module"))
                             << QByteArray(R"({"detail":"no module","event":"refused"})");
    // The arguments are ready state, busy and after. Without a failure, neither "detail" nor
    // "proxy" appears in the line.
    QTest::newRow("state") << HostMessage::state(4, false, 11)
                           << QByteArray(R"({"after":11,"busy":false,"event":"state","ready":4})");
    QTest::newRow("state after a failed load")
        << HostMessage::state(4, false, 12, QStringLiteral("127.0.0.1:1 refused the connection.\n\nCheck."))
        << QByteArray(R"({"after":12,"busy":false,"detail":"127.0.0.1:1 refused the connection.\n\nCheck.",)"
                      R"("event":"state","ready":4})");
    // The login wanted is an object nested under "proxy", next to the detail and not in place of
    // it.
    QTest::newRow("state after a proxy wanted a login")
        << HostMessage::state(4, false, 14, QStringLiteral("The proxy server 127.0.0.1 refused."),
                              tavik::ProxyLoginWanted{QStringLiteral("127.0.0.1"), true})
        << QByteArray(R"({"after":14,"busy":false,"detail":"The proxy server 127.0.0.1 refused.",)"
                      R"("event":"state","proxy":{"host":"127.0.0.1","refused":true},"ready":4})");
}

void TestProtocol::hostMessagesGoThrough()
{
    QFETCH(HostMessage, message);
    QFETCH(QByteArray, line);
    QByteArray wire = encode(message);
    QCOMPARE(wire, line + '\n');
    const QList<HostMessage> read = takeHostMessages(wire);
    QCOMPARE(read.size(), 1);
    const HostMessage &got = read[0];
    // All fields are compared whatever the kind, so one that the decoder fills in although the
    // message did not carry it is noticed too.
    QCOMPARE(got.kind, message.kind);
    QCOMPARE(got.id, message.id);
    QCOMPARE(got.text(), message.text());
    QCOMPARE(got.done(), message.done());
    QCOMPARE(got.module, message.module);
    QCOMPARE(got.detail, message.detail);
    QCOMPARE(got.readyState, message.readyState);
    QCOMPARE(got.busy, message.busy);
    QCOMPARE(got.after, message.after);
    // Comes before the dereferences below: a login lost on the way ends the test here.
    QCOMPARE(got.proxyLogin.has_value(), message.proxyLogin.has_value());
    if (message.proxyLogin) {
        QCOMPARE(got.proxyLogin->host, message.proxyLogin->host);
        QCOMPARE(got.proxyLogin->refused, message.proxyLogin->refused);
    }
}

void TestProtocol::linesWaitForTheirEnd()
{
    const QByteArray two = encode(HostMessage::state(1, true, 2)) + encode(HostMessage::answer(3, true));
    // Every split of the two lines into two reads gives the same two messages, each once it is whole.
    for (qsizetype cut = 0; cut <= two.size(); ++cut) {
        QByteArray buffer = two.left(cut);
        QList<HostMessage> read = takeHostMessages(buffer);
        // The rest is added to what the first call left behind, so a decoder that discarded an
        // unfinished line would lose a message at most cuts.
        buffer += two.mid(cut);
        read += takeHostMessages(buffer);
        QCOMPARE(read.size(), 2);
        QCOMPARE(read[0].kind, HostMessage::Kind::State);
        QCOMPARE(read[1].kind, HostMessage::Kind::Answer);
        QVERIFY(buffer.isEmpty());
    }
}

void TestProtocol::strangeLinesAreDropped()
{
    // A host that does not know an operation answers it with null; a wizard drops what it does not know.
    QByteArray requests("not json\n{\"id\":5,\"op\":\"reload\"}\n[1]\n");
    // Neither the text that is not JSON nor the array yields a request. The unknown operation
    // does, with its id kept, so that an answer can name it.
    const QList<Request> read = takeRequests(requests);
    QCOMPARE(read.size(), 1);
    QCOMPARE(read[0].id, 5);
    QCOMPARE(read[0].operation, Operation::Unknown);

    // The unknown event and the empty line vanish. An id without a result still counts as an
    // answer, one with no text and not done.
    QByteArray messages("{\"event\":\"crashed\"}\n\n{\"id\":2}\n");
    const QList<HostMessage> got = takeHostMessages(messages);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].kind, HostMessage::Kind::Answer);
    QCOMPARE(got[0].text(), std::nullopt);
    QVERIFY(!got[0].done());
}

void TestProtocol::lineBufferTakesWholeLines()
{
    const QByteArray three = encode(HostMessage::state(1, true, 2)) + encode(HostMessage::answer(3, true)) +
                             encode(HostMessage::ready(QStringLiteral("m")));
    // Byte by byte and in every split in two, the lines come out whole, once each, in order.
    for (qsizetype cut = 0; cut <= three.size(); ++cut) {
        LineBuffer buffer;
        QByteArray taken;
        // At cut 0 this appends nothing, and at the last cut the second append does; both must be
        // accepted.
        QVERIFY(buffer.append(three.constData(), cut));
        taken += buffer.takeLines();
        // takeLines hands out all finished lines joined together, with their ends, and keeps an
        // unfinished tail for later.
        QVERIFY(taken.isEmpty() || taken.endsWith('\n'));
        QVERIFY(buffer.append(three.constData() + cut, three.size() - cut));
        taken += buffer.takeLines();
        QCOMPARE(taken, three);
        QVERIFY(buffer.takeLines().isEmpty());
    }
    LineBuffer bytes;
    QByteArray taken;
    for (const char c : three) {
        QVERIFY(bytes.append(&c, 1));
        taken += bytes.takeLines();
    }
    QCOMPARE(taken, three);
}

void TestProtocol::lineBufferRefusesOverlongLines_data()
{
    QTest::addColumn<qsizetype>("lineBytes");
    QTest::addColumn<bool>("ended");
    QTest::addColumn<bool>("fits");
    // The limit counts a line without its end: MaxLineBytes bytes and then '\n' still fit.
    QTest::newRow("just within, unfinished") << MaxLineBytes << false << true;
    QTest::newRow("just within, ended") << MaxLineBytes << true << true;
    QTest::newRow("one over, unfinished") << MaxLineBytes + 1 << false << false;
    // The end does not rescue a line that is one byte over, as the refusal comes before it is
    // sent.
    QTest::newRow("one over, ended") << MaxLineBytes + 1 << true << false;
}

void TestProtocol::lineBufferRefusesOverlongLines()
{
    QFETCH(qsizetype, lineBytes);
    QFETCH(bool, ended);
    QFETCH(bool, fits);
    // The line arrives in reads as the channel delivers them, after a short line that is taken at once.
    LineBuffer buffer;
    QVERIFY(buffer.append("{}\n", 3));
    QCOMPARE(buffer.takeLines(), QByteArray("{}\n"));
    const QByteArray chunk(256 * 1024, 'x');
    bool accepted = true;
    // The last read is cut to what remains of the line, and the loop stops at the first refusal.
    for (qsizetype sent = 0; sent < lineBytes && accepted; sent += chunk.size())
        accepted = buffer.append(chunk.constData(), std::min(chunk.size(), lineBytes - sent));
    if (ended && accepted)
        accepted = buffer.append("\n", 1);
    QCOMPARE(accepted, fits);
    // An accepted, ended line comes out with its '\n', hence lineBytes + 1.
    if (!fits)
        // Once refused, it takes nothing more, not even a line's end.
        QVERIFY(!buffer.append("\n{}\n", 4));
    else if (ended)
        QCOMPARE(buffer.takeLines().size(), lineBytes + 1);
}

// Needs no display: the application object is a QCoreApplication.
QTEST_GUILESS_MAIN(TestProtocol)
#include "tst_protocol.moc"
