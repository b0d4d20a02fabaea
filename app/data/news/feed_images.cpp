// The pictures of an article: from its feed item and from its page.
#include "data/news/feed_scan.h"

#include "core/util/web_url.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

#include <array>

namespace vt::news {

// Finds one picture address for an article, by two routes. For a feed item, mediaUrl reads the
// media and enclosure tags and firstImageUrl reads the body's img tags; both return the address as
// found, so the caller resolves relative ones. For an article page, htmlMetaImage prefers the
// picture named in meta tags, falls back to the first acceptable img, and makes the result
// absolute. An empty string means no picture was found. In the scanTags callbacks, true moves on
// to the next tag and false ends the scan.
bool isTinyImageByPattern(const QString& text)
{
    static const QRegularExpression one(uR"(\b(?:width|height)\s*=\s*["']?1["']?\b)"_qs);
    return text.startsWith(u"data:") || one.match(text).hasMatch();
}

// As the pattern above reads it: a whole word "width" or "height", blanks, "=", blanks, an
// optional quote, then "1" that no letter, digit or "_" follows.
bool isTinyImage(QStringView text)
{
    if (text.startsWith(u"data:")) {
        return true;
    }
    for (const QStringView name : { QStringView(u"width"), QStringView(u"height") }) {
        for (qsizetype at = text.indexOf(name); at >= 0; at = text.indexOf(name, at + 1)) {
            // "maxwidth" is passed over, but "data-width" counts, because a hyphen is not a word
            // character.
            if (at > 0 && isAsciiWord(text[at - 1])) {
                continue;
            }
            qsizetype i = at + name.size();
            while (i < text.size() && isPcreSpace(text[i])) {
                ++i;
            }
            if (i >= text.size() || text[i] != u'=') {
                continue;
            }
            ++i;
            while (i < text.size() && isPcreSpace(text[i])) {
                ++i;
            }
            if (i < text.size() && (text[i] == u'"' || text[i] == u'\'')) {
                ++i;
            }
            if (i >= text.size() || text[i] != u'1') {
                continue;
            }
            ++i;
            // width="1" matches here, while width="100" and width="1px" do not; the search then
            // goes on to the next occurrence of the name.
            if (i == text.size() || !isAsciiWord(text[i])) {
                return true;
            }
        }
    }
    return false;
}

namespace {

bool looksLikeImage(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    // Testing the path alone lets "/a.JPG?w=600" pass as "/a.jpg"; an address that does not parse
    // is tested whole.
    const QString path = url.isValid() ? url.path().toLower() : address.toLower();
    for (const char16_t* ext : { u".jpg", u".jpeg", u".png", u".webp", u".gif" }) {
        if (path.endsWith(QStringView(ext))) {
            return true;
        }
    }
    return false;
}

} // namespace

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
        // Either sign is enough: an enclosure without a type still counts when its path ends in
        // ".png".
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
        // Size attributes show in the tag, but a "data:" prefix can only be seen at the start of
        // the address, so both are tested.
        if (src.isEmpty() || isTinyImage(tag) || isTinyImage(src)) {
            return true;
        }
        found = src;
        return false;
    });
    return found;
}

namespace {

// Page decoration words: logos, icons, buttons and the share buttons of two social networks.
constexpr std::array<const char16_t*, 13> kChromeWords { u"logo", u"icon", u"avatar", u"qrcode",
    u"/btn", u"button", u"placeholder", u"spacer", u"blank", u"/t.png", u"share", u"weibo",
    u"weixin" };

// Reads the leading digits of the value: width="640px" gives 640, while a missing attribute or
// width="auto" gives none.
std::optional<int> pixelAttr(const QString& tag, const QString& name)
{
    const QRegularExpressionMatch m
        = cachedPattern(QRegularExpression::escape(name) + uR"(\s*=\s*["']?(\d+))"_qs, true)
              .match(tag);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    // Nine digits are at most 999999999, which fits an int, so a longer number is cut instead of
    // failing to convert.
    const int value = m.captured(1).left(9).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// The words are looked for in the whole lower-cased address, host and query included, not just in
// the file name.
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
    // Size rejects a picture only when both attributes are given: 640 by 150 is refused for its
    // height, while a lone width of 100 is not held against it.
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
            // An og picture ends the scan at once; a twitter one is only remembered, since an og
            // tag may still follow.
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

} // namespace

QString htmlMetaImage(const QString& html, const QString& pageUrl)
{
    if (html.isEmpty()) {
        return {};
    }
    // A picture from the meta tags is taken without the word and size tests that firstContentImage
    // applies.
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
