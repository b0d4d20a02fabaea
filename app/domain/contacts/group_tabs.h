#pragma once

#include "data/model/contact.h"

#include <QList>
#include <QString>

namespace vt {

// The tabs of the group list, in their order on screen.
enum class GroupTab { All, Created, Managed, Joined };

struct GroupTabInfo {
    GroupTab tab;
    const char* name; // for the text form "GroupTab.<name>"
    const char* value; // the server's role text ("all", "1", "2", "3")
    const char* labelKey; // translation key of the tab's label
};

[[nodiscard]] const QList<GroupTabInfo>& groupTabs();
[[nodiscard]] QString groupTabText(GroupTab tab);

// The groups one tab shows, in input order: all of them; the ones whose owner id is the user
// (whatever the stored role says); role 2; role 3.
[[nodiscard]] QList<Contact> filterGroups(
    const QList<Contact>& groups, GroupTab tab, const QString& userId);
// By index letter ("#" last), ties in input order; a new list.
[[nodiscard]] QList<Contact> sortGroups(const QList<Contact>& groups);
// A keyword searches every group whatever the tab; no keyword shows the tab. Sorted.
[[nodiscard]] QList<Contact> visibleGroups(
    const QList<Contact>& groups, const QString& keyword, const QString& userId, GroupTab tab);

} // namespace vt
