/*
 * Creates the friend, group and system list models on first use and returns the same one
 * afterwards. Each model owns its repository watch and is a child of this object, which deletes
 * it.
 */
#include "domain/contacts/contact_lists.h"

#include "data/repo/contact_repository.h"

namespace vt {

ContactLists::ContactLists(ContactRepository& repository, QObject* parent)
    : QObject(parent)
    , m_repository(repository)
{
}

ContactLists::~ContactLists() = default;

ContactListModel& ContactLists::friends()
{
    // The QPointer turns null if the model is destroyed, and the next call then makes a new one.
    if (!m_friends) {
        m_friends = new ContactListModel(m_repository.watchFriends(), this);
    }
    return *m_friends;
}

ContactListModel& ContactLists::groups()
{
    if (!m_groups) {
        m_groups = new ContactListModel(m_repository.watchGroups(), this);
    }
    return *m_groups;
}

ContactListModel& ContactLists::systems()
{
    if (!m_systems) {
        m_systems = new ContactListModel(m_repository.watchSystems(), this);
    }
    return *m_systems;
}

} // namespace vt
