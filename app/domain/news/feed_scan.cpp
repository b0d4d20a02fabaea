// The markup scans the feed and page readers share.
#include "domain/news/feed_scan.h"

#include "core/util/web_url.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

#include <array>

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
