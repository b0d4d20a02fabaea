/*
 * Persists the music feature's small state as strings under fixed keys in the shared preference
 * store, with lists and maps encoded as JSON text. The JSON readers treat missing, empty or
 * undecodable text as no data, and skip single bad entries instead of giving up on the rest. A
 * change to the history, the downloads or the cache rewrites the whole value of its key. The
 * synchronous methods hand their write to spawn with a failure message, while the session,
 * download and cache writers are coroutines for the caller to await.
 */
#include "data/tunora/tunora_store.h"

#include "core/store/credential_store.h"
#include "core/util/clock.h"
#include "core/util/json.h"
#include "core/util/log.h"
#include "core/util/spawn.h"

#include <QJsonDocument>
#include <QRandomGenerator>

#include <stdexcept>

namespace vt {

namespace {

const QString kTag = QStringLiteral("[Tunora]");

} // namespace

TunoraStore::TunoraStore(CredentialStore& prefs, Clock& clock)
    : m_prefs(prefs)
    , m_clock(clock)
{
    if (!prefs.isOpen()) {
        throw std::logic_error(notReadyMessage().toStdString());
    }
}

QString TunoraStore::notReadyMessage()
{
    return QStringLiteral("TunoraStore 尚未初始化：请在 main() 中先 await TunoraStore.init()");
}

QString TunoraStore::text(const QString& key) const
{
    // Folds a missing key into an empty string, so callers need a single isEmpty test for both
    // cases.
    return m_prefs.getString(key).value_or(QString());
}

QString TunoraStore::anonymousId()
{
    const QString stored = text(kAnonymousId);
    if (!stored.isEmpty()) {
        return stored;
    }
    static const char digits[] = "0123456789abcdef";
    QString tail;
    QRandomGenerator* random = QRandomGenerator::system();
    for (int i = 0; i < 8; ++i) {
        tail.append(QLatin1Char(digits[random->bounded(16)]));
    }
    // The time is written in base 16, so 255 ms would give "ff"; the tail adds eight draws of one
    // hex digit, 32 random bits in all.
    const QString id
        = QStringLiteral("vantorell-%1-%2").arg(QString::number(m_clock.nowMs(), 16), tail);
    // The id is returned without waiting for the write. As long as no stored id can be read back,
    // each call makes a new one.
    spawn(nullptr, m_prefs.setString(kAnonymousId, id), kTag, QStringLiteral("保存匿名标识失败"));
    return id;
}

QCoro::Task<> TunoraStore::saveSession(qint64 memberId, QString token)
{
    // The token's write may wait on the keychain; the preferences outlive this store, which
    // goes with the music window.
    CredentialStore& prefs = m_prefs;
    // An exception from this write ends the coroutine before the member id is stored. Past this
    // point only the local reference, the by-value arguments and the static keys are used.
    co_await prefs.setString(kToken, token);
    co_await prefs.setString(kMemberId, QString::number(memberId));
}

std::optional<QString> TunoraStore::token() const
{
    return m_prefs.getString(kToken);
}

bool TunoraStore::hasSession() const
{
    const auto stored = token();
    // An empty token counts as no session, although token() still returns it as a present value.
    return stored && !stored->isEmpty();
}

QStringList TunoraStore::searchHistory() const
{
    const QString stored = text(kSearchHistory);
    if (stored.isEmpty()) {
        return {};
    }
    const auto list = json::decodeArray(stored.toUtf8());
    if (!list) {
        return {};
    }
    QStringList out;
    for (const QJsonValue& item : *list) {
        const QString keyword = json::asText(item);
        if (!keyword.isEmpty()) {
            out.append(keyword);
        }
    }
    return out;
}

void TunoraStore::addSearchHistory(const QString& keyword)
{
    const QString trimmed = keyword.trimmed();
    if (trimmed.isEmpty()) {
        return;
    }
    // Seeding the list with the new keyword puts it first and counts it towards the limit. Adding
    // "b" to [a, b, c] gives [b, a, c]; adding a new word to 20 stored ones keeps 19 of them.
    QJsonArray next { trimmed };
    for (const QString& old : searchHistory()) {
        if (next.size() >= kHistoryLimit) {
            break;
        }
        if (old != trimmed) {
            next.append(old);
        }
    }
    spawn(nullptr, m_prefs.setString(kSearchHistory, QString::fromUtf8(json::encode(next))), kTag,
        QStringLiteral("保存搜索记录失败"));
}

void TunoraStore::removeSearchHistory(const QString& keyword)
{
    QJsonArray next;
    for (const QString& old : searchHistory()) {
        // The match is exact, with no trimming or case folding, so pass the keyword as
        // searchHistory() returned it.
        if (old != keyword) {
            next.append(old);
        }
    }
    spawn(nullptr, m_prefs.setString(kSearchHistory, QString::fromUtf8(json::encode(next))), kTag,
        QStringLiteral("保存搜索记录失败"));
}

void TunoraStore::clearSearchHistory()
{
    spawn(nullptr, m_prefs.remove(kSearchHistory), kTag, QStringLiteral("清除搜索记录失败"));
}

QHash<qint64, TunoraDownload> TunoraStore::downloads() const
{
    QHash<qint64, TunoraDownload> out;
    const QString stored = text(kDownloads);
    if (stored.isEmpty()) {
        return out;
    }
    const auto map = json::decodeObject(stored.toUtf8());
    if (!map) {
        return out;
    }
    for (auto it = map->begin(); it != map->end(); ++it) {
        // JSON object keys are text, so the numeric id written by saveDownloads is parsed back
        // here; a key that does not parse loses only its own entry.
        const auto id = tunoraDecimal(it.key());
        if (!id) {
            continue;
        }
        if (auto entry = TunoraDownload::fromStore(it.value())) {
            out.insert(*id, std::move(*entry));
        }
    }
    return out;
}

QCoro::Task<> TunoraStore::saveDownloads(QHash<qint64, TunoraDownload> entries)
{
    // The map replaces the stored catalogue, so the caller must pass every entry that is to be
    // kept.
    QJsonObject map;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        map.insert(QString::number(it.key()), it.value().toJson());
    }
    const QString encoded = QString::fromUtf8(json::encode(map));
    co_await m_prefs.setString(kDownloads, encoded);
}

QJsonObject TunoraStore::cacheRoot() const
{
    const QString stored = text(kCache);
    if (stored.isEmpty()) {
        return {};
    }
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toUtf8(), &error);
    // Damaged text counts as an empty cache, so the next cacheWrite replaces it with an object
    // holding just the new entry.
    if (error.error != QJsonParseError::NoError) {
        log::line(QStringLiteral("[Tunora] 缓存坏了，当作没有"));
        return {};
    }
    return doc.isObject() ? doc.object() : QJsonObject();
}

QJsonValue TunoraStore::cacheRead(const QString& key) const
{
    const QJsonValue entry = cacheRoot().value(key);
    if (!entry.isObject()) {
        return QJsonValue::Null;
    }
    const QJsonValue value = entry.toObject().value(u"v");
    // A missing "v" is turned into null, so callers test for one value; a cached null therefore
    // looks the same as an absent entry.
    return value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
}

QCoro::Task<> TunoraStore::cacheWrite(QString key, QJsonValue value)
{
    // There is no co_await between this read and the call to setString, so on one thread no other
    // cacheWrite can run in between and have its entry overwritten.
    QJsonObject root = cacheRoot();
    root.insert(key,
        QJsonObject {
            { QStringLiteral("at"), m_clock.nowMs() },
            { QStringLiteral("v"), value },
        });
    const QString encoded = QString::fromUtf8(json::encode(root));
    co_await m_prefs.setString(kCache, encoded);
}

} // namespace vt
