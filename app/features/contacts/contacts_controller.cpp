/*
 * Feeds the contact book model from the live contact lists, the session and the selection, and
 * turns taps into navigation. A reset of the friends or the systems list runs rebuild, which reads
 * both lists again. sync only asks the repository and does not touch the rows, so fetched contacts
 * reach the page through those resets.
 */
#include "features/contacts/contacts_controller.h"

#include "core/router/router.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/repo/contact_repository.h"
#include "data/store/session_store.h"
#include "domain/contacts/contact_index.h"
#include "domain/contacts/contact_lists.h"
#include "domain/contacts/pending_apply_count.h"

namespace vt {

ContactsController::ContactsController(ContactLists& lists, PendingApplyCount& pending,
    ContactRepository& repository, SessionStore& session, Router& router, SelectCallback onSelected,
    QObject* parent)
    : QObject(parent)
    , m_lists(lists)
    , m_pending(pending)
    , m_repository(repository)
    , m_session(session)
    , m_router(&router)
    , m_onSelected(std::move(onSelected))
{
    for (ContactListModel* list : { &lists.friends(), &lists.systems() }) {
        connect(list, &QAbstractItemModel::modelReset, this, &ContactsController::rebuild);
    }
    connect(&pending, &PendingApplyCount::countChanged, this, &ContactsController::pendingChanged);
    connect(&session, &SessionStore::stateChanged, this, [this] {
        Q_EMIT sessionChanged();
        // The session changes for many reasons, but the rows depend only on whether runMode is 2.
        // m_newFriends holds the answer of the last rebuild, so only a flip rebuilds.
        if ((m_session.state().config.sysInfo.runMode == 2) != m_newFriends) {
            rebuild();
        }
    });
    // The connections report later changes only, so the lists' present content is read here.
    rebuild();
}

ContactsController::~ContactsController() = default;

QString ContactsController::badgeText(int count)
{
    if (count <= 0) {
        return {};
    }
    // 99 stays "99" and 100 becomes "99+". Zero and below give the empty text, which hides the
    // badge in the row.
    return count < 100 ? QString::number(count) : QStringLiteral("99+");
}

QString ContactsController::pendingBadge() const
{
    return badgeText(m_pending.count());
}

bool ContactsController::circleAvatar() const
{
    return m_session.state().setting.circleAvatar;
}

bool ContactsController::presence() const
{
    return m_session.state().config.chatInfo.online == 1;
}

void ContactsController::setSelectedContactId(const QString& id)
{
    if (id == m_selectedContact) {
        return;
    }
    m_selectedContact = id;
    // The model takes both selections as a pair, so the unchanged one is passed along. It is
    // updated before the signal, so handlers find the highlight already moved.
    m_model.setSelection(m_selectedContact, m_selectedEntry);
    Q_EMIT selectionChanged();
}

void ContactsController::setSelectedEntry(const QString& entry)
{
    if (entry == m_selectedEntry) {
        return;
    }
    m_selectedEntry = entry;
    m_model.setSelection(m_selectedContact, m_selectedEntry);
    Q_EMIT selectionChanged();
}

void ContactsController::rebuild()
{
    m_newFriends = m_session.state().config.sysInfo.runMode == 2;
    const QList<Contact>& friends = m_lists.friends().contacts();
    m_model.setContent(friends, m_lists.systems().contacts(), m_newFriends);
    // The vt:: is needed: inside the class, the plain name would find the member friendCount()
    // instead.
    m_friendCount = vt::friendCount(friends);
    Q_EMIT contentChanged();
}

void ContactsController::shown()
{
    if (m_synced) {
        return;
    }
    // Set before the work starts, so a repeated call does nothing. A failed sync does not clear
    // it; refresh() is the way to try again.
    m_synced = true;
    // Watched by every page, whether the entry shows or not.
    m_pending.refresh();
    refresh();
}

void ContactsController::refresh()
{
    spawn(sync(), QStringLiteral("[通讯录]"));
}

OwnedTask<> ContactsController::sync()
{
    m_refreshing = true;
    Q_EMIT refreshingChanged();
    try {
        co_await m_repository.syncFromServer();
    } catch (const std::exception& e) {
        // The API layer showed its toast; the list stays as it was.
        log::warn(u"[通讯录]", u"同步失败", QString::fromUtf8(e.what()));
    }
    // Reached after success and after a caught exception alike, so the refreshing state ends in
    // both cases.
    m_refreshing = false;
    Q_EMIT refreshingChanged();
}

void ContactsController::activate(int row)
{
    if (row < 0 || row >= m_model.rowCount() || !m_router) {
        return;
    }
    // r and key refer into the model's rows and hold only until the next setContent.
    const ContactBookModel::Row& r = m_model.rowAt(row);
    const QString& key = r.key;
    switch (r.kind) {
    case ContactBookModel::Header:
        return;
    case ContactBookModel::Entry:
        if (key == u"newFriends") {
            m_router->push(QStringLiteral("/contacts/friend"));
        } else if (key == u"groups") {
            m_router->push(QStringLiteral("/contacts/group"));
        } else {
            // Entries other than the two fixed ones carry a system contact's id as key, which
            // opens that contact's chat.
            m_router->push(m_router->locationOf(
                QStringLiteral("/message/chat"), { { QStringLiteral("id"), key } }));
        }
        return;
    case ContactBookModel::Friend:
        if (m_onSelected) {
            // With a callback set, the detail route is not opened, even if no contact is found.
            // The contact passed on lives in the model's list, so a callback that keeps it must
            // copy it.
            if (const Contact* contact = m_model.contactAt(row)) {
                m_onSelected(*contact);
            }
            return;
        }
        m_router->push(m_router->locationOf(
            QStringLiteral("/contacts/detail"), { { QStringLiteral("id"), key } }));
        return;
    }
}

int ContactsController::rowOfLetter(const QString& letter) const
{
    return m_model.rowOfLetter(letter);
}

} // namespace vt
