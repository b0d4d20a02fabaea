#pragma once

#include "data/db/db_rows.h"

#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>

namespace vt {

// Decoders of the stored JSON columns: anything malformed or of another shape reads as empty.
[[nodiscard]] QJsonObject decodeJsonMap(const QString& text);
[[nodiscard]] QStringList decodeJsonTextList(const QString& text);

// A value held by a JSON column. A value read from a row keeps the stored text and is decoded
// on first read, once, whichever thread reads first; copies share that decoding. Windows of
// messages are mostly shown, not inspected, so most rows never pay for a parse.
template <typename T, T (*Decode)(const QString&)> class JsonColumn {
public:
    JsonColumn() = default;
    JsonColumn(T value) // NOLINT(google-explicit-constructor): a decoded value is a column
        : m_value(std::move(value))
    {
    }
    [[nodiscard]] static JsonColumn fromText(QString text)
    {
        JsonColumn column;
        column.m_pending = std::make_shared<Pending>(std::move(text));
        return column;
    }
    // A value made from `source` by `make` on first read: the thread that made the column
    // pays nothing for it.
    [[nodiscard]] static JsonColumn fromSource(QJsonObject source, T (*make)(const QJsonObject&))
    {
        JsonColumn column;
        column.m_pending = std::make_shared<Pending>(std::move(source), make);
        return column;
    }

    [[nodiscard]] const T& get() const { return m_pending ? m_pending->get() : m_value; }
    // The object a column made by `make` reads from (whether or not it was made yet); null for
    // any other column.
    [[nodiscard]] const QJsonObject* sourceFor(T (*make)(const QJsonObject&)) const
    {
        return m_pending && m_pending->make == make ? &m_pending->source : nullptr;
    }
    // The value for changing; decodes a pending text first.
    T& edit()
    {
        if (m_pending) {
            m_value = m_pending->get();
            m_pending.reset();
        }
        return m_value;
    }
    bool operator==(const JsonColumn& other) const
    {
        if (m_pending && m_pending == other.m_pending) {
            return true;
        }
        return get() == other.get();
    }

private:
    struct Pending {
        explicit Pending(QString t)
            : text(std::move(t))
        {
        }
        Pending(QJsonObject s, T (*m)(const QJsonObject&))
            : source(std::move(s))
            , make(m)
        {
        }
        const T& get()
        {
            std::call_once(once, [this] {
                if (make) {
                    value = make(source);
                } else {
                    value = Decode(text);
                    text = QString();
                }
            });
            return value;
        }
        QString text;
        const QJsonObject source; // never changed, so any thread may read it
        T (*const make)(const QJsonObject&) = nullptr;
        std::once_flag once;
        T value;
    };

    T m_value;
    std::shared_ptr<Pending> m_pending;
};

// Which of the server keys that a merge reads were present in the JSON a message came from.
class PresentKeys {
public:
    PresentKeys() = default;
    // NOLINTNEXTLINE(google-explicit-constructor): a set of key names is what this stands for
    PresentKeys(const QSet<QString>& keys);
    // Only the keys a merge reads are kept; any other reads as absent.
    void add(QLatin1StringView key);
    [[nodiscard]] bool contains(QLatin1StringView key) const;
    bool operator==(const PresentKeys&) const = default;

private:
    quint32 m_bits = 0;
};

// One chat message, as read from the server, stored locally and shown on screen. A value:
// changes make copies.
class Message {
public:
    Message() = default;
    Message(std::optional<qint64> localId, std::optional<qint64> serverId,
        std::optional<QString> msgId, std::optional<QString> clientId, QString conversationId,
        QString fromUserId, QString fromUserName, QString fromUserAvatar, QString toContactId,
        QString toUser, QString type, QString content, qint64 sendTime, QStringList at,
        QJsonObject ext, qint64 isGroup, qint64 isRead, qint64 isUndo, qint64 isMobile,
        QString status, QJsonObject extra, std::optional<PresentKeys> presentKeys = {});

    [[nodiscard]] static Message fromServerJson(
        const QJsonObject& json, const QString& conversationId);
    [[nodiscard]] static Message fromRow(const DbMessage& row);
    // The same, taking the row's strings over instead of sharing them.
    [[nodiscard]] static Message fromRow(DbMessage&& row);
    // The conversation of a one-to-one server message: a message addressed to me belongs to
    // the conversation named by "toUser".
    [[nodiscard]] static QString conversationIdFor(
        const QJsonObject& json, const QString& myUserId);

    [[nodiscard]] DbMessagesCompanion toCompanion() const;
    // The stored text of the JSON columns, as UTF-8.
    [[nodiscard]] QByteArray atJson() const;
    [[nodiscard]] QByteArray extJson() const;
    [[nodiscard]] QByteArray extraJson() const;
    [[nodiscard]] Message copyWith(
        std::optional<qint64> localId, std::optional<QString> status = {}) const;
    // This stored message merged with a fresher copy of itself.
    [[nodiscard]] Message overlayWith(const Message& incoming) const;

    [[nodiscard]] bool isFailed() const { return m_status == u"failed"; }
    [[nodiscard]] bool isMine(const QString& userId) const { return m_fromUserId == userId; }
    [[nodiscard]] QString toString() const;

    [[nodiscard]] std::optional<qint64> localId() const { return m_localId; }
    [[nodiscard]] std::optional<qint64> serverId() const { return m_serverId; }
    [[nodiscard]] const std::optional<QString>& msgId() const { return m_msgId; }
    [[nodiscard]] const std::optional<QString>& clientId() const { return m_clientId; }
    [[nodiscard]] const QString& conversationId() const { return m_conversationId; }
    [[nodiscard]] const QString& fromUserId() const { return m_fromUserId; }
    [[nodiscard]] const QString& fromUserName() const { return m_fromUserName; }
    [[nodiscard]] const QString& fromUserAvatar() const { return m_fromUserAvatar; }
    [[nodiscard]] const QString& toContactId() const { return m_toContactId; }
    [[nodiscard]] const QString& toUser() const { return m_toUser; }
    [[nodiscard]] const QString& type() const { return m_type; }
    [[nodiscard]] const QString& content() const { return m_content; }
    [[nodiscard]] qint64 sendTime() const { return m_sendTime; }
    [[nodiscard]] const QStringList& at() const { return m_at.get(); }
    [[nodiscard]] const QJsonObject& ext() const { return m_ext.get(); }
    [[nodiscard]] qint64 isGroup() const { return m_isGroup; }
    [[nodiscard]] qint64 isRead() const { return m_isRead; }
    [[nodiscard]] qint64 isUndo() const { return m_isUndo; }
    [[nodiscard]] qint64 isMobile() const { return m_isMobile; }
    [[nodiscard]] const QString& status() const { return m_status; }
    [[nodiscard]] const QJsonObject& extra() const { return m_extra.get(); }
    // Set for a message read from server JSON, none for one read from a row or merged.
    [[nodiscard]] const std::optional<PresentKeys>& presentKeys() const { return m_presentKeys; }

    bool operator==(const Message&) const = default;

private:
    std::optional<qint64> m_localId;
    std::optional<qint64> m_serverId;
    std::optional<QString> m_msgId;
    std::optional<QString> m_clientId;
    QString m_conversationId;
    QString m_fromUserId;
    QString m_fromUserName;
    QString m_fromUserAvatar;
    QString m_toContactId;
    QString m_toUser;
    QString m_type = QStringLiteral("text");
    QString m_content;
    qint64 m_sendTime = 0;
    JsonColumn<QStringList, decodeJsonTextList> m_at;
    JsonColumn<QJsonObject, decodeJsonMap> m_ext;
    qint64 m_isGroup = 0;
    qint64 m_isRead = 0;
    qint64 m_isUndo = 0;
    qint64 m_isMobile = 0;
    QString m_status = QStringLiteral("sent");
    JsonColumn<QJsonObject, decodeJsonMap> m_extra;
    std::optional<PresentKeys> m_presentKeys;
};

} // namespace vt
