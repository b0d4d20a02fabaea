#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// Clickable links in message text and the safety class of a link before it is opened.
namespace vt::text {

[[nodiscard]] const QRegularExpression& linkPattern();
// False when `text` cannot hold a link: every link has a "://" or a dot. A cheap test that
// spares most chat lines the pattern.
[[nodiscard]] bool mayHoldLink(QStringView text);

struct LinkSegment {
    enum class Kind { plain, url };
    Kind kind = Kind::plain;
    // The text as written.
    QString text;
    // The address to open (links only): the text itself when it starts with "http://" or
    // "https://", else "http://" followed by it.
    QString url;

    [[nodiscard]] bool isLink() const { return kind == Kind::url; }
    friend bool operator==(const LinkSegment&, const LinkSegment&) = default;
};

[[nodiscard]] QList<LinkSegment> parseLinkSegments(const QString& text);

// Declared in this order on purpose: callers dispatch on it.
enum class LinkSafety { official, blocked, thirdParty };

// What decides a link's class: the official root domains and the block list.
struct LinkPolicy {
    QStringList officialRoots;
    // Lower-case words and domains; a link whose text or host, in any spelling (percent
    // escapes, full-width letters, punycode), contains one is blocked.
    QStringList blockList;

    // The product's web domain (setting VANTORELL_WEB_DOMAIN) and the root of `apiHost`
    // (its registrable domain, or the address itself for an IP address);
    // the block list from the setting VANTORELL_LINK_BLOCKLIST (comma separated).
    [[nodiscard]] static LinkPolicy forApiHost(const QString& apiHost);
    // The same for the configured API host.
    [[nodiscard]] static LinkPolicy fromSettings();
};

// The registrable domain of a host by the public suffix list (lower case, ASCII form): one
// label above its public suffix, so "im.vantorell.co.uk" gives "vantorell.co.uk", never
// "co.uk". An IP address, a public suffix itself or a single label gives the host as it is,
// which then matches only itself. A port ("host:port", "[v6]:port") and a final dot are not
// part of it: they never change whose host it is.
[[nodiscard]] QString rootDomainOf(const QString& host);
// A literal IPv4 or IPv6 address (with or without brackets).
[[nodiscard]] bool isIpAddress(const QString& host);

// The lower-case host (ASCII form) of a URL exactly as QUrl reads it in strict mode, which is
// how the web view and the launcher will open it; "" when it does not parse or has none.
[[nodiscard]] QString hostOfUrl(const QString& url);

[[nodiscard]] bool isOfficialLink(const QString& url, const LinkPolicy& policy);
[[nodiscard]] bool isOfficialLink(const QString& url);
[[nodiscard]] LinkSafety linkSafetyOf(const QString& url, const LinkPolicy& policy);
[[nodiscard]] LinkSafety linkSafetyOf(const QString& url);

} // namespace vt::text
