#include "core/text/link_text.h"

#include "core/config/app_config.h"
#include "core/config/settings.h"

#include <QUrl>

#ifndef VANTORELL_WEB_DOMAIN
#define VANTORELL_WEB_DOMAIN ""
#endif

namespace vt::text {

namespace {

using RE = QRegularExpression;

// The build's block list: brand words and domains of another messaging and payment vendor
// whose links are not opened from chats. VANTORELL_LINK_BLOCKLIST replaces it.
constexpr auto kBlockList = u"wechat,weixin,tencent,tenpay,wxpay,qq.com,wechat.com,"
                            u"\u5FAE\u4FE1,\u817E\u8BAF,\u8D22\u4ED8\u901A";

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

QStringList splitList(const QString& text)
{
    QStringList out;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        const QString entry = part.trimmed().toLower();
        if (!entry.isEmpty()) {
            out << entry;
        }
    }
    return out;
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

QList<LinkSegment> parseLinkSegments(const QString& text)
{
    QList<LinkSegment> segments;
    if (text.isEmpty()) {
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

QString rootDomainOf(const QString& host)
{
    const QStringList labels = host.split(u'.');
    if (labels.size() <= 2) {
        return host.toLower();
    }
    return (labels[labels.size() - 2] + u'.' + labels.back()).toLower();
}

LinkPolicy LinkPolicy::forApiHost(const QString& apiHost)
{
    LinkPolicy policy;
    for (const QString& root :
        { setting("VANTORELL_WEB_DOMAIN", QString::fromUtf8(VANTORELL_WEB_DOMAIN)),
            rootDomainOf(apiHost) }) {
        const QString entry = root.trimmed().toLower();
        if (!entry.isEmpty() && !policy.officialRoots.contains(entry)) {
            policy.officialRoots << entry;
        }
    }
    policy.blockList
        = splitList(setting("VANTORELL_LINK_BLOCKLIST", QString::fromUtf16(kBlockList)));
    return policy;
}

LinkPolicy LinkPolicy::fromSettings()
{
    return forApiHost(AppConfig::fromSettings().host());
}

QString hostOfUrl(const QString& url)
{
    QString s = url.trimmed();
    if (s.isEmpty()) {
        return {};
    }
    // Browsers read a backslash as a slash in web addresses; so do we, or
    // "https://evil.com\@ours.com" would look like ours.
    s.replace(u'\\', u'/');
    const QUrl parsed(s);
    if (parsed.isValid() && !parsed.host().isEmpty()) {
        return parsed.host().toLower();
    }
    if (const auto at = s.indexOf(QStringLiteral("://")); at >= 0) {
        s = s.mid(at + 3);
    }
    static const RE pathStart(QStringLiteral("[/?#]"));
    const auto end = s.indexOf(pathStart);
    if (end >= 0) {
        s.truncate(end);
    }
    if (const auto at = s.lastIndexOf(u'@'); at >= 0) {
        s = s.mid(at + 1);
    }
    if (const auto colon = s.lastIndexOf(u':'); colon >= 0) {
        s.truncate(colon);
    }
    return s.toLower();
}

bool isOfficialLink(const QString& url, const LinkPolicy& policy)
{
    // Official links open inside the app, so only web addresses qualify (a bare host
    // such as "www.x.com" opens as http).
    // "name://" is a scheme; so is "name:" without a dot ("javascript:"), while
    // "host.com:8080" is a host with a port.
    static const RE schemePrefix(QStringLiteral(R"(^([A-Za-z][A-Za-z0-9+.\-]*):(//)?)"));
    QString s = url.trimmed();
    s.replace(u'\\', u'/');
    if (const auto m = schemePrefix.match(s); m.hasMatch()) {
        const QString scheme = m.captured(1).toLower();
        const bool isScheme = m.capturedLength(2) > 0 || !scheme.contains(u'.');
        if (isScheme && !isWebScheme(scheme)) {
            return false;
        }
    }
    const QString host = hostOfUrl(url);
    if (host.isEmpty()) {
        return false;
    }
    for (const QString& root : policy.officialRoots) {
        if (host == root || host.endsWith(u'.' + root)) {
            return true;
        }
    }
    return false;
}

bool isOfficialLink(const QString& url)
{
    return isOfficialLink(url, LinkPolicy::fromSettings());
}

LinkSafety linkSafetyOf(const QString& url, const LinkPolicy& policy)
{
    const QString lower = url.trimmed().toLower();
    if (lower.isEmpty()) {
        return LinkSafety::thirdParty;
    }
    for (const QString& entry : policy.blockList) {
        if (lower.contains(entry)) {
            return LinkSafety::blocked;
        }
    }
    return isOfficialLink(url, policy) ? LinkSafety::official : LinkSafety::thirdParty;
}

LinkSafety linkSafetyOf(const QString& url)
{
    return linkSafetyOf(url, LinkPolicy::fromSettings());
}

} // namespace vt::text
