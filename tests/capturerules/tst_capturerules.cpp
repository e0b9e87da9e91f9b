// The candidate the competitor page makes of a copied text, for real result links of the search
// engines, targets with query strings and characters outside Latin-1, malformed percent-encoded UTF-8,
// and texts that only mention an engine's host.
#include "capture/clipboardwatcher.h"
#include "capture/deurlencode.h"
#include "support/describe.h"

#include <QTest>

using namespace tavik;

using tavik::test::describe;

namespace {

// Gives a refused text a result of its own. An empty candidate is a valid outcome (the "url=& is
// empty" row expects one), so returning an empty string on refusal would make the two look the
// same.
QString capturedFrom(const QString &copied)
{
    Capture capture;
    if (!captureFromText(copied, capture))
        return QStringLiteral("<not taken>");
    return capture.candidate;
}

// What the decoding table's passes alone make of a text.
QString passes(const QString &text)
{
    QString decoded = text;
    return percentDecode(decoded);
}

} // namespace

// Qt Test runs each test slot once for every row its "_data" partner adds, and a failure names the
// row. Three tests compare the candidate with a written one, otherTextsAsBefore computes its
// expectation from the decoding passes, and marks checks only the two positions kept in Capture.
class TestCaptureRules : public QObject {
    Q_OBJECT
private slots:
    void searchEngineLinks_data();
    void searchEngineLinks();
    void targetParametersStayWhole_data();
    void targetParametersStayWhole();
    void utf8Characters_data();
    void utf8Characters();
    void otherTextsAsBefore_data();
    void otherTextsAsBefore();
    void marks_data();
    void marks();
};

void TestCaptureRules::searchEngineLinks_data()
{
    // The values streamed into a row must follow the order in which the columns are added here,
    // and QFETCH later finds them by these names. Plain literals become QString on the way in;
    // expected texts with characters outside ASCII are written as u""_qs literals.
    QTest::addColumn<QString>("copied");
    QTest::addColumn<QString>("candidate");

    // The parameter has to be cut at the written "&" before it is decoded. Decoded first, %26
    // would become an "&" too and the target would end at "id=5", losing "&color=red".
    QTest::newRow("Google url=, %26 in the target")
        << "https://www.google.com/url?sa=t&rct=j&q=&esrc=s&source=web&cd=1&ved=2ahUKEwjx7Zb1qZT9AhVHgv0H"
           "&url=https%3A%2F%2Fshop.example%2Fp%3Fid%3D5%26color%3Dred&usg=AOvVaw3xJd2m8rZl9nXbPq0Lk1Ys"
        << "https://shop.example/p?id=5&color=red";
    // The link holds "url?" but no "url=", so the plain "url=" rule finds nothing to cut and only
    // recognising the redirect yields the target. Its scheme is written out while its query is
    // encoded.
    QTest::newRow("Google q= form")
        << "https://www.google.com/url?q=https://www.rival.example/angebote%3Fseite%3D2%26sort%3Dpreis"
           "&sa=U&ved=2ahUKEwiY2c3rqpT9AhUQ_7sIHXk1BxYQFnoECAoQAQ&usg=AOvVaw0a8Kq2Zt5Rm1Wx9Yb3Nc"
        << "https://www.rival.example/angebote?seite=2&sort=preis";
    // Two levels come off: %25C3%25A4 becomes %C3%A4, and that pair is then read as one UTF-8
    // character, U+00E4.
    QTest::newRow("Google q= form, target double-encoded")
        << "https://www.google.de/url?q=https://de.wiki.example/wiki/K%25C3%25A4se%3Faction%3Dhistory"
           "&sa=U&ved=2ahUKEwiY2c3rqpT9&usg=AOvVaw0a8K"
        << u"https://de.wiki.example/wiki/K\u00E4se?action=history"_qs;
    QTest::newRow("Google url=, target double-encoded")
        << "https://www.google.com/url?sa=t&rct=j&q=&esrc=s&source=web&cd=4&url=https%3A%2F%2Ffr.shop"
           ".example%2Fvoil%25C3%25A0%3Fq%3Dcaf%25C3%25A9%26p%3D1&usg=AOvVaw1pT0eW9"
        << u"https://fr.shop.example/voil\u00E0?q=caf\u00E9&p=1"_qs;
    // A q= that holds search words is no target, so the address in url= is taken even though q=
    // stands first.
    QTest::newRow("Google url= before an address-less q=")
        << "https://www.google.co.uk/url?q=rival+shop&url=https%3A%2F%2Frival.example%2Fa%3Fx%3D1%26y%3D2"
           "&ved=1"
        << "https://rival.example/a?x=1&y=2";
    // An empty url= does not end the search for a target: q= is still tried.
    QTest::newRow("Google q= behind an empty url=")
        << "https://www.google.com.au/url?url=&q=https://rival.example/&sa=U"
        << "https://rival.example/";
    // When both parameters hold an address, url= wins, whatever their order in the link.
    QTest::newRow("Google url= before q=")
        << "https://www.google.com/url?q=https://search.example/&url=https%3A%2F%2Frival.example%2F&sa=t"
        << "https://rival.example/";
    // The host is what follows the "@". The row "google as a user part" is the counterpart, where
    // the engine's name stands before the "@" and must not count.
    QTest::newRow("Google with a user part")
        << "https://someone@www.google.com/url?q=https://rival.example/&sa=U"
        << "https://rival.example/";
    QTest::newRow("Google, scheme in capitals") << "HTTP://www.google.com/url?q=http://rival.example/&sa=U"
                                                << "http://rival.example/";
    // Host case and port do not matter for recognising the link. Lower-case escapes are decoded
    // inside a redirect target, whereas the same escapes in an ordinary address stay as written
    // (see "lower-case hex outside a redirect").
    QTest::newRow("Google lower-case hex, port, capital host")
        << "https://WWW.Google.FR:443/url?q=https%3a%2f%2frival.example%2fcaf%c3%a9%3fa%3d1%26b%3d2&sa=U"
        << u"https://rival.example/caf\u00E9?a=1&b=2"_qs;
    // The target sits in u= as "a1" followed by base64url text without "=" padding. The value
    // contains "_", which stands where plain base64 has "/", so a decoder for the plain alphabet
    // would not do.
    QTest::newRow("Bing, percent-encoded target")
        << "https://www.bing.com/ck/a?!&&p=3f1d0c5e8b7a2d4aJmltdHM9MTcwMDAwMDAwMCZpZ3VpZD0&ptn=3&ver=2"
           "&hsh=3&fclid=1a2b3c4d&psq=k%c3%a4se&u=a1aHR0cHM6Ly9kZS53aWtpLmV4YW1wbGUvd2lraS9LJUMzJUE0c2U_"
           "YWN0aW9uPWhpc3Rvcnkmb2xkaWQ9NDI&ntb=1"
        << u"https://de.wiki.example/wiki/K\u00E4se?action=history&oldid=42"_qs;
    QTest::newRow("Bing, target in UTF-8")
        << "https://www.bing.com/ck/"
           "a?!&&p=8d2c&ptn=3&ver=2&hsh=4&u=a1aHR0cHM6Ly93d3cucml2YWwuZXhhbXBsZS9wcm9k"
           "dWt0ZS9rw6RzZT9mYXJiZT1yb3QmZ3LDtsOfZT0yJmVtb2ppPfCfmIA&ntb=1"
        << u"https://www.rival.example/produkte/k\u00E4se?farbe=rot&gr\u00F6\u00DFe=2&emoji=\U0001F600"_qs;
    QTest::newRow("DuckDuckGo")
        << "https://duckduckgo.com/l/?uddg=https%3A%2F%2Fwww.rival.example%2Fsuche%3Fq%3Dcaf%C3%A9%26page%3D2"
           "&rut=6a5b4c3d2e1f0a9b8c7d6e5f4a3b2c1d0e9f8a7b6c5d4e3f2a1b0c9d8e7f6a5b"
        << u"https://www.rival.example/suche?q=caf\u00E9&page=2"_qs;
    // A link copied without its scheme starts with "//" and still counts as a redirect.
    QTest::newRow("DuckDuckGo without scheme")
        << "//duckduckgo.com/l/?uddg=https%3A%2F%2Fwww.rival.example%2F%F0%9F%98%80%3Fx%3D1%26y%3D2&rut=abc"
        << u"https://www.rival.example/\U0001F600?x=1&y=2"_qs;
    // The target is a path segment here, not a query parameter. It runs from "RU=" to the next
    // written "/", which works because the target's own slashes are encoded as %2f.
    QTest::newRow("Yahoo, lower-case hex")
        << "https://r.search.yahoo.com/_ylt=AwrFAbcDEF;_ylu=Y29sbwNiZjEEcG9zAzEEdnRpZAMEc2VjA3Ny/RV=2"
           "/RE=1765000000/RO=10/RU=https%3a%2f%2fwww.rival.example%2fpage%3fid%3d5%26lang%3dfr%26q%3dvoil"
           "%c3%a0/RK=2/RS=Xyz.abc-"
        << u"https://www.rival.example/page?id=5&lang=fr&q=voil\u00E0"_qs;
    // With no further segment behind it, the target runs to the end of the text.
    QTest::newRow("Yahoo, segment to the end")
        << "https://r.search.yahoo.com/RU=http%3a%2f%2frival.example%2f"
        << "http://rival.example/";
}

void TestCaptureRules::searchEngineLinks()
{
    QFETCH(QString, copied);
    QFETCH(QString, candidate);
    QCOMPARE(describe(capturedFrom(copied)), describe(candidate));
}

void TestCaptureRules::targetParametersStayWhole_data()
{
    QTest::addColumn<QString>("copied");
    QTest::addColumn<QString>("candidate");

    // "url=" is matched in any letter case and also as the tail of a longer name, here
    // "ReturnUrl=". The value ends at the written "&" before "lang", so the encoded %26 stays part
    // of the target.
    QTest::newRow("returnurl= with %26 in the target")
        << "http://login.example/?ReturnUrl=http%3A%2F%2Ftarget.example%2Fa%3Fb%3D1%26c%3D2&lang=en"
        << "http://target.example/a?b=1&c=2";
    QTest::newRow("URL= in capitals") << "http://x.example/?URL=http%3A%2F%2Fy.example%2F%3Fa%3D1%26b%3D2&z=1"
                                      << "http://y.example/?a=1&b=2";
    // Only a written "&" ends the value. The %26 becomes an "&" in the result but cuts nothing, so
    // the whole decoded text is the candidate, including the address in front of "url=".
    QTest::newRow("url= without & keeps the whole text, %26 too")
        << "http://x.example/?url=http%3A%2F%2Fy.example%2F%3Fa%3D1%26b%3D2"
        << "http://x.example/?url=http://y.example/?a=1&b=2";
    // The text is still taken, with an empty candidate; a refusal would show as "<not taken>"
    // instead.
    QTest::newRow("url=& is empty") << "http://x.example/?url=&y=1" << QString();
    QTest::newRow("url= only once decoded: decoded, then cut")
        << "http://x.example/%3Furl%3Dhttp%3A%2F%2Fy.example%2F%26z%3D1"
        << "http://y.example/";
    // Decoding turns "u%72l=" into an earlier "url=" with nothing behind it. Searching the decoded
    // text would therefore give an empty candidate, so a "url=" already written in the copied text
    // has priority.
    QTest::newRow("the first url= of the copied text counts")
        << "http://x.example/?a=u%72l=&url=http%3A%2F%2Fy.example%2F&z=1"
        << "http://y.example/";
}

void TestCaptureRules::targetParametersStayWhole()
{
    QFETCH(QString, copied);
    QFETCH(QString, candidate);
    QCOMPARE(describe(capturedFrom(copied)), describe(candidate));
}

void TestCaptureRules::utf8Characters_data()
{
    QTest::addColumn<QString>("copied");
    QTest::addColumn<QString>("candidate");

    QTest::newRow("e acute") << "https://fr.rival.example/caf%C3%A9"
                             << u"https://fr.rival.example/caf\u00E9"_qs;
    // The table's passes leave %A0 as it is, as the "surrogate" row shows, so this character
    // appears only when both bytes are read together as UTF-8.
    QTest::newRow("a grave, second byte A0")
        << "https://fr.rival.example/voil%C3%A0" << u"https://fr.rival.example/voil\u00E0"_qs;
    QTest::newRow("a umlaut, second byte A4")
        << "https://de.wiki.example/wiki/K%C3%A4se" << u"https://de.wiki.example/wiki/K\u00E4se"_qs;
    // E2 80 99 carries the bits 2, 00 and 19 (hex), which join to U+2019.
    QTest::newRow("three bytes") << "https://x.example/?q=%E2%80%99s" << u"https://x.example/?q=\u2019s"_qs;
    QTest::newRow("four bytes") << "https://x.example/%F0%9F%98%80" << u"https://x.example/\U0001F600"_qs;
    // F4 8F BF BF is U+10FFFF, the last code point. The next sequence, F4 90 80 80, would be
    // 110000 (hex) and is refused in the row "above U+10FFFF".
    QTest::newRow("largest character")
        << "https://x.example/%F4%8F%BF%BF" << u"https://x.example/\U0010FFFF"_qs;
    QTest::newRow("double-encoded in a url= redirect")
        << "http://x.example/?url=https%3A%2F%2Fy.example%2Fcaf%25C3%25A9&z=1"
        << u"https://y.example/caf\u00E9"_qs;
    QTest::newRow("characters between address characters")
        << "https://x.example/%E6%9D%B1%E4%BA%AC/%C3%A9t%C3%A9%2Fa"
        << u"https://x.example/\u6771\u4EAC/\u00E9t\u00E9/a"_qs;
    // Malformed or overlong: left as the table's passes leave them.
    QTest::newRow("lone lead") << "http://x.example/a%C3b" << u"http://x.example/a\u00C3b"_qs;
    // A lead byte without its continuation must not swallow what follows: the first C3 stays a
    // character of its own, and the second still pairs with A9.
    QTest::newRow("lead before a character")
        << "http://x.example/%C3%C3%A9" << u"http://x.example/\u00C3\u00E9"_qs;
    QTest::newRow("stray continuations") << "http://x.example/%A9%80" << u"http://x.example/\u00A9%80"_qs;
    QTest::newRow("truncated at the end") << "http://x.example/%E2%82" << u"http://x.example/\u00E2%82"_qs;
    // The written "x" breaks the sequence, so E2 82 and AC are not joined across it.
    QTest::newRow("truncated by a character")
        << "http://x.example/%E2%82x%AC" << u"http://x.example/\u00E2%82x\u00AC"_qs;
    // C0 AF would spell "/" (2F) in two bytes. UTF-8 allows only the shortest form, so the bytes
    // stay separate characters.
    QTest::newRow("overlong two bytes") << "http://x.example/%C0%AF" << u"http://x.example/\u00C0\u00AF"_qs;
    QTest::newRow("overlong C1") << "http://x.example/%C1%81" << u"http://x.example/\u00C1%81"_qs;
    QTest::newRow("overlong three bytes")
        << "http://x.example/%E0%80%AF" << u"http://x.example/\u00E0%80\u00AF"_qs;
    // F0 8F BF BF would be U+FFFF, which fits in three bytes, so the four-byte form is overlong.
    QTest::newRow("overlong four bytes")
        << "http://x.example/%F0%8F%BF%BF" << u"http://x.example/\u00F0%8F\u00BF\u00BF"_qs;
    // ED A0 80 would be D800 (hex), half of a UTF-16 surrogate pair and no character by itself.
    QTest::newRow("surrogate") << "http://x.example/%ED%A0%80" << u"http://x.example/\u00ED%A0%80"_qs;
    QTest::newRow("above U+10FFFF") << "http://x.example/%F4%90%80%80"
                                    << u"http://x.example/\u00F4%90%80%80"_qs;
    QTest::newRow("F5") << "http://x.example/%F5%80%80%80" << u"http://x.example/\u00F5%80%80%80"_qs;
    QTest::newRow("lower-case hex outside a redirect") << "http://x.example/%c3%a9"
                                                       << "http://x.example/%c3%a9";
    QTest::newRow("ASCII byte inside a run") << "http://x.example/%C3%41" << u"http://x.example/\u00C3A"_qs;
    // Only escapes count as bytes. The two written characters have the values C3 and A9 but must
    // not merge into U+00E9.
    QTest::newRow("written characters stay")
        << u"http://x.example/\u00C3\u00A9%41"_qs << u"http://x.example/\u00C3\u00A9A"_qs;
    // Decoding does not go on until no escape is left: %2525C3 becomes %25C3 and stops there.
    QTest::newRow("triple-encoded stays") << "http://x.example/%2525C3%2525A9"
                                          << "http://x.example/%25C3%25A9";
}

void TestCaptureRules::utf8Characters()
{
    QFETCH(QString, copied);
    QFETCH(QString, candidate);
    QCOMPARE(describe(capturedFrom(copied)), describe(candidate));
}

void TestCaptureRules::otherTextsAsBefore_data()
{
    // Each captured exactly as the decoding table's passes and the "url=" rule always made of it.
    QTest::addColumn<QString>("copied");

    QTest::newRow("plain address") << "https://www.rival.example/about-us.html";
    QTest::newRow("Google search page") << "https://www.google.com/search?q=https%3A%2F%2Frival.example%2F";
    QTest::newRow("Google redirect quoted in a query")
        << "https://blog.example/review?from=https://www.google.com/url?q=https://x.example/";
    QTest::newRow("another Google host") << "https://mail.google.com/url?q=https://x.example/";
    // The engine's name at the start of a host is not enough. This row and the next two put it
    // under other domains, while endings such as "co.uk" and "com.au" are accepted in
    // searchEngineLinks.
    QTest::newRow("google. under another domain")
        << "https://google.example.com/url?q=https%3A%2F%2Fx.example%2F&sa=U";
    QTest::newRow("google.co. under another domain")
        << "https://www.google.co.example/url?q=https%3A%2F%2Fx.example%2F";
    QTest::newRow("google.com. under another domain")
        << "https://www.google.com.evil.example/url?q=https%3A%2F%2Fx.example%2F";
    QTest::newRow("google as a user part")
        << "https://www.google.com@evil.example/url?q=https%3A%2F%2Fx.example%2F";
    // A redirect is recognised only when the link is the whole copied text. Words, line breaks or
    // a space before or behind it leave the text to the general rule.
    QTest::newRow("Google redirect in lines")
        << "Competitor:\r\nhttps://www.google.com/url?q=https://x.example/&sa=U";
    QTest::newRow("Google redirect before a line")
        << "https://www.google.com/url?q=https://x.example/&sa=U\r\nhttps://rival.example/";
    QTest::newRow("Google redirect before words")
        << "https://www.google.com/url?q=https://x.example/&sa=U is the one";
    QTest::newRow("Google redirect after a space") << " https://www.google.com/url?q=https://x.example/&sa=U";
    // A recognised redirect without a usable address in its parameter falls back to the general
    // rule, so the whole link is the candidate, decoded.
    QTest::newRow("Google q= without an address") << "https://www.google.com/url?q=rival+shop&sa=X";
    QTest::newRow("Google q= with a relative target") << "https://www.google.com/url?q=/search%3Fq%3Dx&sa=X";
    QTest::newRow("Bing search page")
        << "https://www.bing.com/search?q=https%3A%2F%2Frival.example%2F&form=QBLH";
    QTest::newRow("Bing path in another site")
        << "https://www.rival.example/bing.com/ck/a?u=a1aHR0cHM6Ly94LmV4YW1wbGUv";
    // The "%" is outside the base64url alphabet, so the value is rejected as a whole instead of
    // being decoded up to that point.
    QTest::newRow("Bing u= not base64url") << "https://www.bing.com/ck/a?u=a1aHR0cHM6Ly9%2B&ntb=1";
    QTest::newRow("Bing u= with another prefix")
        << "https://www.bing.com/ck/a?u=a2aHR0cHM6Ly94LmV4YW1wbGUv&ntb=1";
    QTest::newRow("Bing u= without a1") << "https://www.bing.com/ck/a?u=aHR0cHM6Ly94LmV4YW1wbGUv&ntb=1";
    QTest::newRow("Bing target not UTF-8")
        << "https://www.bing.com/ck/a?u=a1aHR0cHM6Ly94LmV4YW1wbGUv__4&ntb=1";
    QTest::newRow("Bing target no address") << "https://www.bing.com/ck/a?u=a1cml2YWwgc2hvcA&ntb=1";
    QTest::newRow("DuckDuckGo search page")
        << "https://duckduckgo.com/?q=https%3A%2F%2Frival.example%2F&ia=web";
    QTest::newRow("DuckDuckGo without uddg") << "https://duckduckgo.com/l/?kh=-1&rut=https%3A%2F%2Fx";
    QTest::newRow("Yahoo search page") << "https://search.yahoo.com/search?p=rival+shop&fr=https%3A%2F%2Fx";
    // An address in another segment, here RS=, is not taken for the target.
    QTest::newRow("Yahoo without RU=") << "https://r.search.yahoo.com/_ylt=Awr/RK=2/RS=https%3a%2f%2fx";
    QTest::newRow("Yahoo RU= elsewhere") << "https://www.rival.example/RU=https%3a%2f%2fx.example%2f/RK=2";
}

void TestCaptureRules::otherTextsAsBefore()
{
    QFETCH(QString, copied);
    // The rule as it always was: decode the whole text, then cut between "url=" and the "&" behind it.
    QString expected = passes(copied);
    // The search runs on a lower-case copy, but the cut is made in the text itself, so the
    // candidate keeps its letter case. Because decoding comes first here, a row with a written
    // "url=" and a %26 in its value would be cut too early; such texts belong in
    // targetParametersStayWhole.
    const qsizetype url = expected.toLower().indexOf(QLatin1String("url="));
    // Without "url=" an "&" must not count, so the result is forced to -1 and the whole decoded
    // text is expected.
    const qsizetype ampersand = url < 0 ? -1 : expected.indexOf(QLatin1Char('&'), url);
    if (ampersand >= 0)
        expected = expected.mid(url + 4, ampersand - url - 4);
    QCOMPARE(describe(capturedFrom(copied)), describe(expected));
}

void TestCaptureRules::marks_data()
{
    QTest::addColumn<QString>("copied");
    QTest::addColumn<int>("urlMark");
    QTest::addColumn<int>("ampersandMark");

    // In the copied text when it holds "url=": the encoded characters before it count three each.
    QTest::newRow("url= in the copied text") << "http://x.example/%3A%3A?url=a%26b&c" << 25 << 34;
    QTest::newRow("url= without &") << "http://x.example/?url=a%26b" << 19 << 0;
    // In the decoded text when only decoding makes "url=".
    QTest::newRow("url= once decoded") << "http://x.example/%3A%3Furl%3Da%26b" << 20 << 25;
    // Without "url=" the "&" is looked for from the start, and not used.
    QTest::newRow("no url=") << "http://x.example/a&b" << 0 << 19;
    // A recognised redirect sets neither mark, although this link contains both "url=" and a
    // written "&".
    QTest::newRow("redirect link") << "https://www.google.com/url?sa=t&url=https%3A%2F%2Fy.example%2F&usg=x"
                                   << 0 << 0;
}

void TestCaptureRules::marks()
{
    QFETCH(QString, copied);
    QFETCH(int, urlMark);
    QFETCH(int, ampersandMark);
    Capture capture;
    // QVERIFY leaves the test on failure, so the marks are compared only for a text that was
    // taken.
    QVERIFY(captureFromText(copied, capture));
    QCOMPARE(capture.urlMark, urlMark);
    QCOMPARE(capture.ampersandMark, ampersandMark);
}

// This main creates only a QCoreApplication, so the tests run without a display. Nothing added
// here may need the real clipboard or a widget; the copied text is passed in as an argument.
QTEST_GUILESS_MAIN(TestCaptureRules)
#include "tst_capturerules.moc"
