#include "data/model/message.h"

#include "core/util/json.h"
#include "core/util/log_excerpt.h"
#include "data/model/compact_json.h"

#include <QJsonArray>

#include <array>
#include <cmath>

namespace vt {

namespace {

// An id as text: a string as is, an integer in decimal; "" for any other type (an object, a
// list, a boolean or a fraction is not an id and reads as missing).
QString idText(const QJsonValue& v)
{
    if (v.isString()) {
        return v.toString();
    }
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9.0e15) {
            return QString::number(v.toInteger());
        }
    }
    return {};
}

QByteArray encodeList(const QStringList& list)
{
    if (list.isEmpty()) {
        return QByteArrayLiteral("[]");
    }
    QByteArray out;
    out.append('[');
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0) {
            out.append(',');
        }
        CompactJson::appendString(out, list[i]);
    }
    out.append(']');
    return out;
}

QByteArray encodeMap(const QJsonObject& map)
{
    if (map.isEmpty()) {
        return QByteArrayLiteral("{}");
    }
    return CompactJson::object(map);
}

// What a server message keeps besides its columns: everything but the sender and "extends",
// which have columns of their own, and the keys only this client writes: a server that sends
// "localPath" must never point a resend or a bubble at a file of this machine.
constexpr QLatin1StringView kSender("fromUser");
constexpr QLatin1StringView kExtends("extends");
constexpr QLatin1StringView kLocalPath("localPath");

QJsonObject extraOfServerJson(const QJsonObject& j)
{
    QJsonObject extra = j;
    extra.remove(kSender);
    extra.remove(kExtends);
    extra.remove(kLocalPath);
    return extra;
}

// The keys that overlayWith asks about, one bit each.
constexpr std::array<QLatin1StringView, 10> kMergedKeys { QLatin1StringView("msg_id"),
    QLatin1StringView("fromUser"), QLatin1StringView("toContactId"), QLatin1StringView("toUser"),
    QLatin1StringView("type"), QLatin1StringView("content"), QLatin1StringView("sendTime"),
    QLatin1StringView("at"), QLatin1StringView("extends"), QLatin1StringView("is_group") };

std::optional<QString> nonEmpty(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// A column value from its stored text: the empty forms cost nothing, the rest decode on read.
template <typename Column> Column columnFrom(QString&& text, QStringView emptyForm)
{
    if (text.isEmpty() || text == emptyForm) {
        return {};
    }
    return Column::fromText(std::move(text));
}

} // namespace

QStringList decodeJsonTextList(const QString& text)
{
    QStringList out;
    if (text.isEmpty() || text == u"[]") {
        return out; // the common case, without a parse
    }
    const auto list = json::decodeArray(text.toUtf8());
    if (!list) {
        return out;
    }
    out.reserve(list->size());
    for (const auto& item : *list) {
        out << json::asText(item);
    }
    return out;
}

QJsonObject decodeJsonMap(const QString& text)
{
    if (text.isEmpty() || text == u"{}") {
        return {};
    }
    return json::decodeObject(text.toUtf8()).value_or(QJsonObject {});
}

PresentKeys::PresentKeys(const QSet<QString>& keys)
{
    for (std::size_t i = 0; i < kMergedKeys.size(); ++i) {
        if (keys.contains(QString(kMergedKeys[i]))) {
            m_bits |= 1U << i;
        }
    }
}

void PresentKeys::add(QLatin1StringView key)
{
    for (std::size_t i = 0; i < kMergedKeys.size(); ++i) {
        if (kMergedKeys[i] == key) {
            m_bits |= 1U << i;
            return;
        }
    }
}

bool PresentKeys::contains(QLatin1StringView key) const
{
    for (std::size_t i = 0; i < kMergedKeys.size(); ++i) {
        if (kMergedKeys[i] == key) {
            return (m_bits & (1U << i)) != 0;
        }
    }
    return false;
}

Message::Message(std::optional<qint64> localId, std::optional<qint64> serverId,
    std::optional<QString> msgId, std::optional<QString> clientId, QString conversationId,
    QString fromUserId, QString fromUserName, QString fromUserAvatar, QString toContactId,
    QString toUser, QString type, QString content, qint64 sendTime, QStringList at, QJsonObject ext,
    qint64 isGroup, qint64 isRead, qint64 isUndo, qint64 isMobile, QString status,
    QJsonObject extra, std::optional<PresentKeys> presentKeys)
    : m_localId(localId)
    , m_serverId(serverId)
    , m_msgId(std::move(msgId))
    , m_clientId(std::move(clientId))
    , m_conversationId(std::move(conversationId))
    , m_fromUserId(std::move(fromUserId))
    , m_fromUserName(std::move(fromUserName))
    , m_fromUserAvatar(std::move(fromUserAvatar))
    , m_toContactId(std::move(toContactId))
    , m_toUser(std::move(toUser))
    , m_type(std::move(type))
    , m_content(std::move(content))
    , m_sendTime(sendTime)
    , m_at(std::move(at))
    , m_ext(std::move(ext))
    , m_isGroup(isGroup)
    , m_isRead(isRead)
    , m_isUndo(isUndo)
    , m_isMobile(isMobile)
    , m_status(std::move(status))
    , m_extra(std::move(extra))
    , m_presentKeys(presentKeys)
{
}

Message Message::fromServerJson(const QJsonObject& j, const QString& conversationId)
{
    Message m;
    // Each key is looked up once; the keys a merge asks about are noted as they are read.
    PresentKeys present;
    const auto read = [&j, &present](QLatin1StringView key) {
        QJsonValue value = j.value(key);
        if (!value.isUndefined()) {
            present.add(key);
        }
        return value;
    };
    const QJsonValue id = j.value(QLatin1StringView("id"));
    if (const qint64 n = json::asInt(id, 0); n != 0) {
        m.m_serverId = n;
    }
    if (const QString idText = json::asText(id);
        !idText.isEmpty() && !json::parseInt(idText).has_value()) {
        m.m_clientId = idText;
    }
    m.m_msgId = nonEmpty(json::asText(read(QLatin1StringView("msg_id"))));

    const QJsonObject from = json::asMap(read(kSender));
    m.m_fromUserId = json::asText(json::firstPresent(from, { u"id", u"user_id" }));
    m.m_fromUserName = json::asText(json::firstPresent(from, { u"displayName", u"realname" }));
    m.m_fromUserAvatar = json::asText(from.value(u"avatar"));

    m.m_conversationId = conversationId;
    m.m_toContactId = json::asText(read(QLatin1StringView("toContactId")));
    m.m_toUser = json::asText(read(QLatin1StringView("toUser")));
    m.m_content = json::asText(read(QLatin1StringView("content")));
    m.m_type = json::asText(read(QLatin1StringView("type")), QStringLiteral("text"));
    m.m_sendTime = json::toMillis(read(QLatin1StringView("sendTime")));
    if (const QJsonValue at = read(QLatin1StringView("at")); at.isArray()) {
        for (const auto& item : at.toArray()) {
            m.m_at.edit() << json::asText(item);
        }
    }
    m.m_ext = json::asMap(read(kExtends));
    m.m_isGroup = json::asInt(read(QLatin1StringView("is_group")), 0);
    m.m_isUndo = json::asInt(j.value(QLatin1StringView("is_undo")), 0);
    m.m_isMobile = json::asInt(m.ext().value(u"isMobile"), 0);
    m.m_isRead = 0;
    // A copy the server holds has been sent, whatever its "status" says: "going" and "failed"
    // belong to rows this client made, and only those offer a resend.
    m.m_status = QStringLiteral("sent");

    // Made only when read: the store writes its text straight from the server's object, and a
    // copy of the whole object here would be made and freed on the thread that reads the socket.
    m.m_extra = decltype(m.m_extra)::fromSource(j, &extraOfServerJson);
    m.m_presentKeys = present;
    return m;
}

Message Message::fromRow(const DbMessage& r)
{
    return fromRow(DbMessage(r));
}

Message Message::fromRow(DbMessage&& r)
{
    Message m;
    m.m_localId = r.localId;
    m.m_serverId = r.serverId;
    m.m_msgId = std::move(r.msgId);
    m.m_clientId = std::move(r.clientId);
    m.m_conversationId = std::move(r.conversationId);
    m.m_fromUserId = std::move(r.fromUserId);
    m.m_fromUserName = std::move(r.fromUserName);
    m.m_fromUserAvatar = std::move(r.fromUserAvatar);
    m.m_toContactId = std::move(r.toContactId);
    m.m_toUser = std::move(r.toUser);
    m.m_type = std::move(r.type);
    m.m_content = std::move(r.content);
    m.m_sendTime = r.sendTime;
    m.m_at = columnFrom<decltype(m.m_at)>(std::move(r.atUsers), u"[]");
    m.m_ext = columnFrom<decltype(m.m_ext)>(std::move(r.ext), u"{}");
    m.m_isGroup = r.isGroup;
    m.m_isRead = r.isRead;
    m.m_isUndo = r.isUndo;
    m.m_isMobile = r.isMobile;
    m.m_status = std::move(r.status);
    m.m_extra = columnFrom<decltype(m.m_extra)>(std::move(r.extra), u"{}");
    return m;
}

QString Message::conversationIdFor(const QJsonObject& json, const QString& myUserId)
{
    // Only a text or an integer names a conversation: anything else would become a junk row.
    const QString toContact = idText(json.value(u"toContactId"));
    if (!toContact.isEmpty() && toContact == myUserId) {
        const QString toUser = idText(json.value(u"toUser"));
        return toUser.isEmpty() ? toContact : toUser;
    }
    return toContact;
}

DbMessagesCompanion Message::toCompanion() const
{
    DbMessagesCompanion c;
    if (m_localId) {
        c.localId = *m_localId;
    }
    c.serverId = m_serverId;
    // An empty id is stored as NULL so the unique index never sees empty text.
    c.msgId = m_msgId && !m_msgId->isEmpty() ? m_msgId : std::nullopt;
    c.clientId = m_clientId;
    c.status = m_status;
    c.conversationId = m_conversationId;
    c.fromUserId = m_fromUserId;
    c.fromUserName = m_fromUserName;
    c.fromUserAvatar = m_fromUserAvatar;
    c.toContactId = m_toContactId;
    c.toUser = m_toUser;
    c.type = m_type;
    c.content = m_content;
    c.sendTime = m_sendTime;
    c.atUsers = QString::fromUtf8(atJson());
    c.ext = QString::fromUtf8(extJson());
    c.isGroup = m_isGroup;
    c.isRead = m_isRead;
    c.isUndo = m_isUndo;
    c.isMobile = m_isMobile;
    c.extra = QString::fromUtf8(extraJson());
    return c;
}

QByteArray Message::atJson() const
{
    return encodeList(m_at.get());
}

QByteArray Message::extJson() const
{
    return encodeMap(m_ext.get());
}

QByteArray Message::extraJson() const
{
    if (const QJsonObject* source = m_extra.sourceFor(&extraOfServerJson)) {
        // Written from the server's object, leaving its other columns out: the same text as
        // the extra made from it, without making (and freeing) that copy here.
        return CompactJson::object(*source, { kSender, kExtends, kLocalPath });
    }
    return encodeMap(m_extra.get());
}

Message Message::copyWith(std::optional<qint64> localId, std::optional<QString> status) const
{
    Message m = *this;
    if (localId) {
        m.m_localId = localId;
    }
    if (status) {
        m.m_status = *status;
    }
    return m;
}

Message Message::overlayWith(const Message& in) const
{
    const auto missing = [&in](QLatin1StringView key) {
        return in.m_presentKeys && !in.m_presentKeys->contains(key);
    };
    const auto text = [&](const QString& stored, const QString& incoming, QLatin1StringView key) {
        return missing(key) || incoming.isEmpty() ? stored : incoming;
    };

    Message m = *this;
    if (in.m_serverId) {
        m.m_serverId = in.m_serverId;
    }
    if (!missing(QLatin1StringView("msg_id")) && in.m_msgId && !in.m_msgId->isEmpty()) {
        m.m_msgId = in.m_msgId;
    }
    if (in.m_clientId && !in.m_clientId->isEmpty()) {
        m.m_clientId = in.m_clientId;
    }
    if (!in.m_conversationId.isEmpty()) {
        m.m_conversationId = in.m_conversationId;
    }
    m.m_fromUserId = text(m_fromUserId, in.m_fromUserId, QLatin1StringView("fromUser"));
    m.m_fromUserName = text(m_fromUserName, in.m_fromUserName, QLatin1StringView("fromUser"));
    m.m_fromUserAvatar = text(m_fromUserAvatar, in.m_fromUserAvatar, QLatin1StringView("fromUser"));
    m.m_toContactId = text(m_toContactId, in.m_toContactId, QLatin1StringView("toContactId"));
    m.m_toUser = text(m_toUser, in.m_toUser, QLatin1StringView("toUser"));
    m.m_type = text(m_type, in.m_type, QLatin1StringView("type"));
    m.m_content = text(m_content, in.m_content, QLatin1StringView("content"));
    if (!missing(QLatin1StringView("sendTime")) && in.m_sendTime >= 1) {
        m.m_sendTime = in.m_sendTime;
    }
    if (!missing(QLatin1StringView("at")) && !in.at().isEmpty()) {
        m.m_at = in.m_at;
    }
    if (!missing(QLatin1StringView("extends")) && !in.ext().isEmpty()) {
        m.m_ext = in.m_ext;
    }
    if (!missing(QLatin1StringView("is_group")) && in.m_isGroup != 0) {
        m.m_isGroup = in.m_isGroup;
    }
    // These flags only ever rise.
    if (in.m_isRead == 1) {
        m.m_isRead = 1;
    }
    if (in.m_isUndo == 1) {
        m.m_isUndo = 1;
    }
    if (in.m_isMobile == 1) {
        m.m_isMobile = 1;
    }
    if (in.m_status == u"sent") {
        m.m_status = in.m_status;
    }
    if (const QJsonObject& incoming = in.extra(); !incoming.isEmpty()) {
        QJsonObject& merged = m.m_extra.edit();
        for (auto it = incoming.begin(); it != incoming.end(); ++it) {
            merged.insert(it.key(), it.value());
        }
    }
    m.m_presentKeys.reset();
    return m;
}

QString Message::toString() const
{
    const QString shown = log::clip(m_content, 20);
    return QStringLiteral("Message(#")
        + (m_serverId ? QString::number(*m_serverId) : QStringLiteral("null")) + u' ' + m_type
        + QStringLiteral(" \"") + shown + QStringLiteral("\" in ") + m_conversationId
        + QStringLiteral(" @") + QString::number(m_sendTime) + u')';
}

} // namespace vt
