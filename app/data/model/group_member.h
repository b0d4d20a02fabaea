#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace vt {

// One member of a group as the server lists it. A value: equal when all seven fields are.
struct GroupMember {
    // Never empty.
    QString id;
    QString displayName;
    QString avatar;
    QString namePy;
    // 1 owner, 2 manager, 3 member, 0 unknown.
    qint64 role = 0;
    // Seconds or milliseconds since the epoch; 0 when not muted.
    qint64 muteEndTime = 0;
    qint64 muteDays = 0;

    // The entry that stands for everybody in mentions: id "0", role 1.
    static inline const QString kAllMembersId = QStringLiteral("0");
    [[nodiscard]] static GroupMember allMembers(const QString& name);
    [[nodiscard]] bool isAllMembers() const { return id == kAllMembersId; }

    // "GroupMember(<id>, <name>, role=<role>)".
    [[nodiscard]] QString toString() const;

    friend bool operator==(const GroupMember&, const GroupMember&) = default;
};

[[nodiscard]] size_t qHash(const GroupMember& member, size_t seed = 0);

// A whole member fetch: the members in server order and the server's count (the number of
// rows when the server says 0).
struct GroupMemberList {
    QList<GroupMember> members;
    qint64 total = 0;
};

// The members of a member-list reply, in server order. Rows without a "userInfo" object or
// without an id are skipped, and so is `excludeUserId` when given; numbers that do not read
// as whole integers are 0.
[[nodiscard]] QList<GroupMember> parseGroupMembers(
    const QList<QJsonObject>& rows, const QString& excludeUserId = {});

} // namespace vt
