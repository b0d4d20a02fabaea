/*
 * Server lists, websocket events and friend operations end as writes through the contact DAO, and
 * the live lists are read from its table, not from a network answer. A sync fetches friends and
 * then groups as raw JSON texts and hands each half to the DAO with its kinds and the time the
 * request began. Friend operations that also change local rows ask the server first, so a throwing
 * call leaves the tables untouched. Forward targets and the pending count are built from server
 * answers and stored nowhere.
 */
#include "data/repo/contact_repository.h"

#include "core/net/api_exception.h"
#include "core/net/api_response.h"
#include "core/util/clock.h"
#include "core/util/json.h"
#include "core/util/log.h"
#include "core/util/plain_task.h"
#include "data/api/friend_api.h"
#include "data/api/group_api.h"
#include "data/db/app_database.h"
#include "data/model/friend_apply.h"

namespace vt {

const QSet<qint64>& ContactRepository::friendKinds()
{
    static const QSet<qint64> kinds { 0, 2 };
    return kinds;
}

const QSet<qint64>& ContactRepository::groupKinds()
{
    static const QSet<qint64> kinds { 1 };
    return kinds;
}

// The database, both APIs and the clock are held by reference, and the DAOs get the clock's
// address, so all of them must outlive the repository.
ContactRepository::ContactRepository(
    AppDatabase& db, FriendApi& friends, GroupApi& groups, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_db(db)
    , m_friends(friends)
    , m_groups(groups)
    , m_clock(clock)
    , m_contacts(db, &clock)
    , m_conversations(db, &clock)
{
}

OwnedTask<> ContactRepository::syncHalf(bool groups)
{
    // Rows written after this moment (websocket events while the list travels) are newer
    // than the list and stay.
    const qint64 requestedAt = m_clock.nowMs();
    // The table can be emptied while the request travels. The counter is read before the await and
    // compared after it, so a wipe in between is noticed even when the table already holds new
    // rows.
    const quint64 wipes = m_db.wipes();
    QList<QByteArray> entries;
    if (groups) {
        entries = co_await m_groups.groupListTexts();
    } else {
        entries = co_await m_friends.friendListTexts();
    }
    if (m_db.wipes() != wipes) {
        log::line(QStringLiteral("[通讯录] 列表回来时本机数据已清空（换了账号），不写入"));
        co_return;
    }
    // Built before the await: GCC 12 mishandles a conditional inside a co_await expression.
    const QSet<qint64> kinds = groups ? groupKinds() : friendKinds();
    // The kinds bound what this half may replace: for groups the set is {1}, so a friend row of
    // kind 0 that is absent from the group list is not taken for a deleted one.
    co_await m_contacts.syncContactTexts(std::move(entries), kinds, requestedAt);
}

QCoro::Task<> ContactRepository::syncFromServer()
{
    return plainTask(doSyncFromServer());
}

OwnedTask<> ContactRepository::doSyncFromServer()
{
    // Each half has its own catch, and only for ApiException: a database error in the friend half
    // leaves the coroutine before the groups are asked for.
    try {
        co_await syncHalf(false);
    } catch (const ApiException& e) {
        log::warn(u"[通讯录]", u"好友列表同步失败", e.message());
    }
    try {
        co_await syncHalf(true);
    } catch (const ApiException& e) {
        log::warn(u"[通讯录]", u"群聊列表同步失败", e.message());
    }
}

QCoro::Task<> ContactRepository::upsertFromServer(QJsonObject map)
{
    const Contact contact = Contact::fromServerJson(map);
    if (contact.id().isEmpty()) {
        co_return;
    }
    co_await m_contacts.upsertContact(contact);
    log::line(QStringLiteral("[通讯录] 新增联系人：") + contact.id() + QStringLiteral("（is_group=")
        + QString::number(contact.isGroup()) + QStringLiteral("）"));
}

QCoro::Task<> ContactRepository::rename(QString id, QString displayName)
{
    DbContactsCompanion patch;
    patch.displayName = std::move(displayName);
    return m_contacts.patchContact(std::move(id), std::move(patch));
}

QCoro::Task<> ContactRepository::remove(QString id)
{
    return m_contacts.deleteContact(std::move(id));
}

QCoro::Task<> ContactRepository::setOnline(QString id, qint64 online)
{
    DbContactsCompanion patch;
    patch.isOnline = online;
    return m_contacts.patchContact(std::move(id), std::move(patch));
}

QCoro::Task<> ContactRepository::clear()
{
    return m_contacts.clearContacts();
}

std::unique_ptr<Watch<QList<Contact>>> ContactRepository::watchFriends(QObject* parent)
{
    return m_contacts.watchFriends(parent);
}

std::unique_ptr<Watch<QList<Contact>>> ContactRepository::watchGroups(QObject* parent)
{
    return m_contacts.watchGroups(parent);
}

std::unique_ptr<Watch<QList<Contact>>> ContactRepository::watchSystems(QObject* parent)
{
    return m_contacts.watchSystems(parent);
}

QCoro::Task<UserDetail> ContactRepository::userDetail(QString userId, QString groupId)
{
    const UserDetail detail = co_await m_friends.userInfo(std::move(userId), std::move(groupId));
    co_return detail;
}

QCoro::Task<QString> ContactRepository::addFriend(QString userId, QString remark)
{
    return m_friends.add(std::move(userId), std::move(remark));
}

QCoro::Task<QString> ContactRepository::deleteFriend(QString userId, bool blacklist)
{
    // userId is copied into the call, not moved, because the local delete still needs it.
    const QString message = co_await m_friends.del(userId, blacklist);
    co_await m_contacts.deleteContact(userId);
    co_return message;
}

QCoro::Task<QString> ContactRepository::setFriendNickname(
    QString fallbackName, QString friendId, QString nickname, QString userId)
{
    const QString message = co_await m_friends.setNickname(std::move(friendId), nickname);
    // With nickname "" and fallbackName "Anna" both rows become "Anna"; with nickname "Annie" both
    // become "Annie".
    const QString name = nickname.isEmpty() ? fallbackName : nickname;
    DbContactsCompanion contact;
    contact.displayName = name;
    co_await m_contacts.patchContact(userId, contact);
    DbConversationsCompanion conversation;
    conversation.displayName = name;
    // The conversation row carries its own copy of the name, so patching the contact alone would
    // leave the chat list on the old one.
    co_await m_conversations.patchConversation(userId, conversation);
    co_return message;
}

QCoro::Task<QList<ForwardTarget>> ContactRepository::forwardTargets(QString excludeId)
{
    const QList<ListedContact> friends = co_await m_friends.friendList();
    // Declared outside the try, so it is simply empty after a failure and the friends are still
    // offered.
    QList<ListedContact> groups;
    try {
        groups = co_await m_groups.groupList();
    } catch (const ApiException& e) {
        log::warn(u"[通讯录]", u"群聊列表取不到，转发候选里少几个群", e.message());
    } catch (const std::exception& e) {
        log::warn(u"[通讯录]", u"群聊列表取不到，转发候选里少几个群", QString::fromUtf8(e.what()));
    }
    co_return buildForwardTargets(excludeId, friends, groups);
}

QCoro::Task<int> ContactRepository::pendingApplyCount()
{
    ApiPage page;
    try {
        // One page is the whole basis of the count: when 70 requests wait, those beyond the first
        // 50 rows are not counted.
        page = co_await m_friends.applyPage(1, kPendingPageLimit, 0);
    } catch (const ApiException& e) {
        log::warn(u"[通讯录]", u"好友申请数取不到", e.message());
        co_return 0;
    }
    co_return countPendingApplies(parseApplyRows(page.rows));
}

} // namespace vt
