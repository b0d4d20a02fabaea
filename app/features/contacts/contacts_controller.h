#pragma once

#include "core/util/owned_task.h"
#include "data/model/contact.h"
#include "features/contacts/contact_book_model.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>

namespace vt {

class ContactListModel;
class ContactLists;
class ContactRepository;
class PendingApplyCount;
class Router;
class SessionStore;

// The contact book page: the entries, the friends in letter sections, the letter bar's
// letters and the friend count, following the live contact lists. Syncs with the server once
// per page after its first frame and on each pull. In desktop mode a chosen friend goes to
// `onSelected` instead of opening the detail route.
class ContactsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the contacts feature")
    Q_PROPERTY(vt::ContactBookModel* model READ model CONSTANT)
    Q_PROPERTY(QStringList letters READ letters NOTIFY contentChanged)
    Q_PROPERTY(int friendCount READ friendCount NOTIFY contentChanged)
    Q_PROPERTY(QString pendingBadge READ pendingBadge NOTIFY pendingChanged)
    Q_PROPERTY(bool circleAvatar READ circleAvatar NOTIFY sessionChanged)
    Q_PROPERTY(bool presence READ presence NOTIFY sessionChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    Q_PROPERTY(QString selectedContactId READ selectedContactId WRITE setSelectedContactId NOTIFY
            selectionChanged)
    Q_PROPERTY(
        QString selectedEntry READ selectedEntry WRITE setSelectedEntry NOTIFY selectionChanged)
public:
    using SelectCallback = std::function<void(const Contact&)>;

    ContactsController(ContactLists& lists, PendingApplyCount& pending,
        ContactRepository& repository, SessionStore& session, Router& router,
        SelectCallback onSelected = {}, QObject* parent = nullptr);
    ~ContactsController() override;

    [[nodiscard]] ContactBookModel* model() { return &m_model; }
    [[nodiscard]] QStringList letters() const { return m_model.letters(); }
    [[nodiscard]] int friendCount() const { return m_friendCount; }
    // "" for no badge, the count below 100, "99+" above.
    [[nodiscard]] QString pendingBadge() const;
    [[nodiscard]] static QString badgeText(int count);
    [[nodiscard]] bool circleAvatar() const;
    [[nodiscard]] bool presence() const;
    [[nodiscard]] bool refreshing() const { return m_refreshing; }
    [[nodiscard]] const QString& selectedContactId() const { return m_selectedContact; }
    void setSelectedContactId(const QString& id);
    [[nodiscard]] const QString& selectedEntry() const { return m_selectedEntry; }
    void setSelectedEntry(const QString& entry);

    // The page's first frame: the first sync of this page and of the request count, once.
    Q_INVOKABLE void shown();
    // Pull to refresh.
    Q_INVOKABLE void refresh();
    OwnedTask<> sync();
    // A tap on a row.
    Q_INVOKABLE void activate(int row);
    // The header row of a letter of the bar, -1 when none is built.
    Q_INVOKABLE int rowOfLetter(const QString& letter) const;

Q_SIGNALS:
    void contentChanged();
    void pendingChanged();
    void sessionChanged();
    void refreshingChanged();
    void selectionChanged();

private:
    void rebuild();

    ContactLists& m_lists;
    PendingApplyCount& m_pending;
    ContactRepository& m_repository;
    SessionStore& m_session;
    QPointer<Router> m_router;
    SelectCallback m_onSelected;
    ContactBookModel m_model;
    int m_friendCount = 0;
    bool m_newFriends = false;
    bool m_synced = false;
    bool m_refreshing = false;
    QString m_selectedContact;
    QString m_selectedEntry;
};

} // namespace vt
