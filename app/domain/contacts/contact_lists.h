#pragma once

#include "domain/contacts/contact_list_model.h"

#include <QObject>
#include <QPointer>

namespace vt {

class ContactRepository;

// The contact book's three live lists, shared by every screen of the engine. Each starts
// following the database on its first read and keeps doing so (and keeps its latest list)
// for the life of the engine.
class ContactLists : public QObject {
    Q_OBJECT
public:
    explicit ContactLists(ContactRepository& repository, QObject* parent = nullptr);
    ~ContactLists() override;

    [[nodiscard]] ContactListModel& friends();
    [[nodiscard]] ContactListModel& groups();
    [[nodiscard]] ContactListModel& systems();

private:
    ContactRepository& m_repository;
    QPointer<ContactListModel> m_friends;
    QPointer<ContactListModel> m_groups;
    QPointer<ContactListModel> m_systems;
};

} // namespace vt
