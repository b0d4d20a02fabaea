/*
 * Converts a contact between the server's JSON, a database row and the companion used to write
 * that row. Fields with a column of their own become members; whatever else the server sent is
 * gathered in m_extra and stored as JSON text in one column, so it survives the trip through the
 * database. Equality and hashing work on the same set of fields and have to be changed together.
 */
#include "data/model/contact.h"

#include "core/util/json.h"

#include <algorithm>

namespace vt {

// Strings are taken by value and moved into place. Many neighbouring parameters share a type, so
// two swapped arguments would still compile; fromRow passes them by position and must follow this
// order.
Contact::Contact(QString id, QString displayName, QString realname, QString avatar, qint64 isGroup,
    QString index, QString namePy, QString account, qint64 isOnline, qint64 role, QString ownerId,
    QJsonObject extra)
    : m_id(std::move(id))
    , m_displayName(std::move(displayName))
    , m_realname(std::move(realname))
    , m_avatar(std::move(avatar))
    , m_isGroup(isGroup)
    , m_index(std::move(index))
    , m_namePy(std::move(namePy))
    , m_account(std::move(account))
    , m_isOnline(isOnline)
    , m_role(role)
    , m_ownerId(std::move(ownerId))
    , m_extra(std::move(extra))
{
}

Contact Contact::fromServerJson(const QJsonObject& j)
{
    Contact c;
    // The three keys are alternative names for one field. All of them are listed in kColumns
    // below, so none ends up in extra as well.
    c.m_id = json::asText(json::firstPresent(j, { u"id", u"user_id", u"group_id" }));
    c.m_displayName = json::asText(json::firstPresent(j, { u"displayName", u"realname", u"name" }));
    c.m_realname = json::asText(j.value(u"realname"));
    c.m_avatar = json::asText(j.value(u"avatar"));
    c.m_isGroup = json::asInt(j.value(u"is_group"), 0);
    c.m_index = json::asText(j.value(u"index"));
    c.m_namePy = json::asText(j.value(u"name_py"));
    c.m_account = json::asText(j.value(u"account"));
    c.m_isOnline = json::asInt(j.value(u"is_online"), 0);
    c.m_role = json::asInt(j.value(u"role"), 0);
    c.m_ownerId = json::asText(j.value(u"owner_id"));
    // Only the other fields are copied: copying the entry and removing keys would copy all
    // of it first.
    static constexpr char16_t const* kColumns[]
        = { u"id", u"user_id", u"group_id", u"displayName", u"realname", u"name", u"avatar",
              u"is_group", u"index", u"name_py", u"account", u"is_online", u"role", u"owner_id" };
    // Each key read above must also be in kColumns, or its value would be kept twice, in its
    // member and in extra. An entry with "id", "avatar" and "phone" leaves only "phone" in extra.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const QString key = it.key();
        if (std::none_of(std::begin(kColumns), std::end(kColumns),
                [&key](const char16_t* k) { return key == QStringView(k); })) {
            c.m_extra.insert(key, it.value());
        }
    }
    return c;
}

Contact Contact::fromRow(const DbContact& r)
{
    // Stored text that does not decode to an object gives an empty extra; the rest of the row is
    // still used.
    return Contact(r.id, r.displayName, r.realName, r.avatar, r.isGroup, r.indexLetter, r.namePy,
        r.account, r.isOnline, r.role, r.ownerId,
        json::decodeObject(r.extra.toUtf8()).value_or(QJsonObject {}));
}

// Fills each column, extra included. The time is passed in by the caller, so one value can serve a
// whole batch of rows.
DbContactsCompanion Contact::toCompanion(qint64 nowMs) const
{
    DbContactsCompanion c;
    c.id = m_id;
    c.displayName = m_displayName;
    c.realName = m_realname;
    c.avatar = m_avatar;
    c.isGroup = m_isGroup;
    c.indexLetter = m_index;
    c.namePy = m_namePy;
    c.account = m_account;
    c.isOnline = m_isOnline;
    c.role = m_role;
    c.ownerId = m_ownerId;
    c.extra = QString::fromUtf8(json::encode(m_extra));
    c.updatedAt = nowMs;
    return c;
}

QString Contact::title() const
{
    if (!m_displayName.isEmpty()) {
        return m_displayName;
    }
    // With no display name, a real name of "Ann" gives "Ann"; with neither, the id is returned, so
    // the title is empty only when all three are.
    return m_realname.isEmpty() ? m_id : m_realname;
}

bool Contact::isOwner(const QString& userId) const
{
    // Without the first test, an empty userId would count as the owner of a contact that has no
    // owner id.
    return !m_ownerId.isEmpty() && m_ownerId == userId;
}

QString Contact::toString() const
{
    return QStringLiteral("Contact(") + m_id + QStringLiteral(" \"") + m_displayName
        + QStringLiteral("\" isGroup=") + QString::number(m_isGroup) + u')';
}

bool Contact::operator==(const Contact& o) const
{
    // Two contacts that differ only in account or extra are equal here. A field added to this list
    // may be added to qHash, but qHash must never use one that is missing here.
    return m_id == o.m_id && m_displayName == o.m_displayName && m_realname == o.m_realname
        && m_avatar == o.m_avatar && m_isGroup == o.m_isGroup && m_index == o.m_index
        && m_namePy == o.m_namePy && m_isOnline == o.m_isOnline && m_role == o.m_role
        && m_ownerId == o.m_ownerId;
}

// Uses the same ten fields as operator==, so equal contacts get equal hashes, as hashed containers
// require.
size_t qHash(const Contact& c, size_t seed)
{
    return rows::hashAll(seed, c.id(), c.displayName(), c.realname(), c.avatar(), c.isGroup(),
        c.index(), c.namePy(), c.isOnline(), c.role(), c.ownerId());
}

} // namespace vt
