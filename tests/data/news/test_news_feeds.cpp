// Feeds as sites really write them, one small file per kind of fault: Chinese encodings and
// their labels, time zones, an entry's own title and links, entities, prefixed namespaces and
// pictures that are not on the web. Each file goes through the decoder and the parser as a
// fetched feed does.
#include "data/news/feed_parser.h"
#include "data/news/news_feed.h"
#include "data/news/news_http.h"
#include "features/news/news_list_controller.h"
#include "test_main.h"

#include <QFile>
#include <QtTest>

using namespace vt;

namespace {

// Returns the raw bytes of one sample. A file that cannot be opened gives a warning and an empty
// array, which fixtures() turns into a failure before it decodes anything.
QByteArray feedFile(const QString& name)
{
    QFile file(QStringLiteral(VT_NEWS_FEEDS) + u'/' + name);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("no fixture %s", qPrintable(name));
        return {};
    }
    return file.readAll();
}

// Going through UTC makes the expected text the same whatever zone the machine is set to. A
// missing date becomes an empty string, so a row can demand "no date" with QString().
QString utcText(const std::optional<QDateTime>& at)
{
    return at ? at->toUTC().toString(Qt::ISODate) : QString();
}

// Two of these characters, 镕 and 龘, lie outside the GB2312 table, so a decoder that took a gb2312
// label literally could not give this title back.
const QString kChinese = u"朱镕基龘€：国产芯片"_qs;

} // namespace

// fixtures() takes each row of fixtures_data() through reading, decoding and parsing, then
// compares the articles field by field. The two slots after it call the decoder and the picture
// rule directly with small values of their own.
class TestNewsFeeds : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An empty list in a column leaves that field unchecked.
    void fixtures_data()
    {
        // Rows are streamed by position in this order. The last six columns share one type, so a
        // list put in the wrong place still compiles and is simply compared with the wrong field.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<QStringList>("images");
        QTest::addColumn<QStringList>("summaries");
        QTest::addColumn<QStringList>("ids");
        // An empty list is not the same as a list holding QString(): the first skips the field,
        // the second demands one article whose field is blank.
        const QStringList none;
        const QString feedAddress = u"https://feeds.example/rss/feed.xml"_qs;

        // ---- encodings ----
        QTest::newRow("gb2312 label, GBK and GB18030 characters")
            << u"gb2312-label-gbk-text.xml"_qs << QByteArray("application/rss+xml") << QString()
            << QStringList { kChinese } << none << none << none << none << none;
        // The same file as the row above, now with a charset in the header; both ways must lead to
        // the same title.
        QTest::newRow("the header's x-gbk label")
            << u"gb2312-label-gbk-text.xml"_qs << QByteArray("text/xml; charset=x-gbk") << QString()
            << QStringList { kChinese } << none << none << none << none << none;
        QTest::newRow("GB_2312-80 label")
            << u"gb_2312-80-label.xml"_qs << QByteArray("text/xml") << QString()
            << QStringList { kChinese } << none << none << none << none << none;
        // Header and document both claim a GB encoding here, yet the bytes are UTF-8, so the bytes
        // have to outweigh two labels that agree with each other.
        QTest::newRow("gb2312 label on UTF-8 bytes")
            << u"gb2312-label-utf8-bytes.xml"_qs << QByteArray("text/xml; charset=csGB2312")
            << QString() << QStringList { kChinese } << none << none << none << none << none;
        // GB18030 writes the euro sign with two bytes, while the Windows code page for Chinese has
        // it as one. The single byte must come out as € and not as a replacement character.
        QTest::newRow("gbk label, the euro sign as one byte")
            << u"gbk-euro-byte.xml"_qs << QByteArray("text/xml") << QString()
            << QStringList { u"价格：€5，朱镕基"_qs } << none << none << none << none << none;
        // Neither header nor document names an encoding, so it has to be found from the bytes. The
        // summary is compared as well as the title.
        QTest::newRow("undeclared GBK")
            << u"undeclared-gbk.xml"_qs << QByteArray() << QString()
            << QStringList { u"国产开源桌面客户端发布新版本"_qs } << none << none << none
            << QStringList { u"这是一段摘要，介绍本次更新。"_qs } << none;
        // Japanese and Korean in their EUC forms are not read as Chinese.
        QTest::newRow("undeclared EUC-KR")
            << u"undeclared-euc-kr.xml"_qs << QByteArray() << QString()
            << QStringList { u"서울시 새 교통 정책 발표"_qs } << none << none << none
            << QStringList { u"서울시는 오늘 새로운 교통 정책을 발표했습니다. 전문가들은 이 정책이 "
                             u"도시 환경 개선에 큰 도움이 될 것이라고 말했습니다."_qs }
            << none;
        // The EUC encodings use the same high byte range as GBK, so such text can pass as
        // well-formed but meaningless Chinese. Valid byte pairs alone are therefore not enough to
        // choose GBK.
        QTest::newRow("undeclared EUC-JP")
            << u"undeclared-euc-jp.xml"_qs << QByteArray() << QString()
            << QStringList { u"東京都、新しい交通政策を発表"_qs } << none << none << none
            << QStringList { u"東京都は本日、新しい交通政策を発表しました。専門家は、都市環境の"
                             u"改善に大きく役立つだろうと述べています。"_qs }
            << none;
        // A byte order mark outranks the header: the charset says gbk, but the text must be read
        // as UTF-16.
        QTest::newRow("UTF-16 with its mark, over the header's label")
            << u"utf16le-bom.xml"_qs << QByteArray("text/xml; charset=gbk") << QString()
            << QStringList { kChinese } << none << none << none << none << none;
        QTest::newRow("UTF-16 big-endian without a mark")
            << u"utf16be-no-bom.xml"_qs << QByteArray() << QString() << QStringList { kChinese }
            << none << none << none << none << none;
        QTest::newRow("UTF-8 mark over a gbk declaration")
            << u"utf8-bom-gbk-label.xml"_qs << QByteArray() << QString() << QStringList { kChinese }
            << none << none << none << none << none;

        // ---- times: an explicit zone wins, China time only without one ----
        const QString same = u"2024-01-01T19:04:05Z"_qs;
        // The eighteen entries write their times in different ways, and all but the eleventh name
        // one instant: 19:04:05 UTC on 1 January is 03:04:05 on 2 January in China time. The list
        // is compared in order, so an entry added to the sample needs its date at the same
        // position here.
        QTest::newRow("zones") << u"zones.xml"_qs << QByteArray() << QString() << none << none
                               << QStringList { same, same, same, same, same, same, same, same,
                                      same, same, u"1999-12-31T23:00:00Z"_qs, same, same, same,
                                      same, same, same, same }
                               << none << none << none;

        // ---- the entry's own title, date, link and id ----
        QTest::newRow("atom source before the entry's own elements")
            << u"atom-source.xml"_qs << QByteArray() << QString()
            << QStringList { u"条目自己的标题"_qs } << QStringList { u"https://own.example/1"_qs }
            << QStringList { same } << none << none << QStringList { u"urn:entry-1"_qs };
        // Four titles also mean four articles, since fixtures() takes the expected count from the
        // longest list.
        QTest::newRow("a title inside another element is not the item's")
            << u"nested-title.xml"_qs << QByteArray() << QString()
            << QStringList { u"条目一"_qs, u"条目二"_qs, u"条目三"_qs, u"条目四"_qs } << none
            << none << none << none << none;
        // The third link is expected under base.example although the feed's address is on
        // feeds.example, so an xml:base outranks the address the feed came from.
        QTest::newRow("atom links: quotes, position, xml:base")
            << u"links.xml"_qs << QByteArray() << u"https://feeds.example/atom.xml"_qs << none
            << QStringList { u"https://a.example/alt"_qs, u"https://a.example/own"_qs,
                   u"https://base.example/blog/posts/3.html"_qs,
                   u"https://other.example/news/4.html"_qs }
            << none << none << none << none;
        // The third item has no usable link but still counts as an article, hence the blank entry.
        // The fourth is completed from feedAddress: its host is kept, while the /rss/ folder does
        // not appear in the result.
        QTest::newRow("rss links: permalink guids, relative to the feed")
            << u"rss-links.xml"_qs << QByteArray() << feedAddress << none
            << QStringList { u"https://a.example/p/1"_qs, u"https://a.example/p/2"_qs, QString(),
                   u"https://feeds.example/a/4.html"_qs }
            << none << none << none << none;

        // ---- entities: the HTML table, nothing a document declares ----
        QTest::newRow("entities")
            << u"entities.xml"_qs << QByteArray() << QString()
            << QStringList { u"Müller — Café… 中文 标题 中文 ½ &boom; &notanentity;"_qs } << none
            << none << none << QStringList { u"Grüße… “引号” © 2024"_qs } << none;

        // ---- prefixed namespaces ----
        QTest::newRow("RSS 1.0 with a prefix")
            << u"prefixed-rss1.xml"_qs << QByteArray() << QString()
            << QStringList { u"第一条"_qs, u"第二条"_qs }
            << QStringList { u"https://a.example/1"_qs, u"https://a.example/2"_qs }
            << QStringList { same, QString() } << none << none << none;
        // The prefix must not hide any of the four fields checked here: title, link, date and id.
        QTest::newRow("Atom with a prefix")
            << u"prefixed-atom.xml"_qs << QByteArray() << QString()
            << QStringList { u"原子条目"_qs } << QStringList { u"https://a.example/e1"_qs }
            << QStringList { same } << none << none << QStringList { u"urn:1"_qs };

        // ---- pictures from the web only ----
        QTest::newRow("pictures") << u"pictures.xml"_qs << QByteArray()
                                  << u"https://feeds.example/pics.xml"_qs << none << none << none
                                  << QStringList { QString(), QString(),
                                         u"https://feeds.example/img/3.jpg"_qs,
                                         u"https://i.example/4.jpg"_qs }
                                  << none << none;
    }
    void fixtures()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, address);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, links);
        QFETCH(QStringList, dates);
        QFETCH(QStringList, images);
        QFETCH(QStringList, summaries);
        QFETCH(QStringList, ids);
        const QByteArray bytes = feedFile(file);
        // Stops here when the sample is missing or empty; otherwise the row would fail later with
        // a misleading count of articles.
        QVERIFY(!bytes.isEmpty());
        const QString text = NewsHttp::decode(bytes, contentType);
        // U+FFFD is what a decoder puts in place of bytes it cannot read, so finding one means the
        // wrong encoding was chosen. The whole text becomes the failure message.
        QVERIFY2(!text.contains(QChar::ReplacementCharacter), qPrintable(text));
        // The feed description is the same in each row; what varies is the text and the address
        // against which relative links are completed.
        const QList<NewsArticle> articles
            = news::parseFeedXml(text, *newsFeedByKey(u"ithome"_qs), address);
        // Six parallel lists: the same index in each belongs to the same article. Comparing whole
        // lists also checks the order of the articles.
        QStringList gotTitles;
        QStringList gotLinks;
        QStringList gotDates;
        QStringList gotImages;
        QStringList gotSummaries;
        QStringList gotIds;
        for (const NewsArticle& a : articles) {
            gotTitles << a.title;
            gotLinks << a.link;
            gotDates << utcText(a.published);
            gotImages << a.image;
            gotSummaries << a.summary;
            gotIds << a.id;
        }
        // The longest list gives the number of articles. In the atom links row, links has four
        // entries and the rest are empty, so four are expected. Lists of different lengths in one
        // row cannot all match.
        const qsizetype expected = std::max({ titles.size(), links.size(), dates.size(),
            images.size(), summaries.size(), ids.size() });
        QCOMPARE(articles.size(), expected);
        // Without these guards an unchecked column would be compared as an empty list and fail as
        // soon as the feed has an article.
        if (!titles.isEmpty()) {
            QCOMPARE(gotTitles, titles);
        }
        if (!links.isEmpty()) {
            QCOMPARE(gotLinks, links);
        }
        if (!dates.isEmpty()) {
            QCOMPARE(gotDates, dates);
        }
        if (!images.isEmpty()) {
            QCOMPARE(gotImages, images);
        }
        if (!summaries.isEmpty()) {
            QCOMPARE(gotSummaries, summaries);
        }
        if (!ids.isEmpty()) {
            QCOMPARE(gotIds, ids);
        }
    }

    // Latin text without a label stays UTF-8 (with its one broken byte), never GBK.
    void undeclaredLatinIsNotGuessedAsChinese()
    {
        // The literal is split after \xDC because a hex escape takes as many hex digits as follow,
        // and the b and e of "ber" are hex digits too.
        const QByteArray latin = "<rss><item><title>Caf\xE9 \xDC"
                                 "ber</title></item></rss>";
        // Each of the two high bytes becomes one U+FFFD and the letters after them survive. Read
        // as GBK, 0xDC and the b would have merged into one character.
        QCOMPARE(NewsHttp::decode(latin, {}),
            u"<rss><item><title>Caf\uFFFD \uFFFDber</title></item></rss>"_qs);
        // With a label the same bytes are readable: 0xE9 is é and 0xDC is Ü.
        QCOMPARE(NewsHttp::decode(latin, "text/xml; charset=latin1"),
            u"<rss><item><title>Café Über</title></item></rss>"_qs);
    }

    // A picture that is not on the web is never shown, also from a cover found earlier.
    void picturesShownFromTheWebOnly()
    {
        NewsArticle a;
        a.id = u"1"_qs;
        a.image = u"file:///etc/passwd"_qs;
        QCOMPARE(newsImageOf(a, {}), QString());
        // The article's own picture is cleared so that the covers, keyed by article id, are
        // consulted.
        a.image.clear();
        QCOMPARE(newsImageOf(a, { { u"1"_qs, u"file:///tmp/x.jpg"_qs } }), QString());
        // The scheme is recognised in capitals too, and the address is returned as written, not
        // lowercased.
        QCOMPARE(newsImageOf(a, { { u"1"_qs, u"HTTPS://i.example/x.jpg"_qs } }),
            u"HTTPS://i.example/x.jpg"_qs);
    }
};

VT_TEST_GUILESS_MAIN(TestNewsFeeds)
#include "test_news_feeds.moc"
