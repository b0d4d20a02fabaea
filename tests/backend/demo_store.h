#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace vt::test {

struct DemoUser {
    QString id;
    QString account;
    QString password; // demo data of a test backend
    QString realname;
    QString avatar;
    QString mobile;
    QString email;
    QString motto;
    QString namePy;
    int sex = 0;
    int isAuth = 1; // 0: the account is not verified yet
    bool cancelled = false; // deleted by its owner: no sign-in, no session
    QSet<QString> tokens;
};

// One side of a friendship: owner sees friend under nickname.
struct DemoFriendship {
    qint64 id = 0;
    QString owner;
    QString friendId;
    QString nickname;
};

struct DemoFriendRequest {
    qint64 id = 0;
    QString from;
    QString to;
    QString remark;
    int status = 2; // 2 pending, 1 agreed, 0 refused
    qint64 time = 0;
};

struct DemoMember {
    QString userId;
    int role = 3; // 1 owner, 2 manager, 3 member
    qint64 noSpeakTime = 0; // ms; 0 = not muted
    int noSpeakDay = 0;
};

struct DemoGroup {
    qint64 id = 0;
    QString name;
    QString avatar;
    QString notice;
    QJsonObject setting;
    QList<DemoMember> members;

    [[nodiscard]] QString conversationId() const;
    [[nodiscard]] QString ownerId() const;
    [[nodiscard]] DemoMember* member(const QString& userId);
    [[nodiscard]] const DemoMember* member(const QString& userId) const;
    [[nodiscard]] QStringList memberIds() const;
};

struct DemoMessage {
    qint64 serverId = 0;
    QString msgId;
    QString clientId;
    QString from;
    QString to; // the peer's user id, or the group's conversation id
    bool isGroup = false;
    QString type = QStringLiteral("text");
    QString content;
    qint64 sendTime = 0;
    QStringList at;
    QJsonObject ext;
    QString pid;
    qint64 fileId = 0;
    QString fileName;
    qint64 fileSize = 0;
    bool undone = false;
    QSet<QString> deletedFor;
    QSet<QString> readBy;

    // The conversation id as the viewer sees it.
    [[nodiscard]] QString conversationFor(const QString& viewer) const;
    [[nodiscard]] bool involves(const QString& userA, const QString& userB) const;
};

// What the conversation list shows of one conversation's messages, for one viewer.
struct DemoConversationSummary {
    const DemoMessage* last = nullptr; // the newest the viewer sees
    int unread = 0;
    int at = 0; // unread mentions of the viewer (or of everybody) after the cleared mark
};

// What one user keeps of one conversation.
struct DemoConversationState {
    bool listed = true;
    int isTop = 0;
    int isNotice = 1;
    qint64 atClearedUpTo = 0; // server id
};

struct DemoUpload {
    qint64 id = 0;
    QString key; // random path segment
    QString owner;
    QString fileName;
    QByteArray contentType;
    QByteArray bytes;
};

struct DemoEmoji {
    qint64 id = 0;
    qint64 fileId = 0;
    QString src;
    QString name;
};

// The in-memory state of the demo backend and the JSON the client reads of it.
class DemoStore {
public:
    DemoStore();

    // Replaces the whole state with a seed document; false (and the reason) when it is not one.
    bool loadSeed(const QByteArray& json, QString* error = nullptr);
    // The built-in seed (tests/backend/seed.json).
    [[nodiscard]] static QByteArray defaultSeed();

    void setBaseUrl(const QString& base) { m_base = base; }
    // "{base}" in seeded texts replaced by the base address.
    [[nodiscard]] QString withBase(const QString& text) const;
    [[nodiscard]] QJsonObject withBase(const QJsonObject& ext) const;
    [[nodiscard]] QString baseUrl() const { return m_base; }
    [[nodiscard]] qint64 now() const;

    // Configuration ("getSystemInfo").
    [[nodiscard]] QJsonObject config() const { return m_config; }
    void setConfig(const QJsonObject& config) { m_config = config; }
    [[nodiscard]] int runMode() const;
    [[nodiscard]] int regAuth() const;
    [[nodiscard]] qint64 redoTimeSeconds() const;
    [[nodiscard]] QString demoCode() const { return m_demoCode; }

    // Users and sign-in.
    [[nodiscard]] QList<DemoUser> users() const { return m_users.values(); }
    [[nodiscard]] DemoUser* user(const QString& id);
    [[nodiscard]] const DemoUser* user(const QString& id) const;
    [[nodiscard]] DemoUser* userByAccount(const QString& account);
    [[nodiscard]] const DemoUser* userByToken(const QString& token) const;
    // A user by id or account.
    [[nodiscard]] const DemoUser* findUser(const QString& idOrAccount) const;
    [[nodiscard]] QString issueToken(const QString& userId);
    void revokeToken(const QString& token);
    // The owner deleted the account: every token ends and the account no longer signs in.
    void cancelUser(const QString& userId);
    DemoUser& addUser(const QString& account, const QString& realname, const QString& password);
    [[nodiscard]] QString displayName(const QString& userId) const;

    // Friends and requests.
    [[nodiscard]] bool areFriends(const QString& a, const QString& b) const;
    [[nodiscard]] DemoFriendship* friendship(const QString& owner, const QString& friendId);
    [[nodiscard]] QList<DemoFriendship> friendsOf(const QString& owner) const;
    void befriend(const QString& a, const QString& b);
    void unfriend(const QString& a, const QString& b);
    [[nodiscard]] QList<DemoFriendRequest>& friendRequests() { return m_requests; }
    qint64 nextRequestId() { return ++m_lastRequestId; }

    // Groups.
    [[nodiscard]] DemoGroup* group(const QString& idOrConversationId);
    [[nodiscard]] QList<DemoGroup*> groupsOf(const QString& userId);
    DemoGroup& addGroup(
        const QString& name, const QString& owner, const QStringList& members, qint64 id = 0);
    void removeGroup(qint64 id);
    // "group-3", "3" or 3 -> 3; 0 when it is none of these.
    [[nodiscard]] static qint64 groupNumber(const QString& id);

    // Messages.
    DemoMessage& addMessage(DemoMessage message);
    [[nodiscard]] QList<DemoMessage>& messages() { return m_messages; }
    [[nodiscard]] DemoMessage* messageBy(
        const QString& viewer, const QString& id, const QString& msgId);
    [[nodiscard]] DemoMessage* messageByMsgId(const QString& msgId);
    // Messages of one conversation that the viewer sees, oldest first.
    [[nodiscard]] QList<const DemoMessage*> history(
        const QString& viewer, const QString& conversationId) const;
    [[nodiscard]] bool canSee(const QString& viewer, const DemoMessage& message) const;
    // Everybody who takes part in the message's conversation.
    [[nodiscard]] QStringList participants(const DemoMessage& message) const;

    // Conversation list state.
    DemoConversationState& conversation(const QString& userId, const QString& conversationId);
    [[nodiscard]] QStringList conversationIds(const QString& userId) const;
    void dropConversation(const QString& userId, const QString& conversationId);

    // Uploads and stickers.
    DemoUpload& addUpload(const QString& owner, const QString& fileName,
        const QByteArray& contentType, const QByteArray& bytes);
    [[nodiscard]] const DemoUpload* upload(const QString& key) const;
    [[nodiscard]] const DemoUpload* uploadById(qint64 id) const;
    [[nodiscard]] QString uploadUrl(const DemoUpload& upload) const;
    [[nodiscard]] QList<DemoEmoji>& emojisOf(const QString& userId) { return m_emojis[userId]; }
    qint64 nextEmojiId() { return ++m_lastEmojiId; }

    // Presence, kept by the websocket layer.
    void setOnline(const QString& userId, bool online);
    [[nodiscard]] bool isOnline(const QString& userId) const { return m_online.contains(userId); }

    // JSON views, as the viewer sees them.
    [[nodiscard]] QJsonObject userInfoJson(const DemoUser& user) const;
    [[nodiscard]] QJsonObject userBlockJson(const QString& userId) const;
    [[nodiscard]] QJsonObject messageJson(const DemoMessage& message, const QString& viewer) const;
    [[nodiscard]] QJsonObject conversationJson(
        const QString& viewer, const QString& conversationId) const;
    // The viewer's listed conversations that may be opened, each as conversationJson gives it,
    // summarised in one pass over the messages.
    [[nodiscard]] QList<QJsonObject> conversationListJson(const QString& viewer) const;
    [[nodiscard]] QJsonObject friendContactJson(const QString& viewer, const QString& peer) const;
    [[nodiscard]] QJsonObject groupContactJson(const DemoGroup& group, const QString& viewer) const;
    [[nodiscard]] QJsonObject groupInfoJson(const DemoGroup& group, const QString& viewer) const;
    [[nodiscard]] QJsonObject memberJson(const DemoMember& member) const;
    // The contact object of a conversation ("contactInfo" of pushes, "appendContact").
    [[nodiscard]] QJsonObject contactInfoJson(
        const QString& viewer, const QString& conversationId) const;
    [[nodiscard]] int unreadCount(const QString& viewer, const QString& conversationId) const;
    [[nodiscard]] int atCount(const QString& viewer, const QString& conversationId) const;

    [[nodiscard]] static QJsonObject defaultConfig();
    [[nodiscard]] static QString randomHex(int bytes);

private:
    void clear();
    // Adds one message the viewer sees to its conversation's summary.
    void summarise(const QString& viewer, qint64 atClearedUpTo, const DemoMessage& message,
        DemoConversationSummary& summary) const;
    [[nodiscard]] QJsonObject conversationJson(const QString& viewer, const QString& conversationId,
        const DemoConversationSummary& summary) const;

    QString m_base;
    QJsonObject m_config;
    QString m_demoCode;
    QHash<QString, DemoUser> m_users;
    QHash<QString, QString> m_tokenOwners;
    QList<DemoFriendship> m_friendships;
    QList<DemoFriendRequest> m_requests;
    QHash<qint64, DemoGroup> m_groups;
    QList<DemoMessage> m_messages;
    QHash<QString, QHash<QString, DemoConversationState>> m_conversations;
    QHash<qint64, DemoUpload> m_uploads;
    QHash<QString, QList<DemoEmoji>> m_emojis;
    QSet<QString> m_online;
    qint64 m_lastUserId = 10000;
    qint64 m_lastFriendshipId = 0;
    qint64 m_lastRequestId = 0;
    qint64 m_lastGroupId = 0;
    qint64 m_lastServerId = 0;
    qint64 m_lastUploadId = 0;
    qint64 m_lastEmojiId = 0;
};

// Lenient readers for request bodies: ids arrive as numbers or texts.
[[nodiscard]] QString demoText(const QJsonValue& value);
[[nodiscard]] qint64 demoInt(const QJsonValue& value, qint64 fallback = 0);
[[nodiscard]] bool demoFlag(const QJsonValue& value, bool fallback = false);
[[nodiscard]] QStringList demoTextList(const QJsonValue& value);
// A sortable name: the ASCII letters and digits of a name, lower case.
[[nodiscard]] QString demoNamePy(const QString& name);

} // namespace vt::test
