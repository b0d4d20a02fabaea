/*
 * Shows the groups that match a tab and a search text, syncs them with the server and opens a
 * chosen one as a chat. Tab, keyword, group list and session changes all lead to recompute, which
 * filters the whole list afresh.
 */
#include "features/contacts/group_list_controller.h"

#include "core/router/router.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/repo/contact_repository.h"
#include "data/repo/conversation_repository.h"
#include "data/store/session_store.h"
#include "domain/contacts/contact_list_model.h"

namespace vt {

GroupListController::GroupListController(ContactListModel& groups, ContactRepository& contacts,
    ConversationRepository& conversations, SessionStore& session, Router& router, QObject* parent)
    : QObject(parent)
    , m_groups(groups)
    , m_contacts(contacts)
    , m_conversations(conversations)
    , m_session(session)
    , m_router(&router)
{
    connect(&groups, &QAbstractItemModel::modelReset, this, &GroupListController::recompute);
    connect(&session, &SessionStore::stateChanged, this, [this] {
        Q_EMIT sessionChanged();
        // The user id is an input of the filter and comes from the session, so a session change
        // can alter the visible groups.
        recompute();
    });
    recompute();
}

GroupListController::~GroupListController() = default;

QStringList GroupListController::tabLabelKeys()
{
    QStringList keys;
    for (const GroupTabInfo& info : groupTabs()) {
        keys.append(QString::fromLatin1(info.labelKey));
    }
    return keys;
}

void GroupListController::setTab(int tab)
{
    // The range is tested on the plain number, before it is cast to GroupTab.
    if (tab < 0 || tab >= groupTabs().size() || tab == int(m_tab)) {
        return;
    }
    m_tab = GroupTab(tab);
    recompute();
    Q_EMIT stateChanged();
}

void GroupListController::setSearching(bool searching)
{
    if (searching == m_searching) {
        return;
    }
    m_searching = searching;
    // Leaving the search drops both keyword and tab, so the full list returns. Entering it changes
    // neither, so the rows need no new filtering.
    if (!searching) {
        m_keyword.clear();
        m_tab = GroupTab::All;
        recompute();
    }
    Q_EMIT stateChanged();
}

bool GroupListController::circleAvatar() const
{
    return m_session.state().setting.circleAvatar;
}

void GroupListController::applyKeyword(const QString& text)
{
    m_keyword = text;
    // Blank text, such as two spaces, also returns to the All tab, while m_keyword keeps it as
    // typed.
    if (text.trimmed().isEmpty()) {
        m_tab = GroupTab::All;
    }
    recompute();
    Q_EMIT stateChanged();
}

void GroupListController::recompute()
{
    m_model.setGroups(visibleGroups(m_groups.contacts(), m_keyword, m_session.userId(), m_tab),
        m_session.userId());
}

void GroupListController::shown()
{
    if (m_synced) {
        return;
    }
    spawn(sync(), QStringLiteral("[群聊]"));
}

void GroupListController::refresh()
{
    // sync() returns at once while the flag is set, so a pull has to clear it first.
    m_synced = false;
    spawn(sync(), QStringLiteral("[群聊]"));
}

OwnedTask<> GroupListController::sync()
{
    if (m_synced) {
        co_return;
    }
    // Set before the wait, so a second call made meanwhile ends at the test above. It stays set
    // after a failure: shown() will not try again, refresh() will.
    m_synced = true;
    m_refreshing = true;
    Q_EMIT refreshingChanged();
    try {
        co_await m_contacts.syncFromServer();
    } catch (const std::exception& e) {
        log::warn(u"[群聊]", u"同步失败", QString::fromUtf8(e.what()));
    }
    m_refreshing = false;
    Q_EMIT refreshingChanged();
}

void GroupListController::open(int row)
{
    // The row counts within the filtered list, not within the full m_groups.
    if (row < 0 || row >= m_model.rowCount()) {
        return;
    }
    spawn(openGroup(m_model.groups().at(row)), QStringLiteral("[群聊]"),
        QStringLiteral("打开群聊失败"));
}

bool GroupListController::canGoBack() const
{
    return m_router && m_router->canPop();
}

void GroupListController::goBack()
{
    if (m_router) {
        m_router->pop();
    }
}

// The group is taken by value, so the coroutine owns its copy and a recompute during the wait
// cannot pull it away.
OwnedTask<> GroupListController::openGroup(Contact group)
{
    // Read before the group is moved from below.
    const QString id = group.id();
    QCoro::Task<Conversation> ensuring = m_conversations.ensureFromContact(std::move(group));
    // The chat opens only once this has finished; if it throws, the push is skipped.
    co_await std::move(ensuring);
    // Tested after the wait, since the router may be gone by then.
    if (!m_router) {
        co_return;
    }
    m_router->push(
        m_router->locationOf(QStringLiteral("/message/chat"), { { QStringLiteral("id"), id } }));
}

} // namespace vt
