/*
 * Offers the user's friends who are not yet in a group and sends the ticked ones to the server.
 * Two sources feed the list: a watch on the stored friends and a single member fetch. Both end in
 * rebuild(), which stays empty until the fetch is over. Ticks live in m_picked, apart from the
 * rows, and the opener hears the outcome once, through tell().
 */
#include "features/group_card/group_member_picker_controller.h"

#include "core/net/api_exception.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/db/query_watch.h"
#include "data/repo/contact_repository.h"
#include "domain/contacts/contact_index.h"
#include "domain/contacts/group_tabs.h"
#include "domain/group_admin/group_admin_repository.h"
#include "domain/group_admin/group_picker_results.h"

namespace vt {

namespace {

const QString kGroupMemberPickerTag = QStringLiteral("[添加成员]");

} // namespace

GroupMemberPickerController::GroupMemberPickerController(
    Services services, QString groupId, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_groupId(std::move(groupId))
{
    // canGoBack() asks the router each time, so a router change only has to be passed on as a
    // signal.
    connect(
        &m_services.router, &Router::changed, this, &GroupMemberPickerController::canGoBackChanged);
    m_friendsWatch = m_services.contacts.watchFriends(this);
    connect(m_friendsWatch.get(), &QueryWatch::resultReady, this, [this] {
        m_friends = m_friendsWatch->result();
        rebuild();
    });
    m_friendsWatch->start();
    spawn(loadMembers(), kGroupMemberPickerTag, QStringLiteral("群成员取不到"));
}

GroupMemberPickerController::~GroupMemberPickerController()
{
    // A page closed by other means than its own buttons still reports.
    tell(false);
}

void GroupMemberPickerController::tell(bool added)
{
    // The first report wins: after a successful addition has told true, the tell(false) in the
    // destructor does nothing.
    if (!m_told) {
        m_told = true;
        Q_EMIT m_services.pickerResults.closed(m_groupId, added);
    }
}

QList<Contact> GroupMemberPickerController::candidatesOf(
    const QList<Contact>& friends, const QSet<QString>& memberIds, const QString& keyword)
{
    // With friends A, B, C and members {B}, A and C go on to the keyword search, and what matches
    // is then sorted.
    QList<Contact> outside;
    for (const Contact& c : friends) {
        if (!memberIds.contains(c.id())) {
            outside << c;
        }
    }
    return sortGroups(searchContacts(outside, keyword));
}

void GroupMemberPickerController::rebuild()
{
    // Until the members are known, a friend already in the group could not be told apart, so no
    // rows are shown.
    if (m_loading) {
        m_model.setRows({}, {});
        return;
    }
    m_model.setRows(candidatesOf(m_friends, m_memberIds, m_keyword),
        QSet<QString>(m_picked.cbegin(), m_picked.cend()));
}

OwnedTask<> GroupMemberPickerController::loadMembers()
{
    const QString id = m_groupId;
    QSet<QString> ids;
    try {
        const GroupMemberList list = co_await m_services.groups.members(id);
        for (const GroupMember& m : list.members) {
            ids.insert(m.id);
        }
    } catch (const ApiException& e) {
        log::line(kGroupMemberPickerTag + QStringLiteral(" 群成员取不到：") + e.message());
    } catch (const std::exception& e) {
        log::line(kGroupMemberPickerTag + QStringLiteral(" 群成员取不到：")
            + QString::fromUtf8(e.what()));
    }
    // A failed fetch arrives here too, with an empty set: loading still ends, and no friend is
    // filtered out as a member.
    m_memberIds = ids;
    m_loading = false;
    rebuild();
    Q_EMIT stateChanged();
    Q_EMIT membersLoaded();
}

void GroupMemberPickerController::setKeyword(const QString& keyword)
{
    if (m_keyword == keyword) {
        return;
    }
    m_keyword = keyword;
    rebuild();
    Q_EMIT keywordChanged();
}

bool GroupMemberPickerController::canGoBack() const
{
    return m_services.router.canPop();
}

void GroupMemberPickerController::toggle(const QString& userId)
{
    if (userId.isEmpty()) {
        return;
    }
    // removeOne() is false when the id was not ticked, and then it goes to the end. Ticking a, b,
    // then a twice more leaves b, a. Ids hidden by the keyword stay ticked.
    if (!m_picked.removeOne(userId)) {
        m_picked << userId;
    }
    m_model.setPicked(QSet<QString>(m_picked.cbegin(), m_picked.cend()));
    Q_EMIT pickedChanged();
    Q_EMIT stateChanged();
}

void GroupMemberPickerController::submit()
{
    if (m_picked.isEmpty() || m_submitting) {
        return;
    }
    spawn(doSubmit(m_picked), kGroupMemberPickerTag, QStringLiteral("失败"));
}

OwnedTask<> GroupMemberPickerController::doSubmit(QStringList ids)
{
    // The task works on its own copy of the ids, so ticks changed while the call runs do not alter
    // what is sent.
    m_submitting = true;
    Q_EMIT stateChanged();
    const QString id = m_groupId;
    try {
        co_await m_services.groups.addMembers(id, ids);
        m_submitting = false;
        Q_EMIT stateChanged();
        Q_EMIT submitFinished(true);
        // Has to come before pop(): leaving may destroy this controller, whose destructor would
        // otherwise report false first.
        tell(true);
        m_services.router.pop();
    } catch (const ApiException& e) {
        log::line(kGroupMemberPickerTag + QStringLiteral(" 失败：") + e.message());
        m_services.notices.toast(e.message());
        m_submitting = false;
        Q_EMIT stateChanged();
        Q_EMIT submitFinished(false);
    } catch (...) {
        // Other exceptions only reset the flag here and travel on to the spawned task;
        // submitFinished is not emitted for them.
        m_submitting = false;
        Q_EMIT stateChanged();
        throw;
    }
}

void GroupMemberPickerController::goBack()
{
    tell(false);
    m_services.router.pop();
}

} // namespace vt
