/*
 * Describes the tabs of the group list and works out which groups it shows. visibleGroups picks
 * rows either by tab or by keyword, then hands them to sortGroups, so both paths end in the same
 * order. Nothing is kept between calls but the constant tab table.
 */
#include "domain/contacts/group_tabs.h"

#include "domain/contacts/contact_index.h"

#include <algorithm>

namespace vt {

const QList<GroupTabInfo>& groupTabs()
{
    // The rows must stay in the order of the GroupTab enum, because groupTabText uses the enum
    // value as the index.
    static const QList<GroupTabInfo> tabs {
        { GroupTab::All, "all", "all", "common.all" },
        { GroupTab::Created, "created", "1", "group.iCreated" },
        { GroupTab::Managed, "managed", "2", "group.iManaged" },
        { GroupTab::Joined, "joined", "3", "group.iJoined" },
    };
    return tabs;
}

QString groupTabText(GroupTab tab)
{
    return QStringLiteral("GroupTab.") + QLatin1String(groupTabs().at(int(tab)).name);
}

QList<Contact> filterGroups(const QList<Contact>& groups, GroupTab tab, const QString& userId)
{
    if (tab == GroupTab::All) {
        return groups;
    }
    QList<Contact> kept;
    for (const Contact& g : groups) {
        // Created goes by owner id, the others by role, so a group the user owns whose role reads
        // 2 shows under Created and Managed alike.
        const bool keep = tab == GroupTab::Created ? g.isOwner(userId)
            : tab == GroupTab::Managed             ? g.role() == 2
                                                   : g.role() == 3;
        if (keep) {
            kept.append(g);
        }
    }
    return kept;
}

QList<Contact> sortGroups(const QList<Contact>& groups)
{
    struct Keyed {
        QString letter;
        qsizetype position;
    };
    QList<Keyed> keys;
    keys.reserve(groups.size());
    for (qsizetype i = 0; i < groups.size(); ++i) {
        keys.append({ contactIndexLetter(groups.at(i)), i });
    }
    std::sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
        const int byLetter = compareIndexLetters(a.letter, b.letter);
        // std::sort is not stable, so the position breaks ties: letters B, A, B at 0, 1, 2 come
        // out as positions 1, 0, 2.
        return byLetter != 0 ? byLetter < 0 : a.position < b.position;
    });
    QList<Contact> sorted;
    sorted.reserve(groups.size());
    for (const Keyed& k : keys) {
        sorted.append(groups.at(k.position));
    }
    return sorted;
}

QList<Contact> visibleGroups(
    const QList<Contact>& groups, const QString& keyword, const QString& userId, GroupTab tab)
{
    // Trimming only decides whether there is a keyword; searchContacts gets the text untrimmed.
    const QList<Contact> chosen = keyword.trimmed().isEmpty() ? filterGroups(groups, tab, userId)
                                                              : searchContacts(groups, keyword);
    return sortGroups(chosen);
}

} // namespace vt
