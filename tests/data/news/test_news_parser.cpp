/*
 * Runs feed texts, page HTML and stored JSON through the news parser and its model types and
 * compares the results with fixed expectations. Qt Test pairs each slot with the "_data" slot of
 * the same name: that one fills a table, and the test slot then runs once per row, fetching the
 * columns by name. Most rows hold only a fragment, which the test slot wraps into a complete item
 * and document before calling parseFeedXml with one known feed. Other slots call the text helpers
 * in news::detail directly, or check articles, groups and cards. The slots share no state, so they
 * can run singly and in any order.
 */
#include "data/model/news_article.h"
#include "data/model/news_card.h"
#include "data/news/feed_parser.h"
#include "data/news/news_feed.h"
#include "test_main.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QtConcurrent>
#include <QtTest>

using namespace vt;
using namespace vt::news;

namespace {

// Dereferences the lookup without a check, so the key "ithome" has to stay registered. documents()
// also expects this key as the source of the parsed articles.
NewsFeed feed()
{
    return *newsFeedByKey(u"ithome"_qs);
}

// The items go in as raw XML, so a caller has to escape them itself. The channel carries its own
// title in front of them, which must not turn up as an article: rows with no valid item expect an
// empty list.
QString rss(const QString& items)
{
    return u"<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>T</title>"_qs + items
        + u"</channel></rss>"_qs;
}

QString atom(const QString& entries)
{
    return u"<feed xmlns=\"http://www.w3.org/2005/Atom\">"_qs + entries + u"</feed>"_qs;
}

// An impossible day such as 31 April makes QDate, and with it the result, invalid, and dates()
// reads an invalid value as "no date expected". Expected times therefore have to be written as
// real calendar days.
QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

} // namespace

// The feed parser on real-looking and hostile feed texts; what comes out is plain text and
// the addresses as the feed gave them (normalised), never markup.
class TestNewsParser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- documents and items ----

    void documents_data()
    {
        // The two lists run in parallel: entry n of titles and entry n of ids belong to the same
        // article. Empty lists mean that the text yields no article at all.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("titles"); // in order
        QTest::addColumn<QStringList>("ids");
        const QString item = u"<item><title>A</title><guid>g1</guid></item>"_qs;
        QTest::newRow("empty") << QString() << QStringList() << QStringList();
        // The item here is complete, with title and guid, and still must not count, because the
        // text around it is no feed.
        QTest::newRow("an HTML page with item markup")
            << u"<html><body><item><title>A</title><guid>1</guid></item></body></html>"_qs
            << QStringList() << QStringList();
        QTest::newRow("403 page") << u"<!doctype html><h1>403 Forbidden</h1>"_qs << QStringList()
                                  << QStringList();
        QTest::newRow("RSS in capitals")
            << u"<RSS><CHANNEL><ITEM><TITLE>A</TITLE><GUID>g</GUID></ITEM></CHANNEL></RSS>"_qs
            << QStringList { u"A"_qs } << QStringList { u"g"_qs };
        // The id decides what is a duplicate, not the title: B has a title of its own but repeats
        // g1, so it is dropped and A stays.
        QTest::newRow("same guid twice keeps the first")
            << rss(item + u"<item><title>B</title><guid>g1</guid></item>"_qs)
            << QStringList { u"A"_qs } << QStringList { u"g1"_qs };
        // An article needs both a title and something to serve as its id. The first item lacks a
        // title, the second has neither guid, id nor link, and only the third passes, with its
        // link as the id.
        QTest::newRow("no title, no ids")
            << rss(u"<item><guid>x</guid></item><item><title>T</title></item>"
                   u"<item><title>Ok</title><link>https://a.example/1</link></item>"_qs)
            << QStringList { u"Ok"_qs } << QStringList { u"https://a.example/1"_qs };
        // The first item has no guid, so its atom id is taken before the link. The second has a
        // guid of one blank, which counts as missing, and the link steps in.
        QTest::newRow("id order: guid, atom id, link")
            << rss(u"<item><title>1</title><id>atom-id</id><link>https://a.example/x</link>"
                   u"</item><item><title>2</title><guid> </guid><link>https://a.example/y"
                   u"</link></item>"_qs)
            << QStringList { u"1"_qs, u"2"_qs }
            << QStringList { u"atom-id"_qs, u"https://a.example/y"_qs };
        QTest::newRow("item with attributes, itemx is no item")
            << rss(u"<itemx><title>no</title><guid>n</guid></itemx>"
                   u"<item rdf:about=\"x\"><title>yes</title><guid>y</guid></item>"_qs)
            << QStringList { u"yes"_qs } << QStringList { u"y"_qs };
        // Title and guid are complete, but without the closing tag the whole item is dropped
        // instead of being kept in part.
        QTest::newRow("unclosed item")
            << rss(u"<item><title>lost</title><guid>l</guid>"_qs) << QStringList() << QStringList();
        // Entities are decoded inside CDATA too, while the literal b tags of a title stay as text.
        // In the second title "&amp;lt;" is decoded once, to "&lt;", and the two numbers that are
        // no valid characters vanish, leaving blanks that are trimmed off the end.
        QTest::newRow("CDATA and entities in titles")
            << rss(u"<item><title><![CDATA[Tom &amp; Jerry <b>x</b>]]></title><guid>1</guid>"
                   u"</item><item><title>A &amp;lt; B &#x1F600; &#0; &#x110000;</title>"
                   u"<guid>2</guid></item>"_qs)
            << QStringList { u"Tom & Jerry <b>x</b>"_qs, u"A &lt; B \U0001F600  "_qs.trimmed() }
            << QStringList { u"1"_qs, u"2"_qs };
        QTest::newRow("atom entries, mixed with RSS")
            << atom(u"<entry><title type=\"html\">E1</title><id>urn:1</id></entry>"
                    u"<item><title>I1</title><guid>i</guid></item>"_qs)
            << QStringList { u"E1"_qs, u"I1"_qs } << QStringList { u"urn:1"_qs, u"i"_qs };
    }
    void documents()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, ids);
        QStringList gotTitles;
        QStringList gotIds;
        for (const NewsArticle& a : parseFeedXml(text, feed())) {
            gotTitles << a.title;
            gotIds << a.id;
            QCOMPARE(a.source, u"ithome"_qs);
            QVERIFY(!a.read);
        }
        // Comparing whole lists catches missing, surplus and reordered articles alike. For rows
        // that expect nothing the loop body does not run, so this is their real check.
        QCOMPARE(gotTitles, titles);
        QCOMPARE(gotIds, ids);
    }

    void links_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("link");
        // After "&amp;" is decoded the query holds utm_source, id and from. The first and the last
        // are tracking names and go, the fragment goes too, and "?id=3" is left.
        QTest::newRow("tracking parameters and fragment")
            << u"<link>https://a.example/p?utm_source=x&amp;id=3&amp;from=rss#top</link>"_qs
            << u"https://a.example/p?id=3"_qs;
        // With its last parameter gone the address must lose the question mark as well.
        QTest::newRow("only utm parameters")
            << u"<link>https://a.example/p?utm_source=x&amp;utm_medium=y</link>"_qs
            << u"https://a.example/p"_qs;
        // The parameters are b=1, SPM=2, a and b=9. SPM is dropped in spite of its capitals, b
        // keeps its first place but takes the later value 9, and the bare a is written as "a=".
        QTest::newRow("spm dropped, name repeated keeps last value, bare name")
            << u"<link>https://a.example/p?b=1&amp;SPM=2&amp;a&amp;b=9</link>"_qs
            << u"https://a.example/p?b=9&a="_qs;
        QTest::newRow("port and user info kept")
            << u"<link>http://u@a.example:8080/x?utm_x=1</link>"_qs
            << u"http://u@a.example:8080/x"_qs;
        // The same utm_source that is removed from an absolute address survives here; a relative
        // link only loses its empty fragment.
        QTest::newRow("relative link unchanged but its bare #")
            << u"<link>/news/1.html?utm_source=x#</link>"_qs << u"/news/1.html?utm_source=x"_qs;
        QTest::newRow("atom: alternate after self")
            << u"<link rel=\"self\" href=\"https://a.example/self\"/>"
               u"<link rel=\"alternate\" href=\"https://a.example/alt\"/>"_qs
            << u"https://a.example/alt"_qs;
        QTest::newRow("atom: single-quoted rel='alternate'")
            << u"<link rel='self' href='https://a.example/self'/>"
               u"<link rel='alternate' href='https://a.example/alt'/>"_qs
            << u"https://a.example/alt"_qs;
        QTest::newRow("atom: a link without rel is the alternate")
            << u"<link rel=\"next\" href=\"https://a.example/next\"/>"
               u"<link href=\"https://a.example/own\"/>"_qs
            << u"https://a.example/own"_qs;
        // When no link qualifies as the alternate, document order decides, so self is taken
        // because it stands before next.
        QTest::newRow("atom: no alternate, the first href")
            << u"<link rel=\"self\" href=\"https://a.example/self\"/>"
               u"<link rel=\"next\" href=\"https://a.example/next\"/>"_qs
            << u"https://a.example/self"_qs;
        QTest::newRow("atom: link without href skipped")
            << u"<link rel=\"alternate\"/><link href=\"https://a.example/h\"/>"_qs
            << u"https://a.example/h"_qs;
        QTest::newRow("script address stays as text (opened only through the link rules)")
            << u"<link>javascript:alert(1)</link>"_qs << u"javascript:alert(1)"_qs;
        QTest::newRow("none") << QString() << QString();
    }
    void links()
    {
        QFETCH(QString, item);
        QFETCH(QString, link);
        // Title and guid are fixed so that the item is accepted even when the row brings no link;
        // the row "none" then yields one article with an empty link.
        const auto list = parseFeedXml(
            rss(u"<item><title>T</title><guid>g</guid>"_qs + item + u"</item>"_qs), feed());
        // A failed QCOMPARE returns from the slot, so first() below is not reached with an empty
        // list.
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().link, link);
    }

    void bodies_data()
    {
        // The link column is the article's own address. It matters only to the rows about
        // read-more anchors, which are judged against it.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("summary");
        // The description holds escaped markup. It has to be decoded first and read as HTML
        // afterwards; the end of a paragraph then becomes an empty line.
        QTest::newRow("escaped paragraphs") << u"<description>&lt;p&gt;One&lt;/p&gt;&lt;p&gt;Two"
                                               u"&lt;/p&gt;</description>"_qs
                                            << QString() << u"One\n\nTwo"_qs;
        QTest::newRow("list")
            << u"<description><![CDATA[<ul><li>a</li><li>b</li></ul>]]></description>"_qs
            << QString() << u"\u00B7 a\n\n\u00B7 b"_qs;
        QTest::newRow("content:encoded wins over description")
            << u"<description>desc</description>"
               u"<content:encoded><![CDATA[<p>full</p>]]></content:encoded>"_qs
            << QString() << u"full"_qs;
        // An element of blanks counts as absent, so the next source of text is tried instead of
        // leaving the summary empty.
        QTest::newRow("blank content:encoded falls back")
            << u"<content:encoded>  </content:encoded><summary>sum</summary>"_qs << QString()
            << u"sum"_qs;
        // Script and style go together with their content, other tags go alone. The ideographic
        // space and the two non-breaking spaces fold into single blanks, and br becomes a line
        // break.
        QTest::newRow("scripts, styles and markup removed, blanks folded")
            << u"<description><![CDATA[<script>alert('x')</script><style>p{}</style>"
               u"<b>Bold</b>\u3000and&nbsp;&nbsp;<i>more</i><br/>line]]></description>"_qs
            << QString() << u"Bold and more\nline"_qs;
        QTest::newRow("read-more to itself dropped (utm, slash, case)")
            << u"<description><![CDATA[<p>Text <a href=\"HTTPS://A.example/P/?utm_source=r\">"
               u"Read more</a></p>]]></description>"_qs
            << u"https://a.example/p"_qs << u"Text"_qs;
        // This comparison is narrower than the clean-up of article links: links_data expects
        // "from" to be removed there, but here it makes the two addresses differ, so the anchor's
        // text stays.
        QTest::newRow("read-more with from= stays")
            << u"<description><![CDATA[<p>Text <a href=\"https://a.example/p?from=rss\">"
               u"Read more</a></p>]]></description>"_qs
            << u"https://a.example/p"_qs << u"Text Read more"_qs;
        // span and s begin like style and script and must not be taken for them: their text a and
        // b stays, while the content of the STYLE element is removed.
        QTest::newRow("a style alone, in capitals, after other <s tags")
            << u"<description><![CDATA[<span>a</span><s>b</s><STYLE>p{}</STYLE>c"
               u"]]></description>"_qs
            << QString() << u"a b c"_qs;
        // Without a closing tag there is no telling where the script ends, so only the tag itself
        // is removed. Dropping everything after it would lose the rest of the article.
        QTest::newRow("unclosed script keeps the text")
            << u"<description><![CDATA[<script>x <p>y</p>]]></description>"_qs << QString()
            << u"x y"_qs;
        QTest::newRow("markup in an entity-escaped script is no markup at the end")
            << u"<description>&lt;img src=x onerror=alert(1)&gt;Safe</description>"_qs << QString()
            << u"Safe"_qs;
    }
    void bodies()
    {
        QFETCH(QString, item);
        QFETCH(QString, link);
        QFETCH(QString, summary);
        // An empty link column leaves the element out altogether, so the article has no address of
        // its own that an anchor could match.
        QString linkTag = link.isEmpty() ? QString() : u"<link>"_qs + link + u"</link>"_qs;
        const auto list = parseFeedXml(
            rss(u"<item><title>T</title><guid>g</guid>"_qs + linkTag + item + u"</item>"_qs),
            feed());
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().summary, summary);
    }

    void longSummaryIsClipped()
    {
        // The emoji takes units 1000 and 1001 of the body. A cut after 1000 units would leave half
        // of the pair behind, so the text ends one unit earlier.
        const QString body = QString(999, u'x') + u"\U0001F600"_qs + u"tail"_qs;
        const auto list = parseFeedXml(rss(u"<item><title>T</title><guid>g</guid><description>"_qs
                                           + body + u"</description></item>"_qs),
            feed());
        const QString s = list.first().summary;
        // 999 units: the emoji's pair is not split.
        QCOMPARE(s, QString(999, u'x') + QChar(0x2026));
        // The first five units are "abc" and two blanks; the blanks are trimmed before the
        // ellipsis is added.
        QCOMPARE(clip(u"abc  def"_qs, 5), u"abc\u2026"_qs);
        // A text of exactly the limit stays whole. The ellipsis comes on top of the limit, so a
        // clipped text can be one unit longer than the limit: 61 units at limit 60 give 61 again,
        // the last being the ellipsis.
        QCOMPARE(clip(QString(60, u'a'), 60), QString(60, u'a'));
        QCOMPARE(clip(QString(61, u'a'), 60), QString(60, u'a') + QChar(0x2026));
    }

    void dates_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QDateTime>("at"); // invalid: none
        // One instant that many rows spell differently: 03:04:05 on 2 January at +08:00 is
        // 19:04:05 UTC on the day before. Likewise 14:04:05 EST plus five hours and 12:04:05 PDT
        // plus seven both give 19:04:05.
        const QDateTime same = utc(2024, 1, 1, 19, 4, 5);
        QTest::newRow("RFC 822 +0800")
            << u"<pubDate>Tue, 02 Jan 2024 03:04:05 +0800</pubDate>"_qs << same;
        QTest::newRow("ISO Z") << u"<published>2024-01-01T19:04:05Z</published>"_qs << same;
        QTest::newRow("ISO with offset")
            << u"<updated>2024-01-02T03:04:05+08:00</updated>"_qs << same;
        QTest::newRow("ISO without zone is China time")
            << u"<dc:date>2024-01-02 03:04</dc:date>"_qs << utc(2024, 1, 1, 19, 4);
        // CST is also the name of US Central time, which would give 09:04:05 UTC. The feeds'
        // reading must win: eight hours ahead of UTC, hence 19:04:05 on 1 January.
        QTest::newRow("CST stays China time")
            << u"<pubDate>Tue, 02 Jan 2024 03:04:05 CST</pubDate>"_qs << same;
        QTest::newRow("GMT") << u"<pubDate>Mon, 01 Jan 2024 19:04:05 GMT</pubDate>"_qs << same;
        QTest::newRow("EST is mapped")
            << u"<pubDate>Mon, 01 Jan 2024 14:04:05 EST</pubDate>"_qs << same;
        QTest::newRow("PDT is mapped")
            << u"<pubDate>Mon, 01 Jan 2024 12:04:05 PDT</pubDate>"_qs << same;
        QTest::newRow("unknown name is China time")
            << u"<pubDate>2 Jan 2024 03:04 XYZ</pubDate>"_qs << utc(2024, 1, 1, 19, 4);
        QTest::newRow("long month name, no seconds")
            << u"<pubDate>02 January 2024 03:04 +0800</pubDate>"_qs << utc(2024, 1, 1, 19, 4);
        // The text already has the shape of a mail date when the month turns out to be unknown.
        // That settles it: the ISO date further on must not be picked up as a substitute.
        QTest::newRow("bad month gives none, even before an ISO date")
            << u"<pubDate>02 Foo 2024 03:04 +0800 2024-01-02</pubDate>"_qs << QDateTime();
        // April has 30 days, so day 31 counts on to 1 May instead of voiding the date.
        QTest::newRow("day 31 of a 30-day month rolls over")
            << u"<pubDate>31 Apr 2024 00:00:00 GMT</pubDate>"_qs << utc(2024, 5, 1, 0, 0);
        QTest::newRow("hour 24 rolls over")
            << u"<pubDate>01 Jan 2024 24:00:00 GMT</pubDate>"_qs << utc(2024, 1, 2, 0, 0);
        // The choice goes by element name, not by position: published stands first here and still
        // loses.
        QTest::newRow("pubDate before published")
            << u"<published>2020-01-01T00:00:00Z</published>"
               u"<pubDate>Mon, 01 Jan 2024 19:04:05 GMT</pubDate>"_qs
            << same;
        QTest::newRow("garbage") << u"<pubDate>yesterday</pubDate>"_qs << QDateTime();
        QTest::newRow("none") << QString() << QDateTime();
    }
    void dates()
    {
        QFETCH(QString, item);
        QFETCH(QDateTime, at);
        const auto list = parseFeedXml(
            rss(u"<item><title>T</title><guid>g</guid>"_qs + item + u"</item>"_qs), feed());
        QCOMPARE(list.size(), 1);
        const auto& published = list.first().published;
        // An invalid expected time stands for an empty optional. The early return is needed
        // because the checks below dereference published.
        if (!at.isValid()) {
            QVERIFY(!published);
            return;
        }
        QVERIFY(published);
        // The instant is compared in UTC, so the test does not depend on the time zone of the
        // machine. The check after it makes sure that the article itself holds local time.
        QCOMPARE(published->toUTC(), at);
        QCOMPARE(published->timeSpec(), Qt::LocalTime);
    }

    void entities()
    {
        QCOMPARE(news::detail::unescape(u"&nbsp;&lt;&gt;&quot;&apos;&ldquo;&rdquo;&lsquo;&rsquo;"
                                        u"&mdash;&ndash;&hellip;&middot;&amp;"_qs),
            u" <>\"'\u201C\u201D\u2018\u2019\u2014\u2013\u2026\u00B7&"_qs);
        // For these names an all-capital spelling is decoded as well, but a mixed one such as
        // "&Amp;" stays as written.
        QCOMPARE(news::detail::unescape(u"&NBSP;&AMP;&Amp;"_qs), u" &&Amp;"_qs);
        // Decoding is a single pass whose output is not read again. A second pass would turn
        // "&lt;" into "<" and make markup of text that was escaped in order to be shown.
        QCOMPARE(news::detail::unescape(u"&amp;lt;"_qs), u"&lt;"_qs);
        // Zero, a number above 0x10FFFF and one too large for 32 bits all decode to nothing; they
        // neither stay as text nor wrap round to some other character.
        QCOMPARE(news::detail::unescape(u"&#65;&#x42;&#x1F600;&#0;&#x110000;&#99999999999;"_qs),
            u"AB\U0001F600"_qs);
        QCOMPARE(news::detail::unescape(u"no entity"_qs), u"no entity"_qs);
        // The HTML table beyond the reader's own fourteen, as the standard spells each name;
        // nothing else (a name a document declares stays as written).
        QCOMPARE(
            news::detail::unescape(u"&uuml;&Uuml;&eacute;&copy;&frac12;&euro;&yen;&NotEqualTilde;"
                                   u"&boom;&uuml &UUML;&CounterClockwiseContourIntegral;"_qs),
            u"üÜé©½€¥\u2242\u0338&boom;&uuml &UUML;\u2233"_qs);
        QCOMPARE(news::detail::unescape(u"&amp;uuml;"_qs), u"&uuml;"_qs);
        // A byte order mark by number reads as nothing; two-unit entities stay whole.
        QCOMPARE(news::detail::unescape(u"a&#xFEFF;b&#65279;c&#x1F600;&NotEqualTilde;&lt"_qs),
            u"abc\U0001F600\u2242\u0338&lt"_qs);
    }

    // The two scans that used to search again from every start (for ";" after each "&", for
    // ">" after each "<li"): over 2 MB of the patterns that made them quadratic they look at
    // a few characters per character (quadratic would be a million), as over an ordinary body.
    void scansStayLinear_data()
    {
        QTest::addColumn<QString>("body");
        // The repeat counts below divide by about the length of the repeated piece, so that each
        // body comes to roughly this many characters.
        const qsizetype size = 2 * 1024 * 1024;
        QTest::newRow("'& ' repeated, then one ';'")
            << QString(u"& "_qs).repeated(size / 2) + u";"_qs;
        QTest::newRow("'<li ' repeated without '>'") << QString(u"<li "_qs).repeated(size / 4);
        // The first scan finds a semicolon close to each ampersand here. Only its output, a long
        // run of "<li " without an end, is the hard case for the second scan.
        QTest::newRow("'&lt;li ' repeated") << QString(u"&lt;li "_qs).repeated(size / 7);
        QTest::newRow("'<tr ' repeated, one '>' at the end")
            << QString(u"<tr "_qs).repeated(size / 4) + u">"_qs;
        QTest::newRow("'&#x1' repeated without ';'") << QString(u"&#x1"_qs).repeated(size / 4);
        QTest::newRow("'&#' and digits without ';'") << QString(u"&#12"_qs).repeated(size / 4);
        QTest::newRow("ordinary") << QString(
            u"<p>开源桌面客户端发布新版本 &amp; 性能改进&hellip;</p><ul><li>更快</li>"
            u"<li>更省</li></ul><br/>"_qs)
                                         .repeated(size / 64);
    }
    void scansStayLinear()
    {
        QFETCH(QString, body);
        // One counter is handed to both scans. Counted steps do not depend on how fast or busy the
        // machine is, as a time limit would.
        qint64 steps = 0;
        const QString text = news::detail::unescape(body, &steps);
        const QString marked = news::detail::markBreaks(text, &steps);
        // A scan that returned nothing would also stay below the step limit, so the result has to
        // be shown to hold text.
        QVERIFY(!marked.isEmpty());
        // For a body of 2,097,152 characters the limit is 16,777,216 steps.
        QVERIFY2(steps <= 8 * body.size(),
            qPrintable(QStringLiteral("%1 steps for %2 characters").arg(steps).arg(body.size())));
    }

    void pictures_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("image");
        QTest::newRow("media:content over the body")
            << u"<media:content url=\"https://i.example/m.jpg\"/><content:encoded><![CDATA["
               u"<img src=\"https://i.example/b.jpg\">]]></content:encoded>"_qs
            << u"https://i.example/m.jpg"_qs;
        // A data: address is no usable picture, and meeting one must not end the search: the
        // thumbnail is still tried.
        QTest::newRow("tiny media:content, then thumbnail")
            << u"<media:content url=\"data:image/gif;base64,R0\"/>"
               u"<media:thumbnail url=\"https://i.example/t.jpg\"/>"_qs
            << u"https://i.example/t.jpg"_qs;
        // The audio file comes first and is passed over by its type. The second address has no
        // extension, so its type alone makes it a picture.
        QTest::newRow("enclosure by type")
            << u"<enclosure url=\"https://i.example/a.mp3\" type=\"audio/mpeg\"/>"
               u"<enclosure url=\"https://i.example/pic\" type=\"image/png\"/>"_qs
            << u"https://i.example/pic"_qs;
        // Without a type the extension decides. It is read in any case of letters and from the
        // path, not from the end of the query.
        QTest::newRow("enclosure by extension")
            << u"<enclosure url=\"https://i.example/x.WEBP?s=1\"/>"_qs
            << u"https://i.example/x.WEBP?s=1"_qs;
        // The one-by-one picture is of no use as an illustration. The second one states only a
        // width of 10 and no height, and that is enough to be taken.
        QTest::newRow("pixel skipped in content:encoded")
            << u"<content:encoded><![CDATA[<img src=\"https://t.example/p.gif\" width=\"1\" "
               u"height=\"1\"><img src=\"https://i.example/real.jpg\" width=\"10\">]]>"
               u"</content:encoded>"_qs
            << u"https://i.example/real.jpg"_qs;
        QTest::newRow("pictures in the description are not looked at")
            << u"<description><![CDATA[<img src=\"https://i.example/d.jpg\">]]></description>"_qs
            << QString();
        // XML leaves CDATA as it is, so this "&amp;" belongs to the HTML inside and has to be
        // decoded when the attribute is read.
        QTest::newRow("entity-decoded src")
            << u"<content:encoded><![CDATA[<img src=\"https://i.example/a.jpg?x=1&amp;y=2\">]]>"
               u"</content:encoded>"_qs
            << u"https://i.example/a.jpg?x=1&y=2"_qs;
    }
    void pictures()
    {
        QFETCH(QString, item);
        QFETCH(QString, image);
        const auto list = parseFeedXml(
            rss(u"<item><title>T</title><guid>g</guid>"_qs + item + u"</item>"_qs), feed());
        QCOMPARE(list.first().image, image);
    }

    void covers_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("cover");
        const QString page = u"https://n.example/news/1.html"_qs;
        // The og picture outranks the twitter one wherever the two stand in the page.
        QTest::newRow("og after twitter wins")
            << u"<meta name=\"twitter:image\" content=\"https://i.example/tw.jpg\">"
               u"<meta property=\"og:image\" content=\"https://i.example/og.jpg\">"_qs
            << u"https://i.example/og.jpg"_qs;
        QTest::newRow("first twitter picture without og")
            << u"<meta name=\"twitter:image:src\" content=\"https://i.example/1.jpg\">"
               u"<meta name=\"twitter:image\" content=\"https://i.example/2.jpg\">"_qs
            << u"https://i.example/1.jpg"_qs;
        // The unusable og address is skipped and the next og name is tried; its "/s.jpg" is then
        // resolved against the host of the page.
        QTest::newRow("og data: address skipped")
            << u"<meta property=\"og:image\" content=\"data:image/png;base64,x\">"
               u"<meta property=\"og:image:secure_url\" content=\"/s.jpg\">"_qs
            << u"https://n.example/s.jpg"_qs;
        // The logo is passed over by its address and the second picture by its flat shape of 640
        // by 120. The third has a placeholder in src, so data-original is used; "a.jpg" is
        // relative to the page /news/1.html and becomes /news/a.jpg.
        QTest::newRow("logo and small banner skipped, lazy source taken")
            << u"<body><img src=\"/img/logo.png\"><img src=\"/b.jpg\" width=\"640\" "
               u"height=\"120\"><img data-original=\"a.jpg\" src=\"blank.gif\"></body>"_qs
            << u"https://n.example/news/a.jpg"_qs;
        QTest::newRow("protocol-relative")
            << u"<img src=\"//cdn.example/c.jpg\">"_qs << u"https://cdn.example/c.jpg"_qs;
        QTest::newRow("gif, svg and extensionless skipped")
            << u"<img src=\"/a.gif\"><img src=\"/b.svg\"><img src=\"/c\">"_qs << QString();
        QTest::newRow("share button skipped")
            << u"<img src=\"/weibo-share.png\"><img src=\"/p/big.png\">"_qs
            << u"https://n.example/p/big.png"_qs;
        QTest::newRow("nothing") << u"<html><p>text</p></html>"_qs << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void covers()
    {
        QFETCH(QString, html);
        QFETCH(QString, cover);
        // Relative pictures are resolved against this address, so the expected covers with the
        // host n.example and the folder /news/ depend on it.
        QCOMPARE(htmlMetaImage(html, u"https://n.example/news/1.html"_qs), cover);
    }

    void helpers()
    {
        // The name has to match whole, prefix included: "content" must not find content:encoded,
        // though that element stands first.
        QCOMPARE(news::detail::tagText(
                     u"<content:encoded>x</content:encoded><content>y</content>"_qs, u"content"_qs),
            u"y"_qs);
        QCOMPARE(news::detail::tagText(u"<dc:date>d</dc:date>"_qs, u"dc:date"_qs), u"d"_qs);
        // A data-src standing before src is taken for src, so the picture that a page loads late
        // wins over its placeholder.
        QCOMPARE(news::detail::attr(u"<img data-src=\"a\" src=\"b\">"_qs, u"img"_qs, u"src"_qs),
            u"a"_qs);
        // An unquoted value and an empty one are both passed by, and the search goes on to the
        // next tag until a quoted value turns up.
        QCOMPARE(
            news::detail::attr(u"<img src=b><img src=''><img src='c'>"_qs, u"img"_qs, u"src"_qs),
            u"c"_qs);
        // The result serves for comparing two addresses, not for opening one: the path is
        // lowercased too, and a server may tell /P from /p.
        QCOMPARE(news::detail::linkIdentity(u" HTTPS://A.example/P/?utm_a=1#f "_qs),
            u"https://a.example/p"_qs);
    }

    // An element is found in any case of its name and wherever it stands, also behind many
    // other tags and at the text's very end, and a name that only begins like it is passed by.
    void elementsAnywhere_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found");
        const QString noise = u"<p><b>x</b><br/><li>y</li>"_qs.repeated(9);
        QTest::newRow("first") << u"<title>a</title>"_qs << u"a"_qs;
        QTest::newRow("capitals") << u"<TITLE>a</TITLE>"_qs << u"a"_qs;
        QTest::newRow("mixed case") << u"<Title>a</tItLe>"_qs << u"a"_qs;
        QTest::newRow("behind noise") << noise + u"<title>a</title>"_qs << u"a"_qs;
        QTest::newRow("behind <t tags")
            << u"<tt><th><td>"_qs.repeated(7) + u"<title>a</title>"_qs << u"a"_qs;
        QTest::newRow("longer name first") << u"<titles>x</titles><title>a</title>"_qs << u"a"_qs;
        // The noise is 26 characters nine times, 234 in all, so the title starts at offsets 234 to
        // 242 and meets each remainder modulo eight. In the cut rows the text ends within the
        // closing tag, which must give an empty result.
        for (int shift = 0; shift < 9; ++shift) {
            // Every place within a block of eight, and the last places of the text.
            QTest::addRow("at %d", shift)
                << QString(shift, u' ') + noise + u"<title>a</title>"_qs << u"a"_qs;
            QTest::addRow("cut at %d", shift)
                << QString(shift, u' ') + noise + u"<title>a</tit"_qs << QString();
        }
        QTest::newRow("none") << noise << QString();
    }

    void elementsAnywhere()
    {
        QFETCH(QString, text);
        QFETCH(QString, found);
        QCOMPARE(news::detail::tagText(text, u"title"_qs), found);
    }

    // ---- the model ----

    void articleJson()
    {
        NewsArticle a;
        a.id = u"id"_qs;
        a.title = u"T"_qs;
        a.link = u"https://a.example/1"_qs;
        a.source = u"sspai"_qs;
        // Local time with milliseconds: the JSON text has to keep the .006 and carries no zone
        // offset.
        a.published = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6));
        a.read = true;
        const QJsonObject json = a.toJson();
        QCOMPARE(json.value(u"published").toString(), u"2024-01-02T03:04:05.006"_qs);
        // An empty field is left out of the JSON instead of being written as an empty string, and
        // the read mark is not stored at all.
        QVERIFY(!json.contains(u"image"));
        QVERIFY(!json.contains(u"read"));
        NewsArticle back = *NewsArticle::fromJson(json);
        QVERIFY(!back.read);
        // The mark was not stored, so it has to be set again before the two articles can compare
        // equal as a whole.
        back.read = true;
        QCOMPARE(back, a);

        QJsonObject noId = json;
        noId.remove(u"id"_qs);
        // The link stands in for a missing id, the same fallback the feed parser is held to in
        // documents_data.
        QCOMPARE(NewsArticle::fromJson(noId)->id, a.link);
        QJsonObject noTitle = json;
        noTitle.remove(u"title"_qs);
        QVERIFY(!NewsArticle::fromJson(noTitle));
        // Built from the copy that already lacks its id, so this one has a title but nothing left
        // to identify it by.
        QJsonObject neither = noId;
        neither.remove(u"link"_qs);
        QVERIFY(!NewsArticle::fromJson(neither));
        QVERIFY(!NewsArticle::fromJson(QJsonValue(u"text"_qs)));
        QJsonObject badDate = json;
        badDate.insert(u"published"_qs, u"soon"_qs);
        // An unreadable date costs only the date; the article itself is still returned.
        QVERIFY(!NewsArticle::fromJson(badDate)->published);
    }

    void groups()
    {
        const auto article = [](const QString& source, std::optional<QDateTime> at) {
            NewsArticle a;
            // The hour makes the two ithome articles differ, as ithome9 and ithome8. An undated
            // article gets 0.
            a.id = source + QString::number(at ? at->time().hour() : 0);
            a.title = a.id;
            a.source = source;
            a.published = at;
            return a;
        };
        const QDateTime ten = utc(2024, 1, 1, 10, 0);
        const QDateTime nine = utc(2024, 1, 1, 9, 0);
        // Groups with a later article come first, equal times go by key, and undated groups stand
        // at the end, again by key. The input has sspai before b and zeta before alpha, so keeping
        // the order of arrival would fail.
        const auto groups
            = groupBySource({ article(u"ithome"_qs, nine), article(u"zeta"_qs, std::nullopt),
                article(u"sspai"_qs, ten), article(u"ithome"_qs, utc(2024, 1, 1, 8, 0)),
                article(u"alpha"_qs, std::nullopt), article(u"b"_qs, ten) });
        QStringList keys;
        for (const auto& g : groups) {
            keys << g.key;
        }
        QCOMPARE(
            keys, (QStringList { u"b"_qs, u"sspai"_qs, u"ithome"_qs, u"alpha"_qs, u"zeta"_qs }));
        QCOMPARE(groups[2].articles.size(), 2);
    }

    void cards()
    {
        NewsArticle a;
        a.id = u"1"_qs;
        a.title = QString(130, u't');
        // 199 letters and a pair make 201 units. A cut at 200 would fall inside the pair, so the
        // card keeps 199 units and adds the ellipsis.
        a.summary = QString(199, u's') + u"\U0001F600"_qs;
        a.source = u"ithome"_qs;
        a.link = u"https://a.example/1"_qs;
        const NewsCard card = NewsCard::fromArticle(a);
        QCOMPARE(card.title, QString(120, u't') + QChar(0x2026));
        QCOMPARE(card.summary, QString(199, u's') + QChar(0x2026));
        // Stands in for the translator: it knows a single key and returns other keys unchanged.
        const auto t = [](const QString& key) { return key == u"common.news" ? u"资讯"_qs : key; };
        NewsCard sixty = card;
        sixty.title = QString(60, u'x');
        QCOMPARE(sixty.content(t), u"[资讯] "_qs + QString(60, u'x'));
        // The text is too long for the limit of 60, and the cut falls behind a blank. The blank is
        // trimmed, so 59 letters and the ellipsis remain.
        sixty.title = QString(59, u'x') + u"  y"_qs;
        QCOMPARE(sixty.content(t), u"[资讯] "_qs + QString(59, u'x') + QChar(0x2026));
        const NewsArticle shown = card.toArticle();
        QVERIFY(shown.read);
        QCOMPARE(shown.link, a.link);

        // The first object takes precedence field by field: its id 9 wins over 8, but its empty
        // title counts as missing and is filled from the second object.
        const NewsCard fromMessage
            = NewsCard::fromExt(QJsonObject { { u"title"_qs, u""_qs }, { u"id"_qs, u"9"_qs } },
                QJsonObject { { u"title"_qs, u"From extra"_qs }, { u"id"_qs, u"8"_qs } });
        QCOMPARE(fromMessage.title, u"From extra"_qs);
        QCOMPARE(fromMessage.id, u"9"_qs);
        // Feed keys are compared exactly, unlike element names, which match in any case.
        QVERIFY(!newsFeedByKey(u"ITHOME"_qs));
        QCOMPARE(newsFeedByKey(u"ithome"_qs)->key, u"ithome"_qs);
        QVERIFY(!newsFeedByKey(u"corvane"_qs)->coverLookup);
    }

    // The summary read from the start of a long body is the whole body's summary, wherever the
    // start ends: bodies of markup pieces put together at random (a fixed seed), each read with
    // starts far shorter than itself, with and without the article's own link.
    void summaryFromTheStartIsTheWholeOnes()
    {
        // Several pieces are only parts of a construct, so that neighbours can join: "&", "amp"
        // and ";" make one entity, "<a " may never be closed. The start can therefore end inside
        // an entity, a tag, a script or an anchor.
        const QStringList pieces { u"text "_qs, u"长文本"_qs, u"\n"_qs, u"  "_qs, u"<p>"_qs,
            u"</p>"_qs, u"<br/>"_qs, u"<br >"_qs, u"<li>"_qs, u"<li "_qs, u"</li>"_qs, u"<tr>"_qs,
            u"</div >"_qs, u"<"_qs, u">"_qs, u"&"_qs, u";"_qs, u"&amp;"_qs, u"&lt;"_qs, u"&gt;"_qs,
            u"&amp;lt;"_qs, u"&#x4E2D;"_qs, u"&#X6587;"_qs, u"&#65;"_qs, u"&#"_qs, u"x"_qs,
            u"123"_qs, u"amp"_qs, u"<a href=\"https://a.example/self\">"_qs,
            u"<a href=\"https://b.example/\">"_qs, u"</a>"_qs, u"<a "_qs, u"<script>"_qs,
            u"</script>"_qs, u"<style>"_qs, u"</style>"_qs, u"<b>"_qs, u"\u3000"_qs };
        // With the fixed seed a failing round comes back on each run. Changing the pieces or the
        // order of the draws below changes the bodies that are tested.
        QRandomGenerator random(87);
        for (int round = 0; round < 4000; ++round) {
            QString body;
            const int n = random.bounded(5, 160);
            for (int i = 0; i < n; ++i) {
                body += pieces[random.bounded(int(pieces.size()))];
            }
            // The upper bound is exclusive: the limit runs from 1 to 39 and the start from 1 to
            // 79, so starts both shorter and longer than the limit occur.
            const qsizetype limit = random.bounded(1, 40);
            const qsizetype take = random.bounded(1, 80);
            // The first link equals the address of one anchor piece, so that anchor's text has to
            // disappear even when the start ends in the middle of it. With the empty link no
            // anchor is special.
            for (const QString& link : { u"https://a.example/self"_qs, QString() }) {
                // The reference converts the complete body and clips afterwards; htmlSummary has
                // to give exactly this text.
                const QString whole = clip(htmlToText(body, link), limit);
                const QString fromStart = news::detail::htmlSummary(body, link, limit, take);
                QVERIFY2(fromStart == whole,
                    qPrintable(
                        u"limit %1, start %2, link %3\nbody: %4\nwhole: %5\nstart: %6"_qs.arg(limit)
                            .arg(take)
                            .arg(link, body, whole, fromStart)));
            }
        }
    }

    // ---- hostile bodies ----

    // Five megabytes built to make a backtracking matcher go quadratic: openings without
    // closings, tags without ends, entity storms. Parsed on a worker thread while the GUI
    // thread keeps turning; it finishes.
    void hostileBodiesFinishOffTheGuiThread_data()
    {
        QTest::addColumn<QString>("body");
        const int size = 5 * 1024 * 1024;
        QTest::newRow("open items")
            << u"<rss>"_qs + QString(u"<item><title>x"_qs).repeated(size / 13);
        QTest::newRow("open tags") << u"<rss><item><title>t</title><guid>g</guid><description>"_qs
                + QString(u"<a href=\"x\"<script <"_qs).repeated(size / 21)
                + u"</description></item>"_qs;
        QTest::newRow("open scripts in a body")
            << u"<rss><item><title>t</title><guid>g</guid><description><![CDATA["_qs
                + QString(u"<script>a"_qs).repeated(size / 9) + u"]]></description></item>"_qs;
        QTest::newRow("entities") << u"<rss><item><title>"_qs
                + QString(u"&amp;#x41;&lt;"_qs).repeated(size / 13)
                + u"</title><guid>g</guid></item>"_qs;
        QTest::newRow("CDATA openings") << u"<feed><entry><title>"_qs
                + QString(u"<![CDATA[x"_qs).repeated(size / 10) + u"</title><id>i</id></entry>"_qs;
        // 60,000 elements each bind another prefix to the same namespace. Work repeated for each
        // known prefix at each tag would multiply here into billions of steps.
        QString manyPrefixes = u"<rss>"_qs;
        for (int i = 0; i < 60000; ++i) {
            manyPrefixes
                += u"<x xmlns:p"_qs + QString::number(i) + u"=\"http://purl.org/rss/1.0/\"/>"_qs;
        }
        QTest::newRow("many prefixes of a feed namespace")
            << manyPrefixes + u"<p7:item><p7:title>t</p7:title><guid>g</guid></p7:item>"_qs;
        // The names are all different, and links_data expects a repeated name to be merged.
        // Looking for each name by walking through those before it would take about 45 billion
        // comparisons for 300,000 parameters.
        QString manyParameters = u"https://a.example/?"_qs;
        // About 1.5 MB: within what the feed reader accepts of a body.
        for (int i = 0; i < 300000; ++i) {
            manyParameters += QString::number(i, 36) + u'&';
        }
        QTest::newRow("a link of many parameters")
            << u"<rss><item><title>t</title><guid>g</guid><link>"_qs + manyParameters
                + u"</link></item>"_qs;
    }
    void hostileBodiesFinishOffTheGuiThread()
    {
        QFETCH(QString, body);
        // The body is captured by value because a failing check below returns from this slot while
        // the worker may still be reading.
        QFuture<QList<NewsArticle>> parsing
            = QtConcurrent::run([body] { return parseFeedXml(body, feed()); });
        // The GUI thread's timer keeps firing while the worker parses.
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&ticks] { ++ticks; });
        tick.start(1);
        // The macro processes events while it waits, which is what lets the timer fire. Asking for
        // result() straight away would block this thread until the worker is done.
        QTRY_VERIFY_WITH_TIMEOUT(parsing.isFinished(), 60000);
        QVERIFY(ticks > 0);
        for (const NewsArticle& a : parsing.result()) {
            QVERIFY(!a.title.isEmpty());
            // 1000 units of text and the ellipsis that clip() adds on top.
            QVERIFY(a.summary.size() <= 1001);
        }
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included below;
// without it the program would not link.
VT_TEST_GUILESS_MAIN(TestNewsParser)
#include "test_news_parser.moc"
