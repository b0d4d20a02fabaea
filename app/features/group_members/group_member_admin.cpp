/*
 * Runs the three member actions of the profile card: removal, manager toggle and mute. run() picks
 * one flow, and each flow asks through a sheet, checks that everything it needs still exists,
 * calls the repository and returns an outcome telling the card what to do next. m_busy is shared
 * by the flows and covers the server call, not the time a sheet is open. As the object or the page
 * can go away during a wait, both are watched through QPointer.
 */
#include "features/group_members/group_member_admin.h"

#include "core/i18n/app_i18n.h"
#include "core/net/api_exception.h"
#include "core/notify/notice_bus.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "domain/chat/group_permissions.h"
#include "domain/contacts/user_group_manage.h"
#include "domain/group_admin/group_admin_repository.h"
#include "features/group_members/group_member_sheets.h"

#include <QPointer>
#include <QQuickItem>

namespace vt {

namespace {

const QString kGroupMemberAdminTag = QStringLiteral("[用户详情]");

} // namespace

GroupMemberAdmin::GroupMemberAdmin(GroupAdminRepository& groups, GroupMemberSheets& sheets,
    NoticeBus& notices, AppI18n& i18n, Clock& clock, QObject* parent)
    : MemberAdminActions(parent)
    , m_groups(groups)
    , m_sheets(sheets)
    , m_notices(notices)
    , m_i18n(i18n)
    , m_clock(clock)
{
}

QCoro::Task<MemberAdminActions::Outcome> GroupMemberAdmin::run(
    Kind kind, QQuickItem* context, QString groupId, QString userId, QJsonObject userInfo)
{
    if (groupId.isEmpty() || m_busy) {
        co_return Outcome::nothing;
    }
    // The raw pointer is wrapped before the first wait, so a page destroyed meanwhile reads as
    // null in the flows.
    const QPointer<QQuickItem> where(context);
    QCoro::Task<Outcome> flow = kind == Kind::remove ? remove(where, groupId, userId)
        : kind == Kind::manager ? toggleManager(where, groupId, userId, userInfo)
                                : mute(where, groupId, userId, userInfo);
    const Outcome outcome = co_await std::move(flow);
    co_return outcome;
}

void GroupMemberAdmin::refused(const QString& what, const QString& message)
{
    log::line(kGroupMemberAdminTag + QLatin1Char(' ') + what + QStringLiteral("：") + message);
    m_notices.toast(message);
}

QCoro::Task<MemberAdminActions::Outcome> GroupMemberAdmin::remove(
    QPointer<QQuickItem> context, QString groupId, QString userId)
{
    // Lets the code after each wait find out whether this object still exists before it touches a
    // member.
    QPointer<GroupMemberAdmin> self(this);
    const std::optional<bool> block = co_await m_sheets.showRemoveMemberSheet(context.data());
    // self is tested first because m_busy is a member. m_busy is tested again since run() checked
    // it before the sheet opened, and another flow may have started its call since. !block means
    // no answer; an answer of false goes on.
    if (!self || !block || !context || m_busy) {
        co_return Outcome::nothing;
    }
    m_busy = true;
    Q_EMIT busyChanged(true);
    // A removed member's card has nothing left to show, hence leave, where the other two flows ask
    // for a reload.
    Outcome outcome = Outcome::leave;
    try {
        co_await m_groups.removeMember(groupId, *block, userId);
    } catch (const ApiException& e) {
        if (self) {
            refused(QStringLiteral("移出群聊失败"), e.message());
        }
        outcome = Outcome::nothing;
    }
    // The outcome is a local of the coroutine, so it can still be returned when the object is
    // gone; only the flag and the signal need self.
    if (self) {
        m_busy = false;
        Q_EMIT busyChanged(false);
    }
    co_return outcome;
}

QCoro::Task<MemberAdminActions::Outcome> GroupMemberAdmin::toggleManager(
    QPointer<QQuickItem> context, QString groupId, QString userId, QJsonObject userInfo)
{
    QPointer<GroupMemberAdmin> self(this);
    // Role 2 counts as manager here. A missing or unreadable role becomes 0, which is treated as
    // not a manager.
    const bool isManager = readLooseInt(userInfo.value(u"role")).value_or(0) == 2;
    const QString question = m_i18n.t(isManager ? QStringLiteral("group.cancelManageTips")
                                                : QStringLiteral("group.setManageTips"));
    const bool confirmed = co_await m_sheets.showGroupConfirm(context.data(), question);
    if (!self || !confirmed || !context || m_busy) {
        co_return Outcome::nothing;
    }
    m_busy = true;
    Q_EMIT busyChanged(true);
    Outcome outcome = Outcome::reload;
    try {
        // Sends the role the member is to have: a present 2 becomes 3, and anything else becomes
        // 2.
        co_await m_groups.setManager(groupId, isManager ? 3 : 2, userId);
    } catch (const ApiException& e) {
        if (self) {
            refused(QStringLiteral("设置管理员失败"), e.message());
        }
        outcome = Outcome::nothing;
    }
    if (self) {
        m_busy = false;
        Q_EMIT busyChanged(false);
    }
    co_return outcome;
}

QCoro::Task<MemberAdminActions::Outcome> GroupMemberAdmin::mute(
    QPointer<QQuickItem> context, QString groupId, QString userId, QJsonObject userInfo)
{
    QPointer<GroupMemberAdmin> self(this);
    const int days = int(readLooseInt(userInfo.value(u"no_speak_day")).value_or(0));
    const qint64 end = readLooseInt(userInfo.value(u"no_speak_time")).value_or(0);
    // Whether the member is muted is judged by the end time against the clock, not by the day
    // count: an empty expiry label means not muted. It is worked out once, before the sheet opens.
    const bool muted = !noSpeakExpiryLabel(end, m_clock.nowMs()).isEmpty();
    const std::optional<NoSpeakSheetResult> result
        = co_await m_sheets.showNoSpeakSheet(context.data(), days, muted);
    if (!self || !result || !context || m_busy) {
        co_return Outcome::nothing;
    }
    m_busy = true;
    Q_EMIT busyChanged(true);
    Outcome outcome = Outcome::reload;
    try {
        // The choice is empty when the sheet answered with lifting the mute, so this one call both
        // sets and lifts it.
        co_await m_groups.muteMember(result->choice, groupId, userId);
    } catch (const ApiException& e) {
        if (self) {
            refused(QStringLiteral("禁言失败"), e.message());
        }
        outcome = Outcome::nothing;
    }
    if (self) {
        m_busy = false;
        Q_EMIT busyChanged(false);
    }
    co_return outcome;
}

} // namespace vt
