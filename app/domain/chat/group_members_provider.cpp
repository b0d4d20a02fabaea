/*
 * Answers member lists from a per-group cache, fetches a missing one through the repository, and
 * empties the cache whenever the session state changes.
 */
#include "domain/chat/group_members_provider.h"

#include "data/repo/group_member_repository.h"
#include "data/store/session_store.h"

#include <QPointer>

namespace vt {

GroupMembersProvider::GroupMembersProvider(
    GroupMemberRepository& repository, SessionStore& session, QObject* parent)
    : QObject(parent)
    , m_repository(repository)
    , m_session(session)
{
    connect(&m_session, &SessionStore::stateChanged, this, [this] {
        ++m_generation;
        m_lists.clear();
    });
}

std::optional<QList<GroupMember>> GroupMembersProvider::cached(const QString& groupId) const
{
    const auto found = m_lists.constFind(groupId);
    if (found == m_lists.cend()) {
        return std::nullopt;
    }
    return *found;
}

QCoro::Task<QList<GroupMember>> GroupMembersProvider::members(QString groupId)
{
    // A kept empty list counts as a hit too, since only the optional is tested.
    if (const auto kept = cached(groupId)) {
        co_return *kept;
    }
    // Taken before the await: afterwards the provider may be gone, so self must be tested before
    // m_generation is read. A list fetched across a session change is still returned, but not
    // kept.
    QPointer<GroupMembersProvider> self(this);
    const int generation = m_generation;
    const QString me = m_session.userId();
    QList<GroupMember> list = co_await m_repository.members(groupId, me);
    if (self && generation == m_generation) {
        m_lists.insert(groupId, list);
    }
    co_return list;
}

} // namespace vt
