#pragma once

#include "data/model/group_join_info.h"
#include "data/model/group_member.h"
#include "domain/group_admin/no_speak_choice.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace vt {

class AppDatabase;
class ContactRepository;
class ConversationRepository;
class GroupApi;
class GroupMemberRepository;

// Changes groups on the server and brings the local contact, conversation and message tables
// into line afterwards, so the lists that watch them follow without being told. Every call
// but createGroup shows its own failure (a toast, or a new sign-in), then throws it; local
// steps run only after the server agreed.
class GroupAdminRepository : public QObject {
    Q_OBJECT
public:
    // Ties the current connection to a group so its live events arrive.
    using BindGroup = std::function<QCoro::Task<>(QString groupId)>;

    GroupAdminRepository(GroupApi& api, GroupMemberRepository& members, AppDatabase& db,
        ContactRepository& contacts, ConversationRepository& conversations, BindGroup bindGroup,
        QObject* parent = nullptr);

    // Creates a group of `userIds` (in this order) and answers its id. Throws the ApiException
    // family; the call shows no toast of its own.
    QCoro::Task<QString> createGroup(QStringList userIds);
    // The group's card for joining; an answer without an id gets `groupId`. Failures are
    // shown only with `notify`, then thrown.
    QCoro::Task<GroupJoinInfo> joinInfo(QString groupId, bool notify = true);
    // Joins the group, then registers it locally from `group` ("id", "displayName", "avatar")
    // under `groupId` and binds it for live messages. Failures are shown, then thrown.
    QCoro::Task<> join(QString groupId, QJsonObject group, QString inviteUid);

    // Members are added in the order picked.
    QCoro::Task<> addMembers(QString groupId, QStringList userIds);
    // The whole member list; the total is the server's count, or the rows when it says 0.
    QCoro::Task<GroupMemberList> members(QString groupId);
    // `block` also puts the member on the group's block list.
    QCoro::Task<> removeMember(QString groupId, bool block, QString userId);
    // No choice lifts the mute.
    QCoro::Task<> muteMember(std::optional<NoSpeakChoice> choice, QString groupId, QString userId);
    // Role 2 appoints a manager, 3 makes a plain member.
    QCoro::Task<> setManager(QString groupId, int role, QString userId);
    QCoro::Task<> changeOwner(QString groupId, QString userId);
    // Then the contact and the conversation take the name.
    QCoro::Task<> rename(QString groupId, QString name);
    // Then the stored conversation's extra map holds the notice (its other keys stay).
    QCoro::Task<> setNotice(QString groupId, QString notice);
    // Posts the whole setting map; once accepted it is the stored conversation's "setting",
    // so the next edit starts from it.
    QCoro::Task<> saveSettings(QString groupId, QJsonObject setting);
    // `userId` (the signed-in user) leaves; then the group is forgotten locally.
    QCoro::Task<> quit(QString groupId, QString userId);
    // The owner ends the group; then it is forgotten locally.
    QCoro::Task<> disband(QString groupId);
    // The owner clears the history on the server; then every local message of the group goes.
    QCoro::Task<> clearMessages(QString groupId);

private:
    QCoro::Task<> registerGroup(QJsonObject group);
    // The group's contact row, then its conversation and messages.
    QCoro::Task<> forgetGroup(QString groupId);
    // Sets one key of the stored conversation's extra map; nothing without a conversation.
    QCoro::Task<> storeExtra(QString groupId, QString key, QJsonValue value);

    GroupApi& m_api;
    GroupMemberRepository& m_members;
    AppDatabase& m_db;
    ContactRepository& m_contacts;
    ConversationRepository& m_conversations;
    BindGroup m_bindGroup;
};

} // namespace vt
