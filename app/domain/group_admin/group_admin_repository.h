#pragma once

#include "data/model/group_join_info.h"
#include "data/model/group_member.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <functional>

namespace vt {

class ContactRepository;
class ConversationRepository;
class GroupApi;
class ServiceContainer;

// Changes groups on the server and brings the local contact and conversation tables into
// line afterwards, so the lists that watch them follow without being told.
class GroupAdminRepository : public QObject {
    Q_OBJECT
public:
    // Ties the current connection to a group so its live events arrive.
    using BindGroup = std::function<QCoro::Task<>(QString groupId)>;

    explicit GroupAdminRepository(ServiceContainer& container);
    GroupAdminRepository(GroupApi& api, ContactRepository& contacts,
        ConversationRepository& conversations, BindGroup bindGroup, QObject* parent = nullptr);

    // Creates a group of `userIds` (in this order) and answers its id. Throws the ApiException
    // family; the call shows no toast of its own.
    QCoro::Task<QString> createGroup(QStringList userIds);
    // The group's card for joining; an answer without an id gets `groupId`. Failures are
    // shown only with `notify`, then thrown.
    QCoro::Task<GroupJoinInfo> joinInfo(QString groupId, bool notify = true);
    // Joins the group, then registers it locally from `group` ("id", "displayName", "avatar")
    // under `groupId` and binds it for live messages. Failures are shown, then thrown.
    QCoro::Task<> join(QString groupId, QJsonObject group, QString inviteUid);

    // Interim until the full repository lands.
    QCoro::Task<GroupMemberList> members(QString groupId);
    QCoro::Task<> quit(QString groupId, QString userId);
    QCoro::Task<> disband(QString groupId);
    QCoro::Task<> clearMessages(QString groupId);

private:
    QCoro::Task<> registerGroup(QJsonObject group);

    GroupApi& m_api;
    ContactRepository& m_contacts;
    ConversationRepository& m_conversations;
    BindGroup m_bindGroup;
};

} // namespace vt
