// Markup and character references to plain text.
#include "data/news/feed_scan.h"

#include "core/util/web_url.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <array>
#include <optional>

namespace vt::news {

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
#include "data/news/html_entities.inc"
};
constexpr qsizetype kLongestEntityName = 31;

bool nameLess(const char* name, QStringView key)
{
    return QLatin1StringView(name).compare(key, Qt::CaseSensitive) < 0;
}

// The text an entity stands for: one or two characters, up to four UTF-16 units.
struct EntityText {
    char16_t units[4] = {};
    qsizetype size = 0;

    void add(char32_t c)
    {
        if (QChar::requiresSurrogates(c)) {
            units[size++] = QChar::highSurrogate(c);
            units[size++] = QChar::lowSurrogate(c);
        } else {
            units[size++] = char16_t(c);
        }
    }
};

// The text of `&name;`, or none for a name that is none. The reader's own fourteen come
// first, in lower case or all capitals (a no-break space reads as a plain space); any other
// name as the HTML standard spells it. Nothing is allocated: entities are many.
std::optional<EntityText> namedEntity(QStringView name)
{
    static const std::array<std::pair<QStringView, char16_t>, 14> own { {
        { u"nbsp", u' ' },
        { u"lt", u'<' },
        { u"gt", u'>' },
        { u"quot", u'"' },
        { u"apos", u'\'' },
        { u"ldquo", char16_t(0x201C) },
        { u"rdquo", char16_t(0x201D) },
        { u"lsquo", char16_t(0x2018) },
        { u"rsquo", char16_t(0x2019) },
        { u"mdash", char16_t(0x2014) },
        { u"ndash", char16_t(0x2013) },
        { u"hellip", char16_t(0x2026) },
        { u"middot", char16_t(0x00B7) },
        { u"amp", u'&' },
    } };
    if (name.size() <= 6) {
        for (const auto& [entity, value] : own) {
            if (entity.size() == name.size()
                && (std::equal(name.begin(), name.end(), entity.begin())
                    || isCapitalsOf(name, entity))) {
                EntityText text;
                text.add(value);
                return text;
            }
        }
    }
    const auto* end = std::end(kHtmlEntities);
    const auto* it = std::lower_bound(std::begin(kHtmlEntities), end, name,
        [](const HtmlEntity& e, QStringView key) { return nameLess(e.name, key); });
    if (it == end || QLatin1StringView(it->name) != name) {
        return std::nullopt;
    }
    EntityText text;
    text.add(it->first);
    if (it->second != 0) {
        text.add(it->second);
    }
    return text;
}

// The next `c` at or after `from`: the few places after the last one are looked at in
// place (markup and references often stand close together), a longer stretch by the
// library's search.
Q_ALWAYS_INLINE qsizetype nextOf(QStringView text, char16_t c, qsizetype from)
{
    const qsizetype near = std::min(text.size(), from + 16);
    for (qsizetype i = from; i < near; ++i) {
        if (text[i] == c) {
            return i;
        }
    }
    return near < text.size() ? text.indexOf(QChar(c), near) : -1;
}

Q_ALWAYS_INLINE qsizetype nextAmpersand(QStringView text, qsizetype from)
{
    return nextOf(text, u'&', from);
}

// Every "&#x" (or "&#X") hex ";" (or "&#" digits ";") reference as its character when its
// code point lies in 1..0x10FFFF, removed otherwise, in one pass: the digits after one "&#"
// end before the next "&".
QString numericReferences(const QString& in, bool hexadecimal, qint64* steps)
{
    const QStringView lead = hexadecimal ? QStringView(u"&#x") : QStringView(u"&#");
    QString out;
    qsizetype copied = 0;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = hexadecimal ? findMarkup(in, lead, from) : in.indexOf(lead, from);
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
            // As QString::fromUcs4 writes one code point (which drops a byte order mark).
            if (code != 0xFEFF) {
                EntityText character;
                character.add(code);
                out.append(reinterpret_cast<const QChar*>(character.units), character.size);
            }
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

bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == 0x00A0 || u == 0x3000;
}

// Every run of spaces, tabs, no-break and ideographic spaces as one space, then trimmed:
// written into `out` (emptied first), which keeps its room from line to line.
QStringView foldBlanks(QStringView line, QString& out)
{
    out.clear();
    qsizetype i = 0;
    while (i < line.size()) {
        qsizetype run = i;
        while (run < line.size() && !isBlank(line[run])) {
            ++run;
        }
        out += line.mid(i, run - i);
        if (run == line.size()) {
            break;
        }
        out += u' ';
        i = run;
        while (i < line.size() && isBlank(line[i])) {
            ++i;
        }
    }
    QStringView folded(out);
    while (!folded.isEmpty() && folded.front().isSpace()) {
        folded = folded.mid(1);
    }
    while (!folded.isEmpty() && folded.back().isSpace()) {
        folded.chop(1);
    }
    return folded;
}

// Anchors that lead back to the article itself, with their text, become a space.
QString stripSelfLinks(const QString& html, const QString& link)
{
    if (findMarkup(html, u"<a", 0) < 0) {
        return html;
    }
    // The article's own identity is worked out at the first anchor: most bodies have none.
    std::optional<QString> self;
    // An address repeated anchor after anchor is compared once.
    QString lastHref;
    bool lastIsSelf = false;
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
        if (href != lastHref || lastHref.isEmpty()) {
            lastHref = href;
            lastIsSelf = detail::linkIdentity(href) == *self;
        }
        if (lastIsSelf) {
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

// Whether "<script" or "<style" (ASCII letters in either case) stands anywhere: one search
// for "<s" serves both.
bool mayHoldScripts(QStringView html)
{
    for (qsizetype at = findMarkup(html, u"<s", 0); at >= 0; at = findMarkup(html, u"<s", at + 1)) {
        const QStringView rest = html.mid(at);
        if (rest.startsWith(u"<script", Qt::CaseInsensitive)
            || rest.startsWith(u"<style", Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

QString dropScripts(const QString& html)
{
    if (!mayHoldScripts(html)) {
        return html;
    }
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

} // namespace

namespace detail {

QString unescape(const QString& text, qint64* steps)
{
    if (!text.contains(u'&')) {
        return text;
    }
    QString out = text;
    if (findMarkup(out, u"&#", 0) >= 0) {
        out = numericReferences(numericReferences(out, true, steps), false, steps);
    }
    if (!out.contains(u'&')) {
        return out;
    }
    // Named references in one pass: a name is the run of letters and digits after "&", as
    // long as the longest name at most, so the search never runs further than that from any
    // "&". No replacement makes a new "&" that could start another, so "&amp;lt;" stays "&lt;"
    // as when each entity is replaced in turn with "&amp;" last.
    // No entity's text is longer than its reference: the result is written in place into
    // room for the whole input, and cut to its length at the end.
    QString result;
    char16_t* written = nullptr;
    const auto* source = reinterpret_cast<const char16_t*>(out.constData());
    const auto copy = [&](qsizetype from, qsizetype to) {
        std::copy(source + from, source + to, written);
        written += to - from;
    };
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
            if (const auto value = namedEntity(QStringView(out).mid(at + 1, i - at - 1))) {
                if (!written) {
                    result.resize(out.size());
                    written = reinterpret_cast<char16_t*>(result.data());
                }
                copy(copied, at);
                written = std::copy(value->units, value->units + value->size, written);
                copied = i + 1;
                next = i + 1;
            }
        }
        at = nextAmpersand(out, next);
        count(steps, (at < 0 ? out.size() : at) - next);
    }
    if (!written) {
        return out;
    }
    copy(copied, out.size());
    result.truncate(written - reinterpret_cast<const char16_t*>(result.constData()));
    return result;
}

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
        const qsizetype at = nextOf(t, u'<', from);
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

QString plain(const QString& text)
{
    return detail::unescape(cdata(text)).trimmed();
}

namespace {

// The lines with their blanks folded, empty ones dropped; one empty line where any were.
QString foldLines(const QString& text)
{
    QString out;
    out.reserve(text.size());
    QString folding;
    bool any = false;
    bool gap = false;
    for (const QStringView raw : QStringView(text).tokenize(u'\n')) {
        const QStringView line = foldBlanks(raw, folding);
        if (line.isEmpty()) {
            gap = any;
            continue;
        }
        if (any) {
            out += gap ? QStringView(u"\n\n") : QStringView(u"\n");
        }
        out += line;
        any = true;
        gap = false;
    }
    return out;
}

// Where a text given only in part must be cut so that what is left reads as in the whole:
// before a "<" whose tag may end only further on (no ">" after it here, while one may still
// come), and before an anchor whose end may come only further on.
qsizetype beforeOpenMarkup(QStringView text, bool mayClose, bool anchors)
{
    if (!mayClose) {
        return text.size();
    }
    qsizetype cut = text.size();
    const qsizetype lastGt = text.lastIndexOf(u'>');
    const qsizetype open = text.indexOf(u'<', lastGt + 1);
    if (open >= 0) {
        cut = open;
    }
    if (anchors && findMarkup(text, u"<a", 0) >= 0) {
        // The anchors as stripSelfLinks reads them: past the last whole one, the next opening
        // has no end here.
        qsizetype after = 0;
        scanElements(text, { u"a"_qs }, Opening::boundary, [&after](const Element& e) {
            after = e.end;
            return true;
        });
        for (qsizetype at = findMarkup(text, u"<a", after); at >= 0 && at < cut;
             at = findMarkup(text, u"<a", at + 1)) {
            if (at + 2 < text.size() && !isAsciiWord(text[at + 2])
                && text.indexOf(u'>', at + 2) >= 0) {
                cut = at;
                break;
            }
        }
    }
    return cut;
}

// Before an "&" whose reference may run on past the end of the text given.
qsizetype beforeOpenReference(QStringView text, qsizetype end)
{
    qsizetype i = end;
    while (i > 0 && (isAsciiWord(text[i - 1]) || text[i - 1] == u'#')) {
        --i;
    }
    return i > 0 && text[i - 1] == u'&' ? i - 1 : end;
}

// Before a script or style element that runs on past `end` in `html`.
qsizetype outsideScripts(const QString& html, qsizetype end)
{
    // An opening whose name the end cuts counts too.
    if (!mayHoldScripts(QStringView(html).left(std::min(html.size(), end + 7)))) {
        return end;
    }
    scanElements(html, { u"script"_qs, u"style"_qs }, Opening::boundary, [&end](const Element& e) {
        if (e.start >= end) {
            return false;
        }
        if (e.end > end) {
            end = e.start;
            return false;
        }
        return true;
    });
    return end;
}

// The text of the first `take` characters of `html` (or a few less), which is the start of the
// whole html's text: each step is given only what it reads as the whole does.
QString textOfStart(const QString& html, const QString& link, qsizetype take)
{
    // A reference the cut splits is left for the last step to find (the first one leaves it
    // as written).
    const qsizetype cut = outsideScripts(html, take);
    // What follows can still end a tag or an anchor only with a ">", written or as a reference
    // that may stand for one.
    const bool mayClose = html.indexOf(u'>', cut) >= 0 || findMarkup(html, u"&gt", cut) >= 0
        || findMarkup(html, u"&#", cut) >= 0;
    QString text = detail::unescape(dropScripts(html.left(cut)));
    if (!link.isEmpty()) {
        text.truncate(beforeOpenMarkup(text, mayClose, true));
        text = stripSelfLinks(text, link);
    }
    text.truncate(beforeOpenMarkup(text, mayClose, false));
    text = detail::markBreaks(text);
    text.truncate(beforeOpenMarkup(text, mayClose, false));
    text = tagsToSpaces(text);
    text.truncate(beforeOpenReference(text, text.size()));
    return foldLines(detail::unescape(text));
}

} // namespace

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
    return foldLines(detail::unescape(text));
}

namespace detail {

QString htmlSummary(const QString& html, const QString& link, qsizetype limit, qsizetype firstTake)
{
    // A long body's summary comes from its start: larger starts until one gives more text than
    // the summary keeps, else the whole.
    for (qsizetype take = firstTake > 0 ? firstTake : 16 * limit; take < html.size(); take *= 16) {
        const QString start = textOfStart(html, link, take);
        if (start.size() > limit) {
            return clip(start, limit);
        }
    }
    return clip(htmlToText(html, link), limit);
}

} // namespace detail

} // namespace vt::news
