#include "core/text/link_text.h"

#include <QHostAddress>
#include <QUrl>

#include <libpsl.h>

namespace vt::text {

namespace {

using RE = QRegularExpression;

constexpr auto kUrlChars = R"([A-Za-z0-9\-._~:/?#\[\]@!$&'()*+,;=%])";

QString buildLinkPattern()
{
    static constexpr const char* tlds[]
        = { "com", "net", "org", "cn", "io", "me", "cc", "tv", "app", "dev", "xyz", "top", "vip",
              "club", "shop", "site", "online", "info", "tech", "live", "fun", "edu", "gov", "co",
              "uk", "us", "hk", "tw", "jp", "kr", "sg", "my", "de", "fr", "ru", "au" };
    QStringList alternatives;
    for (const char* tld : tlds) {
        alternatives << RE::escape(QLatin1String(tld));
    }
    const QString urlChars = QLatin1String(kUrlChars);
    const QString scheme = QStringLiteral(R"((?:https?://|www\.))") + urlChars + u'+';
    // A bare link never starts inside a word or an e-mail address (the walk below skips
    // those anyway); saying so here keeps long words from costing quadratic time.
    const QString bare = QStringLiteral(R"((?<![A-Za-z0-9_@.\-]))")
        + QStringLiteral(R"((?:[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?\.)+)")
        + QStringLiteral("(?:") + alternatives.join(u'|') + QStringLiteral(")(?![A-Za-z0-9])")
        + QStringLiteral("(?:/") + urlChars + QStringLiteral("*)?");
    return scheme + u'|' + bare;
}

bool isTrailingPunctuation(QChar c)
{
    static const QString set = QStringLiteral(".!,;:?'\"\u3001\u3002\uFF0C\uFF1B\uFF1A\uFF01\uFF1F"
                                              "\uFF09\u300B\u3011\u2026\u201D\u2019)]}");
    return set.contains(c);
}

bool startsWithSchemeOrWww(QStringView link)
{
    return link.startsWith(u"http://", Qt::CaseInsensitive)
        || link.startsWith(u"https://", Qt::CaseInsensitive)
        || link.startsWith(u"www.", Qt::CaseInsensitive);
}

bool isWordJoiner(QChar c)
{
    return (c.unicode() < 128 && c.isLetterOrNumber()) || c == u'_' || c == u'@' || c == u'.'
        || c == u'-';
}

bool isWebScheme(const QString& scheme)
{
    return scheme == u"http" || scheme == u"https";
}

} // namespace

const QRegularExpression& linkPattern()
{
    static const RE pattern(buildLinkPattern(), RE::CaseInsensitiveOption);
    return pattern;
}

bool mayHoldLink(QStringView text)
{
    // The scheme form has "://" (or "www."), the bare form a dot before its top-level domain.
    return text.contains(u'.') || text.contains(u"://");
}

QList<LinkSegment> parseLinkSegments(const QString& text)
{
    QList<LinkSegment> segments;
    if (!mayHoldLink(text)) {
        if (!text.isEmpty()) {
            segments.append({ LinkSegment::Kind::plain, text, {} });
        }
        return segments;
    }
    qsizetype cursor = 0;
    auto it = linkPattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const qsizetype start = m.capturedStart();
        if (start < cursor) {
            continue;
        }
        QStringView link = m.capturedView();
        while (!link.isEmpty() && isTrailingPunctuation(link.back())) {
            link.chop(1);
        }
        if (link.isEmpty()) {
            continue;
        }
        if (!startsWithSchemeOrWww(link)) {
            // Parts of longer words and e-mail addresses are not links: neither the part
            // after the "@" nor the one before it.
            if (start > 0 && isWordJoiner(text[start - 1])) {
                continue;
            }
            const qsizetype after = start + link.size();
            if (after < text.size() && text[after] == u'@') {
                continue;
            }
        }
        if (cursor < start) {
            segments.append({ LinkSegment::Kind::plain, text.mid(cursor, start - cursor), {} });
        }
        const QString linkText = link.toString();
        const bool hasScheme = linkText.startsWith(u"http://", Qt::CaseInsensitive)
            || linkText.startsWith(u"https://", Qt::CaseInsensitive);
        segments.append({ LinkSegment::Kind::url, linkText,
            hasScheme ? linkText : QStringLiteral("http://") + linkText });
        cursor = start + link.size();
    }
    if (cursor < text.size()) {
        segments.append({ LinkSegment::Kind::plain, text.mid(cursor), {} });
    }
    return segments;
}

bool isIpAddress(const QString& host)
{
    QString bare = host.trimmed();
    if (bare.startsWith(u'[') && bare.endsWith(u']')) {
        bare = bare.mid(1, bare.size() - 2);
    }
    QHostAddress address;
    return !bare.isEmpty() && address.setAddress(bare);
}

namespace {

// "host:port" and "[v6]:port" without the port; a bare IPv6 address has colons of its own.
QString withoutPort(const QString& host)
{
    if (isIpAddress(host)) {
        return host;
    }
    if (host.startsWith(u'[')) {
        const auto close = host.indexOf(u']');
        return close < 0 ? host : host.left(close + 1);
    }
    const auto colon = host.indexOf(u':');
    return colon < 0 ? host : host.left(colon);
}

// A fully qualified name ends in a dot and names the same host as without it; only one dot
// goes, so "a.com.." stays a name of its own.
QString withoutFinalDot(QString host)
{
    if (host.endsWith(u'.') && !host.endsWith(QStringLiteral(".."))) {
        host.chop(1);
    }
    return host;
}

// An IPv6 address as QUrl's host() gives it: without brackets.
QString withoutBrackets(const QString& host)
{
    if (host.startsWith(u'[') && host.endsWith(u']')) {
        return host.mid(1, host.size() - 2);
    }
    return host;
}

} // namespace

QString rootDomainOf(const QString& host)
{
    const QString trimmed = withoutFinalDot(withoutPort(host.trimmed().toLower()));
    if (trimmed.isEmpty() || isIpAddress(trimmed)) {
        return trimmed;
    }
    const QByteArray ace = QUrl::toAce(trimmed, QUrl::IgnoreIDNWhitelist).toLower();
    if (ace.isEmpty()) {
        return trimmed;
    }
    const char* registrable = psl_registrable_domain(psl_builtin(), ace.constData());
    return QString::fromLatin1(registrable ? registrable : ace.constData());
}

QString hostOfUrl(const QString& url)
{
    const QString s = url.trimmed();
    if (s.isEmpty()) {
        return {};
    }
    // Exactly as the web view and the launcher will read it: a text QUrl cannot parse
    // strictly has no host we could vouch for.
    const QUrl parsed(s, QUrl::StrictMode);
    if (!parsed.isValid()) {
        return {};
    }
    return parsed.host(QUrl::EncodeUnicode).toLower();
}

namespace {

// The host as the text writes it: after "://", before the first "/", "?", "#" or "\\",
// after the last "@", without the port.
QString writtenHostOf(QStringView url)
{
    const auto marker = url.indexOf(u"://");
    if (marker < 0) {
        return {};
    }
    QStringView rest = url.mid(marker + 3);
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QChar c = rest[i];
        if (c == u'/' || c == u'?' || c == u'#' || c == u'\\') {
            rest.truncate(i);
            break;
        }
    }
    if (const auto at = rest.lastIndexOf(u'@'); at >= 0) {
        rest = rest.mid(at + 1);
    }
    if (rest.startsWith(u'[')) {
        const auto close = rest.indexOf(u']');
        return close < 0 ? QString() : rest.first(close + 1).toString().toLower();
    }
    if (const auto colon = rest.lastIndexOf(u':'); colon >= 0) {
        rest.truncate(colon);
    }
    return rest.toString().toLower();
}

QString aceOf(const QString& host)
{
    if (host.startsWith(u'[')) {
        return host;
    }
    return QString::fromLatin1(QUrl::toAce(host, QUrl::IgnoreIDNWhitelist)).toLower();
}

// Zero-width and other format characters (soft hyphen, joiners, direction marks) show
// nothing, so a word split by them reads as the word.
QString withoutFormatCharacters(QString s)
{
    s.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
    return s;
}

// Decodes percent escapes (repeatedly, since "%2577" hides "%77"), drops format characters,
// applies NFKC and folds case: the spelling a block-list entry is compared with.
QString normalisedForMatch(const QString& text)
{
    QString s = text;
    for (int round = 0; round < 3 && s.contains(u'%'); ++round) {
        const QString decoded = QUrl::fromPercentEncoding(s.toUtf8());
        if (decoded == s) {
            break;
        }
        s = decoded;
    }
    s = withoutFormatCharacters(std::move(s));
    return withoutFormatCharacters(
        s.toCaseFolded().normalized(QString::NormalizationForm_KC).toCaseFolded());
}

// The host in Unicode, whatever its spelling: folded once to its ASCII (punycode) form, each
// label decoded back to Unicode, then normalised as any text is.
QString normalisedHostOf(const QString& url)
{
    const QString raw = url.trimmed();
    QString host = QUrl(raw, QUrl::TolerantMode).host(QUrl::EncodeUnicode);
    if (host.isEmpty()) {
        host = writtenHostOf(raw);
    }
    host = normalisedForMatch(host);
    const QByteArray ace = QUrl::toAce(host, QUrl::IgnoreIDNWhitelist);
    const QString unicode
        = ace.isEmpty() ? QString() : QUrl::fromAce(ace, QUrl::IgnoreIDNWhitelist);
    return normalisedForMatch(unicode.isEmpty() ? host : unicode);
}

bool isPublicSuffix(const QString& aceHost)
{
    const QByteArray host = aceHost.toLatin1();
    return psl_is_public_suffix(psl_builtin(), host.constData()) != 0;
}

} // namespace

bool isOfficialLink(const QString& url, const LinkPolicy& policy)
{
    // Official links open inside the app, so only web addresses qualify, and only when the
    // host that the opener will load is the host the text shows.
    const QString s = url.trimmed();
    const QUrl parsed(s, QUrl::StrictMode);
    if (!parsed.isValid() || !isWebScheme(parsed.scheme().toLower())) {
        return false;
    }
    const QString opened = hostOfUrl(s);
    if (opened.isEmpty() || opened != withoutBrackets(aceOf(writtenHostOf(s)))) {
        return false;
    }
    const QString host = withoutFinalDot(opened);
    // An address stands only for itself: no other address and no name lies "under" it.
    const bool hostIsAddress = isIpAddress(host);
    for (const QString& root : policy.officialRoots) {
        // Written like the API host ("host:port", "[v6]:port", a final dot) or bare.
        const QString bareRoot
            = withoutFinalDot(withoutBrackets(withoutPort(root.trimmed().toLower())));
        const QString aceRoot = isIpAddress(bareRoot) ? bareRoot : aceOf(bareRoot);
        if (host == aceRoot) {
            return true;
        }
        if (!hostIsAddress && !isIpAddress(aceRoot) && !isPublicSuffix(aceRoot)
            && host.endsWith(u'.' + aceRoot)) {
            return true;
        }
    }
    return false;
}

LinkSafety linkSafetyOf(const QString& url, const LinkPolicy& policy)
{
    const QString lower = url.trimmed().toLower();
    if (lower.isEmpty()) {
        return LinkSafety::thirdParty;
    }
    // Every spelling counts: the text as written, the text decoded and folded, and the host
    // as a browser would resolve it (punycode, full-width and percent-encoded forms).
    const QString folded = normalisedForMatch(url.trimmed());
    const QString host = normalisedHostOf(url);
    for (const QString& entry : policy.blockList) {
        const QString needle = normalisedForMatch(entry);
        if (needle.isEmpty()) {
            continue;
        }
        if (lower.contains(entry) || folded.contains(needle) || host.contains(needle)) {
            return LinkSafety::blocked;
        }
    }
    return isOfficialLink(url, policy) ? LinkSafety::official : LinkSafety::thirdParty;
}

} // namespace vt::text
