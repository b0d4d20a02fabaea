/*
 * Loads one group's members, derives the signed-in user's rights from them and fills the row model
 * that the page shows. The full list stays in m_all; search, session changes and loads all end in
 * rebuild, which filters that list again and swaps the rows. A member action runs as a coroutine:
 * options sheet, then a confirming sheet, then the server request with the busy flag up. Manager,
 * mute and removal steps reload the list on success, while an ownership transfer leaves the page
 * instead.
 */
#include "features/group_members/group_members_controller.h"

#include "core/i18n/app_i18n.h"
#include "core/net/api_exception.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/model/conversation.h"
#include "data/repo/conversation_repository.h"
#include "data/store/session_store.h"
#include "domain/chat/group_members.h"
#include "domain/contacts/contact_lists.h"
#include "domain/group_admin/group_admin_repository.h"
#include "features/group_members/group_member_sheets.h"
#include "features/group_members/member_rules.h"

#include <QQuickItem>
#include <QUrl>

namespace vt {

namespace {

const QString kGroupMembersTag = QStringLiteral("[群成员]");

} // namespace

GroupMembersController::GroupMembersController(Services services, QString groupId, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_groupId(std::move(groupId))
{
    // Rows mark the signed-in user, so they follow a change of account.
    connect(&m_services.session, &SessionStore::stateChanged, this, [this] { rebuild(); });
    connect(&m_services.router, &Router::changed, this, &GroupMembersController::canGoBackChanged);
}

bool GroupMembersController::canGoBack() const
{
    return m_services.router.canPop();
}

void GroupMembersController::goBack()
{
    m_services.router.pop();
}

bool GroupMembersController::empty() const
{
    // False while a load runs, so the page does not claim to be empty before the answer is in.
    // After a failed load it is true even if rows from an earlier load are still in the model.
    return !m_loading && (m_failed || m_model.rowCount() == 0);
}

void GroupMembersController::setKeyword(const QString& keyword)
{
    if (keyword != m_keyword) {
        m_keyword = keyword;
        // Filters the members already held, with no request; the stateChanged that rebuild emits
        // also announces the new keyword.
        rebuild();
    }
}

void GroupMembersController::load()
{
    spawn(doLoad(), kGroupMembersTag, QStringLiteral("加载失败"));
}

OwnedTask<> GroupMembersController::doLoad()
{
    // Each load takes a new number and compares it after every wait. If load 1 is still waiting
    // when load 2 starts, load 1 resumes with 1 against 2 and leaves without touching the state or
    // emitting loaded; load 2 does both.
    const int generation = ++m_generation;
    m_loading = true;
    m_failed = false;
    Q_EMIT stateChanged();
    try {
        // The stored conversation first: its role tells the owner before the list arrives.
        const std::optional<Conversation> stored
            = co_await m_services.conversations.find(m_groupId);
        if (generation != m_generation) {
            co_return;
        }
        const QJsonObject setting
            = stored ? stored->extra().value(QStringLiteral("setting")).toObject() : QJsonObject();
        // Without a stored conversation the role is 0, which grants neither owner nor manager
        // rights until the list arrives.
        m_storedRole = stored ? stored->role() : 0;
        // On a reload m_membersLoaded is already true, so the rights come from the previous list
        // and not from the stored role.
        m_permissions = effectivePermissions(
            m_all, m_membersLoaded, m_services.session.userId(), m_storedRole);
        const GroupMemberList list = co_await m_services.groups.members(m_groupId);
        if (generation != m_generation) {
            co_return;
        }
        m_all = list.members;
        m_membersLoaded = true;
        m_permissions
            = effectivePermissions(m_all, true, m_services.session.userId(), m_storedRole);
        m_profilesOpen = vt::profilesOpen(setting);
        // Cleared before rebuild, because its stateChanged makes the page read loading and empty
        // again.
        m_loading = false;
        rebuild();
        Q_EMIT loaded(true);
    } catch (const std::exception& e) {
        const auto* api = dynamic_cast<const ApiException*>(&e);
        log::line(kGroupMembersTag + QStringLiteral(" 加载失败：")
            + (api ? api->message() : QString::fromUtf8(e.what())));
        // A failure of an overtaken load is only logged. For the current one m_all is kept, so
        // earlier members can still be found.
        if (generation == m_generation) {
            m_loading = false;
            m_failed = true;
            rebuild();
            Q_EMIT loaded(false);
        }
    }
}

// Searches the whole list, not just the rows that match the keyword. The pointer leads into m_all
// and holds only until a load replaces that list; copy the member before any co_await.
const GroupMember* GroupMembersController::find(const QString& memberId) const
{
    for (const GroupMember& m : m_all) {
        if (m.id == memberId) {
            return &m;
        }
    }
    return nullptr;
}

void GroupMembersController::rebuild()
{
    const QString me = m_services.session.userId();
    // One time for all rows, so their mute labels are judged against the same moment. A label that
    // runs out stays until the next rebuild.
    const qint64 now = m_services.clock.nowMs();
    QList<GroupMemberRow> rows;
    for (const GroupMember& m : searchMembers(m_all, m_keyword)) {
        const RoleTag tag = roleTagOf(m.role);
        // With nobody signed in the id is empty, and the first test keeps a member with an empty
        // id from being marked as the user.
        rows.append(GroupMemberRow { m, tag.key, tag.color, !me.isEmpty() && m.id == me,
            noSpeakExpiryLabel(m.muteEndTime, now), canOpenMemberOptions(m, me, m_permissions) });
    }
    m_model.setRows(std::move(rows));
    Q_EMIT stateChanged();
}

void GroupMembersController::openMember(const QString& memberId)
{
    const GroupMember* member = find(memberId);
    if (!member) {
        return;
    }
    bool isFriend = false;
    for (const Contact& c : m_services.contacts.friends().contacts()) {
        isFriend = isFriend || c.id() == memberId;
    }
    const ProfileTap tap = profileTapOf(
        *member, m_services.session.userId(), m_permissions, m_profilesOpen, isFriend);
    // ProfileTap::nothing matches neither branch, so a tap on the user's own row has no effect.
    if (tap == ProfileTap::denied) {
        m_services.notices.toast(m_services.i18n.t(QStringLiteral("group.userAuth")));
    } else if (tap == ProfileTap::open) {
        // Both ids are encoded so that a reserved character cannot split the query: "a&b" travels
        // as "a%26b".
        const auto encode
            = [](const QString& v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
        m_services.router.push(QStringLiteral("/contacts/detail?id=") + encode(memberId)
            + QStringLiteral("&group_id=") + encode(m_groupId));
    }
}

void GroupMembersController::openActions(const QString& memberId, QQuickItem* context)
{
    // Busy covers only the request, not the time a sheet is open, which is why each step tests it
    // again after its sheet.
    if (m_busy) {
        return;
    }
    spawn(doActions(memberId, context), kGroupMembersTag, QStringLiteral("成员操作失败"));
}

// The parameters are held by value because the coroutine outlives the call that started it. The
// QPointer turns null if the control is destroyed while a sheet is open.
OwnedTask<> GroupMembersController::doActions(QString memberId, QPointer<QQuickItem> context)
{
    const GroupMember* found = find(memberId);
    if (!found) {
        co_return;
    }
    // Copied because a load may replace m_all while the sheets wait for an answer, which would
    // leave the pointer dangling.
    const GroupMember member = *found;
    const MemberActionFlags flags
        = memberActionsOf(member, m_services.session.userId(), m_permissions);
    if (!flags.open) {
        co_return;
    }
    const QString answer
        = co_await m_services.sheets.showMemberOptions(context.data(), member, flags);
    // Stays false for a dismissed sheet, whose answer is empty and matches no branch. The early
    // returns above emit no actionFinished, as no sheet was opened.
    bool ok = false;
    if (answer == u"owner") {
        ok = co_await changeOwner(member, context);
    } else if (answer == u"manager") {
        ok = co_await toggleManager(member, context);
    } else if (answer == u"nospeak") {
        ok = co_await applyNoSpeak(member, context);
    } else if (answer == u"remove") {
        ok = co_await confirmRemove(member, context);
    }
    Q_EMIT actionFinished(answer, ok);
}

void GroupMembersController::refused(const QString& what, const QString& message)
{
    log::line(kGroupMembersTag + QLatin1Char(' ') + what + QStringLiteral("：") + message);
    m_services.notices.toast(message);
}

OwnedTask<bool> GroupMembersController::changeOwner(
    GroupMember member, QPointer<QQuickItem> context)
{
    const QString question = m_services.i18n.t(QStringLiteral("common.comfirmManageMove"));
    const bool confirmed = co_await m_services.sheets.showGroupConfirm(context.data(), question);
    // Another action may have begun its request while this question was open, so a confirmed
    // answer is dropped if busy is set by now.
    if (!confirmed || m_busy) {
        co_return false;
    }
    setBusy(true);
    try {
        co_await m_services.groups.changeOwner(m_groupId, member.id);
    } catch (const ApiException& e) {
        setBusy(false);
        refused(QStringLiteral("转让群主失败"), e.message());
        co_return false;
    }
    setBusy(false);
    // Goes to the root route where the other steps reload the list.
    m_services.router.go(QStringLiteral("/"));
    co_return true;
}

OwnedTask<bool> GroupMembersController::toggleManager(
    GroupMember member, QPointer<QQuickItem> context)
{
    const bool isManager = member.role == 2;
    const QString question = m_services.i18n.t(isManager ? QStringLiteral("group.cancelManageTips")
                                                         : QStringLiteral("group.setManageTips"));
    const bool confirmed = co_await m_services.sheets.showGroupConfirm(context.data(), question);
    if (!confirmed || m_busy) {
        co_return false;
    }
    setBusy(true);
    try {
        // The new role is the opposite of the one the sheet was opened with: a manager (2) is sent
        // 3, a plain member (3) is sent 2.
        co_await m_services.groups.setManager(m_groupId, isManager ? 3 : 2, member.id);
    } catch (const ApiException& e) {
        setBusy(false);
        refused(QStringLiteral("设置管理员失败"), e.message());
        co_return false;
    }
    setBusy(false);
    load();
    co_return true;
}

OwnedTask<bool> GroupMembersController::applyNoSpeak(
    GroupMember member, QPointer<QQuickItem> context)
{
    // Uses the same label rule as the rows, but with the current time, so a mute that ended since
    // the last rebuild counts as over.
    const bool muted = !noSpeakExpiryLabel(member.muteEndTime, m_services.clock.nowMs()).isEmpty();
    const int days = int(member.muteDays);
    const std::optional<NoSpeakSheetResult> result
        = co_await m_services.sheets.showNoSpeakSheet(context.data(), days, muted);
    // Two levels of optional: no result means dismissed, while a result without a choice means
    // lifting the mute and goes on to muteMember.
    if (!result || m_busy) {
        co_return false;
    }
    setBusy(true);
    try {
        co_await m_services.groups.muteMember(result->choice, m_groupId, member.id);
    } catch (const ApiException& e) {
        setBusy(false);
        refused(QStringLiteral("禁言失败"), e.message());
        co_return false;
    }
    setBusy(false);
    load();
    co_return true;
}

OwnedTask<bool> GroupMembersController::confirmRemove(
    GroupMember member, QPointer<QQuickItem> context)
{
    const std::optional<bool> block
        = co_await m_services.sheets.showRemoveMemberSheet(context.data());
    // Tests whether there is an answer, not what it is: false means remove without blocking and
    // must go through.
    if (!block || m_busy) {
        co_return false;
    }
    setBusy(true);
    try {
        co_await m_services.groups.removeMember(m_groupId, *block, member.id);
    } catch (const ApiException& e) {
        setBusy(false);
        refused(QStringLiteral("移出失败"), e.message());
        co_return false;
    }
    setBusy(false);
    load();
    co_return true;
}

void GroupMembersController::setBusy(bool on)
{
    if (m_busy != on) {
        m_busy = on;
        Q_EMIT busyChanged();
    }
}

} // namespace vt
