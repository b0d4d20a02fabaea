#pragma once

#include "data/model/group_member.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vt {

// The members whose display name or pinyin name holds the keyword (trimmed, any letter
// case), in order; a blank keyword gives the list itself.
[[nodiscard]] QList<GroupMember> searchMembers(
    const QList<GroupMember>& members, const QString& keyword);

// The ids of the members that the text mentions, in member order, each once. "@" and a
// display name count only when a blank or the end of the text follows; at each "@" the
// longest matching name wins, and an empty name never matches.
[[nodiscard]] QStringList resolveAt(const QString& text, const QList<GroupMember>& members);

} // namespace vt
