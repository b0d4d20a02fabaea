/*
 * Turns one group's member rows from the REST API into models, either as a plain list or with a
 * head count.
 */
#include "data/repo/group_member_repository.h"

#include "core/net/api_response.h"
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

QCoro::Task<GroupMemberList> GroupMemberRepository::memberList(QString groupId)
{
    const ApiPage page = co_await m_api.userListPage(std::move(groupId));
    GroupMemberList list;
    list.members = parseGroupMembers(page.rows);
    // A count of 0 is read as not given: 7 rows with count 0 give 7.
    list.total = page.count != 0 ? page.count : qint64(page.rows.size());
    co_return list;
}

} // namespace vt
