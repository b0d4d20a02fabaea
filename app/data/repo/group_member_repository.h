#pragma once

#include "data/model/group_member.h"

#include <QList>
#include <QString>

#include <QCoroTask>

namespace vt {

class GroupApi;

// Reads a group's member list from the server; nothing is stored. REST failures have been
// shown by the REST layer and pass on.
class GroupMemberRepository {
public:
    explicit GroupMemberRepository(GroupApi& api);

    // The members in server order, without `excludeUserId` when given.
    QCoro::Task<QList<GroupMember>> members(QString groupId, QString excludeUserId);
    // The members in server order with the group's head count (the reply's count, else the
    // rows').
    QCoro::Task<GroupMemberList> memberList(QString groupId);

private:
    GroupApi& m_api;
};

} // namespace vt
