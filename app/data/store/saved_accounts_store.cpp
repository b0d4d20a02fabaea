/*
 * Keeps the remembered accounts in memory, sorted by last use, and writes the whole list as one
 * JSON array on each change. touch() and rememberClientId() look an account up with byId(), change
 * a copy and pass it to upsert(), which replaces the old entry. upsert() and remove() end in
 * persist(), which sorts, bumps the version and returns the task of the write. A call with nothing
 * to do returns a finished true task without a bump.
 */
#include "data/store/saved_accounts_store.h"

#include "core/store/credential_store.h"
#include "core/util/clock.h"
#include "core/util/json.h"
#include "data/store/finished_task.h"

#include <QJsonArray>

#include <algorithm>

namespace vt {

namespace {

const QString kSavedAccountsKey = QStringLiteral("savedAccounts");

// The sort is stable, so accounts with equal usedAt keep their relative order.
void sortNewestFirst(QList<SavedAccount>& list)
{
    std::stable_sort(list.begin(), list.end(),
        [](const SavedAccount& a, const SavedAccount& b) { return a.usedAt > b.usedAt; });
}

} // namespace

SavedAccountsStore::SavedAccountsStore(Clock& clock, CredentialStore& prefs, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_prefs(prefs)
{
    reload();
}

void SavedAccountsStore::reload()
{
    QList<SavedAccount> list;
    const QString text = m_prefs.getString(kSavedAccountsKey).value_or(QString());
    if (const auto stored = json::decodeArray(text.toUtf8())) {
        for (const QJsonValue& item : *stored) {
            if (!item.isObject()) {
                continue;
            }
            SavedAccount account = SavedAccount::fromJson(item.toObject());
            // byId(), upsert() and remove() match on the user id, so an entry without one is
            // skipped.
            if (!account.user.userId.isEmpty()) {
                list.append(std::move(account));
            }
        }
    }
    sortNewestFirst(list);
    m_accounts = std::move(list);
    bump();
}

std::optional<SavedAccount> SavedAccountsStore::byId(const QString& userId) const
{
    for (const SavedAccount& a : m_accounts) {
        if (a.user.userId == userId) {
            return a;
        }
    }
    return std::nullopt;
}

bool SavedAccountsStore::isOwnClientId(const QString& clientId) const
{
    if (clientId.isEmpty()) {
        return false;
    }
    return std::any_of(m_accounts.cbegin(), m_accounts.cend(),
        [&](const SavedAccount& a) { return a.clientIds.contains(clientId); });
}

QCoro::Task<bool> SavedAccountsStore::upsert(SavedAccount account)
{
    const QString id = account.user.userId;
    if (id.isEmpty()) {
        return finishedTask(true);
    }
    QList<SavedAccount> list;
    for (const SavedAccount& a : std::as_const(m_accounts)) {
        if (a.user.userId != id) {
            list.append(a);
        }
    }
    list.append(std::move(account));
    // Evict the account used longest ago, never the new one (first in the list on a tie).
    while (list.size() > kMaxAccounts) {
        // With kMaxAccounts at 3, stored times 50, 40 and 30 and a new account at 10, the 30 is
        // removed although the new one is older. The strict < keeps the first index on a tie. More
        // than one pass can be needed, because reload() does not cap the list.
        qsizetype oldest = -1;
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list[i].user.userId == id) {
                continue;
            }
            if (oldest < 0 || list[i].usedAt < list[oldest].usedAt) {
                oldest = i;
            }
        }
        // No account but the new one was found; leaving the loop keeps removeAt() from getting -1.
        if (oldest < 0) {
            break;
        }
        list.removeAt(oldest);
    }
    m_accounts = std::move(list);
    return persist();
}

QCoro::Task<bool> SavedAccountsStore::remove(const QString& userId)
{
    const auto it = std::find_if(m_accounts.begin(), m_accounts.end(),
        [&](const SavedAccount& a) { return a.user.userId == userId; });
    if (it == m_accounts.end()) {
        return finishedTask(true);
    }
    m_accounts.erase(it);
    return persist();
}

QCoro::Task<bool> SavedAccountsStore::touch(const QString& userId)
{
    const auto account = byId(userId);
    if (!account) {
        return finishedTask(true);
    }
    // Only usedAt changes; the current time normally moves the account to the front when persist()
    // sorts.
    return upsert(account->copyWith(std::nullopt, std::nullopt, m_clock.nowMs()));
}

QCoro::Task<bool> SavedAccountsStore::rememberClientId(
    const QString& userId, const QString& clientId)
{
    const auto account = byId(userId);
    if (clientId.isEmpty() || !account || account->clientIds.contains(clientId)) {
        return finishedTask(true);
    }
    QStringList ids = account->clientIds;
    ids.append(clientId);
    // Ids are appended, so the oldest stand in front: with seven, mid(1) keeps the last six.
    if (ids.size() > kMaxClientIds) {
        ids = ids.mid(ids.size() - kMaxClientIds);
    }
    return upsert(account->copyWith(std::nullopt, ids));
}

QCoro::Task<bool> SavedAccountsStore::persist()
{
    // Sorting comes before bump(), so slots of versionChanged() read the list in its final order,
    // and the same order is written.
    sortNewestFirst(m_accounts);
    bump();
    QJsonArray list;
    for (const SavedAccount& a : std::as_const(m_accounts)) {
        list.append(a.toJson());
    }
    return m_prefs.setString(kSavedAccountsKey, QString::fromUtf8(json::encode(list)));
}

void SavedAccountsStore::bump()
{
    ++m_version;
    Q_EMIT versionChanged();
}

} // namespace vt
