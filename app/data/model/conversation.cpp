/*
 * Builds conversations from server JSON or database rows, writes them back as companions, and puts
 * lists of them in display order. Fields without a column travel as JSON text in m_extraText,
 * which is decoded only when extra() is called or when two differing texts must be compared. An
 * empty text stands for no such fields: fromRow turns "{}" into it and toSyncCompanion turns it
 * back. The two sorting functions take a list by value and return it reordered.
 */
#include "data/model/conversation.h"

#include "core/util/json.h"

#include <algorithm>

namespace vt {

namespace {

// Empty text means no fields and skips the parser; text that does not decode to an object gives an
// empty map too.
QJsonObject decodeMap(const QString& text)
{
    if (text.isEmpty()) {
        return {};
    }
    return json::decodeObject(text.toUtf8()).value_or(QJsonObject {});
}

// An empty map becomes an empty string, not "{}", so that having no fields looks the same
// whichever way the conversation was made.
QString encodeMapText(const QJsonObject& map)
{
    return map.isEmpty() ? QString() : QString::fromUtf8(json::encode(map));
}

// The fields of a server entry that have columns of their own.
bool hasColumn(QStringView key)
{
    // Must cover each key that fromServerJson reads into a member, both names of displayName
    // included; a key missing here would also be copied into extra.
    static constexpr char16_t const* kKeys[] = { u"id", u"displayName", u"name", u"avatar",
        u"lastContent", u"lastSendTime", u"type", u"is_group", u"unread", u"is_at", u"is_top",
        u"is_notice", u"role", u"dep_id", u"is_online", u"draft" };
    return std::any_of(std::begin(kKeys), std::end(kKeys),
        [key](const char16_t* k) { return key == QStringView(k); });
}

} // namespace

Conversation::Conversation(QString id, QString displayName, QString avatar, QString lastContent,
    qint64 lastSendTime, QString lastType, qint64 isGroup, qint64 unread, qint64 isAt, qint64 isTop,
    qint64 isNotice, qint64 role, qint64 depId, qint64 isOnline, QString draft, QJsonObject extra)
    : m_id(std::move(id))
    , m_displayName(std::move(displayName))
    , m_avatar(std::move(avatar))
    , m_lastContent(std::move(lastContent))
    , m_lastSendTime(lastSendTime)
    , m_lastType(std::move(lastType))
    , m_isGroup(isGroup)
    , m_unread(unread)
    , m_isAt(isAt)
    , m_isTop(isTop)
    , m_isNotice(isNotice)
    , m_role(role)
    , m_depId(depId)
    , m_isOnline(isOnline)
    , m_draft(std::move(draft))
    , m_extraText(encodeMapText(extra))
{
}

Conversation Conversation::fromServerJson(const QJsonObject& j)
{
    Conversation c;
    c.m_id = json::asText(j.value(u"id"));
    c.m_displayName = json::asText(json::firstPresent(j, { u"displayName", u"name" }));
    c.m_avatar = json::asText(j.value(u"avatar"));
    c.m_lastContent = json::asText(j.value(u"lastContent"));
    c.m_lastSendTime = json::toMillis(j.value(u"lastSendTime"));
    // Falls back to "text", the same value a default-made conversation has.
    c.m_lastType = json::asText(j.value(u"type"), QStringLiteral("text"));
    c.m_isGroup = json::asInt(j.value(u"is_group"), 0);
    c.m_unread = json::asInt(j.value(u"unread"), 0);
    c.m_isAt = json::asInt(j.value(u"is_at"), 0);
    c.m_isTop = json::asInt(j.value(u"is_top"), 0);
    // The one number here that falls back to 1 rather than 0, in line with the initial value of
    // m_isNotice.
    c.m_isNotice = json::asInt(j.value(u"is_notice"), 1);
    c.m_role = json::asInt(j.value(u"role"), 0);
    c.m_depId = json::asInt(j.value(u"dep_id"), 0);
    c.m_isOnline = json::asInt(j.value(u"is_online"), 0);
    c.m_draft = json::asText(j.value(u"draft"));
    // Only the other fields are copied: copying the entry and removing keys would copy all
    // of it first.
    QJsonObject extra;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (!hasColumn(it.key())) {
            extra.insert(it.key(), it.value());
        }
    }
    c.m_extraText = encodeMapText(extra);
    return c;
}

Conversation Conversation::fromRow(const DbConversation& r)
{
    // An empty object is passed so that the constructor encodes nothing; the stored text is set
    // directly afterwards.
    Conversation c(r.id, r.displayName, r.avatar, r.lastContent, r.lastSendTime, r.lastType,
        r.isGroup, r.unread, r.isAt, r.isTop, r.isNotice, r.role, r.depId, r.isOnline, r.draft,
        QJsonObject {});
    // Kept as stored, decoded only when read. Our own writes are compact JSON; "{}" is none.
    c.m_extraText = r.extra == u"{}" ? QString() : r.extra;
    return c;
}

QJsonObject Conversation::extra() const
{
    // Parses the text on each call, so keep the result when reading several fields.
    return decodeMap(m_extraText);
}

namespace {

// Two copies of one text are equal without reading them: a long list compared with the one
// it was read after holds mostly copies.
bool sameText(const QString& a, const QString& b)
{
    // Copies of a QString share their data until one is changed, so equal pointers and sizes
    // settle it at once. Separately built strings fall through to the full comparison.
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

} // namespace

bool Conversation::operator==(const Conversation& o) const
{
    // The numbers come first because they are cheap and often settle the answer. Extra is decoded
    // only if all else matches and the texts differ: {"a":1} and { "a": 1 } are different texts
    // but equal fields.
    return m_lastSendTime == o.m_lastSendTime && m_isGroup == o.m_isGroup && m_unread == o.m_unread
        && m_isAt == o.m_isAt && m_isTop == o.m_isTop && m_isNotice == o.m_isNotice
        && m_role == o.m_role && m_depId == o.m_depId && m_isOnline == o.m_isOnline
        && sameText(m_id, o.m_id) && sameText(m_displayName, o.m_displayName)
        && sameText(m_avatar, o.m_avatar) && sameText(m_lastContent, o.m_lastContent)
        && sameText(m_lastType, o.m_lastType) && sameText(m_draft, o.m_draft)
        && (sameText(m_extraText, o.m_extraText) || extra() == o.extra());
}

DbConversationsCompanion Conversation::toCompanion(qint64 nowMs) const
{
    // Built on toSyncCompanion, so a new column needs to be added only there, unless it is local
    // like the draft.
    DbConversationsCompanion c = toSyncCompanion(nowMs);
    c.draft = m_draft;
    return c;
}

// Leaves c.draft unset on purpose; setting it here would also change what a server sync writes.
DbConversationsCompanion Conversation::toSyncCompanion(qint64 nowMs) const
{
    DbConversationsCompanion c;
    c.id = m_id;
    c.displayName = m_displayName;
    c.avatar = m_avatar;
    c.lastContent = m_lastContent;
    c.lastSendTime = m_lastSendTime;
    c.lastType = m_lastType;
    c.isGroup = m_isGroup;
    c.unread = m_unread;
    c.isAt = m_isAt;
    c.isTop = m_isTop;
    c.isNotice = m_isNotice;
    c.role = m_role;
    c.depId = m_depId;
    c.isOnline = m_isOnline;
    c.extra = m_extraText.isEmpty() ? QStringLiteral("{}") : m_extraText;
    c.updatedAt = nowMs;
    return c;
}

// An optional that is left out keeps the current value, while a given 0 is a real value: unread =
// 0 clears the count. lastContent has no such choice and is replaced even by an empty string.
Conversation Conversation::copyWith(QString lastContent, std::optional<qint64> isAt,
    std::optional<qint64> lastSendTime, std::optional<QString> lastType,
    std::optional<qint64> unread) const
{
    Conversation c = *this;
    c.m_lastContent = std::move(lastContent);
    c.m_isAt = isAt.value_or(m_isAt);
    c.m_lastSendTime = lastSendTime.value_or(m_lastSendTime);
    c.m_lastType = lastType.value_or(m_lastType);
    c.m_unread = unread.value_or(m_unread);
    return c;
}

QString Conversation::toString() const
{
    return QStringLiteral("Conversation(") + m_id + QStringLiteral(" \"") + m_displayName
        + QStringLiteral("\" unread=") + QString::number(m_unread) + u')';
}

QList<Conversation> sortByLastMessage(QList<Conversation> list)
{
    std::stable_sort(list.begin(), list.end(), [](const Conversation& a, const Conversation& b) {
        const bool aTimed = a.lastSendTime() > 0;
        const bool bTimed = b.lastSendTime() > 0;
        if (aTimed != bTimed) {
            return aTimed;
        }
        // Two untimed entries compare as equal, so they keep their input order instead of being
        // sorted by value. Times 0, 5, -1, 9 come out as 9, 5, 0, -1.
        return aTimed && a.lastSendTime() > b.lastSendTime();
    });
    return list;
}

QList<Conversation> pinnedFirst(QList<Conversation> list)
{
    list = sortByLastMessage(std::move(list));
    // Must be the stable form, or the time order made above would be lost within both parts. Only
    // an isTop of exactly 1 counts as pinned: times 9, 5 (pinned), 2 (pinned) give 5, 2, 9.
    std::stable_partition(
        list.begin(), list.end(), [](const Conversation& c) { return c.isTop() == 1; });
    return list;
}

} // namespace vt
