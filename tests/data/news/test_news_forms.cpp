// The feed reader reads the common forms of links, dates, attribute values and pixel markers by
// hand and leaves the rest to their general forms (QUrl, the date patterns, the attribute
// patterns). Over many forms, the real ones of the feed samples included, the two give exactly
// the same: the hand readers must never change what a feed shows.
#include "data/news/feed_parser.h"
#include "data/news/feed_scan.h"
#include "data/news/news_http.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using namespace vt;
using namespace vt::news;

namespace {

// Every feed sample, decoded as a fetched feed is.
QStringList formsSampleTexts()
{
    QStringList texts;
    const QDir dir(QStringLiteral(VT_NEWS_FEEDS));
    // A file that cannot be opened is skipped silently, and a wrong folder gives an empty list.
    // The sample tests guard against that by demanding a minimum number of matches.
    for (const QString& name : dir.entryList({ u"*.xml"_qs }, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly)) {
            // No content type is passed, so the encoding comes from the document itself. Samples
            // that depend on a header's charset are read without it here, which does no harm
            // because both readers get the same text.
            texts << NewsHttp::decode(file.readAll(), {});
        }
    }
    return texts;
}

// The raw texts of the elements matched by `pattern`'s first group in every sample.
QStringList formsSampleMatches(const QString& pattern)
{
    // `pattern` needs a capturing group, since the first group is what gets collected. Entities in
    // the captured text are left as they are: the link and date readers expect the raw text of an
    // element.
    const QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (const QString& text : formsSampleTexts()) {
        QRegularExpressionMatchIterator it = re.globalMatch(text);
        while (it.hasNext()) {
            out << it.next().captured(1);
        }
    }
    return out;
}

// Two QDateTime values are equal when they name the same instant, even if one is in UTC and the
// other in local time. This text adds the written time, the time spec and the milliseconds, so
// such a difference shows up. A missing date gives "none", which no real date can produce.
QString formsDescribe(const std::optional<QDateTime>& at)
{
    if (!at) {
        return u"none"_qs;
    }
    return at->toString(Qt::ISODateWithMs) + u" kind "_qs + QString::number(int(at->timeSpec()))
        + u" at "_qs + QString::number(at->toMSecsSinceEpoch());
}

// The link rules' fast and general forms agree on `text`; a message says where not.
QString formsLinkMismatch(const QString& text)
{
    // An empty result means agreement, and callers test it with isEmpty(). The identities are
    // compared only after the normalized links agree, so a message names the first difference
    // found. QString treats null and empty as equal, so that distinction is not checked.
    const QString fast = detail::normalizeLink(text);
    const QString slow = detail::normalizeLinkByUrl(text);
    if (fast != slow) {
        // One arg() call with three values replaces the markers in a single pass. Chained calls
        // could take a percent sign inside the link, as in a%41b, for another marker and garble
        // the message.
        return u"normalizeLink(%1): %2 != %3"_qs.arg(text, fast, slow);
    }
    const QString fastIdentity = detail::linkIdentity(text);
    const QString slowIdentity = detail::linkIdentityByUrl(text);
    if (fastIdentity != slowIdentity) {
        return u"linkIdentity(%1): %2 != %3"_qs.arg(text, fastIdentity, slowIdentity);
    }
    return {};
}

// Runs a date through the hand reader and the patterns; an empty result means they agree, and two
// refusals count as agreement.
QString formsDateMismatch(const QString& text)
{
    const auto fast = detail::parseDate(text);
    const auto slow = detail::parseDateByPatterns(text);
    const QString a = formsDescribe(fast);
    const QString b = formsDescribe(slow);
    // Both comparisons are needed: the descriptions catch a different time spec, and the optionals
    // themselves are compared as the callers would see them.
    return a == b && fast == slow ? QString() : u"parseDate(%1): %2 != %3"_qs.arg(text, a, b);
}

} // namespace

// Most slots here compare a hand reader with its general form and do not say what the right answer
// is. Two readers sharing one mistake would pass, so plainLinksKeepTheirMeaning() and
// commonDatesKeepTheirMeaning() pin some actual results. A new form can be added to a list without
// working out its answer first.
class TestNewsForms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- links ----

    void links_data()
    {
        // One column is enough, because the expected value is computed from the same text by the
        // general form. The texts are raw element content, which is why separators are mostly
        // written as &amp;.
        QTest::addColumn<QString>("text");
        const QStringList forms {
            // What feeds write most: plain addresses, with and without tracking parameters.
            u"https://news1.example/2024/01/5.html?utm_source=rss&amp;utm_medium=feed&amp;id=5"_qs,
            u"https://www.ithome.example/0/760/123.htm"_qs,
            u"http://a.example/p"_qs,
            u"https://a.example/p?id=3"_qs,
            u"https://a.example/p?utm_source=x&amp;id=3&amp;from=rss#top"_qs,
            u"https://a.example/p?utm_source=x&amp;utm_medium=y"_qs,
            u"https://a.example/p?b=1&amp;SPM=2&amp;a&amp;b=9"_qs,
            u"https://a.example/p?UTM_Source=x&amp;From=y&amp;Spm=z&amp;keep=1"_qs,
            u"https://a.example/p?spmx=1&amp;fromage=2&amp;utm=3"_qs,
            u"https://a.example/p?a=1&amp;a=2&amp;a=3"_qs,
            u"https://a.example/p?a&amp;b&amp;c="_qs,
            u"https://a.example/p?x=1&amp;X=2"_qs,
            u"https://a.example/p?q=a+b&amp;r=c/d?e:f@g!$'()*,;[]~"_qs,
            u"https://a.example/p/"_qs,
            u"https://a.example/P/Q/?utm_source=r"_qs,
            u"https://a.example"_qs,
            u"https://a.example/"_qs,
            u"https://a.example?x=1"_qs,
            u"https://a.example/p#"_qs,
            u"https://a.example/p#frag/ment?x"_qs,
            u"https://a.example/p?#x"_qs,
            u"https://a.example/p?"_qs,
            u"https://a.example/p?&amp;a=1"_qs,
            u"https://a.example/p?a=1&amp;&amp;b=2"_qs,
            u"https://a.example/p?a=1&amp;"_qs,
            u"https://a.example/p?=1"_qs,
            u"https://a.example/p?a=1=2"_qs,
            u"https://a.example/p?a==2"_qs,
            u"https://a.example/p/./q/../r"_qs,
            u"https://a.example//double//slash"_qs,
            u"https://a.example/a%41b?c=%20"_qs,
            u"https://a.example/a%zz"_qs,
            u"https://a.example/a b"_qs,
            u"https://a.example/中文?q=中"_qs,
            // Hosts, schemes, ports and users QUrl rewrites or refuses.
            u"HTTPS://A.example/P"_qs,
            u"https://A.Example/p"_qs,
            u"Https://a.example/p"_qs,
            u"https://a.example:443/p"_qs,
            u"http://u@a.example:8080/x?utm_x=1"_qs,
            u"https://a.example:/p"_qs,
            u"https://127.1/x"_qs,
            u"https://1.2.3.4/x?utm_a=1"_qs,
            u"https://[::1]/x"_qs,
            u"https://xn--fiqs8s.example/x"_qs,
            u"https://ab--cd.example/x"_qs,
            u"https://a..b/x"_qs,
            u"https://-a.example/x"_qs,
            u"https://a-.example/x"_qs,
            u"https://a.example./x"_qs,
            u"https://a_b.example/x"_qs,
            u"https://中文.example/x"_qs,
            u"https:///x"_qs,
            u"https://"_qs,
            QString(u"https://"_qs + QString(64, u'a') + u".example/x"_qs),
            // Not web addresses, relative ones, and text around them.
            u"/news/1.html?utm_source=x#"_qs,
            u"news/1.html"_qs,
            u"//cdn.example/x?utm_a=1"_qs,
            u"javascript:alert(1)"_qs,
            u"mailto:a@b.example"_qs,
            u"ftp://a.example/x?utm_a=1"_qs,
            u"  https://a.example/p?utm_a=1  "_qs,
            u"<![CDATA[https://a.example/p?utm_a=1&id=2]]>"_qs,
            u"https://a.example/p?id=1&amp;amp;x=2"_qs,
            u"https://a.example/p?a=&lt;b&gt;"_qs,
            u""_qs,
            u"   "_qs,
        };
        for (const QString& form : forms) {
            // The cut form is only the row's label in the test output; the column receives the
            // whole text.
            QTest::newRow(qPrintable(form.left(60))) << form;
        }
        // More parameters than the hand reader keeps: QUrl's pass with its table.
        QString many = u"https://a.example/p?"_qs;
        // Forty parameters over twenty-five names: i % 25 gives k0 to k24, then k0 to k14 a second
        // time. So k0 carries v0 and later v25, and both readers must settle such repeats alike
        // even when the list is long.
        for (int i = 0; i < 40; ++i) {
            many += u"k"_qs + QString::number(i % 25) + u"=v"_qs + QString::number(i) + u"&amp;"_qs;
        }
        // The tracking parameter comes last, after the forty others, so it is still met once the
        // hand reader's own room is used up.
        QTest::newRow("forty parameters, some names twice") << many + u"utm_x=1"_qs;
    }
    void links()
    {
        QFETCH(QString, text);
        const QString mismatch = formsLinkMismatch(text);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    // Every printable ASCII character and a few others in each part of an address.
    void linkCharacters()
    {
        QList<char16_t> characters;
        // The range runs from the space to the tilde, 95 characters; 0x7F is a control character
        // and is added separately below.
        for (char16_t c = 0x20; c < 0x7F; ++c) {
            characters << c;
        }
        // Six more that are easy to treat differently: tab and delete are control characters, 0xA0
        // is a space outside ASCII, and U+212A, the Kelvin sign, turns into a plain k when
        // lowercased. A reader that lowercases before checking for ASCII would let it through.
        characters << u'\t' << char16_t(0x7F) << char16_t(0xA0) << char16_t(0xE9)
                   << char16_t(0x4E2D) << char16_t(0x212A);
        // %1 marks where the character goes: host, path, parameter name, value, a value after a
        // tracking parameter, fragment, end of the path and a path of its own. No digit may follow
        // %1, because arg() would read the two digits together as another marker.
        const QStringList shapes { u"https://a%1b.example/p?x=1"_qs,
            u"https://a.example/p%1q?x=1"_qs, u"https://a.example/p?n%1m=1&b=2"_qs,
            u"https://a.example/p?n=v%1w&b=2"_qs, u"https://a.example/p?utm_a=1&n=v%1w"_qs,
            u"https://a.example/p?x=1#f%1g"_qs, u"https://a.example/p%1"_qs,
            u"https://a.example/%1?utm_source=1"_qs };
        int checked = 0;
        for (const QString& shape : shapes) {
            // The character goes in before the ampersands are escaped, so an inserted & is written
            // as &amp; just like the separators of the shape. The readers then meet it as a real
            // separator once entities are decoded.
            for (const char16_t c : characters) {
                // Raw text as the element holds it, after the reader's entity decoding.
                const QString text = shape.arg(QChar(c)).replace(u'&', u"&amp;"_qs);
                const QString mismatch = formsLinkMismatch(text);
                QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
                ++checked;
            }
        }
        // Eight shapes by 101 characters make 808 checks. The count shows that the loops really
        // ran.
        QCOMPARE(checked, shapes.size() * characters.size());
    }

    // The addresses the feed samples hold, as the reader meets them.
    void linksFromSamples()
    {
        // The first two patterns take element text up to the next <, so a link wrapped in CDATA is
        // not collected. The third takes double-quoted values only, and its word boundary also
        // lets it match the src inside data-src. That is fine here, as any text is a valid input
        // for the comparison.
        const QStringList links = formsSampleMatches(u"<link[^>]*>([^<]*)</link>"_qs)
            + formsSampleMatches(u"<guid[^>]*>([^<]*)</guid>"_qs)
            + formsSampleMatches(u"\\b(?:href|url|src)\\s*=\\s*\"([^\"]*)\""_qs);
        // Without a minimum, a missing sample folder would leave nothing to compare and the test
        // would pass.
        QVERIFY(links.size() >= 15);
        for (const QString& link : links) {
            const QString mismatch = formsLinkMismatch(link);
            QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        }
    }

    // The hand reader answers what QUrl answers for the common form, not just something alike.
    void plainLinksKeepTheirMeaning()
    {
        // The &amp; is decoded first, then both utm_ parameters go and id=5 stays.
        QCOMPARE(
            detail::normalizeLink(
                u"https://n.example/2024/01/5.html?utm_source=rss&amp;utm_medium=feed&amp;id=5"_qs),
            u"https://n.example/2024/01/5.html?id=5"_qs);
        // A repeated name keeps its first place but takes its last value: b, c=1, b=2 becomes b=2
        // and c=1. The fragment is dropped.
        QCOMPARE(detail::normalizeLink(u"https://n.example/a?b&amp;c=1&amp;b=2#x"_qs),
            u"https://n.example/a?b=2&c=1"_qs);
        // An identity goes further than a normalized link: the path is lowercased, so /A/ and /a/
        // count as one address. The surrounding spaces and utm_x go, while from=2 and the closing
        // slash stay.
        QCOMPARE(detail::linkIdentity(u" https://n.example/A/?utm_x=1&from=2 "_qs),
            u"https://n.example/a/?from=2"_qs);
    }

    // ---- dates ----

    void dates_data()
    {
        // The list mixes good dates with broken ones on purpose. For a text such as 24:00:00 it
        // does not matter here whether it is accepted, only that both readers decide the same and,
        // if they accept it, give the same instant.
        QTest::addColumn<QString>("text");
        const QStringList forms {
            // RFC 822 as feeds write it.
            u"Tue, 02 Jan 2024 03:04:05 +0800"_qs,
            u"Tue, 02 Jan 2024 03:04:05 GMT"_qs,
            u"Tue, 2 Jan 2024 3:04:05 +0000"_qs,
            u"Tue, 02 Jan 2024 03:04:05 GMT+0800"_qs,
            u"Tue, 02 Jan 2024 03:04:05 GMT +08:00"_qs,
            u"Mon, 01 Jan 2024 21:04:05 +02:00"_qs,
            u"Mon, 01 Jan 2024 14:04:05 EST"_qs,
            u"Mon, 01 Jan 2024 12:04:05 pdt"_qs,
            u"Tue, 02 Jan 2024 03:04:05 CST"_qs,
            u"Tue, 02 Jan 24 03:04:05 +0800"_qs,
            u"Fri, 31 Dec 99 23:00:00 GMT"_qs,
            u"Fri, 31 Dec 49 23:00:00 GMT"_qs,
            u"Fri, 31 Dec 50 23:00:00 GMT"_qs,
            u"Fri, 31 Dec 999 23:00:00 GMT"_qs,
            u"2 Jan 2024 03:04 XYZ"_qs,
            u"02 January 2024 03:04 +0800"_qs,
            u"02 Sept. 2024 03:04 +0800"_qs,
            u"02 JAN 2024 03:04 +0800"_qs,
            u"02 JANUARY 2024 03:04 +0800"_qs,
            u"02 jAnuary 2024 03:04 +0800"_qs,
            u"02 Foo 2024 03:04 +0800 2024-01-02"_qs,
            u"31 Apr 2024 00:00:00 GMT"_qs,
            u"01 Jan 2024 24:00:00 GMT"_qs,
            u"01 Jan 2024 23:59:60 GMT"_qs,
            u"01 Jan 2024 03:04:05 +0875"_qs,
            u"01 Jan 2024 03:04:05 -1900"_qs,
            u"01 Jan 2024 03:04:05 +08"_qs,
            u"01 Jan 2024 03:04:05 +08000"_qs,
            u"01 Jan 2024 03:04:05 Z"_qs,
            u"01 Jan 2024 03:04:05 ABCDE"_qs,
            u"01 Jan 2024 03:04:05 GMT trailing words"_qs,
            u"01 Jan 2024 03:04:055 GMT"_qs,
            u"01 Jan 2024 03:045 GMT"_qs,
            u"01 Jan 2024 03:04:5 GMT"_qs,
            u"01 Jan 2024 003:04:05 GMT"_qs,
            u"001 Jan 2024 03:04:05 GMT"_qs,
            u"01 Jan 20245 03:04:05 GMT"_qs,
            u"01\tJan\t2024\t03:04:05\tGMT"_qs,
            u"01  Jan  2024  03:04:05   +0800"_qs,
            u"01 Jan 2024 03:04:05+0800"_qs,
            u"Tue,02 Jan 2024 03:04:05 GMT"_qs,
            u"Tue 02 Jan 2024 03:04:05 GMT"_qs,
            u"Tuesday, 02 Jan 2024 03:04:05 GMT"_qs,
            u"Tue, 02 Jan 2024"_qs,
            u"&nbsp;Tue, 02 Jan 2024 03:04:05 GMT&nbsp;"_qs,
            u"<![CDATA[Tue, 02 Jan 2024 03:04:05 +0800]]>"_qs,
            u"Tue, ０２ Jan 2024 03:04:05 GMT"_qs,
            // ISO 8601 and its near forms.
            u"2024-01-01T19:04:05Z"_qs,
            u"2024-01-02T03:04:05+08:00"_qs,
            u"2024-01-02T03:04:05+0800"_qs,
            u"2024-01-02T03:04:05-05:30"_qs,
            u"2024-01-02T03:04:05+14:00"_qs,
            u"2024-01-02T03:04:05+15:00"_qs,
            u"2024-01-02T03:04:05+08:75"_qs,
            u"2024-01-02T03:04:05+08"_qs,
            u"2024-01-02T03:04:05.123Z"_qs,
            u"2024-01-02T03:04:05,5+08:00"_qs,
            u"2024-01-02T03:04Z"_qs,
            u"2024-01-02T03:04"_qs,
            u"2024-01-02 03:04:05"_qs,
            u"2024-01-02 03:04"_qs,
            u"2024-01-02"_qs,
            u"2024-01-02Z"_qs,
            u"2024-01-01 14:04:05 -0500"_qs,
            u"2024-01-01 19:04:05 UTC"_qs,
            u"2024-01-01 19:04:05 utc"_qs,
            u"2024-01-01 19:04:05 z"_qs,
            u"2024-01-01 19:04:05 Z"_qs,
            u"2024-01-01 19:04:05 XZ"_qs,
            u"2024-01-01 19:04:05 ABCDE"_qs,
            u"2024-01-01T19:04:05 +08:00"_qs,
            u"2024-13-01T00:00:00Z"_qs,
            u"2024-00-01T00:00:00"_qs,
            u"2024-02-30T00:00:00Z"_qs,
            u"2024-02-29T00:00:00Z"_qs,
            u"2023-02-29 00:00:00"_qs,
            u"2024-01-01T24:00:00Z"_qs,
            u"2024-01-01T23:60:00Z"_qs,
            u"2024-01-01T23:59:60Z"_qs,
            u"2024-01-01T3:04:05Z"_qs,
            u"2024-1-2"_qs,
            u"12024-01-02T03:04:05Z"_qs,
            u"0000-01-02T03:04:05Z"_qs,
            u"2024-01-02T03:04:05Z trailing"_qs,
            u"2024-01-02T03:04:05ZZ"_qs,
            // Neither.
            u"yesterday"_qs,
            u"1704164645"_qs,
            u""_qs,
            u"&amp;"_qs,
        };
        for (const QString& form : forms) {
            QTest::newRow(qPrintable(form)) << form;
        }
    }
    void dates()
    {
        QFETCH(QString, text);
        const QString mismatch = formsDateMismatch(text);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    // The parts of both forms put together every way.
    void dateCombinations()
    {
        // Counts the texts of both blocks below, so the total at the end covers the two sets of
        // loops.
        int checked = 0;
        // The weekday is put before dates it does not fit, such as 31 January 2024, a Wednesday.
        // Both readers have to treat the mismatch alike.
        for (const QString& weekday : { u""_qs, u"Tue, "_qs, u"Tue "_qs }) {
            for (const QString& day : { u"2"_qs, u"02"_qs, u"31"_qs }) {
                // Some combinations cannot exist: "Jnu" is no month, and a 31st meets February.
                // Agreement is demanded for these as well.
                for (const QString& month :
                    { u"Jan"_qs, u"January"_qs, u"feb"_qs, u"DEC"_qs, u"Sept."_qs, u"Jnu"_qs }) {
                    for (const QString& year : { u"2024"_qs, u"24"_qs, u"99"_qs }) {
                        for (const QString& time : { u"03:04"_qs, u"03:04:05"_qs, u"3:04:59"_qs }) {
                            // Each zone brings its own leading space, because time and zone are
                            // joined directly. "+0100" has none and so tests a zone that touches
                            // the time.
                            for (const QString& zone :
                                { u""_qs, u" +0800"_qs, u" -05:00"_qs, u" GMT"_qs, u" GMT+0800"_qs,
                                    u" CST"_qs, u" XYZ"_qs, u" Z"_qs, u" est"_qs, u"+0100"_qs }) {
                                const QString text = weekday + day + u' ' + month + u' ' + year
                                    + u' ' + time + zone;
                                const QString mismatch = formsDateMismatch(text);
                                QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
                                ++checked;
                            }
                        }
                    }
                }
            }
        }
        // 29 February 2024 exists, as 2024 is a leap year; 31 April does not exist in any year.
        for (const QString& date :
            { u"2024-01-02"_qs, u"2024-02-29"_qs, u"2023-12-31"_qs, u"2024-04-31"_qs }) {
            for (const QString& separator : { u"T"_qs, u" "_qs }) {
                // The empty time makes date-only texts.
                for (const QString& time :
                    { u""_qs, u"00:00"_qs, u"23:59:59"_qs, u"12:30:00"_qs }) {
                    for (const QString& zone : { u""_qs, u"Z"_qs, u"+08:00"_qs, u"-0330"_qs,
                             u" +08:00"_qs, u" UTC"_qs, u" EDT"_qs, u" Q"_qs, u".250Z"_qs }) {
                        // Without a time the separator is left out too, giving "2024-01-02Z"
                        // rather than "2024-01-02TZ". Both separators then lead to the same text,
                        // which is checked twice and counted twice.
                        const QString text
                            = time.isEmpty() ? date + zone : date + separator + time + zone;
                        const QString mismatch = formsDateMismatch(text);
                        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
                        ++checked;
                    }
                }
            }
        }
        // The factors are the lengths of the lists in loop order: 4860 texts in the first form and
        // 288 in the second, 5148 together. Adding a value to a list means changing its factor
        // here.
        QCOMPARE(checked, 3 * 3 * 6 * 3 * 3 * 10 + 4 * 2 * 4 * 9);
    }

    void datesFromSamples()
    {
        // Only the opening tag's name is tested, so attributes may follow it, and the text ends at
        // the next closing tag. Dates inside CDATA are not collected.
        const QStringList texts
            = formsSampleMatches(u"<(?:pubDate|published|updated|dc:date)[^>]*>([^<]*)</"_qs);
        // As with the links, a minimum keeps an empty set of samples from passing.
        QVERIFY(texts.size() >= 10);
        for (const QString& text : texts) {
            const QString mismatch = formsDateMismatch(text);
            QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        }
    }

    // The hand reader's instants themselves, beside the patterns'. Read again through one
    // document's made instants, each form gives the same local time, and another instant is
    // not taken for it.
    void commonDatesKeepTheirMeaning()
    {
        // The four texts below are this one instant: 03:04:05 at +0800, the UTC form itself, a
        // time without a zone taken as China time, and 14:04:05 EST, which is five hours behind
        // UTC.
        const QDateTime same(QDate(2024, 1, 1), QTime(19, 4, 5), Qt::UTC);
        // Declared outside the loop so that the instants made for one text are still there for the
        // next, as they are within one document.
        detail::Instants made;
        for (const QString& text :
            { u"Tue, 02 Jan 2024 03:04:05 +0800"_qs, u"2024-01-01T19:04:05Z"_qs,
                u"2024-01-02 03:04:05"_qs, u"Mon, 01 Jan 2024 14:04:05 EST"_qs }) {
            // Read twice: first without `made` for a plain result, then with it. The second must
            // not differ just because an instant was made earlier from another way of writing it.
            const auto at = detail::parseDate(text);
            // QVERIFY2 leaves the test on failure, so the dereferences below it are reached only
            // with a value.
            QVERIFY2(at, qPrintable(text));
            QCOMPARE(at->toUTC(), same);
            QCOMPARE(at->timeSpec(), Qt::LocalTime);
            const auto again = detail::parseDate(text, &made);
            QVERIFY2(again, qPrintable(text));
            // Equality looks at the instant alone, so the time spec and the written text are
            // compared as well.
            QCOMPARE(*again, *at);
            QCOMPARE(again->timeSpec(), Qt::LocalTime);
            QCOMPARE(again->toString(Qt::ISODateWithMs), at->toString(Qt::ISODateWithMs));
        }
        // Four ways of writing one instant leave a single entry, so entries go by the instant and
        // not by the text.
        QCOMPARE(made.size(), 1);
        // One second later must give its own entry and its own value, not the neighbour already
        // held.
        const auto next = detail::parseDate(u"Tue, 02 Jan 2024 03:04:06 +0800"_qs, &made);
        QVERIFY(next);
        QCOMPARE(next->toUTC(), same.addSecs(1));
        QCOMPARE(made.size(), 2);
    }

    // ---- elements of an item ----

    // One pass over an item's tags finds each element where the scan of the whole item does.
    void itemElements_data()
    {
        QTest::addColumn<QString>("item");
        // Thirty tags at each use, put before and after the wanted element so that it is neither
        // the first nor the last tag. They also hold <b> elements, which itemElements() asks for
        // by name.
        const QString noise = u"<p><b>x</b><br/><li>y</li>"_qs.repeated(5);
        // Broken markup matters as much as good markup: unclosed, self-closing and nested tags,
        // and names that begin like another, such as titles and idx. U+0130 and U+212A lowercase
        // to an i with a combining dot and to a plain k, so a search that ignores case may see id
        // and key in them.
        const QStringList items {
            u"<title>a</title><link>https://a.example/1</link><guid>g</guid>"_qs,
            u"<TITLE>a</TITLE><Link>l</lInK>"_qs,
            u"<title >a</title ><title>b</title>"_qs,
            u"<title\n lang=\"zh\">a</title>"_qs,
            u"<titles>x</titles><title>a</title>"_qs,
            u"<title/><title>a</title>"_qs,
            u"<title>a</titl></title>"_qs,
            u"<title>a"_qs,
            u"<title"_qs,
            u"<title>"_qs,
            u"</title><title>a</title>"_qs,
            u"<title a=\"<b>\">c</title>"_qs,
            u"<title>a<title>b</title>"_qs,
            u"<content:encoded><![CDATA[<p>x</p>]]></content:encoded><content>y</content>"_qs,
            u"<description><![CDATA[<title>inner</title>]]></description><title>outer</title>"_qs,
            u"<dc:date>d</dc:date><DC:DATE>e</DC:DATE>"_qs,
            u"<pubDate>Tue, 02 Jan 2024</pubDate><published>2024</published>"_qs,
            u"<id>1</id><idx>2</idx><guid isPermaLink=\"false\">g</guid>"_qs,
            noise + u"<title>a</title>"_qs + noise,
            noise + u"<title>a</tit"_qs,
            u"<\u0130d>x</\u0130d><\u212Aey>k</key>"_qs,
            u"<MEDIA:Content url=\"u\"/><Enclosure url=\"e\">"_qs,
            u"<media<media:thumbnail url=\"u\"/>"_qs,
            u"media:content enclosure <media"_qs,
            // More tags than the one pass keeps: the whole item is searched.
            u"<b>"_qs.repeated(5000) + u"<title>many</title><guid>g</guid>"_qs,
            QString(),
        };
        for (const QString& item : items) {
            QTest::newRow(qPrintable(item.left(60))) << item;
        }
    }
    void itemElements()
    {
        QFETCH(QString, item);
        // Built once per item and then asked for twelve names, whereas detail::tagText() scans the
        // item again for each name. Names the item lacks are asked for too, so "not found" is
        // compared as well.
        const ItemMarkup markup(item);
        for (const QString& name : { u"title"_qs, u"link"_qs, u"guid"_qs, u"id"_qs,
                 u"content:encoded"_qs, u"content"_qs, u"description"_qs, u"dc:date"_qs,
                 u"pubDate"_qs, u"published"_qs, u"key"_qs, u"b"_qs }) {
            QCOMPARE(markup.tagText(name), detail::tagText(item, name));
        }
        // A tag's start is known from the one pass too; an item of very many tags, searched
        // as a whole, may hold anything.
        const bool many = item.count(u'<') > 4000;
        // False from mayHold() is the answer that matters: a caller may then skip the search, so
        // it must not be given for a start that is present. In an item with too many tags true is
        // expected even for an absent start, which costs a search but loses nothing.
        for (const QString& start :
            { u"media:"_qs, u"enclosure"_qs, u"title"_qs, u"\u212Aey"_qs }) {
            // The search includes the <, so the bare words in "media:content enclosure <media" do
            // not count as tags. Position 0 is a hit, hence the comparison with >= 0.
            const bool there = findMarkup(item, u'<' + start, 0) >= 0;
            QVERIFY2(markup.mayHold(start) == (there || many), qPrintable(start));
        }
    }

    // ---- attributes and pixel markers ----

    void attributes_data()
    {
        // The tags vary what the two readers could judge differently: quotes, spaces around =,
        // repeated names and names ending in another, like data-src. U+017F and U+212A match s and
        // k when case is ignored by Unicode's rules, and U+00A0 and U+0661 are a space and a digit
        // by Unicode but not by ASCII.
        QTest::addColumn<QString>("tag");
        const QStringList tags {
            u"<img src=\"https://i.example/a.jpg\">"_qs,
            u"<img data-src=\"a\" src=\"b\">"_qs,
            u"<img SRC = \"a\" >"_qs,
            u"<img src\n=\n\"a\">"_qs,
            u"<img src=''>"_qs,
            u"<img src=\"\" src='b'>"_qs,
            u"<img src=b src='c'>"_qs,
            u"<img src=\"unclosed>"_qs,
            u"<img src=\"a\" src=\"b\">"_qs,
            u"<img src='a\"b'>"_qs,
            u"<img src=\"a'b\">"_qs,
            u"<img srcset=\"x\" src=\"y\">"_qs,
            u"<img \u017Frc=\"long s\">"_qs,
            u"<link hre\u017F=\"x\" href=\"y\">"_qs,
            u"<guid isPerma\u212Aink=\"false\">"_qs,
            u"<guid ISPERMALINK='false'>"_qs,
            u"<link rel=alternate href=\"x\">"_qs,
            u"<link xml:base=\"https://b.example/\" href=\"x\">"_qs,
            u"<link href=\"中文\">"_qs,
            u"<a href=\"x\" href=\"y\">"_qs,
            u"<enclosure url=\"https://i.example/a.mp3\" type=\"audio/mpeg\"/>"_qs,
            u"<media:content url=\"data:image/gif;base64,R0\"/>"_qs,
            u"<img src=\"https://t.example/p.gif\" width=\"1\" height=\"1\">"_qs,
            u"<img width=1 height='10' src=\"x\">"_qs,
            u"<img style=\"width=1px\" data-width=\"1\" xwidth=1 width = '1'>"_qs,
            u"<img width=\"10\" height=\"1x\" src=\"y\">"_qs,
            u"<img width=\"1\"x height=\"2\">"_qs,
            u"<img width=1_ height=11>"_qs,
            u"<img width=\"1"_qs,
            u"width=1"_qs,
            u"data:image/png;base64,AAAA"_qs,
            u"<img WIDTH=\"1\">"_qs,
            u"<img width=\u00A01>"_qs,
            u"<img width=\"\u0661\">"_qs,
            u""_qs,
        };
        for (const QString& tag : tags) {
            QTest::newRow(qPrintable(tag)) << tag;
        }
    }
    void attributes()
    {
        QFETCH(QString, tag);
        // Each tag is asked for all nine names, so every row also covers attributes that are
        // absent or appear only as part of a longer name.
        for (const QString& name : { u"src"_qs, u"href"_qs, u"url"_qs, u"type"_qs, u"rel"_qs,
                 u"isPermaLink"_qs, u"xml:base"_qs, u"data-src"_qs, u"width"_qs }) {
            QCOMPARE(attrIn(tag, name), attrInByPattern(tag, name));
        }
        // Outside the loop because it judges the tag as a whole. Sizes such as 10, 1x and 1_ begin
        // with the digit 1, so both forms must agree on where a value ends.
        QCOMPARE(isTinyImage(tag), isTinyImageByPattern(tag));
    }
};

VT_TEST_GUILESS_MAIN(TestNewsForms)
#include "test_news_forms.moc"
