#include "data/repo/group_member_repository.h"

#include "data/api/group_api.h"

namespace vt {

GroupMemberRepository::GroupMemberRepository(GroupApi& api)
    : m_api(api)
{
}

QCoro::Task<QList<GroupMember>> GroupMemberRepository::members(
    QString groupId, QString excludeUserId)
{
    const QList<QJsonObject> rows = co_await m_api.userListMaps(groupId);
    co_return parseGroupMembers(rows, excludeUserId);
}

} // namespace vt
