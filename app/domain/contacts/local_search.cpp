#include "domain/contacts/local_search.h"

#include "core/util/json.h"

namespace vt {

LocalSearchType localSearchTypeFromValue(const QString& value)
{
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

QList<Contact> searchContacts(const QList<Contact>& contacts, const QString& keyword)
{
    const QString key = keyword.trimmed().toLower();
    if (key.isEmpty()) {
        return contacts;
    }
    QList<Contact> out;
    for (const Contact& c : contacts) {
        for (const QString* field :
            { &c.displayName(), &c.realname(), &c.namePy(), &c.account() }) {
            if (field->toLower().contains(key)) {
                out.append(c);
                break;
            }
        }
    }
    return out;
}

LocalSearchResults localSearch(
    const QList<Contact>& contacts, const QString& keyword, LocalSearchType type)
{
    LocalSearchResults results;
    if (keyword.trimmed().isEmpty()) {
        return results;
    }
    for (const Contact& c : searchContacts(contacts, keyword)) {
        if (c.isGroup() == 0 && includeFriends(type)) {
            results.friends.append(c);
        } else if (c.isGroup() == 1) {
            results.groups.append(c);
        }
    }
    return results;
}

} // namespace vt
