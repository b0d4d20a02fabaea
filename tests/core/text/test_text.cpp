#include "core/text/custom_emoji.h"
#include "core/text/link_text.h"
#include "core/text/rich_text.h"

#include <QJsonDocument>
#include <QtTest>

using namespace vt::text;

namespace {

// Segments written compactly: plain text as is, links as "<text|url>".
QString describe(const QList<LinkSegment>& segments)
{
    QString out;
    for (const auto& s : segments) {
        out += s.isLink() ? QStringLiteral("<%1|%2>").arg(s.text, s.url) : s.text;
    }
    return out;
}

// Emoji segments as "text" and "{emoji}".
QString describe(const QList<EmojiSegment>& segments)
{
    QString out;
    for (const auto& s : segments) {
        out += s.isEmoji() ? u'{' + s.text + u'}' : u'"' + s.text + u'"';
    }
    return out;
}

LinkPolicy testPolicy()
{
    return { { QStringLiteral("vantorell.com") },
        { QStringLiteral("blockedbrand"), QStringLiteral("bad.example"), QStringLiteral("禁止") } };
}

} // namespace

Q_DECLARE_METATYPE(vt::text::LinkSafety)

class TestText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void entities_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("amp between letters") << "a&amp;b"
                                             << "a&b";
        QTest::newRow("upper-case name") << "a&AMP;b"
                                         << "a&b";
        QTest::newRow("hex code point") << "&#x1F600;" << QStringLiteral("\U0001F600");
        QTest::newRow("hex upper X") << "&#X41;"
                                     << "A";
        QTest::newRow("decimal") << "&#65;"
                                 << "A";
        QTest::newRow("beyond range") << "&#x110000;"
                                      << "&#x110000;";
        QTest::newRow("hex digits without x") << "&#1F;"
                                              << "&#1F;";
        QTest::newRow("zero") << "&#0;"
                              << "&#0;";
        QTest::newRow("lone surrogate stays") << "&#xD83D;"
                                              << "&#xD83D;";
        QTest::newRow("unknown name") << "&foo;"
                                      << "&foo;";
        QTest::newRow("nbsp is a blank") << "a&nbsp;b"
                                         << "a b";
        QTest::newRow("quotes") << "&ldquo;x&rdquo;" << QStringLiteral("\u201Cx\u201D");
        QTest::newRow("no ampersand") << "plain"
                                      << "plain";
    }
    void entities()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(decodeHtmlEntities(input), expected);
    }

    void plainText_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("stray less-than reads as an unclosed tag") << " a <3 "
                                                                  << "a";
        QTest::newRow("plain kept as is") << " a\r\nb "
                                          << " a\r\nb ";
        QTest::newRow("paragraphs") << "<p>one</p><p>two</p>"
                                    << "one\ntwo";
        QTest::newRow("line breaks") << "a<br>b<BR/>c<br />d"
                                     << "a\nb\nc\nd";
        QTest::newRow("emoji image") << R"(x<img class="e" emoji-name="1f44d" src="a.png">y)"
                                     << "x[!1f44d]y";
        QTest::newRow("emoji image mixed quotes") << "<IMG Emoji-Name = '1f600\" />"
                                                  << "[!1f600]";
        QTest::newRow("image without name") << "a<img src=\"x.png\">b"
                                            << "ab";
        QTest::newRow("other tags removed") << "<b>bold</b> <span>x</span>"
                                            << "bold x";
        QTest::newRow("unclosed tag at end") << "text <a href"
                                             << "text";
        QTest::newRow("many breaks collapse") << "a<br><br><br><br>b"
                                              << "a\n\nb";
        QTest::newRow("carriage returns") << "a\r\nb\rc&amp;"
                                          << "a\nb\nc&";
        QTest::newRow("entities after tags") << "<p>&lt;b&gt;</p>"
                                             << "<b>";
    }
    void plainText()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(richToPlainText(input), expected);
    }

    void preview_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("token to character") << "hi [!1f600]" << QStringLiteral("hi \U0001F600");
        QTest::newRow("lines joined") << "<p>a</p>\n\n<p> b </p>"
                                      << "a b";
        QTest::newRow("invalid token kept") << "[!zz] [!d83d]"
                                            << "[!zz] [!d83d]";
        QTest::newRow("ideographic space collapses") << QStringLiteral("a\u3000\u3000b") << "a b";
        QTest::newRow("image emoji")
            << R"(<img emoji-name="2764-fe0f">)" << QStringLiteral("\u2764\uFE0F");
        QTest::newRow("only blanks") << "   "
                                     << "";
    }
    void preview()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(previewText(input), expected);
    }

    void emojiSegments_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text only") << "abc"
                                   << "\"abc\"";
        QTest::newRow("around") << "a[!1f600]b" << QStringLiteral("\"a\"{\U0001F600}\"b\"");
        QTest::newRow("adjacent") << "[!41][!42]"
                                  << "{A}{B}";
        QTest::newRow("surrogate stays text") << "x[!d83d]"
                                              << "\"x[!d83d]\"";
        QTest::newRow("not hex stays text") << "[!hello]y"
                                            << "\"[!hello]y\"";
        QTest::newRow("empty part invalid") << "[!1f600-]"
                                            << "\"[!1f600-]\"";
        QTest::newRow("zwj family is one segment")
            << "[!1f468-200d-1f469]" << QStringLiteral("{\U0001F468\u200D\U0001F469}");
        QTest::newRow("invalid then valid") << "[!x] [!41]"
                                            << "\"[!x] \"{A}";
    }
    void emojiSegments()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(describe(parseEmojiSegments(input)), expected);
    }

    // Multi-code-point emoji survive characters -> token -> characters.
    void emojiRoundTrip_data()
    {
        QTest::addColumn<QString>("chars");
        QTest::addColumn<QString>("code");
        QTest::newRow("single") << QStringLiteral("\U0001F600") << "1f600";
        QTest::newRow("zwj family")
            << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466")
            << "1f468-200d-1f469-200d-1f467-200d-1f466";
        QTest::newRow("flag") << QStringLiteral("\U0001F1E8\U0001F1F3") << "1f1e8-1f1f3";
        QTest::newRow("keycap") << QStringLiteral("#\uFE0F\u20E3") << "23-fe0f-20e3";
        QTest::newRow("skin tone") << QStringLiteral("\U0001F44D\U0001F3FD") << "1f44d-1f3fd";
        QTest::newRow("heart with selector") << QStringLiteral("\u2764\uFE0F") << "2764-fe0f";
    }
    void emojiRoundTrip()
    {
        QFETCH(QString, chars);
        QFETCH(QString, code);
        QCOMPARE(emojiCodeOf(chars), code);
        QCOMPARE(emojiCharOf(code), chars);
        QCOMPARE(emojiCharOf(code.toUpper()), chars);
        const QString token = emojiTokenOf(chars);
        QCOMPARE(token, QStringLiteral("[!") + code + u']');
        const auto segments = parseEmojiSegments(QStringLiteral("a") + token + QStringLiteral("b"));
        QCOMPARE(segments.size(), 3);
        QCOMPARE(segments[1], (EmojiSegment { EmojiSegment::Kind::emoji, chars }));
        QCOMPARE(previewText(token), chars);
    }

    void emojiCharOfInvalid()
    {
        QCOMPARE(emojiCharOf(u""), std::nullopt);
        QCOMPARE(emojiCharOf(u"0"), std::nullopt);
        QCOMPARE(emojiCharOf(u"110000"), std::nullopt);
        QCOMPARE(emojiCharOf(u"dfff"), std::nullopt);
        QCOMPARE(emojiCharOf(u"1f600--41"), std::nullopt);
    }

    void links_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("bare host at sentence end") << "see example.com."
                                                   << "see <example.com|http://example.com>.";
        QTest::newRow("scheme link trailing comma")
            << "go https://a.com/x?y=1, now"
            << "go <https://a.com/x?y=1|https://a.com/x?y=1>, now";
        QTest::newRow("upper-case scheme kept") << "HTTPS://A.COM/P"
                                                << "<HTTPS://A.COM/P|HTTPS://A.COM/P>";
        QTest::newRow("www with parentheses") << "(see www.a.com/x_(y))"
                                              << "(see <www.a.com/x_(y|http://www.a.com/x_(y>))";
        QTest::newRow("www upper case") << "WWW.A.CN"
                                        << "<WWW.A.CN|http://WWW.A.CN>";
        QTest::newRow("chinese full stop")
            << QStringLiteral("访问a.com。") << QStringLiteral("访问<a.com|http://a.com>。");
        QTest::newRow("chinese punctuation after scheme link") << QStringLiteral(
            "看https://a.com/p）！") << QStringLiteral("看<https://a.com/p|https://a.com/p>）！");
        QTest::newRow("quotes and ellipsis trimmed") << QStringLiteral(
            "“https://a.com/”…") << QStringLiteral("“<https://a.com/|https://a.com/>”…");
        QTest::newRow("ascii ellipsis trimmed") << "https://a.com..."
                                                << "<https://a.com|https://a.com>...";
        QTest::newRow("app linked") << "x.app"
                                    << "<x.app|http://x.app>";
        QTest::newRow("apps not linked") << "x.apps"
                                         << "x.apps";
        QTest::newRow("company is not com") << "a.company"
                                            << "a.company";
        QTest::newRow("email gives no link") << "mail me@x.com ok"
                                             << "mail me@x.com ok";
        QTest::newRow("email with dotted name") << "john.me@x.com"
                                                << "john.me@x.com";
        QTest::newRow("part of a word") << "foo_bar.com"
                                        << "foo_bar.com";
        QTest::newRow("user info in host") << "https://a.com@b.com"
                                           << "<https://a.com@b.com|https://a.com@b.com>";
        QTest::newRow("only punctuation after www") << "www."
                                                    << "www.";
        QTest::newRow("two links") << "a.com b.net"
                                   << "<a.com|http://a.com> <b.net|http://b.net>";
        QTest::newRow("bare host with path") << "a.io/p?q=1"
                                             << "<a.io/p?q=1|http://a.io/p?q=1>";
    }
    void links()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const auto segments = parseLinkSegments(input);
        QCOMPARE(describe(segments), expected);
        // Nothing is lost or duplicated.
        QString joined;
        for (const auto& s : segments) {
            joined += s.text;
        }
        QCOMPARE(joined, input);
    }

    void hostOf_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("host");
        QTest::newRow("plain") << "https://Sub.Vantorell.com/x"
                               << "sub.vantorell.com";
        QTest::newRow("user info") << "https://a.com@b.com/x"
                                   << "b.com";
        QTest::newRow("backslash before at") << "https://evil.com\\@vantorell.com"
                                             << "evil.com";
        QTest::newRow("backslashes as slashes") << "https:\\\\evil.com\\x"
                                                << "evil.com";
        QTest::newRow("bare www") << "www.a.com/p"
                                  << "www.a.com";
        QTest::newRow("bare with port") << "a.com:8080/p"
                                        << "a.com";
        QTest::newRow("empty") << "  "
                               << "";
    }
    void hostOf()
    {
        QFETCH(QString, url);
        QFETCH(QString, host);
        QCOMPARE(hostOfUrl(url), host);
    }

    void safety_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<LinkSafety>("expected");
        const auto official = LinkSafety::official;
        const auto blocked = LinkSafety::blocked;
        const auto third = LinkSafety::thirdParty;
        QTest::newRow("root") << "https://vantorell.com" << official;
        QTest::newRow("subdomain") << "https://im.vantorell.com/a" << official;
        QTest::newRow("upper-case scheme and host") << "HTTPS://WWW.VANTORELL.COM/x" << official;
        QTest::newRow("bare www") << "www.vantorell.com/p" << official;
        QTest::newRow("suffix without dot") << "https://evilvantorell.com" << third;
        QTest::newRow("ours as user info") << "https://vantorell.com@evil.com/" << third;
        QTest::newRow("backslash trick") << "https://evil.com\\@vantorell.com" << third;
        QTest::newRow("ours in path only") << "https://evil.com/vantorell.com" << third;
        QTest::newRow("empty") << " " << third;
        QTest::newRow("blocked in path of our domain")
            << "https://vantorell.com/?go=BlockedBrand" << blocked;
        QTest::newRow("blocked domain") << "http://x.bad.example/p" << blocked;
        QTest::newRow("blocked chinese word") << QStringLiteral("https://a.com/禁止") << blocked;
        QTest::newRow("javascript scheme") << "javascript://vantorell.com/%0Aalert(1)" << third;
        QTest::newRow("file scheme") << "file://vantorell.com/etc/passwd" << third;
        QTest::newRow("host with port") << "vantorell.com:8443/x" << official;
    }
    void safety()
    {
        QFETCH(QString, url);
        QFETCH(LinkSafety, expected);
        QCOMPARE(linkSafetyOf(url, testPolicy()), expected);
    }

    void policyFromHost()
    {
        qputenv("VANTORELL_WEB_DOMAIN", "vantorell.com");
        qputenv("VANTORELL_LINK_BLOCKLIST", " Foo , bar.com,,");
        const auto policy = LinkPolicy::forApiHost(QStringLiteral("im.example.org"));
        QCOMPARE(policy.officialRoots,
            QStringList({ QStringLiteral("vantorell.com"), QStringLiteral("example.org") }));
        QCOMPARE(
            policy.blockList, QStringList({ QStringLiteral("foo"), QStringLiteral("bar.com") }));
        QCOMPARE(linkSafetyOf(QStringLiteral("https://api.example.org/x"), policy),
            LinkSafety::official);
        QCOMPARE(rootDomainOf(QStringLiteral("localhost")), QStringLiteral("localhost"));
        QCOMPARE(rootDomainOf(QStringLiteral("a.b.c.d")), QStringLiteral("c.d"));
        qunsetenv("VANTORELL_LINK_BLOCKLIST");
        QVERIFY(LinkPolicy::forApiHost(QStringLiteral("x.com")).blockList.size() == 10);
    }

    void customEmoji_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("src");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<qint64>("fileId");
        QTest::newRow("numbers") << QByteArray(R"({"src":"s","id":12,"file_id":7,"name":"n"})")
                                 << "s" << qint64(12) << qint64(7);
        QTest::newRow("texts") << QByteArray(R"({"url":"u","id":"12","file_id":"x"})") << "u"
                               << qint64(12) << qint64(0);
        QTest::newRow("content fallback")
            << QByteArray(R"({"content":"c","id":1.5})") << "c" << qint64(0) << qint64(0);
        QTest::newRow("nothing") << QByteArray("{}") << "" << qint64(0) << qint64(0);
    }
    void customEmoji()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, src);
        QFETCH(qint64, id);
        QFETCH(qint64, fileId);
        const auto e = CustomEmoji::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(e.src, src);
        QCOMPARE(e.id, id);
        QCOMPARE(e.fileId, fileId);
        QCOMPARE(CustomEmoji::fromJson(e.toJson()), e);
        QVERIFY(e.toJson().contains(QStringLiteral("file_id")));
    }
};

QTEST_GUILESS_MAIN(TestText)
#include "test_text.moc"
