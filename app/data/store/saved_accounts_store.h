#pragma once

#include "data/store/saved_account.h"

#include <QList>
#include <QObject>

#include <QCoroTask>

namespace vt {

class Clock;
class CredentialStore;

// Up to three accounts that signed in on this machine, most recently used first, kept under
// the protected key "savedAccounts". Every change bumps `version`.
class SavedAccountsStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(int version READ version NOTIFY versionChanged)
public:
    static constexpr int kMaxAccounts = 3;
    static constexpr int kMaxClientIds = 6;

    // Reads the stored list at once (CredentialStore must be open).
    explicit SavedAccountsStore(Clock& clock, CredentialStore& prefs, QObject* parent = nullptr);

    // Re-reads "savedAccounts"; malformed text gives an empty list. Nothing is written back.
    void reload();

    [[nodiscard]] QList<SavedAccount> accounts() const { return m_accounts; }
    [[nodiscard]] bool isEmpty() const { return m_accounts.isEmpty(); }
    [[nodiscard]] std::optional<SavedAccount> byId(const QString& userId) const;
    [[nodiscard]] bool isOwnClientId(const QString& clientId) const;
    [[nodiscard]] int version() const { return m_version; }

    // Each changes the in-memory list at once; the task completes when the list is written
    // (false: writing failed, the in-memory list keeps the change).
    QCoro::Task<bool> upsert(SavedAccount account);
    QCoro::Task<bool> remove(const QString& userId);
    QCoro::Task<bool> touch(const QString& userId);
    QCoro::Task<bool> rememberClientId(const QString& userId, const QString& clientId);

Q_SIGNALS:
    void versionChanged();

private:
    QCoro::Task<bool> persist();
    void bump();

    Clock& m_clock;
    CredentialStore& m_prefs;
    QList<SavedAccount> m_accounts;
    int m_version = 0;
};

} // namespace vt
