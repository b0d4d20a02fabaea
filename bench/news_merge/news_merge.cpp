// Twelve feeds of 200 items each, parsed and merged from memory, beside a bare
// QXmlStreamReader pass over the same bytes that only collects titles and links. The
// "ratio" counter of BM_ParseAndMergeVersusReader is the figure to watch (goal: at most 2).
// BM_HostileVersusOrdinary parses nine feeds of one 2 MB body built on the patterns that once
// made the parser slow (entities and list items, in the text and in CDATA, nested blocks,
// anchors, scripts, a long article) beside an ordinary 2 MB feed; its "worst" counter is the
// slowest hostile feed's time over the ordinary one's (goal: at most 2).
// Under bench/instructions.sh the two sides of the ratio are counted as "ours" and "reader"
// (for example: bench/instructions.sh --ratio ours reader -- build/bin/news_merge
// --benchmark_filter=Versus).
#include "../store_common/instructions.h"
#include "data/news/feed_parser.h"
#include "data/news/news_feed.h"
#include "data/repo/news_repository.h"

#include <QElapsedTimer>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace vt;
using vt::bench::Counted;
using vt::bench::dumpCounted;

namespace {

// A fixed count under callgrind (VT_BENCH_ITERATIONS), else as many as the library picks.
void fixedUnderCallgrind(benchmark::internal::Benchmark* b)
{
    if (qEnvironmentVariableIsSet("VT_BENCH_ITERATIONS")) {
        b->Iterations(vt::bench::iterations(5));
    }
}

QString feedText(int feed)
{
    QString items;
    for (int i = 0; i < 200; ++i) {
        const QString link
            = QStringLiteral("https://news%1.example/2024/01/%2.html").arg(feed).arg(i);
        items += QStringLiteral(
            "<item><title>第 %1 条：开源项目发布新版本 &amp; 性能改进</title>"
            "<link>%2?utm_source=rss&amp;utm_medium=feed&amp;id=%1</link>"
            "<guid isPermaLink=\"false\">feed%3-%1</guid>"
            "<pubDate>Tue, 02 Jan 2024 %4:%5:00 +0800</pubDate>"
            "<description><![CDATA[<p>这是一段摘要，介绍本次更新的内容与背景。"
            "The release brings faster start-up, smaller memory use and many fixes.</p>"
            "<p>更多细节见 <a href=\"%2\">原文</a>。</p>]]></description>"
            "<content:encoded><![CDATA[<p>正文第一段，讲述发布的细节。</p>"
            "<img src=\"https://img.example/%3/%1.jpg\" width=\"640\" height=\"360\">"
            "<ul><li>启动更快</li><li>内存更少</li></ul><p>正文第二段。</p>]]>"
            "</content:encoded></item>\n")
                     .arg(i)
                     .arg(link)
                     .arg(feed)
                     .arg(i % 24, 2, 10, QLatin1Char('0'))
                     .arg(i % 60, 2, 10, QLatin1Char('0'));
    }
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\" "
                          "xmlns:content=\"http://purl.org/rss/1.0/modules/content/\">"
                          "<channel><title>Feed</title>")
        + items + QStringLiteral("</channel></rss>");
}

const QList<QString>& feeds()
{
    static const QList<QString> texts = [] {
        QList<QString> out;
        for (int i = 0; i < 12; ++i) {
            out << feedText(i);
        }
        return out;
    }();
    return texts;
}

qsizetype parseAndMerge()
{
    QList<NewsArticle> all;
    for (int i = 0; i < 12; ++i) {
        all += news::parseFeedXml(feeds()[i], newsFeeds()[i]);
    }
    return NewsRepository::merge(all).size();
}

qsizetype bareReader()
{
    qsizetype n = 0;
    for (const QString& text : feeds()) {
        QXmlStreamReader reader(text);
        QStringList titles;
        QStringList links;
        bool inItem = false;
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement()) {
                if (reader.name() == u"item") {
                    inItem = true;
                } else if (inItem && reader.name() == u"title") {
                    titles << reader.readElementText();
                } else if (inItem && reader.name() == u"link") {
                    links << reader.readElementText();
                }
            } else if (reader.isEndElement() && reader.name() == u"item") {
                inItem = false;
            }
        }
        n += titles.size() + links.size();
    }
    return n;
}

void BM_ParseAndMerge(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(parseAndMerge());
    }
}
BENCHMARK(BM_ParseAndMerge)->Unit(benchmark::kMillisecond);

void BM_BareXmlReader(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(bareReader());
    }
}
BENCHMARK(BM_BareXmlReader)->Unit(benchmark::kMillisecond);

// Both in the same iterations, so the ratio is of one run on one machine state.
void BM_ParseAndMergeVersusReader(benchmark::State& state)
{
    qint64 ours = 0;
    qint64 reader = 0;
    feeds(); // built outside the counts
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        {
            const Counted counted;
            benchmark::DoNotOptimize(parseAndMerge());
        }
        ours += t.nsecsElapsed();
        dumpCounted("ours");
        t.restart();
        {
            const Counted counted;
            benchmark::DoNotOptimize(bareReader());
        }
        reader += t.nsecsElapsed();
        dumpCounted("reader");
    }
    state.counters["ratio"] = reader > 0 ? double(ours) / double(reader) : 0.0;
}
BENCHMARK(BM_ParseAndMergeVersusReader)->Unit(benchmark::kMillisecond)->Apply(fixedUnderCallgrind);

constexpr qsizetype kTwoMegabytes = 2 * 1024 * 1024;

// Feeds of about 2 MB of UTF-8, the most the reader takes of a body.
QString rssOf(const QString& items)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\">"
                          "<channel><title>Feed</title>")
        + items + QStringLiteral("</channel></rss>");
}

const QString& ordinaryBody()
{
    static const QString text = [] {
        const QString one = feedText(0);
        QString items;
        const qsizetype start = one.indexOf(u"<item>");
        const qsizetype end = one.lastIndexOf(u"</channel>");
        const QString block = one.mid(start, end - start);
        const qsizetype blockBytes = block.toUtf8().size();
        for (qsizetype bytes = 0; bytes + blockBytes <= kTwoMegabytes; bytes += blockBytes) {
            items += QString(block).replace(u"feed0-"_qs, u"f"_qs + QString::number(bytes) + u'-');
        }
        return rssOf(items);
    }();
    return text;
}

// One item whose body is `body`, filled to about 2 MB by repeating `unit` between `head` and
// `tail`.
QString bodyFeed(const QString& head, const QString& unit, const QString& tail)
{
    const qsizetype room = kTwoMegabytes - head.size() - tail.size() - 256;
    return rssOf(QStringLiteral("<item><title>t</title><guid>g</guid>"
                                "<link>https://a.example/self</link><description>")
        + head + QString(unit).repeated(std::max<qsizetype>(room / unit.size(), 1)) + tail
        + QStringLiteral("</description></item>"));
}

// Bodies built on the patterns that once made the parser slow: a title, a well-formed
// description and CDATA bodies of 2 MB.
struct Hostile {
    const char* name;
    QString text;
};

const QList<Hostile>& hostileBodies()
{
    static const QList<Hostile> bodies = [] {
        QList<Hostile> out;
        // "& " repeated, then one ";", in a title: every "&" once began a search for ";".
        out.append({ "ampersands",
            rssOf(QStringLiteral("<item><title>")
                + QString(QStringLiteral("& ")).repeated(kTwoMegabytes / 2 - 64)
                + QStringLiteral(";</title><guid>g</guid></item>")) });
        // "&lt;li " repeated in a well-formed description: every "<li" once began a search
        // for ">".
        out.append({ "listItems", bodyFeed({}, QStringLiteral("&lt;li "), {}) });
        const QString open = QStringLiteral("<![CDATA[");
        const QString close = QStringLiteral("]]>");
        out.append({ "cdataAmpersands", bodyFeed(open, QStringLiteral("& "), close) });
        out.append({ "cdataListItems", bodyFeed(open, QStringLiteral("<li "), close) });
        out.append({ "nestedDivs",
            bodyFeed(open + QStringLiteral("<div>").repeated(10000),
                QStringLiteral("开源桌面客户端发布新版本 "),
                QStringLiteral("</div>").repeated(10000) + close) });
        out.append({ "bulkEntities",
            bodyFeed(open, QStringLiteral("&amp;&lt;&gt;&quot;&hellip;&#x4E2D;&#25991;"), close) });
        out.append({ "selfLinks",
            bodyFeed(open,
                QStringLiteral("<a href=\"https://a.example/self?utm_source=x\">原文</a> "),
                close) });
        out.append({ "openScripts", bodyFeed(open, QStringLiteral("<script>a"), close) });
        out.append({ "longArticle",
            bodyFeed(open,
                QStringLiteral("<p>正文一段，讲述发布的细节与背景 &amp; 影响。<br/>"
                               "The release brings faster start-up and many fixes.</p>"),
                close) });
        return out;
    }();
    return bodies;
}

qsizetype parseOne(const QString& text)
{
    return news::parseFeedXml(text, newsFeeds()[0]).size();
}

void BM_HostileVersusOrdinary(benchmark::State& state)
{
    const QList<Hostile>& bodies = hostileBodies();
    qint64 ordinary = 0;
    QList<qint64> hostile(bodies.size(), 0);
    // Built outside the counts.
    ordinaryBody();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        {
            const Counted counted;
            benchmark::DoNotOptimize(parseOne(ordinaryBody()));
        }
        dumpCounted("ordinary");
        ordinary += t.nsecsElapsed();
        for (qsizetype i = 0; i < bodies.size(); ++i) {
            t.restart();
            {
                const Counted counted;
                benchmark::DoNotOptimize(parseOne(bodies[i].text));
            }
            dumpCounted(bodies[i].name);
            hostile[i] += t.nsecsElapsed();
        }
    }
    const double base = ordinary > 0 ? double(ordinary) : 1.0;
    qint64 worst = 0;
    for (qsizetype i = 0; i < bodies.size(); ++i) {
        state.counters[bodies[i].name] = double(hostile[i]) / base;
        worst = std::max(worst, hostile[i]);
    }
    state.counters["worst"] = double(worst) / base;
}
BENCHMARK(BM_HostileVersusOrdinary)->Unit(benchmark::kMillisecond)->Apply(fixedUnderCallgrind);

} // namespace

BENCHMARK_MAIN();
