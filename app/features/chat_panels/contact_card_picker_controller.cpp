/*
 * Keeps a filtered copy of the friend list and one picked contact. A change in the friend list or
 * the search words leads to rebuild, which filters again and hands the rows to the list model
 * along with the current pick. The sheet's outcome leaves as a signal, chosen or cancelled, and
 * whoever listens does the rest.
 */
#include "features/chat_panels/contact_card_picker_controller.h"

#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "domain/contacts/contact_index.h"
#include "domain/contacts/contact_list_model.h"

namespace vt {

ContactCardPickerController::ContactCardPickerController(ContactListModel& friends,
    NoticeBus& notices, AppI18n& i18n, bool circularAvatars, QObject* parent)
    : QObject(parent)
    , m_friends(friends)
    , m_notices(notices)
    , m_i18n(i18n)
    , m_rows(new ContactCardListModel(this))
    , m_circularAvatars(circularAvatars)
{
    // The rows are a copy, so resets, insertions, removals and edits of the source each need a
    // rebuild to show up here.
    connect(
        &m_friends, &QAbstractItemModel::modelReset, this, &ContactCardPickerController::rebuild);
    connect(
        &m_friends, &QAbstractItemModel::rowsInserted, this, &ContactCardPickerController::rebuild);
    connect(
        &m_friends, &QAbstractItemModel::rowsRemoved, this, &ContactCardPickerController::rebuild);
    connect(
        &m_friends, &QAbstractItemModel::dataChanged, this, &ContactCardPickerController::rebuild);
    connect(&m_friends, &ContactListModel::loadedChanged, this,
        &ContactCardPickerController::loadedChanged);
    // The friend list may already be filled, in which case no signal would come to fill the rows.
    rebuild();
}

QString ContactCardPickerController::selectedId() const
{
    return m_selected ? m_selected->id() : QString();
}

bool ContactCardPickerController::loaded() const
{
    return m_friends.loaded();
}

void ContactCardPickerController::setSearch(const QString& search)
{
    if (search == m_search) {
        return;
    }
    m_search = search;
    // The rows are rebuilt before the signal, so a listener already finds those for the new words.
    rebuild();
    Q_EMIT searchChanged();
}

void ContactCardPickerController::rebuild()
{
    m_rows->setRows(searchContacts(m_friends.contacts(), m_search), selectedId());
}

void ContactCardPickerController::select(int row)
{
    // The row counts within the filtered rows, not the full friend list.
    if (row < 0 || row >= m_rows->contacts().size()) {
        return;
    }
    const Contact& c = m_rows->contacts().at(row);
    if (c.id() == selectedId()) {
        return;
    }
    // The contact is stored by value, so the pick stays usable when a search drops its row.
    // Setting the id below replaces no rows, so the reference c stays valid.
    m_selected = c;
    m_rows->setSelectedId(c.id());
    Q_EMIT selectedChanged();
}

void ContactCardPickerController::complete()
{
    if (!m_selected) {
        m_notices.toast(m_i18n.t(QStringLiteral("chat.chooseOne")));
        return;
    }
    Q_EMIT chosen(*m_selected);
}

void ContactCardPickerController::cancel()
{
    Q_EMIT cancelled();
}

} // namespace vt
