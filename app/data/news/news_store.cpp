/*
 * Turns the news reader's cached list, read ids and covers into JSON text under separate keys of
 * the preference store, and back again. No copy is held here: the getters read and parse the store
 * on each call, and markRead and saveCover start from those getters, change the list and write it
 * back whole. Covers take a longer path because their order decides which are dropped: keysInOrder
 * recovers it from the text, and jsonString helps saveCover write it again. The store must be open
 * before a NewsStore is constructed.
 */
#include "data/news/news_store.h"

#include "core/store/credential_store.h"
#include "core/util/json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <stdexcept>

namespace vt {

namespace {

QString jsonString(const QString& s)
{
    // A one-element array, stripped of its brackets: the string in JSON form.
    const QByteArray a = QJsonDocument(QJsonArray { s }).toJson(QJsonDocument::Compact);
    // For a"b the compact array is ["a\"b"]; without its first and last byte it is "a\"b", quotes
    // and escape kept.
    return QString::fromUtf8(a.mid(1, a.size() - 2));
}

// The keys of a flat JSON object in the order they are written. QJsonObject sorts its keys,
// and the covers are dropped oldest first. Empty when the text is not such an object.
QStringList keysInOrder(const QString& text)
{
    QStringList keys;
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < text.size() && text[i].isSpace()) {
            ++i;
        }
    };
    // One JSON string starting at i (its closing quote found past escapes).
    const auto readString = [&](QString* out) {
        if (i >= text.size() || text[i] != u'"') {
            return false;
        }
        const qsizetype start = i++;
        while (i < text.size() && text[i] != u'"') {
            // An escape is stepped over as a pair, so the quote in \" does not end the string. A
            // lone backslash at the end moves i past the text, which the next check catches.
            i += text[i] == u'\\' ? 2 : 1;
        }
        if (i >= text.size()) {
            return false;
        }
        ++i;
        if (out) {
            // In brackets the raw piece is a document Qt can parse, so escapes in a key are
            // decoded and the key can be looked up in the parsed map.
            const auto doc = QJsonDocument::fromJson(
                (QStringLiteral("[") + text.mid(start, i - start) + QStringLiteral("]")).toUtf8());
            if (!doc.isArray()) {
                return false;
            }
            *out = doc.array().first().toString();
        }
        return true;
    };
    skipBlanks();
    if (i >= text.size() || text[i] != u'{') {
        return {};
    }
    ++i;
    while (true) {
        skipBlanks();
        if (i < text.size() && text[i] == u'}') {
            return keys;
        }
        QString key;
        if (!readString(&key)) {
            return {};
        }
        skipBlanks();
        if (i >= text.size() || text[i] != u':') {
            return {};
        }
        ++i;
        skipBlanks();
        if (i < text.size() && text[i] == u'"') {
            if (!readString(nullptr)) {
                return {};
            }
        } else {
            // Not a string: skip to the next separator (values here are flat).
            while (i < text.size() && text[i] != u',' && text[i] != u'}') {
                ++i;
            }
        }
        // A repeated key counts once, at its last place: a, b, a gives b, a. This keeps the count
        // comparable with the map's size in covers().
        keys.removeAll(key);
        keys.append(key);
        skipBlanks();
        // If the text ends here without a closing brace, the next readString fails and the result
        // is empty, so the loop cannot run on.
        if (i < text.size() && text[i] == u',') {
            ++i;
        }
    }
}

} // namespace

NewsStore::NewsStore(CredentialStore& prefs)
    : m_prefs(prefs)
{
    if (!prefs.isOpen()) {
        throw std::logic_error("NewsStore: the preference store is not open");
    }
}

QList<NewsArticle> NewsStore::cachedArticles() const
{
    const std::optional<QJsonObject> cache = m_prefs.getJson(kCache);
    if (!cache) {
        return {};
    }
    const QJsonValue items = cache->value(u"items");
    if (!items.isArray()) {
        return {};
    }
    QList<NewsArticle> out;
    for (const QJsonValue& item : items.toArray()) {
        if (std::optional<NewsArticle> a = NewsArticle::fromJson(item)) {
            out.append(std::move(*a));
        }
    }
    return out;
}

qint64 NewsStore::cachedAt() const
{
    const std::optional<QJsonObject> cache = m_prefs.getJson(kCache);
    if (!cache) {
        return 0;
    }
    const QJsonValue at = cache->value(u"fetchedAt");
    if (!at.isDouble()) {
        return 0;
    }
    const double v = at.toDouble();
    // A fraction does not survive the round trip: 12.5 becomes 12, which differs, so the answer is
    // 0; 12.0 gives 12.
    return v == double(qint64(v)) ? qint64(v) : 0;
}

QCoro::Task<> NewsStore::saveCache(qint64 fetchedAtMs, QList<NewsArticle> articles)
{
    QJsonArray items;
    for (const NewsArticle& a : articles) {
        items.append(a.toJson());
    }
    // Time and list go into one object and one write, so cachedAt and cachedArticles describe the
    // same fetch.
    QJsonObject cache;
    cache.insert(u"fetchedAt", fetchedAtMs);
    cache.insert(u"items", items);
    co_await m_prefs.setJson(kCache, cache);
}

QStringList NewsStore::readIds() const
{
    const QString text = m_prefs.getString(kReadIds).value_or(QString());
    if (text.isEmpty()) {
        return {};
    }
    const std::optional<QJsonArray> list = json::decodeArray(text.toUtf8());
    if (!list) {
        return {};
    }
    QStringList out;
    for (const QJsonValue& v : *list) {
        out.append(json::asText(v));
    }
    return out;
}

QCoro::Task<bool> NewsStore::markRead(QString id)
{
    if (id.isEmpty()) {
        co_return false;
    }
    // Nothing is awaited between this read and the setString call. A wait in between would let
    // another markRead start from the same old list, and one of the two ids would be lost.
    QStringList ids = readIds();
    if (ids.contains(id)) {
        co_return false;
    }
    ids.append(id);
    if (ids.size() > kReadIdLimit) {
        // With 300 ids stored, a new one makes 301, and mid(1) drops the first, which is the
        // oldest.
        ids = ids.mid(ids.size() - kReadIdLimit);
    }
    co_await m_prefs.setString(
        kReadIds, QString::fromUtf8(json::encode(QJsonArray::fromStringList(ids))));
    co_return true;
}

QList<QPair<QString, QString>> NewsStore::covers() const
{
    const QString text = m_prefs.getString(kCovers).value_or(QString());
    const std::optional<QJsonObject> map = json::decodeObject(text.toUtf8());
    if (!map) {
        return {};
    }
    QStringList order = keysInOrder(text);
    // A different count means the scan did not follow the text as the parser did. The map's own
    // sorted keys then stand in: the order is lost, but no entry is.
    if (order.size() != map->size()) {
        order = map->keys();
    }
    QList<QPair<QString, QString>> out;
    for (const QString& key : order) {
        out.append({ key, json::asText(map->value(key)) });
    }
    return out;
}

QCoro::Task<> NewsStore::saveCover(QString id, QString address)
{
    QList<QPair<QString, QString>> entries = covers();
    auto it = std::find_if(
        entries.begin(), entries.end(), [&](const auto& e) { return e.first == id; });
    // A known id keeps its place, so a new address does not make it younger when the oldest are
    // dropped.
    if (it != entries.end()) {
        it->second = address;
    } else {
        entries.append({ id, address });
    }
    if (entries.size() > kCoverLimit) {
        entries = entries.mid(entries.size() - kCoverLimit);
    }
    // Written by hand: a JSON object in this order.
    QString text = QStringLiteral("{");
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i > 0) {
            text += u',';
        }
        // Entries b with address x, then a with an empty one, give {"b":"x","a":""}, and covers()
        // reads them back in that order.
        text += jsonString(entries[i].first) + u':' + jsonString(entries[i].second);
    }
    text += u'}';
    co_await m_prefs.setString(kCovers, text);
}

} // namespace vt
