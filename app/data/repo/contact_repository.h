#pragma once

#include "core/util/owned_task.h"
#include "data/db/contact_dao.h"
#include "data/db/conversation_dao.h"
#include "data/model/contact.h"
#include "data/model/forward_target.h"
#include "data/model/user_detail.h"

#include <QJsonObject>
#include <QList>
#include <QObject>

#include <QCoroTask>

#include <memory>

namespace vt {

class AppDatabase;
class Clock;
class FriendApi;
class GroupApi;

// The contact book: keeps the local contacts table in step with the server's friend and
// group lists, mirrors websocket events into it, and carries the friend operations that go
// to the server. Holds no state: every read goes to the database or the server.
class ContactRepository : public QObject {
    Q_OBJECT
public:
    // The friend side of the table owns kinds 0 (friends) and 2 (system entries); the group
    // side owns kind 1.
    static const QSet<qint64>& friendKinds();
    static const QSet<qint64>& groupKinds();
    static constexpr int kPendingPageLimit = 50;

    ContactRepository(AppDatabase& db, FriendApi& friends, GroupApi& groups, Clock& clock,
        QObject* parent = nullptr);

    // Friends, then groups. Each half replaces only its kinds in one batch; an empty answer
    // keeps the cache, and rows written here after the request left are kept. A half that
    // answers after the table was emptied for another account writes nothing. A REST error
    // of one half is logged and the other half still runs; any other failure passes on.
    QCoro::Task<> syncFromServer();
    // Inserts or updates the row of the map's id; an empty id does nothing.
    QCoro::Task<> upsertFromServer(QJsonObject map);
    // Local only; no row, no change.
    QCoro::Task<> rename(QString id, QString displayName);
    QCoro::Task<> remove(QString id);
    QCoro::Task<> setOnline(QString id, qint64 online);
    // Empties the table (sign-out, user change).
    QCoro::Task<> clear();

    // Live lists in contact-book order (not started).
    [[nodiscard]] std::unique_ptr<Watch<QList<Contact>>> watchFriends(QObject* parent = nullptr);
    [[nodiscard]] std::unique_ptr<Watch<QList<Contact>>> watchGroups(QObject* parent = nullptr);
    [[nodiscard]] std::unique_ptr<Watch<QList<Contact>>> watchSystems(QObject* parent = nullptr);

    // Another user's profile ("group_id" is sent only for a "group-" id). Failures pass on.
    QCoro::Task<UserDetail> userDetail(QString userId, QString groupId = {});
    // Each answers the server's message text; failures pass on unshown.
    QCoro::Task<QString> addFriend(QString userId, QString remark);
    // The local row goes only after the server accepted.
    QCoro::Task<QString> deleteFriend(QString userId, bool blacklist);
    // After the server accepted: the contact and the conversation of `userId` are renamed to
    // the nickname, or to `fallbackName` when the nickname is empty.
    QCoro::Task<QString> setFriendNickname(
        QString fallbackName, QString friendId, QString nickname, QString userId);

    // The forward picker's candidates from the server: friends, then groups, without
    // `excludeId` (empty: none left out). A failing friend list passes on; a failing group
    // list counts as empty. Asked anew each time the picker opens.
    QCoro::Task<QList<ForwardTarget>> forwardTargets(QString excludeId);

    // Received friend requests still waiting (status 2) on the first page of 50; 0 when the
    // server cannot be asked (logged).
    QCoro::Task<int> pendingApplyCount();

private:
    // The owned body of syncFromServer, which starts it at once and ends quietly when the
    // repository goes first.
    OwnedTask<> doSyncFromServer();
    OwnedTask<> syncHalf(bool groups);

    AppDatabase& m_db;
    FriendApi& m_friends;
    GroupApi& m_groups;
    Clock& m_clock;
    ContactDao m_contacts;
    ConversationDao m_conversations;
};

} // namespace vt
