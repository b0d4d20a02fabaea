#include "domain/chat/group_members.h"

namespace vt {

QList<GroupMember> searchMembers(const QList<GroupMember>& members, const QString& keyword)
{
    const QString key = keyword.trimmed().toLower();
    if (key.isEmpty()) {
        return members;
    }
    QList<GroupMember> found;
    for (const GroupMember& m : members) {
        if (m.displayName.toLower().contains(key) || m.namePy.toLower().contains(key)) {
            found.append(m);
        }
    }
    return found;
}

QStringList resolveAt(const QString& text, const QList<GroupMember>& members)
{
    // A member is mentioned when "@" and its name stand anywhere in the text: "@张三你好" and
    // "@张三，你好" mention 张三 as "@张三 你好" does. A shorter name inside a longer one
    // counts as well, and an empty name matches any "@".
    QStringList ids;
    for (const GroupMember& m : members) {
        if (!ids.contains(m.id) && text.contains(u'@' + m.displayName)) {
            ids.append(m.id);
        }
    }
    return ids;
}

} // namespace vt
