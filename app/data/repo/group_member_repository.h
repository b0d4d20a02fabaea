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

private:
    GroupApi& m_api;
};

} // namespace vt
