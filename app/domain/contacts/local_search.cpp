/*
 * Turns a route's type text into a search type, and splits the contacts matching a keyword into
 * friends and groups. The type decides only whether friends are kept; matching groups are kept for
 * every type. Both lists keep the order in which searchContacts returned the matches.
 */
#include "domain/contacts/local_search.h"

#include "core/util/json.h"
#include "domain/contacts/contact_index.h"

namespace vt {

LocalSearchType localSearchTypeFromValue(const QString& value)
{
    // Text that is no integer becomes 0 and falls to the default, as 1 or 9 does; " 3 " is trimmed
    // and gives groups.
    switch (json::parseInt(value.trimmed()).value_or(0)) {
    case 2:
        return LocalSearchType::contacts;
    case 3:
        return LocalSearchType::groups;
    default:
        return LocalSearchType::all;
    }
}

QString titleKey(LocalSearchType type)
{
    switch (type) {
    case LocalSearchType::contacts:
        return QStringLiteral("common.searchContacts");
    case LocalSearchType::groups:
        return QStringLiteral("common.searchGroup");
    case LocalSearchType::all:
        break;
    }
    return QStringLiteral("common.search");
}

bool includeFriends(LocalSearchType type)
{
    return type != LocalSearchType::groups;
}

QString LocalSearchResults::toString() const
{
    return QStringLiteral("LocalSearchResults(friends=%1, groups=%2)")
        .arg(friends.size())
        .arg(groups.size());
}

LocalSearchResults localSearch(
    const QList<Contact>& contacts, const QString& keyword, LocalSearchType type)
{
    LocalSearchResults results;
    if (keyword.trimmed().isEmpty()) {
        return results;
    }
    for (const Contact& c : searchContacts(contacts, keyword)) {
        // isGroup is compared with exactly 0 and 1, so an entry with another value lands in
        // neither list.
        if (c.isGroup() == 0 && includeFriends(type)) {
            results.friends.append(c);
        } else if (c.isGroup() == 1) {
            results.groups.append(c);
        }
    }
    return results;
}

} // namespace vt
