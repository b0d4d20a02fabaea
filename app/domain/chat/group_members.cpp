#include "domain/chat/group_members.h"

#include <QSet>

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
    if (members.isEmpty()) {
        return {};
    }
    // The names mentioned: at each "@", the longest name that ends at a blank or the end.
    QSet<QString> named;
    for (qsizetype at = text.indexOf(u'@'); at >= 0; at = text.indexOf(u'@', at + 1)) {
        const QStringView rest = QStringView(text).mid(at + 1);
        QString longest;
        for (const GroupMember& m : members) {
            const QString& name = m.displayName;
            if (name.isEmpty() || name.size() <= longest.size() || !rest.startsWith(name)) {
                continue;
            }
            if (rest.size() == name.size() || rest.at(name.size()).isSpace()) {
                longest = name;
            }
        }
        if (!longest.isEmpty()) {
            named.insert(longest);
        }
    }
    QStringList ids;
    for (const GroupMember& m : members) {
        if (named.contains(m.displayName) && !ids.contains(m.id)) {
            ids.append(m.id);
        }
    }
    return ids;
}

} // namespace vt
