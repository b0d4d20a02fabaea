// Sample news feeds and article pages, written for the project. Each feed has its own form,
// so the reader meets every shape it reads: RSS 2.0 with content:encoded in CDATA and
// media:content, RSS 1.0 (RDF) with dc:date, Atom with alternate and self links, RFC 822
// dates with numeric offsets and zone names, ISO 8601 with and without a zone, escaped
// markup, tracking parameters, pictures by enclosure, inline, lazy-loaded or on the page.
#include "demo_news.h"

#include <QLocale>

namespace vt::test {

namespace {

// Selects both the item markup and the enclosing document in feed(), so a new form needs a case in
// both switches.
enum class Form { rss2, rdf, atom };

struct FeedInfo {
    const char* key;
    const char* title;
    Form form;
};

// A row's position is the feed's index, from which feed() and coverName() work out headlines,
// dates and covers, so moving a row changes what the feeds contain. The Atom rows are named again
// in answer(), which picks the content type by key, so a change of form here must be made there
// too.
constexpr FeedInfo kFeeds[] = {
    { "ithome", "IT之家（演示）", Form::rss2 },
    { "sspai", "少数派（演示）", Form::atom },
    { "ifanr", "爱范儿（演示）", Form::rss2 },
    { "geekpark", "极客公园（演示）", Form::rss2 },
    { "tmtpost", "钛媒体（演示）", Form::atom },
    { "jiemian", "界面新闻（演示）", Form::rdf },
    { "solidot", "Solidot（演示）", Form::rdf },
    { "cnbeta", "cnBeta（演示）", Form::rss2 },
    { "qbitai", "量子位（演示）", Form::rss2 },
    { "infoq", "InfoQ（演示）", Form::atom },
    { "appinn", "小众软件（演示）", Form::rss2 },
    { "corvane", "Corvane (demo)", Form::atom },
};

// Headline stems; each feed takes its own run of them.
constexpr const char* kHeadlines[] = {
    "开源桌面客户端发布新版本，启动更快",
    "国产编译器项目加入 C++20 协程支持",
    "一款本地优先的笔记应用开放同步协议",
    "小型开发板社区推出低功耗传感器套件",
    "数据库团队分享 SQLite 在桌面端的经验",
    "浏览器引擎更新：图片解码改在后台线程",
    "演示：如何为 RSS 阅读器写解析测试",
    "键盘爱好者自制的分体键盘开源了固件",
    "开发者大会议程公布，主题聚焦可访问性",
    "云服务商下调对象存储价格 & 推出新区域",
    "“离线优先”的设计原则在移动端的实践",
    "研究人员展示更省电的视频编码参数",
    "Linux 桌面环境改进高分屏缩放",
    "游戏引擎社区发布 2D 工具链更新",
    "隐私工具箱：在本地完成照片去重",
    "播客：一个团队如何维护十年的老项目",
    "电子墨水屏设备支持更多文档格式",
    "命令行工具推荐：十款提高效率的小程序",
    "开源字体项目新增两千个常用汉字",
    "天文爱好者用树莓派拍到清晰月面",
    "The week in open source: release notes roundup",
    "A field guide to testing network code on loopback",
    "Notes on writing parsers that never block the UI",
    "Small teams, long-lived desktop apps: lessons",
};
// There are 24 headlines, a multiple of kCoverCount (8), so a headline keeps the same cover in
// whichever feed it appears. A count that isn't a multiple of 8 would break that pairing.
constexpr int kHeadlineCount = int(sizeof(kHeadlines) / sizeof(kHeadlines[0]));

QString esc(const QString& s)
{
    return s.toHtmlEscaped();
}

// Shifts the clock by hand and appends the zone as plain text, so 20:00 UTC becomes 04:00 of the
// next day for +0800 or CST. Any zone other than GMT is treated as China time. The C locale keeps
// day and month names in English whatever the machine's settings.
QString rfc822(const QDateTime& at, const QString& zone)
{
    const QLocale c = QLocale::c();
    // Written in the zone it names: +0800 and CST are China time, GMT is UTC.
    const int offset = zone == u"GMT" ? 0 : 8 * 3600;
    const QDateTime local = at.toUTC().addSecs(offset);
    return c.toString(local, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) + zone;
}

// The conversion to UTC makes Qt::ISODate end the text with Z.
QString isoWithZone(const QDateTime& at)
{
    return at.toUTC().toString(Qt::ISODate);
}

// The text has no zone mark, so a reader has to assume China time; taken as UTC it would be eight
// hours ahead.
QString isoChina(const QDateTime& at)
{
    return at.toUTC().addSecs(8 * 3600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

QStringList DemoNews::keys()
{
    QStringList out;
    for (const FeedInfo& f : kFeeds) {
        out << QString::fromLatin1(f.key);
    }
    return out;
}

QString DemoNews::feedPath(const QString& key)
{
    return QStringLiteral("/news/feeds/") + key + QStringLiteral(".xml");
}

QString DemoNews::articlePath(const QString& key, int n)
{
    return QStringLiteral("/news/a/%1/%2.html").arg(key).arg(n);
}

QString DemoNews::coverName(const QString& key, int n)
{
    // An unknown key gives -1, raised here to 0, so it gets the first feed's covers.
    const int index = int(std::max<qsizetype>(keys().indexOf(key), 0));
    // feed() picks the headline with the same index * 5 + n - 1, so the two must change together.
    // For tmtpost (index 4) and item 3, 22 % 8 + 1 gives news-7.jpg.
    return QStringLiteral("news-%1.jpg").arg((index * 5 + n - 1) % kCoverCount + 1);
}

QByteArray DemoNews::feed(const QString& key) const
{
    int index = -1;
    for (int i = 0; i < int(std::size(kFeeds)); ++i) {
        if (key == QLatin1String(kFeeds[i].key)) {
            index = i;
        }
    }
    // An unknown key gives an empty document, which answer() turns into nullopt.
    if (index < 0) {
        return {};
    }
    const FeedInfo& info = kFeeds[index];
    const QString media = m_base + QStringLiteral("/demo/media/");
    QString items;
    // Item 1 is the newest and each later one is 90 minutes older. Item 3 of the feed at index 2
    // lies 10800 + 840 + 60 = 11700 seconds before m_now. The largest feed shift, 77 minutes,
    // stays under 90, so no two items share a time.
    for (int n = 1; n <= kItemsPerFeed; ++n) {
        // Feeds start five headlines apart and take eight, so neighbours share three. The feed at
        // index 4 starts at 20 and wraps to 0 at its fifth item.
        const QString title = QString::fromUtf8(kHeadlines[(index * 5 + n - 1) % kHeadlineCount]);
        // Items of a feed are some hours apart; feeds are a few minutes apart.
        const QDateTime at = m_now.addSecs(-(n - 1) * 5400 - index * 420 - 60);
        const QString page = m_base + articlePath(key, n);
        // Used by the RSS 2.0 items only; RDF and Atom link to the plain page. The & signs must go
        // through esc() before they enter the XML.
        const QString tracked = page + QStringLiteral("?utm_source=rss&utm_medium=feed&from=rss");
        // The second link is root-relative, so the reader has to resolve it; on item 1 it wraps
        // round to item 8. The multi-argument arg() fills all places in one pass, so a percent
        // sign inside a value isn't taken for a place.
        const QString body
            = QStringLiteral("<p>%1。这是为演示写的正文摘要，第 %2 条，来自 %3。</p>"
                             "<p>更多细节见 <a href=\"%4\">原文</a>，"
                             "或相关的 <a href=\"/news/a/%5/%6.html\">上一篇</a>。</p>")
                  .arg(title, QString::number(n), QString::fromUtf8(info.title), page, key,
                      QString::number(n == 1 ? kItemsPerFeed : n - 1));
        switch (info.form) {
        case Form::rss2: {
            // Dates alternate between a numeric offset, the CST name and GMT.
            const QString zone = n % 3 == 0 ? u"GMT"_qs : (n % 3 == 1 ? u"+0800"_qs : u"CST"_qs);
            // Items 1 and 5 use media:content, 2 and 6 an enclosure, 3 and 7 an inline image.
            // Items 4 and 8 have no picture in the feed, only the og:image of their page.
            QString picture;
            if (n % 4 == 1) {
                picture = QStringLiteral("<media:content url=\"%1\" medium=\"image\"/>")
                              .arg(media + coverName(key, n));
            } else if (n % 4 == 2) {
                picture = QStringLiteral("<enclosure url=\"%1\" type=\"image/jpeg\" length=\"1\"/>")
                              .arg(media + coverName(key, n));
            }
            // The 1x1 pixel stands before the cover, so a reader that takes the first image gets
            // the wrong one.
            const QString content = n % 4 == 3
                ? QStringLiteral("<img src=\"%1\" width=\"1\" height=\"1\"/><img src=\"%2\"/>")
                        .arg(m_base + QStringLiteral("/news/pixel.gif"), media + coverName(key, n))
                    + body
                : body;
            // The guid, such as ithome-3, doesn't depend on the tracked link. The description
            // carries the markup escaped, while the CDATA block takes it raw and so must not
            // contain its own end mark.
            items += QStringLiteral("<item>\n<title>%1</title>\n<link>%2</link>\n"
                                    "<guid isPermaLink=\"false\">%3-%4</guid>\n"
                                    "<pubDate>%5</pubDate>\n%6\n"
                                    "<description>%7</description>\n"
                                    "<content:encoded><![CDATA[%8]]></content:encoded>\n"
                                    "</item>\n")
                         .arg(esc(title), esc(tracked), key, QString::number(n), rfc822(at, zone),
                             picture, esc(body), content);
            break;
        }
        // The plain page address fills both rdf:about and link, since tracking parameters would
        // become part of the id.
        case Form::rdf:
            // No guid: the link is the id. Dates in dc:date, China time without a zone on
            // odd items.
            items += QStringLiteral("<item rdf:about=\"%1\">\n<title>%2</title>\n"
                                    "<link>%1</link>\n<dc:date>%3</dc:date>\n"
                                    "<description>%4</description>\n</item>\n")
                         .arg(esc(page), esc(title), n % 2 == 1 ? isoChina(at) : isoWithZone(at),
                             esc(body));
            break;
        // The self link comes first and its .atom address isn't served by answer(), so a reader
        // must choose by rel to reach the page.
        case Form::atom:
            items += QStringLiteral("<entry>\n<title type=\"html\">%1</title>\n"
                                    "<link rel=\"self\" href=\"%2.atom\"/>\n"
                                    "<link rel=\"alternate\" type=\"text/html\" href=\"%2\"/>\n"
                                    "<id>tag:demo.vantorell,2026:%3/%4</id>\n"
                                    "<published>%5</published>\n<updated>%5</updated>\n"
                                    "<summary type=\"html\">%6</summary>\n</entry>\n")
                         .arg(esc(title), esc(page), key, QString::number(n), isoWithZone(at),
                             esc(body));
            break;
        }
    }
    QString doc;
    // Each root element must declare the prefixes its items use, or the XML won't parse with
    // namespaces. RSS 2.0 items go inside the channel, RDF items beside it.
    switch (info.form) {
    case Form::rss2:
        doc = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<rss version=\"2.0\" "
                             "xmlns:content=\"http://purl.org/rss/1.0/modules/content/\" "
                             "xmlns:media=\"http://search.yahoo.com/mrss/\">\n<channel>\n"
                             "<title>%1</title>\n<link>%2</link>\n%3</channel>\n</rss>\n")
                  .arg(esc(QString::fromUtf8(info.title)), m_base, items);
        break;
    case Form::rdf:
        doc = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
                             "xmlns=\"http://purl.org/rss/1.0/\" "
                             "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                             "<channel rdf:about=\"%2\">\n<title>%1</title>\n<link>%2</link>\n"
                             "</channel>\n%3</rdf:RDF>\n")
                  .arg(esc(QString::fromUtf8(info.title)), m_base, items);
        break;
    case Form::atom:
        doc = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                             "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n"
                             "<title>%1</title>\n<id>%2</id>\n%3</feed>\n")
                  .arg(esc(QString::fromUtf8(info.title)), m_base + feedPath(key), items);
        break;
    }
    // The bytes must be UTF-8 to match the encoding declared in each XML header.
    return doc.toUtf8();
}

QByteArray DemoNews::articlePage(const QString& key, int n) const
{
    // The lower bound also catches a page name that isn't a number, which answer() passes on as 0.
    if (!keys().contains(key) || n < 1 || n > kItemsPerFeed) {
        return {};
    }
    // Four kinds of page: an Open Graph picture (relative), a Twitter picture only, a
    // lazy-loaded content picture behind a logo, and none at all.
    QString head;
    QString body = QStringLiteral("<p>演示文章正文。</p>");
    switch (n % 4) {
    // Three steps up from "/news/a/<key>/" reach the root, so this resolves only against the
    // page's own address.
    case 0:
        head = QStringLiteral("<meta property=\"og:image\" content=\"../../../demo/media/%1\">")
                   .arg(coverName(key, n));
        break;
    case 1:
        head = QStringLiteral("<meta name=\"twitter:image\" content=\"%1/demo/media/%2\">")
                   .arg(m_base, coverName(key, n));
        break;
    // The logo comes first, and the cover is in src while data-src names another picture.
    case 2:
        body += QStringLiteral("<img src=\"/news/logo.png\" width=\"120\" height=\"40\">"
                               "<img src=\"%1\" data-src=\"//127.0.0.1/never.gif\" width=\"800\" "
                               "height=\"600\">")
                    .arg(m_base + QStringLiteral("/demo/media/") + coverName(key, n));
        break;
    // Items 3 and 7 have no picture on the page; only the RSS 2.0 feeds show one for them, inline.
    default:
        break;
    }
    return QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\">%1"
                          "<title>%2 %3</title></head><body>%4</body></html>")
        .arg(head, key, QString::number(n), body)
        .toUtf8();
}

std::optional<ScriptedReply> DemoNews::answer(const RecordedRequest& request) const
{
    if (request.method != "GET") {
        return std::nullopt;
    }
    // "/news/feeds/ithome.xml" gives three parts and "/news/a/ithome/3.html" four, which tells the
    // two kinds apart.
    const QStringList parts = request.path.split(u'/', Qt::SkipEmptyParts);
    ScriptedReply reply;
    if (parts.size() == 3 && parts[1] == u"feeds" && parts[2].endsWith(u".xml")) {
        reply.body = feed(parts[2].chopped(4));
        // These prefixes must match the Atom rows of kFeeds. An unknown key that happens to match
        // has an empty body and is dropped below.
        reply.contentType = parts[2].startsWith(u"sspai") || parts[2].startsWith(u"tmtpost")
                || parts[2].startsWith(u"infoq") || parts[2].startsWith(u"corvane")
            ? "application/atom+xml; charset=utf-8"
            : "application/rss+xml; charset=utf-8";
    } else if (parts.size() == 4 && parts[1] == u"a" && parts[3].endsWith(u".html")) {
        reply.body = articlePage(parts[2], parts[3].chopped(5).toInt());
        reply.contentType = "text/html; charset=utf-8";
    }
    // Covers unmatched paths as well as unknown keys and item numbers out of range.
    if (reply.body.isEmpty()) {
        return std::nullopt;
    }
    return reply;
}

} // namespace vt::test
