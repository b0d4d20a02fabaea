#pragma once

#include "data/db/db_rows.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vt {

// One entry of the conversation list. A value: changes make copies.
class Conversation {
public:
    Conversation() = default;
    Conversation(QString id, QString displayName, QString avatar, QString lastContent,
        qint64 lastSendTime, QString lastType, qint64 isGroup, qint64 unread, qint64 isAt,
        qint64 isTop, qint64 isNotice, qint64 role, qint64 depId, qint64 isOnline, QString draft,
        QJsonObject extra);

    [[nodiscard]] static Conversation fromServerJson(const QJsonObject& map);
    [[nodiscard]] static Conversation fromRow(const DbConversation& row);

    // Every column, draft included; updated_at = nowMs.
    [[nodiscard]] DbConversationsCompanion toCompanion(qint64 nowMs) const;
    // As toCompanion but without the draft, so a server list never overwrites local drafts.
    [[nodiscard]] DbConversationsCompanion toSyncCompanion(qint64 nowMs) const;

    [[nodiscard]] Conversation copyWith(QString lastContent, std::optional<qint64> isAt = {},
        std::optional<qint64> lastSendTime = {}, std::optional<QString> lastType = {},
        std::optional<qint64> unread = {}) const;

    [[nodiscard]] QString toString() const;

    [[nodiscard]] const QString& id() const { return m_id; }
    [[nodiscard]] const QString& displayName() const { return m_displayName; }
    [[nodiscard]] const QString& avatar() const { return m_avatar; }
    [[nodiscard]] const QString& lastContent() const { return m_lastContent; }
    [[nodiscard]] qint64 lastSendTime() const { return m_lastSendTime; }
    [[nodiscard]] const QString& lastType() const { return m_lastType; }
    [[nodiscard]] qint64 isGroup() const { return m_isGroup; }
    [[nodiscard]] qint64 unread() const { return m_unread; }
    [[nodiscard]] qint64 isAt() const { return m_isAt; }
    [[nodiscard]] qint64 isTop() const { return m_isTop; }
    [[nodiscard]] qint64 isNotice() const { return m_isNotice; }
    [[nodiscard]] qint64 role() const { return m_role; }
    [[nodiscard]] qint64 depId() const { return m_depId; }
    [[nodiscard]] qint64 isOnline() const { return m_isOnline; }
    [[nodiscard]] const QString& draft() const { return m_draft; }
    // The server's other fields, decoded on each read: a long list keeps them as text.
    [[nodiscard]] QJsonObject extra() const;

    bool operator==(const Conversation& other) const;

private:
    QString m_id;
    QString m_displayName;
    QString m_avatar;
    QString m_lastContent;
    qint64 m_lastSendTime = 0;
    QString m_lastType = QStringLiteral("text");
    qint64 m_isGroup = 0;
    qint64 m_unread = 0;
    qint64 m_isAt = 0;
    qint64 m_isTop = 0;
    qint64 m_isNotice = 1;
    qint64 m_role = 0;
    qint64 m_depId = 0;
    qint64 m_isOnline = 0;
    QString m_draft;
    QString m_extraText; // compact JSON of extra(); empty for no fields
};

// The list order: newest last message first (a time of 0 or less after every timed one), a
// stable sort so ties keep their input order.
[[nodiscard]] QList<Conversation> sortByLastMessage(QList<Conversation> list);
// sortByLastMessage, then pinned conversations before all others, each part in that order.
[[nodiscard]] QList<Conversation> pinnedFirst(QList<Conversation> list);

} // namespace vt
