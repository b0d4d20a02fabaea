/*
 * Reads and writes the db_contacts cache through jobs handed to AppDatabase::run and through
 * watches on the Contacts table. List reads go through allOn, which loads the table, filters by
 * kind and sorts in memory. Writes take the current time on the calling side, then do their SQL in
 * the job on the connection it is given. A server sync upserts the received rows and deletes the
 * absent ones in one transaction.
 */
#include "data/db/contact_dao.h"

#include "core/util/clock.h"
#include "core/util/json.h"
#include "core/util/log.h"
#include "data/db/db_tables.h"

#include <QDateTime>

#include <algorithm>

namespace vt {

namespace {

QList<Contact> allOn(SqlConnection& c, std::optional<qint64> kind)
{
    QList<Contact> out;
    auto st = c.prepare("SELECT " + tables::kContactColumns + " FROM db_contacts");
    while (st.next()) {
        Contact contact = Contact::fromRow(tables::readContact(st));
        // The is_group value is a kind, not a flag: 0, 1 and 2 are in use. No kind lets every row
        // through.
        if (!kind || contact.isGroup() == *kind) {
            out << std::move(contact);
        }
    }
    return ContactDao::sortedForBook(std::move(out));
}

void upsertContactRow(SqlConnection& c, const DbContactsCompanion& row)
{
    if (!row.hasRequired()) {
        throw InvalidDataException(QStringLiteral("db_contacts: id is required"));
    }
    tables::insert(c, "db_contacts", row, "id");
}

} // namespace

// The database is held by reference and the clock by bare pointer, neither owned, so both must
// outlive this object.
ContactDao::ContactDao(AppDatabase& db, Clock* clock)
    : m_db(db)
    , m_clock(clock)
{
}

qint64 ContactDao::nowMs() const
{
    return m_clock ? m_clock->nowMs() : QDateTime::currentMSecsSinceEpoch();
}

QList<Contact> ContactDao::sortedForBook(QList<Contact> list)
{
    std::stable_sort(list.begin(), list.end(), [](const Contact& a, const Contact& b) {
        // Kind outranks name: a user (0) named "z" comes before a group (1) named "a". Within a
        // kind, "Z" sorts before "a", as its code unit is smaller.
        if (a.isGroup() != b.isGroup()) {
            return a.isGroup() < b.isGroup();
        }
        // Ordinal: code unit by code unit, not a locale collation.
        if (const int byName = QString::compare(a.namePy(), b.namePy(), Qt::CaseSensitive)) {
            return byName < 0;
        }
        // The SELECT in allOn has no ORDER BY, so this tie-break is what gives contacts with equal
        // names a fixed order.
        return QString::compare(a.id(), b.id(), Qt::CaseSensitive) < 0;
    });
    return list;
}

std::unique_ptr<Watch<QList<Contact>>> ContactDao::watchKind(
    std::optional<qint64> kind, QObject* parent)
{
    return std::make_unique<Watch<QList<Contact>>>(
        m_db, maskOf(Table::Contacts), [kind](SqlConnection& c) { return allOn(c, kind); }, parent);
}

std::unique_ptr<Watch<QList<Contact>>> ContactDao::watchContacts(QObject* parent)
{
    return watchKind(std::nullopt, parent);
}

std::unique_ptr<Watch<QList<Contact>>> ContactDao::watchFriends(QObject* parent)
{
    return watchKind(0, parent);
}

std::unique_ptr<Watch<QList<Contact>>> ContactDao::watchGroups(QObject* parent)
{
    return watchKind(1, parent);
}

std::unique_ptr<Watch<QList<Contact>>> ContactDao::watchSystems(QObject* parent)
{
    return watchKind(2, parent);
}

QCoro::Task<QList<Contact>> ContactDao::allContacts()
{
    return m_db.run([](SqlConnection& c) { return allOn(c, std::nullopt); });
}

QCoro::Task<> ContactDao::upsertContact(Contact contact)
{
    const DbContactsCompanion row = contact.toCompanion(nowMs());
    // The job captures by value because this function returns the task at once and its locals are
    // then gone.
    return m_db.run([row](SqlConnection& c) {
        if (row.id && !row.id->isEmpty()) {
            upsertContactRow(c, row);
        }
    });
}

QCoro::Task<> ContactDao::patchContact(QString id, DbContactsCompanion patch)
{
    // Replaces whatever updatedAt the caller put in the patch.
    patch.updatedAt = nowMs();
    return m_db.run([=](SqlConnection& c) {
        tables::updateChanged(c, "db_contacts", patch, "id", SqlValue(id), "updated_at");
    });
}

QCoro::Task<> ContactDao::deleteContact(QString id)
{
    return m_db.run([=](SqlConnection& c) {
        auto st = c.prepare("DELETE FROM db_contacts WHERE id = ?");
        st.bind(1, id).exec();
    });
}

QCoro::Task<> ContactDao::syncContactTexts(
    QList<QByteArray> entries, QSet<qint64> kinds, std::optional<qint64> requestedAtMs)
{
    // One time for the whole batch, taken before the job is handed over.
    const qint64 now = nowMs();
    QList<qint64> kindList(kinds.begin(), kinds.end());
    // The worker reads one entry at a time straight into its row, writes it and lets the
    // entry's text go, so the entries, the parsed list and the rows are never all held at once.
    return m_db.run([entries = std::move(entries), kinds = std::move(kinds),
                        kindList = std::move(kindList), requestedAtMs,
                        now](SqlConnection& c) mutable {
        QStringList ids;
        ids.reserve(entries.size());
        c.transaction([&] {
            for (QByteArray& entry : entries) {
                // An entry that does not decode becomes an empty object instead of ending the
                // batch.
                const Contact contact
                    = Contact::fromServerJson(json::decodeObject(entry).value_or(QJsonObject {}));
                entry = QByteArray();
                // With kinds {0, 1}, an entry of kind 2 is skipped, and the DELETE below leaves
                // stored rows of kind 2 alone.
                if (!contact.id().isEmpty() && kinds.contains(contact.isGroup())) {
                    upsertContactRow(c, contact.toCompanion(now));
                    ids << contact.id();
                }
            }
            entries = {};
            // Without ids, the DELETE would have nothing to spare and could empty these kinds.
            // This return leaves only the transaction body, so the log check after it still runs.
            if (ids.isEmpty()) {
                return;
            }
            QByteArray sql = "DELETE FROM db_contacts WHERE is_group IN ("
                + tables::placeholders(kindList.size()) + ") AND id NOT IN ("
                + tables::placeholders(ids.size()) + ")";
            // With a request made at 1000, an absent row updated at 999 goes and one updated at
            // 1000 stays. Without a request time, absent rows go whatever their age.
            if (requestedAtMs) {
                sql += " AND updated_at < ?";
            }
            auto st = c.prepareOnce(sql);
            // Binding must follow the order of the marks in the text: for two kinds and three ids,
            // kinds take 1 and 2, ids 3 to 5, and the time 6.
            int i = 1;
            for (qint64 kind : std::as_const(kindList)) {
                st.bind(i++, kind);
            }
            for (const QString& id : std::as_const(ids)) {
                st.bind(i++, id);
            }
            if (requestedAtMs) {
                st.bind(i, *requestedAtMs);
            }
            st.exec();
        });
        if (ids.isEmpty()) {
            vt::log::line(
                QStringLiteral("[通讯录] 服务端返回空列表，保留本地缓存（不清空通讯录）"));
        }
    });
}

QCoro::Task<> ContactDao::clearContacts()
{
    // Comes before the early return, so the wipe is noted even when no DELETE runs.
    m_db.noteWipe();
    if (m_db.neverWritten()) {
        co_return; // a start without a session creates no database just to empty it
    }
    co_await m_db.run([](SqlConnection& c) {
        c.prepare("DELETE FROM db_contacts").exec();
        c.markChanged(maskOf(Table::Contacts));
    });
}

// Works on the caller's connection, so it can be used inside a job or transaction already under
// way. An unknown id gives nullopt.
std::optional<Contact> ContactDao::contactOn(SqlConnection& c, const QString& id)
{
    auto st = c.prepare("SELECT " + tables::kContactColumns + " FROM db_contacts WHERE id = ?");
    st.bind(1, id);
    if (st.next()) {
        return Contact::fromRow(tables::readContact(st));
    }
    return std::nullopt;
}

} // namespace vt
