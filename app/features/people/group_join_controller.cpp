/*
 * Shows a group's card and acts on its one button. The card starts from the info handed in, if
 * there is some, and doLoad replaces it with the server's answer. act() then reads m_info to
 * choose between opening the chat, a toast that joining is closed, and doJoin. m_joining keeps a
 * second join from starting while one runs.
 */
#include "features/people/group_join_controller.h"

#include "core/i18n/app_i18n.h"
#include "core/net/api_exception.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/util/log.h"
#include "core/util/outside_text.h"
#include "core/util/spawn.h"
#include "domain/group_admin/group_admin_repository.h"

namespace vt {

namespace {

const QString kGroupJoinTag = QStringLiteral("[群资料]");

} // namespace

// m_given and m_loading read the member m_info, not the moved-from parameter. This relies on
// m_info being declared before them in the class.
GroupJoinController::GroupJoinController(
    Services services, QString groupId, std::optional<GroupJoinInfo> info, QObject* parent)
    : PeoplePageController(services.router, parent)
    , m_services(services)
    , m_groupId(std::move(groupId))
    , m_info(std::move(info))
    , m_given(m_info.has_value())
    , m_loading(!m_info.has_value())
{
}

QString GroupJoinController::errorText() const
{
    return m_error.isEmpty() ? m_services.i18n.t(QStringLiteral("common.noData")) : m_error;
}

QString GroupJoinController::title() const
{
    if (!m_info) {
        return {};
    }
    const QString name = outside::shownName(m_info->name);
    // A name "Book" with 12 members gives "Book (12)"; a count of 0 or less gives the name alone.
    return m_info->memberCount < 1 ? name
                                   : QStringLiteral("%1 (%2)").arg(name).arg(m_info->memberCount);
}

void GroupJoinController::load()
{
    spawn(doLoad(), kGroupJoinTag, QStringLiteral("拉取失败"));
}

OwnedTask<> GroupJoinController::doLoad()
{
    // True only while there is no info, so a card already on show is not replaced by a loading
    // state during a refresh.
    m_loading = !m_info.has_value();
    m_error.clear();
    Q_EMIT stateChanged();
    // The server's failure is shown only when there is nothing else to show.
    const bool notify = !m_given;
    const QString groupId = m_groupId;
    try {
        GroupJoinInfo info = co_await m_services.groups.joinInfo(groupId, notify);
        m_info = std::move(info);
    } catch (const ApiException& e) {
        log::line(kGroupJoinTag + QStringLiteral(" 拉取失败：") + e.message());
        // m_given is fixed at construction: a page opened without info reports a failed load even
        // after an earlier one succeeded.
        if (!m_given) {
            m_error = e.message();
        }
    }
    m_loading = false;
    Q_EMIT stateChanged();
    Q_EMIT loaded();
}

void GroupJoinController::act()
{
    if (!m_info || m_joining) {
        return;
    }
    if (m_info->joined) {
        openChat();
        return;
    }
    // No request is sent here, yet joinFinished still goes out, so that signal doesn't mean the
    // user is now a member.
    if (!m_info->inviteOpen) {
        m_services.notices.toast(m_services.i18n.t(QStringLiteral("group.closeJoin")));
        Q_EMIT joinFinished();
        return;
    }
    spawn(doJoin(*m_info), kGroupJoinTag, QStringLiteral("加群失败"));
}

// Takes the info by value because a load may replace m_info while the join waits.
OwnedTask<> GroupJoinController::doJoin(GroupJoinInfo info)
{
    m_joining = true;
    Q_EMIT stateChanged();
    const QString groupId = m_groupId;
    QJsonObject group { { QStringLiteral("id"), info.id },
        { QStringLiteral("displayName"), info.name }, { QStringLiteral("avatar"), info.avatar } };
    try {
        co_await m_services.groups.join(groupId, std::move(group), info.inviteUid);
        openChat();
    } catch (const ApiException& e) {
        log::line(kGroupJoinTag + QStringLiteral(" 加群失败：") + e.message());
        m_services.notices.toast(e.message());
    } catch (...) {
        // The button comes back before the failure goes on.
        m_joining = false;
        Q_EMIT stateChanged();
        throw;
    }
    // Reached after success and after an ApiException alike, so the button comes back in both
    // cases.
    m_joining = false;
    Q_EMIT stateChanged();
    Q_EMIT joinFinished();
}

void GroupJoinController::openChat()
{
    pushPage("/message/chat", m_groupId);
}

} // namespace vt
