// Article addresses: their identity, and relative ones made absolute.
#include "data/news/feed_scan.h"

#include "core/util/web_url.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <optional>

namespace vt::news {

namespace {

// The URL with the query parameters `drop` refuses and its fragment removed; the remaining
// parameters in order of first appearance, each with its last value.
QString rebuild(const QString& text, bool (*drop)(QStringView lowerName))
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

bool isTrackingParameter(QStringView name)
{
    return name.startsWith(u"utm_") || name == u"spm" || name == u"from";
}

bool isUtmParameter(QStringView name)
{
    return name.startsWith(u"utm_");
}

// Printable ASCII that QUrl keeps as written in a path, query or fragment ("#" and "?"
// delimit, so the callers stop at them first).
bool isPlainUrlChar(char16_t c)
{
    if (c <= 0x20 || c >= 0x7F) {
        return false;
    }
    switch (c) {
    case u'"':
    case u'%':
    case u'<':
    case u'>':
    case u'\\':
    case u'^':
    case u'`':
    case u'{':
    case u'|':
    case u'}':
    case u'#':
        return false;
    default:
        return true;
    }
}

// A host QUrl writes back as it stands: lower-case ASCII labels of letters, digits and inner
// hyphens, none an IDNA label, the last not all digits (QUrl rewrites short IPv4 forms).
bool isPlainHost(QStringView host)
{
    if (host.isEmpty() || host.size() > 253) {
        return false;
    }
    qsizetype start = 0;
    bool allDigits = true;
    for (qsizetype i = 0; i <= host.size(); ++i) {
        if (i < host.size() && host[i] != u'.') {
            const char16_t c = host[i].unicode();
            const bool digit = c >= u'0' && c <= u'9';
            if (!digit && !(c >= u'a' && c <= u'z') && c != u'-') {
                return false;
            }
            allDigits = allDigits && digit;
            continue;
        }
        const QStringView label = host.mid(start, i - start);
        if (label.isEmpty() || label.size() > 63 || label.front() == u'-' || label.back() == u'-'
            || (label.size() >= 4 && label[2] == u'-' && label[3] == u'-')) {
            return false;
        }
        if (i < host.size()) {
            allDigits = true;
        }
        start = i + 1;
    }
    return !allDigits;
}

// What `rebuild` gives for an address whose parts QUrl would keep as written: "http" or
// "https", a plain host without port or user, plain path, query and fragment characters, and
// query pairs with a name and at most one "=". Anything else is none: the caller asks QUrl.
std::optional<QString> rebuildPlain(QStringView text, bool (*drop)(QStringView lowerName))
{
    qsizetype at = 0;
    if (text.startsWith(u"https://")) {
        at = 8;
    } else if (text.startsWith(u"http://")) {
        at = 7;
    } else {
        return std::nullopt;
    }
    qsizetype hostEnd = at;
    while (hostEnd < text.size() && text[hostEnd] != u'/' && text[hostEnd] != u'?'
        && text[hostEnd] != u'#') {
        ++hostEnd;
    }
    if (!isPlainHost(text.mid(at, hostEnd - at))) {
        return std::nullopt;
    }
    qsizetype pathEnd = hostEnd;
    while (pathEnd < text.size() && text[pathEnd] != u'?' && text[pathEnd] != u'#') {
        if (!isPlainUrlChar(text[pathEnd].unicode())) {
            return std::nullopt;
        }
        ++pathEnd;
    }
    qsizetype queryEnd = pathEnd;
    if (queryEnd < text.size() && text[queryEnd] == u'?') {
        ++queryEnd;
        while (queryEnd < text.size() && text[queryEnd] != u'#') {
            if (!isPlainUrlChar(text[queryEnd].unicode()) && text[queryEnd] != u'?') {
                return std::nullopt;
            }
            ++queryEnd;
        }
    }
    for (qsizetype i = queryEnd + 1; i < text.size(); ++i) {
        if (!isPlainUrlChar(text[i].unicode())) {
            return std::nullopt;
        }
    }
    if (queryEnd == pathEnd) {
        return text.left(pathEnd).toString();
    }
    const QStringView query = text.mid(pathEnd + 1, queryEnd - pathEnd - 1);
    if (query.isEmpty()) {
        return std::nullopt;
    }
    struct Pair {
        QStringView name;
        QStringView value;
    };
    constexpr qsizetype kMostPairs = 16;
    QVarLengthArray<Pair, kMostPairs> kept;
    bool dropped = false;
    bool rewritten = false; // a bare name gains its "=", or a later value replaces one
    for (const QStringView pair : query.tokenize(u'&')) {
        const qsizetype equals = pair.indexOf(u'=');
        if (pair.isEmpty() || equals == 0 || (equals > 0 && pair.indexOf(u'=', equals + 1) >= 0)) {
            return std::nullopt;
        }
        const QStringView name = equals < 0 ? pair : pair.left(equals);
        const QStringView value = equals < 0 ? QStringView(u"") : pair.mid(equals + 1);
        rewritten = rewritten || equals < 0;
        QVarLengthArray<char16_t, 32> lower;
        for (const QChar c : name) {
            const char16_t u = c.unicode();
            lower.append(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u);
        }
        if (drop(QStringView(lower.data(), lower.size()))) {
            dropped = true;
            continue;
        }
        auto same = std::find_if(
            kept.begin(), kept.end(), [name](const Pair& p) { return p.name == name; });
        if (same == kept.end()) {
            if (kept.size() == kMostPairs) {
                return std::nullopt; // many pairs: QUrl's pass with its table of names
            }
            kept.append({ name, value });
        } else {
            same->value = value;
            rewritten = true;
        }
    }
    if (!dropped && !rewritten) {
        return text.left(queryEnd).toString();
    }
    QString out;
    out.reserve(queryEnd);
    out += text.left(pathEnd);
    QChar separator = u'?';
    for (const Pair& p : kept) {
        out += separator;
        out += p.name;
        out += u'=';
        out += p.value;
        separator = u'&';
    }
    return out;
}

} // namespace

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

namespace detail {

QString normalizeLink(const QString& text)
{
    const QString t = plain(text);
    if (t.isEmpty()) {
        return {};
    }
    if (std::optional<QString> plainLink = rebuildPlain(t, isTrackingParameter)) {
        return *std::move(plainLink);
    }
    return rebuild(t, isTrackingParameter);
}

QString normalizeLinkByUrl(const QString& text)
{
    const QString t = plain(text);
    if (t.isEmpty()) {
        return {};
    }
    return rebuild(t, isTrackingParameter);
}

namespace {

QString identityOf(QString rebuilt)
{
    while (rebuilt.endsWith(u'/')) {
        rebuilt.chop(1);
    }
    return rebuilt.toLower();
}

} // namespace

QString linkIdentity(const QString& text)
{
    const QString t = text.trimmed();
    if (std::optional<QString> plainLink = rebuildPlain(t, isUtmParameter)) {
        return identityOf(*std::move(plainLink));
    }
    return identityOf(rebuild(t, isUtmParameter));
}

QString linkIdentityByUrl(const QString& text)
{
    return identityOf(rebuild(text.trimmed(), isUtmParameter));
}

} // namespace detail

} // namespace vt::news
