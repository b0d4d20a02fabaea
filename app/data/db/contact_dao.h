#pragma once

#include "data/db/app_database.h"
#include "data/db/query_watch.h"
#include "data/model/contact.h"

#include <QCoroTask>
#include <QSet>

#include <memory>

namespace vt {

class Clock;

// Operations on db_contacts. Lists come out in contact-book order: users, groups, system
// entries; then by pinyin name and id, compared code unit by code unit.
class ContactDao {
public:
    explicit ContactDao(AppDatabase& db, Clock* clock = nullptr);

    [[nodiscard]] std::unique_ptr<Watch<QList<Contact>>> watchContacts(QObject* parent = nullptr);
    [[nodiscard]] std::unique_ptr<Watch<QList<Contact>>> watchFriends(QObject* parent = nullptr);
    [[nodiscard]] std::unique_ptr<Watch<QList<Contact>>> watchGroups(QObject* parent = nullptr);
    [[nodiscard]] std::unique_ptr<Watch<QList<Contact>>> watchSystems(QObject* parent = nullptr);
    QCoro::Task<QList<Contact>> allContacts();
    // An empty id does nothing.
    QCoro::Task<> upsertContact(Contact contact);
    QCoro::Task<> patchContact(QString id, DbContactsCompanion patch);
    QCoro::Task<> deleteContact(QString id);
    // Replaces the cached rows of the given kinds (is_group values) with the server's list (its
    // entries as JSON object texts) in one batch. A list without a usable entry changes
    // nothing. Rows written locally at or after `requestedAtMs` are kept even when the list
    // lacks them.
    QCoro::Task<> syncContactTexts(
        QList<QByteArray> entries, QSet<qint64> kinds, std::optional<qint64> requestedAtMs = {});
    QCoro::Task<> clearContacts();

    [[nodiscard]] static QList<Contact> sortedForBook(QList<Contact> list);

    // Worker side.
    static std::optional<Contact> contactOn(SqlConnection& c, const QString& id);

private:
    [[nodiscard]] std::unique_ptr<Watch<QList<Contact>>> watchKind(
        std::optional<qint64> kind, QObject* parent);
    [[nodiscard]] qint64 nowMs() const;

    AppDatabase& m_db;
    Clock* m_clock;
};

} // namespace vt
