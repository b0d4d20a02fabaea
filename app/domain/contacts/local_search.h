#pragma once

#include "data/model/contact.h"

#include <QList>
#include <QString>

namespace vt {

// What the local search page looks through, chosen by the route's "type".
enum class LocalSearchType { all = 1, contacts = 2, groups = 3 };

// The type of a route value: "2" contacts, "3" groups, anything else all.
[[nodiscard]] LocalSearchType localSearchTypeFromValue(const QString& value);
[[nodiscard]] QString titleKey(LocalSearchType type);
[[nodiscard]] bool includeFriends(LocalSearchType type);

struct LocalSearchResults {
    QList<Contact> friends;
    QList<Contact> groups;

    [[nodiscard]] bool isEmpty() const { return friends.isEmpty() && groups.isEmpty(); }
    [[nodiscard]] QString toString() const;
};

// Friends (when the type includes them) and groups matching the keyword; system entries
// never. A blank keyword finds nothing.
[[nodiscard]] LocalSearchResults localSearch(
    const QList<Contact>& contacts, const QString& keyword, LocalSearchType type);

} // namespace vt
