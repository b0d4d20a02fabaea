/*
 * Carries out group changes on the server and repeats their effect in the local stores. Each
 * change awaits the API call first; an exception there leaves the coroutine, so the local steps
 * after it don't run. createGroup and join meet in registerGroup, quit and disband in forgetGroup,
 * and setNotice and saveSettings in storeExtra. Adding, removing or muting members and changing
 * their rank stop at the API call and write nothing locally here.
 */
#include "domain/group_admin/group_admin_repository.h"

#include "core/net/api_exception.h"
#include "core/net/api_response.h"
#include "core/util/json.h"
#include "core/util/log.h"
#include "data/api/group_api.h"
#include "data/db/message_dao.h"
#include "data/model/conversation.h"
#include "data/repo/contact_repository.h"
#include "data/repo/conversation_repository.h"
#include "data/repo/group_member_repository.h"

namespace vt {

GroupAdminRepository::GroupAdminRepository(GroupApi& api, GroupMemberRepository& members,
    AppDatabase& db, ContactRepository& contacts, ConversationRepository& conversations,
    BindGroup bindGroup, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_members(members)
    , m_db(db)
    , m_contacts(contacts)
    , m_conversations(conversations)
    , m_bindGroup(std::move(bindGroup))
{
}

QCoro::Task<QString> GroupAdminRepository::createGroup(QStringList userIds)
{
    // An empty choice is refused before a request is sent.
    if (userIds.isEmpty()) {
        throw BusinessException(400, QStringLiteral("请选择人员"));
    }
    const QJsonObject reply = co_await m_api.add(userIds);
    const QString id = json::asText(reply.value(QStringLiteral("id")));
    // Without an id the group could not be registered or bound, so an empty one counts as a failed
    // creation even though the call itself returned.
    if (id.isEmpty()) {
        throw UnknownApiException(QStringLiteral("创建群聊失败：服务端没有返回群 id"));
    }
    co_await registerGroup(reply);
    co_return id;
}

QCoro::Task<GroupJoinInfo> GroupAdminRepository::joinInfo(QString groupId, bool notify)
{
    QJsonObject reply = co_await m_api.groupInfo(groupId, notify);
    // group_id is consulted only when the id key is absent; an id that is present but empty leads
    // straight to the insert of groupId.
    const QJsonValue id = reply.contains(u"id") ? reply.value(u"id") : reply.value(u"group_id");
    if (json::asText(id).isEmpty()) {
        reply.insert(QStringLiteral("id"), groupId);
    }
    co_return GroupJoinInfo::fromJson(reply);
}

QCoro::Task<> GroupAdminRepository::join(QString groupId, QJsonObject group, QString inviteUid)
{
    co_await m_api.joinGroup(groupId, inviteUid);
    // These two overwrite whatever the caller's map held, so the entry is stored under the group
    // just joined, and as a group.
    group.insert(QStringLiteral("id"), groupId);
    group.insert(QStringLiteral("is_group"), 1);
    co_await registerGroup(std::move(group));
}

QCoro::Task<> GroupAdminRepository::registerGroup(QJsonObject group)
{
    const QString id = json::asText(group.value(QStringLiteral("id")));
    // A map without an id ends here quietly: nothing is stored or bound.
    if (id.isEmpty()) {
        co_return;
    }
    const QJsonValue kind = group.value(QStringLiteral("is_group"));
    // A missing or null kind becomes 1; another value is read as an integer with 1 as the
    // fallback. The contact and the conversation are then both made from this same map.
    group.insert(
        QStringLiteral("is_group"), kind.isUndefined() || kind.isNull() ? 1 : json::asInt(kind, 1));
    co_await m_contacts.upsertFromServer(group);
    Conversation conversation = Conversation::fromServerJson(group);
    co_await m_conversations.upsert(std::move(conversation));
    if (!m_bindGroup) {
        co_return;
    }
    // The group is already stored by now, so a failed binding is logged and not thrown on, and
    // createGroup can still return the new id.
    try {
        co_await m_bindGroup(id);
    } catch (const std::exception& e) {
        log::line(QStringLiteral("[群] bindGroup 失败：") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> GroupAdminRepository::addMembers(QString groupId, QStringList userIds)
{
    co_await m_api.addUser(std::move(groupId), std::move(userIds));
}

QCoro::Task<GroupMemberList> GroupAdminRepository::members(QString groupId)
{
    // Not a coroutine: the member repository's task is handed straight to the caller, who awaits
    // it.
    return m_members.memberList(std::move(groupId));
}

QCoro::Task<> GroupAdminRepository::removeMember(QString groupId, bool block, QString userId)
{
    const QJsonValue isBlack(block ? 1 : 0);
    co_await m_api.removeUser(std::move(groupId), std::move(userId), isBlack);
}

QCoro::Task<> GroupAdminRepository::muteMember(
    std::optional<NoSpeakChoice> choice, QString groupId, QString userId)
{
    const QJsonObject body = noSpeakPayload(choice, groupId, userId);
    // toInt gives 0 for a missing or non-integer value, so the API call gets both numbers whatever
    // the payload holds.
    const int day = body.value(u"noSpeakDay").toInt();
    const int timer = body.value(u"noSpeakTimer").toInt();
    co_await m_api.setNoSpeak(std::move(groupId), std::move(userId), day, timer);
}

QCoro::Task<> GroupAdminRepository::setManager(QString groupId, int role, QString userId)
{
    co_await m_api.setManager(std::move(groupId), std::move(userId), role);
}

QCoro::Task<> GroupAdminRepository::changeOwner(QString groupId, QString userId)
{
    co_await m_api.changeOwner(std::move(groupId), std::move(userId));
}

QCoro::Task<> GroupAdminRepository::rename(QString groupId, QString name)
{
    // groupId and name are passed without a move, because the two local steps need them again.
    co_await m_api.editName(groupId, name);
    co_await m_contacts.rename(groupId, name);
    co_await m_conversations.renameLocal(groupId, name);
}

QCoro::Task<> GroupAdminRepository::setNotice(QString groupId, QString notice)
{
    co_await m_api.setNotice(groupId, notice);
    co_await storeExtra(std::move(groupId), QStringLiteral("notice"), notice);
}

QCoro::Task<> GroupAdminRepository::saveSettings(QString groupId, QJsonObject setting)
{
    co_await m_api.groupSetting(groupId, setting);
    co_await storeExtra(std::move(groupId), QStringLiteral("setting"), setting);
}

QCoro::Task<> GroupAdminRepository::quit(QString groupId, QString userId)
{
    // The same call as removeMember makes, with the flag at 0 as for a removal without block.
    const QJsonValue isBlack(0);
    co_await m_api.removeUser(groupId, std::move(userId), isBlack);
    co_await forgetGroup(std::move(groupId));
}

QCoro::Task<> GroupAdminRepository::disband(QString groupId)
{
    co_await m_api.removeGroup(groupId);
    co_await forgetGroup(std::move(groupId));
}

QCoro::Task<> GroupAdminRepository::clearMessages(QString groupId)
{
    co_await m_api.clearMessage(groupId);
    // Unlike disband, this does not go through forgetGroup, so the group itself stays in the local
    // lists.
    co_await MessageDao(m_db).deleteMessages(std::move(groupId));
}

QCoro::Task<> GroupAdminRepository::forgetGroup(QString groupId)
{
    co_await m_contacts.remove(groupId);
    co_await m_conversations.removeLocal(std::move(groupId));
}

QCoro::Task<> GroupAdminRepository::storeExtra(QString groupId, QString key, QJsonValue value)
{
    const std::optional<Conversation> stored = co_await m_conversations.find(groupId);
    // With no stored conversation there is nothing to update; the server's change stands and the
    // call ends normally.
    if (!stored) {
        co_return;
    }
    // setExtra is handed the whole map, so the stored one is the starting point: {"setting": S}
    // with notice N becomes {"setting": S, "notice": N}.
    QJsonObject extra = stored->extra();
    extra.insert(key, value);
    co_await m_conversations.setExtra(std::move(groupId), std::move(extra));
}

} // namespace vt
