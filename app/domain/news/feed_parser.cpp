#include "domain/news/feed_parser.h"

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

QRegularExpression ci(const QString& pattern)
{
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
}

// Patterns built from a name are made once per thread.
const QRegularExpression& cachedPattern(const QString& pattern, bool caseInsensitive)
{
    thread_local QHash<QString, QRegularExpression> cache;
    const QString key = (caseInsensitive ? u"i:"_qs : u"s:"_qs) + pattern;
    auto it = cache.find(key);
    if (it == cache.end()) {
        it = cache.insert(key, caseInsensitive ? ci(pattern) : QRegularExpression(pattern));
    }
    return *it;
}

// Where `needle` (ASCII, starting with a non-letter such as "<") next occurs in `text`,
// ignoring the case of ASCII letters; -1 when it does not. Feeds are large and the markup
// is ASCII: this is the scan every pattern below starts with.
qsizetype findMarkup(QStringView text, QStringView needle, qsizetype from)
{
    const qsizetype n = needle.size();
    const QChar first = needle.front();
    while (true) {
        const qsizetype at = text.indexOf(first, from);
        if (at < 0 || at + n > text.size()) {
            return -1;
        }
        qsizetype i = 1;
        for (; i < n; ++i) {
            char16_t c = text[at + i].unicode();
            if (c >= u'A' && c <= u'Z') {
                c = char16_t(c + 32);
            }
            char16_t w = needle[i].unicode();
            if (w >= u'A' && w <= u'Z') {
                w = char16_t(w + 32);
            }
            if (c != w) {
                break;
            }
        }
        if (i == n) {
            return at;
        }
        from = at + 1;
    }
}

// Adds the characters a search looked at to a caller's count (the linearity test's).
void count(qint64* steps, qsizetype n)
{
    if (steps) {
        *steps += n;
    }
}

bool isAsciiWord(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
        || u == u'_';
}

bool isPcreSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

// How an opening tag may go on after its name: "<N\b[^>]*>" or "<N(?:\s[^>]*)?>".
enum class Opening { boundary, spaceThenAttributes };

struct Element {
    qsizetype start = 0; // the "<" of the opening tag
    qsizetype openEnd = 0; // one past its ">"
    qsizetype closeStart = 0; // the "<" of the closing tag
    qsizetype end = 0; // one past the closing tag
    int name = 0; // index into the names
};

// Every element "<N ...>content</N>" (shortest content, case-insensitive) in order, as the
// pattern "<(N1|N2)OPENING([\s\S]*?)</\1>" would match them globally, found without
// backtracking: a name without any closing tag after an opening one can have none after a
// later opening either, so it drops out. `visit` returns false to stop.
template <typename Visit>
void scanElements(QStringView text, const QStringList& names, Opening opening, Visit&& visit)
{
    const int n = int(names.size());
    QList<qsizetype> candidate(n, -1); // next valid opening "<" at or after pos, per name
    QList<qsizetype> candidateEnd(n, -1); // its ">"
    QList<bool> done(n, false);
    qsizetype pos = 0;
    const auto findOpening = [&](int i) {
        const QString open = QLatin1Char('<') + names[i];
        qsizetype from = pos;
        while (true) {
            const qsizetype at = findMarkup(text, open, from);
            if (at < 0) {
                return false;
            }
            const qsizetype after = at + open.size();
            bool ok = false;
            if (after < text.size()) {
                const QChar c = text[after];
                ok = opening == Opening::boundary ? !isAsciiWord(c) : (c == u'>' || isPcreSpace(c));
            }
            if (ok) {
                const qsizetype gt = text.indexOf(u'>', after);
                if (gt < 0) {
                    return false; // no tag can end after this point
                }
                candidate[i] = at;
                candidateEnd[i] = gt;
                return true;
            }
            from = at + 1;
        }
    };
    while (true) {
        int best = -1;
        for (int i = 0; i < n; ++i) {
            if (done[i]) {
                continue;
            }
            if (candidate[i] < pos && !findOpening(i)) {
                done[i] = true;
                continue;
            }
            if (best < 0 || candidate[i] < candidate[best]) {
                best = i;
            }
        }
        if (best < 0) {
            return;
        }
        const QString close = QStringLiteral("</") + names[best] + QLatin1Char('>');
        const qsizetype closeAt = findMarkup(text, close, candidateEnd[best] + 1);
        if (closeAt < 0) {
            done[best] = true;
            continue;
        }
        Element e { candidate[best], candidateEnd[best] + 1, closeAt, closeAt + close.size(),
            best };
        if (!visit(e)) {
            return;
        }
        pos = e.end;
    }
}

// Every opening tag "<T\b[^>]*>" in order, as text.
template <typename Visit> void scanTags(QStringView text, const QString& tag, Visit&& visit)
{
    const QString open = QLatin1Char('<') + tag;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = findMarkup(text, open, from);
        if (at < 0) {
            return;
        }
        const qsizetype after = at + open.size();
        if (after >= text.size()) {
            return;
        }
        if (isAsciiWord(text[after])) {
            from = at + 1;
            continue;
        }
        const qsizetype gt = text.indexOf(u'>', after);
        if (gt < 0) {
            return;
        }
        if (!visit(text.mid(at, gt - at + 1))) {
            return;
        }
        from = gt + 1;
    }
}

// The quoted value of `attribute` inside one tag: double quotes, else single quotes.
QString attrIn(QStringView tag, const QString& attribute)
{
    const QString name = QRegularExpression::escape(attribute);
    const QRegularExpressionMatch dq
        = cachedPattern(name + uR"re(\s*=\s*"([^"]*)")re"_qs, true).match(tag);
    if (dq.hasMatch()) {
        return dq.captured(1);
    }
    const QRegularExpressionMatch sq
        = cachedPattern(name + uR"re(\s*=\s*'([^']*)')re"_qs, true).match(tag);
    return sq.hasMatch() ? sq.captured(1) : QString();
}

QString cdata(const QString& text)
{
    const qsizetype at = findMarkup(text, u"<![CDATA[", 0);
    if (at < 0) {
        return text;
    }
    const qsizetype end = text.indexOf(u"]]>", at + 9);
    if (end < 0) {
        return text;
    }
    return text.mid(at + 9, end - at - 9);
}

QString plain(const QString& text)
{
    return detail::unescape(cdata(text)).trimmed();
}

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

bool isTinyImage(const QString& text)
{
    static const QRegularExpression one(uR"(\b(?:width|height)\s*=\s*["']?1["']?\b)"_qs);
    return text.startsWith(u"data:") || one.match(text).hasMatch();
}

bool looksLikeImage(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString path = url.isValid() ? url.path().toLower() : address.toLower();
    for (const char16_t* ext : { u".jpg", u".jpeg", u".png", u".webp", u".gif" }) {
        if (path.endsWith(QStringView(ext))) {
            return true;
        }
    }
    return false;
}

QString mediaUrl(const QString& item)
{
    for (const QString& tag : { u"media:content"_qs, u"media:thumbnail"_qs }) {
        const QString url = detail::attr(item, tag, u"url"_qs);
        if (!url.isEmpty()) {
            if (!isTinyImage(url)) {
                return url;
            }
            if (tag == u"media:content") {
                continue;
            }
        }
    }
    QString found;
    scanTags(item, u"enclosure"_qs, [&](QStringView tag) {
        const QString url = detail::unescape(attrIn(tag, u"url"_qs));
        if (url.isEmpty()) {
            return true;
        }
        const QString type = detail::unescape(attrIn(tag, u"type"_qs));
        if (type.startsWith(u"image/") || looksLikeImage(url)) {
            found = url;
            return false;
        }
        return true;
    });
    return found;
}

QString firstImageUrl(const QString& html)
{
    QString found;
    scanTags(html, u"img"_qs, [&](QStringView tag) {
        const QString src = detail::unescape(attrIn(tag, u"src"_qs));
        if (src.isEmpty() || isTinyImage(tag.toString()) || isTinyImage(src)) {
            return true;
        }
        found = src;
        return false;
    });
    return found;
}

// Page decoration words: logos, icons, buttons and the share buttons of two social networks.
constexpr std::array<const char16_t*, 13> kChromeWords { u"logo", u"icon", u"avatar", u"qrcode",
    u"/btn", u"button", u"placeholder", u"spacer", u"blank", u"/t.png", u"share", u"weibo",
    u"weixin" };

std::optional<int> pixelAttr(const QString& tag, const QString& name)
{
    const QRegularExpressionMatch m
        = cachedPattern(QRegularExpression::escape(name) + uR"(\s*=\s*["']?(\d+))"_qs, true)
              .match(tag);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const int value = m.captured(1).left(9).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

bool isChromeImage(const QString& tag, const QString& address)
{
    const QString lower = address.toLower();
    for (const char16_t* word : kChromeWords) {
        if (lower.contains(QStringView(word))) {
            return true;
        }
    }
    if (lower.endsWith(u".gif") || lower.endsWith(u".svg") || !looksLikeImage(address)
        || isTinyImage(tag)) {
        return true;
    }
    const auto w = pixelAttr(tag, u"width"_qs);
    const auto h = pixelAttr(tag, u"height"_qs);
    return w && h && (*w < 300 || *h < 200);
}

QString metaImage(const QString& html)
{
    if (!html.contains(u"<meta")) {
        return {};
    }
    QString og;
    QString fallback;
    scanTags(html, u"meta"_qs, [&](QStringView tag) {
        const QString content = detail::unescape(attrIn(tag, u"content"_qs));
        if (content.isEmpty() || content.startsWith(u"data:")) {
            return true;
        }
        const QString property = detail::unescape(attrIn(tag, u"property"_qs)).toLower();
        if (property == u"og:image" || property == u"og:image:url"
            || property == u"og:image:secure_url") {
            og = content;
            return false;
        }
        const QString name = detail::unescape(attrIn(tag, u"name"_qs)).toLower();
        if ((name == u"twitter:image" || name == u"twitter:image:src") && fallback.isEmpty()) {
            fallback = content;
        }
        return true;
    });
    return og.isEmpty() ? fallback : og;
}

QString firstContentImage(const QString& html)
{
    QString found;
    scanTags(html, u"img"_qs, [&](QStringView view) {
        const QString tag = view.toString();
        for (const QString& name : { u"data-original"_qs, u"data-src"_qs, u"data-lazy-src"_qs,
                 u"data-echo"_qs, u"src"_qs }) {
            const QString value = detail::unescape(attrIn(view, name));
            if (!value.isEmpty() && !value.startsWith(u"data:") && !isChromeImage(tag, value)) {
                found = value;
                return false;
            }
        }
        return true;
    });
    return found;
}

QString absoluteUrl(const QString& address, const QString& pageUrl)
{
    if (address.startsWith(u"//")) {
        return u"https:"_qs + address;
    }
    if (address.startsWith(u"http://") || address.startsWith(u"https://")) {
        return address;
    }
    const QUrl page(pageUrl, QUrl::StrictMode);
    const QUrl relative(address, QUrl::StrictMode);
    if (pageUrl.isEmpty() || !page.isValid() || !relative.isValid()) {
        return address;
    }
    return page.resolved(relative).toString(QUrl::FullyEncoded);
}

bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == 0x00A0 || u == 0x3000;
}

// Every run of spaces, tabs, no-break and ideographic spaces as one space, then trimmed.
QString foldBlanks(QStringView line)
{
    QString out;
    out.reserve(line.size());
    bool blank = false;
    for (const QChar c : line) {
        if (isBlank(c)) {
            blank = true;
            continue;
        }
        if (blank) {
            out += u' ';
            blank = false;
        }
        out += c;
    }
    if (blank) {
        out += u' ';
    }
    return out.trimmed();
}

} // namespace

namespace detail {

// Line breaks ("<br>", "<br/>"), ends of blocks and starts of list items and table rows
// become newlines, as the patterns "<br\s*/?>", "</(p|div|li|h[1-6]|tr|blockquote|section|
// article)\s*>" and "<(li|tr)\b[^>]*>" (case-insensitive) would replace them in turn, in
// one pass: no replacement makes or breaks a match of another. The ">" that ends a list item
// or row is searched for once and remembered, so many "<li" without one cost one search.
QString markBreaks(const QString& text, qint64* steps)
{
    const QStringView t(text);
    // `word` (ASCII) at `i`, ignoring the case of ASCII letters; compared in place.
    const auto startsAt = [&t](qsizetype i, QStringView word) {
        if (i + word.size() > t.size()) {
            return false;
        }
        for (qsizetype k = 0; k < word.size(); ++k) {
            char16_t c = t[i + k].unicode();
            char16_t w = word[k].unicode();
            if (c >= u'A' && c <= u'Z') {
                c = char16_t(c + 32);
            }
            if (w >= u'A' && w <= u'Z') {
                w = char16_t(w + 32);
            }
            if (c != w) {
                return false;
            }
        }
        return true;
    };
    const auto skipSpaces = [&t, steps](qsizetype i) {
        const qsizetype from = i;
        while (i < t.size() && isPcreSpace(t[i])) {
            ++i;
        }
        count(steps, i - from);
        return i;
    };
    // The first ">" at or after a point: -2 not searched yet, -1 none after the last search.
    qsizetype gt = -2;
    const auto closingFrom = [&](qsizetype from) {
        if (gt == -1 || gt >= from) {
            return gt;
        }
        gt = t.indexOf(u'>', from);
        count(steps, (gt < 0 ? t.size() : gt) - from);
        return gt;
    };
    static constexpr QStringView blocks[] = { u"</p", u"</div", u"</li", u"</h1", u"</h2", u"</h3",
        u"</h4", u"</h5", u"</h6", u"</tr", u"</blockquote", u"</section", u"</article" };
    QString out;
    qsizetype copied = 0;
    const auto nextOpening = [&](qsizetype from) {
        const qsizetype at = t.indexOf(u'<', from);
        count(steps, (at < 0 ? t.size() : at) - from);
        return at;
    };
    qsizetype at = nextOpening(0);
    while (at >= 0) {
        qsizetype end = -1;
        QStringView replacement;
        if (startsAt(at, u"<br")) {
            qsizetype i = skipSpaces(at + 3);
            if (i < t.size() && t[i] == u'/') {
                ++i;
            }
            if (i < t.size() && t[i] == u'>') {
                end = i + 1;
                replacement = u"\n";
            }
        } else if (at + 1 < t.size() && t[at + 1] == u'/') {
            for (const QStringView block : blocks) {
                if (startsAt(at, block)) {
                    const qsizetype i = skipSpaces(at + block.size());
                    if (i < t.size() && t[i] == u'>') {
                        end = i + 1;
                        replacement = u"\n\n";
                        break;
                    }
                }
            }
        } else if ((startsAt(at, u"<li") || startsAt(at, u"<tr")) && at + 3 < t.size()
            && !isAsciiWord(t[at + 3])) {
            const qsizetype close = closingFrom(at + 3);
            if (close >= 0) {
                end = close + 1;
                replacement = u"\n\u00B7 ";
            }
        }
        if (end < 0) {
            at = nextOpening(at + 1);
            continue;
        }
        out += t.mid(copied, at - copied);
        out += replacement;
        copied = end;
        at = nextOpening(end);
    }
    if (copied == 0) {
        return text;
    }
    out += t.mid(copied);
    return out;
}

} // namespace detail

namespace {

// The URL with the query parameters `drop` refuses and its fragment removed; the remaining
// parameters in order of first appearance, each with its last value.
QString rebuild(const QString& text, bool (*drop)(const QString& lowerName))
{
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        return text;
    }
    if (url.host().isEmpty()) {
        QString same = text;
        if (same.endsWith(u'#')) {
            same.chop(1);
        }
        return same;
    }
    QList<std::pair<QString, QString>> kept;
    if (url.hasQuery()) {
        const QUrlQuery query(url);
        // Where each name was kept: a link of many parameters costs one pass, not one per pair.
        QHash<QString, qsizetype> at;
        for (auto [name, value] : query.queryItems(QUrl::FullyDecoded)) {
            if (drop(name.toLower())) {
                continue;
            }
            // A parameter without "=" is written with an empty value.
            if (value.isNull()) {
                value = QStringLiteral("");
            }
            const auto found = at.constFind(name);
            if (found == at.cend()) {
                at.insert(name, kept.size());
                kept.append({ name, value });
            } else {
                kept[*found].second = value;
            }
        }
    }
    url.setFragment(QString());
    if (kept.isEmpty()) {
        url.setQuery(QString());
    } else {
        QUrlQuery query;
        query.setQueryItems(kept);
        url.setQuery(query);
    }
    return url.toString(QUrl::FullyEncoded);
}

bool isTrackingParameter(const QString& name)
{
    return name.startsWith(u"utm_") || name == u"spm" || name == u"from";
}

bool isUtmParameter(const QString& name)
{
    return name.startsWith(u"utm_");
}

// Anchors that lead back to the article itself, with their text, become a space.
QString stripSelfLinks(const QString& html, const QString& link)
{
    // The article's own identity is worked out at the first anchor: most bodies have none.
    std::optional<QString> self;
    QString out;
    qsizetype copied = 0;
    scanElements(html, { u"a"_qs }, Opening::boundary, [&](const Element& e) {
        const QString href = detail::unescape(
            attrIn(QStringView(html).mid(e.start, e.openEnd - e.start), u"href"_qs));
        if (href.isEmpty()) {
            return true;
        }
        if (!self) {
            self = detail::linkIdentity(link);
        }
        if (detail::linkIdentity(href) == *self) {
            out += QStringView(html).mid(copied, e.start - copied);
            out += u' ';
            copied = e.end;
        }
        return true;
    });
    if (copied == 0) {
        return html;
    }
    out += QStringView(html).mid(copied);
    return out;
}

// Every "<...>" (a "<", anything but ">", then ">") becomes one space, in one pass.
QString tagsToSpaces(const QString& text)
{
    QString out;
    qsizetype copied = 0;
    qsizetype from = 0;
    while (true) {
        const qsizetype open = text.indexOf(u'<', from);
        if (open < 0) {
            break;
        }
        const qsizetype close = text.indexOf(u'>', open + 1);
        if (close < 0) {
            break; // no tag can end after here
        }
        if (out.isEmpty()) {
            out.reserve(text.size());
        }
        out += QStringView(text).mid(copied, open - copied);
        out += u' ';
        copied = close + 1;
        from = close + 1;
    }
    if (copied == 0) {
        return text;
    }
    out += QStringView(text).mid(copied);
    return out;
}

QString dropScripts(const QString& html)
{
    QString out;
    qsizetype copied = 0;
    scanElements(html, { u"script"_qs, u"style"_qs }, Opening::boundary, [&](const Element& e) {
        out += QStringView(html).mid(copied, e.start - copied);
        out += u' ';
        copied = e.end;
        return true;
    });
    if (copied == 0) {
        return html;
    }
    out += QStringView(html).mid(copied);
    return out;
}

// The offset of a zone as feeds write it: a numeric offset ("+0800", "+08:00", "-05") wins,
// also after a name ("GMT+0800"); else the RFC 822 names and the US zones. CST is read as
// China Standard Time: the feeds that write it are Chinese. No zone, or an unknown name, is
// read as UTC+08:00.
int zoneOffsetSeconds(const QString& name, const QString& numeric)
{
    static const QRegularExpression offset(uR"(^([+-])(\d{2}):?(\d{2})?$)"_qs);
    const QRegularExpressionMatch m = offset.match(numeric);
    if (m.hasMatch()) {
        const int seconds = m.captured(2).toInt() * 3600 + m.captured(3).toInt() * 60;
        return m.captured(1) == u"-" ? -seconds : seconds;
    }
    static const QHash<QString, int> names {
        { u"gmt"_qs, 0 },
        { u"ut"_qs, 0 },
        { u"utc"_qs, 0 },
        { u"z"_qs, 0 },
        { u"est"_qs, -5 * 3600 },
        { u"edt"_qs, -4 * 3600 },
        { u"cdt"_qs, -5 * 3600 },
        { u"mst"_qs, -7 * 3600 },
        { u"mdt"_qs, -6 * 3600 },
        { u"pst"_qs, -8 * 3600 },
        { u"pdt"_qs, -7 * 3600 },
    };
    return names.value(name.toLower(), 8 * 3600);
}

// year-month-day hour:minute:second at `offset`, out-of-range values rolling over.
std::optional<QDateTime> instant(
    int year, int month, int day, int hour, int minute, int second, int offset)
{
    const QDate first(year, month, 1);
    if (!first.isValid()) {
        return std::nullopt;
    }
    // Seconds since the epoch by plain arithmetic, so out-of-range parts roll over.
    const qint64 days = first.toJulianDay() - QDate(1970, 1, 1).toJulianDay() + day - 1;
    const qint64 seconds
        = days * 86400 + qint64(hour) * 3600 + qint64(minute) * 60 + second - offset;
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(seconds * 1000, Qt::LocalTime);
    if (!at.isValid()) {
        return std::nullopt;
    }
    return at;
}

// `base` moved by the xml:base of `tag` when it has one.
QUrl baseOf(const QUrl& base, QStringView tag)
{
    if (!tag.contains(u"xml:base", Qt::CaseInsensitive)) {
        return base;
    }
    const QString value = detail::unescape(attrIn(tag, u"xml:base"_qs)).trimmed();
    if (value.isEmpty()) {
        return base;
    }
    const QUrl url(value, QUrl::StrictMode);
    if (!url.isValid()) {
        return base;
    }
    return base.isValid() && url.isRelative() ? base.resolved(url) : url;
}

// A relative address made absolute against an http or https base; others stay as written.
QString resolved(const QString& address, const QUrl& base)
{
    if (address.isEmpty() || !base.isValid() || !webUrlOrEmpty(address).isEmpty()
        || (base.scheme() != u"https" && base.scheme() != u"http")) {
        return address;
    }
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || !url.isRelative()) {
        return address;
    }
    return base.resolved(url).toString(QUrl::FullyEncoded);
}

// The item without its <source> elements: the title, date, links and id of the feed an
// entry was copied from are not the entry's own.
QString withoutSources(const QString& item)
{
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
QString pageLink(const QString& item, const QUrl& base)
{
    const QString text = plain(detail::tagText(item, u"link"_qs));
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
        const QString guid = webUrlOrEmpty(plain(detail::tagText(item, u"guid"_qs)));
        if (!guid.isEmpty()) {
            return guid;
        }
    }
    return first;
}

std::optional<NewsArticle> parseItem(const QString& whole, const QUrl& base, const NewsFeed& feed)
{
    using detail::tagText;
    const QString item = withoutSources(whole);
    NewsArticle a;
    a.title = plain(tagText(item, u"title"_qs));
    if (a.title.isEmpty()) {
        return std::nullopt;
    }
    a.link = detail::normalizeLink(pageLink(item, base));

    const QString encoded = tagText(item, u"content:encoded"_qs);
    QString body;
    for (const QStringView name : { u"", u"description", u"content", u"summary" }) {
        const QString t = (name.isEmpty() ? encoded : tagText(item, name.toString())).trimmed();
        if (!t.isEmpty()) {
            body = cdata(t);
            break;
        }
    }
    a.summary = clip(htmlToText(body, a.link), kSummaryLimit);

    QString image = mediaUrl(item);
    if (image.isEmpty() && !encoded.trimmed().isEmpty()) {
        image = firstImageUrl(cdata(encoded));
    }
    // Pictures are shown from the web only.
    a.image = webUrlOrEmpty(resolved(image, base));

    for (const QString& name : { u"pubDate"_qs, u"published"_qs, u"updated"_qs, u"dc:date"_qs }) {
        a.published = detail::parseDate(tagText(item, name));
        if (a.published) {
            break;
        }
    }

    a.id = firstNotEmpty(
        { plain(tagText(item, u"guid"_qs)), plain(tagText(item, u"id"_qs)), a.link });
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
    if (!text.contains(u"xmlns:")) {
        return text;
    }
    static const QRegularExpression declaration(
        uR"re(xmlns:([A-Za-z_][A-Za-z0-9_.-]*)\s*=\s*(?:"([^"]*)"|'([^']*)'))re"_qs);
    QSet<QString> bound;
    QRegularExpressionMatchIterator it = declaration.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QStringView uri = m.capturedView(2).isNull() ? m.capturedView(3) : m.capturedView(2);
        if (isFeedNamespace(uri)) {
            bound.insert(m.captured(1));
        }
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

namespace {

// `name` is `lower` written in capitals (ASCII letters).
bool isCapitalsOf(QStringView name, QStringView lower)
{
    if (name.size() != lower.size()) {
        return false;
    }
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i].unicode() + 32 != lower[i].unicode()) {
            return false;
        }
    }
    return true;
}

bool isAsciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// The HTML named character references (those written with ";"), sorted by name.
struct HtmlEntity {
    const char* name;
    char32_t first;
    char32_t second;
};
constexpr HtmlEntity kHtmlEntities[] = {
#include "domain/news/html_entities.inc"
};
constexpr qsizetype kLongestEntityName = 31;

bool nameLess(const char* name, QStringView key)
{
    return QLatin1StringView(name).compare(key, Qt::CaseSensitive) < 0;
}

// The text of `&name;`, or a null text for a name that is none. The reader's own fourteen
// come first, in lower case or all capitals (a no-break space reads as a plain space); any
// other name as the HTML standard spells it.
QString namedEntity(QStringView name)
{
    static const std::array<std::pair<QStringView, QChar>, 14> own { {
        { u"nbsp", QChar(u' ') },
        { u"lt", QChar(u'<') },
        { u"gt", QChar(u'>') },
        { u"quot", QChar(u'"') },
        { u"apos", QChar(u'\'') },
        { u"ldquo", QChar(0x201C) },
        { u"rdquo", QChar(0x201D) },
        { u"lsquo", QChar(0x2018) },
        { u"rsquo", QChar(0x2019) },
        { u"mdash", QChar(0x2014) },
        { u"ndash", QChar(0x2013) },
        { u"hellip", QChar(0x2026) },
        { u"middot", QChar(0x00B7) },
        { u"amp", QChar(u'&') },
    } };
    if (name.size() <= 6) {
        for (const auto& [entity, value] : own) {
            if (name == entity || isCapitalsOf(name, entity)) {
                return QString(value);
            }
        }
    }
    const auto* end = std::end(kHtmlEntities);
    const auto* it = std::lower_bound(std::begin(kHtmlEntities), end, name,
        [](const HtmlEntity& e, QStringView key) { return nameLess(e.name, key); });
    if (it == end || QLatin1StringView(it->name) != name) {
        return {};
    }
    QString value = QString::fromUcs4(&it->first, 1);
    if (it->second != 0) {
        value += QString::fromUcs4(&it->second, 1);
    }
    return value;
}

// Every "&#x" hex ";" (or "&#" digits ";") reference as its character when its code point
// lies in 1..0x10FFFF, removed otherwise, in one pass: the digits after one "&#" end before
// the next "&".
QString numericReferences(const QString& in, bool hexadecimal, qint64* steps)
{
    const QStringView lead = hexadecimal ? QStringView(u"&#x") : QStringView(u"&#");
    QString out;
    qsizetype copied = 0;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = in.indexOf(lead, from);
        count(steps, (at < 0 ? in.size() : at) - from);
        if (at < 0) {
            break;
        }
        qsizetype i = at + lead.size();
        while (i < in.size() && (hexadecimal ? isHexDigit(in[i]) : isAsciiDigit(in[i]))) {
            ++i;
        }
        count(steps, i - at);
        const qsizetype digits = i - at - lead.size();
        if (digits == 0 || i >= in.size() || in[i] != u';') {
            from = at + 1;
            continue;
        }
        const QStringView number = QStringView(in).mid(at + lead.size(), digits);
        bool ok = digits <= 8;
        const uint code = ok ? number.toUInt(&ok, hexadecimal ? 16 : 10) : 0;
        out += QStringView(in).mid(copied, at - copied);
        if (ok && code >= 1 && code <= 0x10FFFF) {
            const char32_t c = code;
            out += QString::fromUcs4(&c, 1);
        }
        copied = i + 1;
        from = i + 1;
    }
    if (copied == 0) {
        return in;
    }
    out += QStringView(in).mid(copied);
    return out;
}

} // namespace

namespace detail {

QString tagText(const QString& text, const QString& name)
{
    // The first element of the one name, as scanElements finds it, without its lists: the
    // first valid opening tag and the first closing tag after it (none after it means none
    // after any later opening either).
    QString open;
    open.reserve(name.size() + 1);
    open += QLatin1Char('<');
    open += name;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = findMarkup(text, open, from);
        if (at < 0) {
            return {};
        }
        const qsizetype after = at + open.size();
        if (after < text.size() && (text[after] == u'>' || isPcreSpace(text[after]))) {
            const qsizetype gt = text.indexOf(u'>', after);
            if (gt < 0) {
                return {};
            }
            QString close;
            close.reserve(name.size() + 3);
            close += u"</";
            close += name;
            close += QLatin1Char('>');
            const qsizetype closeAt = findMarkup(text, close, gt + 1);
            if (closeAt < 0) {
                return {};
            }
            return text.mid(gt + 1, closeAt - gt - 1);
        }
        from = at + 1;
    }
}

QString attr(const QString& text, const QString& tag, const QString& attribute)
{
    QString found;
    scanTags(text, tag, [&](QStringView view) {
        const QString value = attrIn(view, attribute);
        if (value.isEmpty()) {
            return true;
        }
        found = unescape(value);
        return false;
    });
    return found;
}

QString unescape(const QString& text, qint64* steps)
{
    if (!text.contains(u'&')) {
        return text;
    }
    QString out = text;
    if (out.contains(u"&#")) {
        out = numericReferences(numericReferences(out, true, steps), false, steps);
    }
    if (!out.contains(u'&')) {
        return out;
    }
    // Named references in one pass: a name is the run of letters and digits after "&", as
    // long as the longest name at most, so the search never runs further than that from any
    // "&". No replacement makes a new "&" that could start another, so "&amp;lt;" stays "&lt;"
    // as when each entity is replaced in turn with "&amp;" last.
    QString result;
    qsizetype copied = 0;
    qsizetype at = out.indexOf(u'&');
    count(steps, at < 0 ? out.size() : at);
    while (at >= 0) {
        const qsizetype limit = std::min(out.size(), at + 1 + kLongestEntityName);
        qsizetype i = at + 1;
        while (i < limit && isAsciiAlnum(out[i])) {
            ++i;
        }
        count(steps, i - at);
        qsizetype next = at + 1;
        if (i > at + 1 && i < out.size() && out[i] == u';') {
            const QString value = namedEntity(QStringView(out).mid(at + 1, i - at - 1));
            if (!value.isNull()) {
                if (result.isNull()) {
                    result.reserve(out.size());
                }
                result += QStringView(out).mid(copied, at - copied);
                result += value;
                copied = i + 1;
                next = i + 1;
            }
        }
        at = out.indexOf(u'&', next);
        count(steps, (at < 0 ? out.size() : at) - next);
    }
    if (copied == 0) {
        return out;
    }
    result += QStringView(out).mid(copied);
    return result;
}

QString normalizeLink(const QString& text)
{
    const QString t = plain(text);
    if (t.isEmpty()) {
        return {};
    }
    return rebuild(t, isTrackingParameter);
}

QString linkIdentity(const QString& text)
{
    QString out = rebuild(text.trimmed(), isUtmParameter);
    while (out.endsWith(u'/')) {
        out.chop(1);
    }
    return out.toLower();
}

std::optional<QDateTime> parseDate(const QString& text)
{
    const QString t = plain(text);
    if (t.isEmpty()) {
        return std::nullopt;
    }
    static const QRegularExpression zoned(uR"((Z|[+-]\d{2}:?\d{2})$)"_qs);
    if (zoned.match(t).hasMatch()) {
        if (auto at = parseIso(t)) {
            return at;
        }
    }
    // A zone after the time: a numeric offset, or a name with an optional offset after it.
    // Two- and three-digit years are read as RFC 2822 says (00-49: 2000s, else +1900).
    static const QRegularExpression rfc822(
        uR"((\d{1,2})\s+([A-Za-z]{3})[a-z]*\.?\s+(\d{4}|\d{2,3})\s+(\d{1,2}):(\d{2})(?::(\d{2}))?(?:\s*(?:([+-]\d{2}:?\d{2})|([A-Za-z]{1,4})(?:\s*([+-]\d{2}:?\d{2}))?))?)"_qs);
    const QRegularExpressionMatch r = rfc822.match(t);
    if (r.hasMatch()) {
        static const QStringList months { u"jan"_qs, u"feb"_qs, u"mar"_qs, u"apr"_qs, u"may"_qs,
            u"jun"_qs, u"jul"_qs, u"aug"_qs, u"sep"_qs, u"oct"_qs, u"nov"_qs, u"dec"_qs };
        const qsizetype month = months.indexOf(r.captured(2).toLower());
        if (month < 0) {
            return std::nullopt;
        }
        int year = r.captured(3).toInt();
        if (r.capturedLength(3) == 2) {
            year += year < 50 ? 2000 : 1900;
        } else if (r.capturedLength(3) == 3) {
            year += 1900;
        }
        const QString numeric = r.captured(7).isEmpty() ? r.captured(9) : r.captured(7);
        return instant(year, int(month) + 1, r.captured(1).toInt(), r.captured(4).toInt(),
            r.captured(5).toInt(), r.captured(6).toInt(),
            zoneOffsetSeconds(r.captured(8), numeric));
    }
    // The ISO form, also with a blank before its zone or a zone the standard parse refuses
    // ("+0800", "UTC"); without a zone it is China time.
    static const QRegularExpression iso(
        uR"((\d{4})-(\d{2})-(\d{2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2})(?:[.,]\d+)?)?(?:\s*(?:([+-]\d{2}(?::?\d{2})?)|([A-Za-z]{1,4}))\b)?)?)"_qs);
    const QRegularExpressionMatch m = iso.match(t);
    if (m.hasMatch()) {
        const int month = m.captured(2).toInt();
        if (month < 1 || month > 12) {
            return std::nullopt;
        }
        return instant(m.captured(1).toInt(), month, m.captured(3).toInt(), m.captured(4).toInt(),
            m.captured(5).toInt(), m.captured(6).toInt(),
            zoneOffsetSeconds(m.captured(8), m.captured(7)));
    }
    return std::nullopt;
}

} // namespace detail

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
    scanElements(text, { u"item"_qs, u"entry"_qs }, Opening::boundary, [&](const Element& e) {
        if (!base) {
            base = documentBase(text.left(e.start), address);
        }
        const QUrl itemBase = baseOf(*base, QStringView(text).mid(e.start, e.openEnd - e.start));
        std::optional<NewsArticle> a
            = parseItem(text.mid(e.openEnd, e.closeStart - e.openEnd), itemBase, feed);
        if (a && !seen.contains(a->id)) {
            seen.insert(a->id);
            out.append(std::move(*a));
        }
        return true;
    });
    return out;
}

QString htmlToText(const QString& html, const QString& link)
{
    if (html.isEmpty()) {
        return {};
    }
    QString text = detail::unescape(dropScripts(html));
    if (!link.isEmpty()) {
        text = stripSelfLinks(text, link);
    }
    text = detail::markBreaks(text);
    text = tagsToSpaces(text);
    text = detail::unescape(text);

    QStringList lines;
    bool gap = false;
    for (const QStringView raw : QStringView(text).split(u'\n')) {
        const QString line = foldBlanks(raw);
        if (line.isEmpty()) {
            gap = !lines.isEmpty();
            continue;
        }
        if (gap) {
            lines.append(QString());
            gap = false;
        }
        lines.append(line);
    }
    return lines.join(u'\n');
}

QString htmlMetaImage(const QString& html, const QString& pageUrl)
{
    if (html.isEmpty()) {
        return {};
    }
    QString picture = metaImage(html);
    if (picture.isEmpty()) {
        picture = firstContentImage(html);
    }
    if (picture.isEmpty()) {
        return {};
    }
    return absoluteUrl(picture, pageUrl);
}

} // namespace vt::news
