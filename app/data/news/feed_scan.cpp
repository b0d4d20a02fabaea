// The markup scans the feed and page readers share.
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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vt::news {

namespace {

QRegularExpression ci(const QString& pattern)
{
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
}

} // namespace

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

namespace {

char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

// Whether `needle` stands at `at` (its first character already matched), ASCII letters in
// either case.
bool markupAt(QStringView text, QStringView needle, qsizetype at)
{
    for (qsizetype i = 1; i < needle.size(); ++i) {
        if (asciiLower(text[at + i].unicode()) != asciiLower(needle[i].unicode())) {
            return false;
        }
    }
    return true;
}

} // namespace

// Where `needle` (ASCII, starting with a non-letter such as "<") next occurs in `text`,
// ignoring the case of ASCII letters; -1 when it does not. Feeds are large and the markup
// is ASCII: this is the scan every pattern below starts with. Most "<" in a feed begin some
// other tag: eight places at a time are tested for the first two characters at once, so
// those cost no look of their own.
qsizetype findMarkup(QStringView text, QStringView needle, qsizetype from)
{
    const qsizetype n = needle.size();
    const qsizetype size = text.size();
#if defined(__SSE2__)
    if (n >= 2 && from >= 0) {
        const char16_t* p = text.utf16();
        const char16_t lower = asciiLower(needle[1].unicode());
        const char16_t upper = lower >= u'a' && lower <= u'z' ? char16_t(lower - 32) : lower;
        const __m128i first = _mm_set1_epi16(short(needle[0].unicode()));
        const __m128i second = _mm_set1_epi16(short(lower));
        const __m128i secondUpper = _mm_set1_epi16(short(upper));
        qsizetype i = from;
        for (; i + 9 <= size; i += 8) {
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
            const __m128i hit = _mm_and_si128(_mm_cmpeq_epi16(here, first),
                _mm_or_si128(_mm_cmpeq_epi16(next, second), _mm_cmpeq_epi16(next, secondUpper)));
            for (uint mask = uint(_mm_movemask_epi8(hit)); mask != 0; mask &= mask - 1) {
                const qsizetype at = i + qsizetype(qCountTrailingZeroBits(mask) / 2);
                mask &= mask - 1; // two bits a place
                if (at + n > size) {
                    return -1;
                }
                if (markupAt(text, needle, at)) {
                    return at;
                }
            }
        }
        from = i;
    }
#endif
    const QChar lead = needle.front();
    while (true) {
        const qsizetype at = text.indexOf(lead, from);
        if (at < 0 || at + n > size) {
            return -1;
        }
        if (markupAt(text, needle, at)) {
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

namespace {

// `c` stands for `want` when letter case is ignored as the patterns ignore it: ASCII letters
// in either case, and the two signs that fold to an ASCII letter (the Kelvin sign, the long s).
bool caselessIs(char16_t c, char16_t want)
{
    if (c == want) {
        return true;
    }
    const char16_t lower = asciiLower(want);
    if (lower < u'a' || lower > u'z') {
        return false;
    }
    return asciiLower(c) == lower || (lower == u'k' && c == 0x212A)
        || (lower == u's' && c == 0x017F);
}

// The first place where `name` (any letter case), blanks, "=", blanks and a value between two
// `quote`s stand: that value, else none.
std::optional<QString> quotedValue(QStringView tag, QStringView name, char16_t quote)
{
    const qsizetype n = name.size();
    for (qsizetype at = 0; at + n <= tag.size(); ++at) {
        qsizetype k = 0;
        while (k < n && caselessIs(tag[at + k].unicode(), name[k].unicode())) {
            ++k;
        }
        if (k < n) {
            continue;
        }
        qsizetype i = at + n;
        while (i < tag.size() && isPcreSpace(tag[i])) {
            ++i;
        }
        if (i >= tag.size() || tag[i] != u'=') {
            continue;
        }
        ++i;
        while (i < tag.size() && isPcreSpace(tag[i])) {
            ++i;
        }
        if (i >= tag.size() || tag[i] != quote) {
            continue;
        }
        const qsizetype end = tag.indexOf(QChar(quote), i + 1);
        if (end < 0) {
            continue;
        }
        return tag.mid(i + 1, end - i - 1).toString();
    }
    return std::nullopt;
}

} // namespace

// The quoted value of `attribute` inside one tag: double quotes, else single quotes. Read by
// hand as the patterns of attrInByPattern read it: tags are many and short.
QString attrIn(QStringView tag, const QString& attribute)
{
    if (std::optional<QString> value = quotedValue(tag, attribute, u'"')) {
        return *std::move(value);
    }
    return quotedValue(tag, attribute, u'\'').value_or(QString());
}

QString attrInByPattern(QStringView tag, const QString& attribute)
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

namespace {

constexpr qsizetype kMostIndexedTags = 4096;

} // namespace

ItemMarkup::ItemMarkup(const QString& item)
    : m_text(item)
{
    for (qsizetype at = item.indexOf(u'<'); at >= 0; at = item.indexOf(u'<', at + 1)) {
        if (m_opens.size() == kMostIndexedTags) {
            m_indexed = false;
            m_opens.clear();
            return;
        }
        m_opens.append(at);
    }
}

QString ItemMarkup::tagText(QStringView name) const
{
    if (!m_indexed) {
        return detail::tagText(m_text, name.toString());
    }
    // As tagText: the first "<name" (ASCII letters in either case) followed by ">" or a blank,
    // then the first "</name>" after that tag's ">".
    const QStringView text(m_text);
    const auto nameAt = [&](qsizetype at, qsizetype skip) {
        if (at + skip + name.size() > text.size()) {
            return false;
        }
        for (qsizetype i = 0; i < name.size(); ++i) {
            if (asciiLower(text[at + skip + i].unicode()) != asciiLower(name[i].unicode())) {
                return false;
            }
        }
        return true;
    };
    qsizetype k = 0;
    for (; k < m_opens.size(); ++k) {
        const qsizetype at = m_opens[k];
        const qsizetype after = at + 1 + name.size();
        if (nameAt(at, 1) && after < text.size()
            && (text[after] == u'>' || isPcreSpace(text[after]))) {
            break;
        }
    }
    if (k == m_opens.size()) {
        return {};
    }
    const qsizetype gt = text.indexOf(u'>', m_opens[k] + 1 + name.size());
    if (gt < 0) {
        return {};
    }
    for (++k; k < m_opens.size(); ++k) {
        const qsizetype at = m_opens[k];
        if (at <= gt) {
            continue;
        }
        const qsizetype end = at + 2 + name.size();
        if (end < text.size() && text[at + 1] == u'/' && nameAt(at, 2) && text[end] == u'>') {
            return m_text.mid(gt + 1, at - gt - 1);
        }
    }
    return {};
}

QString ItemMarkup::ownTagText(QStringView name) const
{
    // The item's elements in order, read leniently: a closing tag also closes what was left
    // open inside its element (a <br> in a body written as markup), one that closes nothing
    // near the top is passed over, and CDATA sections, comments and declarations hold no
    // markup. Only the elements open at a point are kept, by where their names stand.
    constexpr qsizetype kDeepestLook = 64;
    const QStringView text(m_text);
    const auto nameEnd = [&text](qsizetype from) {
        while (from < text.size() && !isPcreSpace(text[from]) && text[from] != u'>'
            && text[from] != u'/') {
            ++from;
        }
        return from;
    };
    struct Open {
        qsizetype at = 0;
        qsizetype size = 0;
    };
    QList<Open> open;
    qsizetype k = 0; // the next indexed "<"
    const auto nextOpening = [&](qsizetype from) -> qsizetype {
        if (!m_indexed) {
            return text.indexOf(u'<', from);
        }
        while (k < m_opens.size() && m_opens[k] < from) {
            ++k;
        }
        return k < m_opens.size() ? m_opens[k] : -1;
    };
    // The first ">" at or after a point, searched for once for all the "<" before it: -2 not
    // searched yet, -1 none after the last search.
    qsizetype gt = -2;
    const auto closingFrom = [&](qsizetype from) {
        if (gt == -1 || gt >= from) {
            return gt;
        }
        gt = text.indexOf(u'>', from);
        return gt;
    };
    for (qsizetype at = nextOpening(0); at >= 0;) {
        const QStringView rest = text.mid(at);
        if (rest.startsWith(u"<![CDATA[") || rest.startsWith(u"<!--")) {
            const bool section = rest.startsWith(u"<![CDATA[");
            const qsizetype end = text.indexOf(section ? u"]]>" : u"-->", at + 4);
            if (end < 0) {
                break;
            }
            at = nextOpening(end + 3);
            continue;
        }
        const qsizetype tagEnd = closingFrom(at + 1);
        if (tagEnd < 0) {
            break;
        }
        if (rest.startsWith(u"</")) {
            const qsizetype end = nameEnd(at + 2);
            const QStringView closing = text.mid(at + 2, end - at - 2);
            const qsizetype deepest = std::max<qsizetype>(0, open.size() - kDeepestLook);
            for (qsizetype i = open.size() - 1; i >= deepest; --i) {
                if (text.mid(open[i].at, open[i].size).compare(closing, Qt::CaseInsensitive) == 0) {
                    open.resize(i);
                    break;
                }
            }
        } else if (!rest.startsWith(u"<!") && !rest.startsWith(u"<?")) {
            if (at + 1 >= text.size() || !(isAsciiWord(text[at + 1]) || text[at + 1] == u':')) {
                at = nextOpening(at + 1); // a "<" that begins no tag
                continue;
            }
            const qsizetype end = nameEnd(at + 1);
            if (open.isEmpty()
                && text.mid(at + 1, end - at - 1).compare(name, Qt::CaseInsensitive) == 0
                && end < text.size() && (text[end] == u'>' || isPcreSpace(text[end]))) {
                const QString close = QStringLiteral("</") + name.toString() + QLatin1Char('>');
                const qsizetype closeAt = findMarkup(text, close, tagEnd + 1);
                return closeAt < 0 ? QString() : m_text.mid(tagEnd + 1, closeAt - tagEnd - 1);
            }
            if (text[tagEnd - 1] != u'/') {
                open.append({ at + 1, end - at - 1 });
            }
        }
        at = nextOpening(tagEnd + 1);
    }
    return tagText(name);
}

bool ItemMarkup::mayHold(QStringView start) const
{
    if (!m_indexed) {
        return true;
    }
    const QStringView text(m_text);
    for (const qsizetype at : m_opens) {
        if (at + 1 + start.size() > text.size()) {
            break;
        }
        qsizetype i = 0;
        while (i < start.size()
            && asciiLower(text[at + 1 + i].unicode()) == asciiLower(start[i].unicode())) {
            ++i;
        }
        if (i == start.size()) {
            return true;
        }
    }
    return false;
}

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

} // namespace detail

} // namespace vt::news
