#pragma once

#include "data/model/group_member.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace vt {

class GroupMemberRepository;
class SessionStore;

// Each group's member list without the signed-in user, fetched on first ask and kept until
// the session state changes. A failed fetch is not kept: the next ask tries again.
class GroupMembersProvider : public QObject {
    Q_OBJECT
public:
    GroupMembersProvider(
        GroupMemberRepository& repository, SessionStore& session, QObject* parent = nullptr);

    // The kept list, else one fetch; REST failures pass on.
    QCoro::Task<QList<GroupMember>> members(QString groupId);
    [[nodiscard]] std::optional<QList<GroupMember>> cached(const QString& groupId) const;

private:
    GroupMemberRepository& m_repository;
    SessionStore& m_session;
    QHash<QString, QList<GroupMember>> m_lists;
    // Moves on with every session change, so a fetch that began before one keeps nothing.
    int m_generation = 0;
};

} // namespace vt
