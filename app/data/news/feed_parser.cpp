// RSS 2.0, RSS 1.0 and Atom documents read into articles.
#include "data/news/feed_scan.h"

#include "core/util/web_url.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

#include <array>

namespace vt::news {

namespace {

constexpr qsizetype kSummaryLimit = 1000;

QString firstNotEmpty(std::initializer_list<QString> list)
{
    for (const QString& s : list) {
        const QString t = s.trimmed();
        if (!t.isEmpty()) {
            return t;
        }
    }
    return {};
}

// The item without its <source> elements: the title, date, links and id of the feed an
// entry was copied from are not the entry's own.
QString withoutSources(const QString& item)
{
    if (findMarkup(item, u"<source", 0) < 0) {
        return item;
    }
    QString out;
    qsizetype copied = 0;
    scanElements(item, { u"source"_qs }, Opening::boundary, [&](const Element& e) {
        out += QStringView(item).mid(copied, e.start - copied);
        copied = e.end;
        return true;
    });
    if (copied == 0) {
        return item;
    }
    out += QStringView(item).mid(copied);
    return out;
}

// The article's page: the RSS <link> text; else the first Atom link that is an alternate
// (rel "alternate" in either quotes, or no rel at all); else a <guid> that is a permalink
// (RSS 2.0: unless isPermaLink="false") and a web address; else the first link's href.
// Relative addresses are resolved against the xml:base in force.
QString pageLink(const QString& item, const ItemMarkup& markup, const QUrl& base)
{
    const QString text = plain(markup.tagText(u"link"));
    if (!text.isEmpty()) {
        return resolved(text, base);
    }
    QString alternate;
    QString first;
    scanTags(item, u"link"_qs, [&](QStringView tag) {
        const QString href = detail::unescape(attrIn(tag, u"href"_qs)).trimmed();
        if (href.isEmpty()) {
            return true;
        }
        const QString address = resolved(href, baseOf(base, tag));
        if (first.isEmpty()) {
            first = address;
        }
        const QString rel = detail::unescape(attrIn(tag, u"rel"_qs)).trimmed().toLower();
        if (rel.isEmpty() || rel.startsWith(u"alternate")) {
            alternate = address;
            return false;
        }
        return true;
    });
    if (!alternate.isEmpty()) {
        return alternate;
    }
    QString guidTag;
    scanTags(item, u"guid"_qs, [&](QStringView tag) {
        guidTag = tag.toString();
        return false;
    });
    if (!guidTag.isEmpty()
        && detail::unescape(attrIn(guidTag, u"isPermaLink"_qs)).trimmed().toLower() != u"false") {
        const QString guid = webUrlOrEmpty(plain(markup.tagText(u"guid")));
        if (!guid.isEmpty()) {
            return guid;
        }
    }
    return first;
}

std::optional<NewsArticle> parseItem(
    const QString& whole, const QUrl& base, const NewsFeed& feed, detail::Instants& instants)
{
    // The tags of the whole item serve it as it is when none is a <source>, as nearly always.
    const ItemMarkup wholeMarkup(whole);
    const QString item = wholeMarkup.mayHold(u"source") ? withoutSources(whole) : whole;
    std::optional<ItemMarkup> ownMarkup;
    if (!item.isSharedWith(whole)) {
        ownMarkup.emplace(item);
    }
    const ItemMarkup& markup = ownMarkup ? *ownMarkup : wholeMarkup;
    NewsArticle a;
    a.title = plain(markup.ownTagText(u"title"));
    if (a.title.isEmpty()) {
        return std::nullopt;
    }
    a.link = detail::normalizeLink(pageLink(item, markup, base));

    const QString encoded = markup.tagText(u"content:encoded");
    QString body;
    bool bodyIsEncoded = false;
    for (const QStringView name : { u"", u"description", u"content", u"summary" }) {
        const QString t = (name.isEmpty() ? encoded : markup.tagText(name)).trimmed();
        if (!t.isEmpty()) {
            body = cdata(t);
            bodyIsEncoded = name.isEmpty();
            break;
        }
    }
    a.summary = detail::htmlSummary(body, a.link, kSummaryLimit);

    // Most items name no picture of their own: their tags say so without a search.
    QString image
        = markup.mayHold(u"media:") || markup.mayHold(u"enclosure") ? mediaUrl(item) : QString();
    // The body read from content:encoded differs from its CDATA only by blanks at its ends,
    // which hold no picture.
    if (image.isEmpty() && bodyIsEncoded) {
        image = firstImageUrl(body);
    }
    // Pictures are shown from the web only.
    a.image = webUrlOrEmpty(resolved(image, base));

    for (const QString& name : { u"pubDate"_qs, u"published"_qs, u"updated"_qs, u"dc:date"_qs }) {
        a.published = detail::parseDate(markup.tagText(name), &instants);
        if (a.published) {
            break;
        }
    }

    a.id = plain(markup.tagText(u"guid"));
    if (a.id.isEmpty()) {
        a.id = firstNotEmpty({ plain(markup.tagText(u"id")), a.link });
    }
    if (a.id.isEmpty()) {
        return std::nullopt;
    }
    a.source = feed.key;
    return a;
}

// The namespaces of the feed formats' own elements.
bool isFeedNamespace(QStringView uri)
{
    static constexpr QStringView known[] = { u"http://www.w3.org/2005/Atom",
        u"http://purl.org/atom/ns#", u"http://purl.org/rss/1.0/",
        u"http://my.netscape.com/rdf/simple/0.9/", u"http://backend.userland.com/rss2" };
    for (const QStringView k : known) {
        if (uri.trimmed() == k) {
            return true;
        }
    }
    return false;
}

// The document with the prefixes of the feed formats' namespaces taken off its tags
// ("<rss:item>", "</atom:entry>") when its items or entries carry one; an RSS 2.0 feed whose
// channel holds an "atom:link" stays as it is.
QString withoutFeedPrefixes(const QString& text)
{
    // Each declaration `xmlns:P = "uri"` (or in single quotes) in order, read where its
    // "xmlns:" stands; the next search starts after it.
    QSet<QString> bound;
    const QStringView t(text);
    const auto isNameStart = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_';
    };
    const auto skipSpaces = [&t](qsizetype i) {
        while (i < t.size() && isPcreSpace(t[i])) {
            ++i;
        }
        return i;
    };
    for (qsizetype from = 0;;) {
        const qsizetype at = t.indexOf(u"xmlns:", from);
        if (at < 0) {
            break;
        }
        from = at + 1;
        const qsizetype name = at + 6;
        if (name >= t.size() || !isNameStart(t[name])) {
            continue;
        }
        qsizetype i = name + 1;
        while (i < t.size() && (isAsciiWord(t[i]) || t[i] == u'.' || t[i] == u'-')) {
            ++i;
        }
        const qsizetype nameEnd = i;
        i = skipSpaces(i);
        if (i >= t.size() || t[i] != u'=') {
            continue;
        }
        i = skipSpaces(i + 1);
        if (i >= t.size() || (t[i] != u'"' && t[i] != u'\'')) {
            continue;
        }
        const qsizetype close = t.indexOf(t[i], i + 1);
        if (close < 0) {
            continue;
        }
        if (isFeedNamespace(t.mid(i + 1, close - i - 1))) {
            bound.insert(t.mid(name, nameEnd - name).toString());
        }
        from = close + 1;
    }
    if (bound.isEmpty()) {
        return text;
    }
    // The prefix of the tag name at `at` (after "<" or "</") when it is one of `among`: its
    // length, else 0. A name ends before the next "<", so the names looked at never overlap.
    const auto prefixAt = [&text](qsizetype name, const QSet<QString>& among) -> qsizetype {
        qsizetype i = name;
        while (i < text.size() && (isAsciiWord(text[i]) || text[i] == u'.' || text[i] == u'-')) {
            ++i;
        }
        if (i == name || i >= text.size() || text[i] != u':'
            || !among.contains(QStringView(text).mid(name, i - name).toString())) {
            return 0;
        }
        return i - name;
    };
    const auto nameStart = [&text](qsizetype at) {
        return at + 1 < text.size() && text[at + 1] == u'/' ? at + 2 : at + 1;
    };
    // Only prefixes that items or entries carry.
    QSet<QString> used;
    for (qsizetype at = text.indexOf(u'<'); at >= 0; at = text.indexOf(u'<', at + 1)) {
        const qsizetype name = at + 1;
        const qsizetype length = prefixAt(name, bound);
        if (length == 0) {
            continue;
        }
        const QStringView local = QStringView(text).mid(name + length + 1);
        for (const QStringView element : { QStringView(u"item"), QStringView(u"entry") }) {
            if (local.startsWith(element, Qt::CaseInsensitive)
                && (local.size() == element.size() || !isAsciiWord(local[element.size()]))) {
                used.insert(QStringView(text).mid(name, length).toString());
            }
        }
    }
    if (used.isEmpty()) {
        return text;
    }
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    for (qsizetype at = text.indexOf(u'<'); at >= 0; at = text.indexOf(u'<', at + 1)) {
        const qsizetype name = nameStart(at);
        const qsizetype length = prefixAt(name, used);
        if (length > 0) {
            out += QStringView(text).mid(copied, name - copied);
            copied = name + length + 1;
        }
    }
    out += QStringView(text).mid(copied);
    return out;
}

// The address relative links of the document start from: the feed's own address, moved by
// the xml:base of its root and channel.
QUrl documentBase(const QString& text, const QString& address)
{
    QUrl base(webUrlOrEmpty(address.trimmed()), QUrl::StrictMode);
    if (!base.isValid() || base.host().isEmpty()) {
        base = QUrl();
    }
    for (const QString& root : { u"rss"_qs, u"feed"_qs, u"rdf:RDF"_qs, u"channel"_qs }) {
        scanTags(text, root, [&base](QStringView tag) {
            base = baseOf(base, tag);
            return false;
        });
    }
    return base;
}

} // namespace

QList<NewsArticle> parseFeedXml(const QString& raw, const NewsFeed& feed, const QString& address)
{
    if (raw.isEmpty()) {
        return {};
    }
    const QString text = withoutFeedPrefixes(raw);
    const auto has = [&text](QStringView tag) { return findMarkup(text, tag, 0) >= 0; };
    // An RSS document is known from its first lines; only the others are searched for Atom.
    const bool rss = has(u"<rss") || has(u"<channel");
    if (!rss && !has(u"<feed") && !has(u"<entry")) {
        return {};
    }
    // The root and channel stand before the first item: only that head is searched.
    std::optional<QUrl> base;
    QList<NewsArticle> out;
    QSet<QString> seen;
    detail::Instants instants;
    scanElements(text, { u"item"_qs, u"entry"_qs }, Opening::boundary, [&](const Element& e) {
        if (!base) {
            base = documentBase(text.left(e.start), address);
        }
        const QUrl itemBase = baseOf(*base, QStringView(text).mid(e.start, e.openEnd - e.start));
        std::optional<NewsArticle> a
            = parseItem(text.mid(e.openEnd, e.closeStart - e.openEnd), itemBase, feed, instants);
        if (a && !seen.contains(a->id)) {
            seen.insert(a->id);
            out.append(std::move(*a));
        }
        return true;
    });
    return out;
}

} // namespace vt::news
