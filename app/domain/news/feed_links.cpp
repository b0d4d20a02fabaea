// Article addresses: their identity, and relative ones made absolute.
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

} // namespace detail

} // namespace vt::news
