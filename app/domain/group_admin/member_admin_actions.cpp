/*
 * Makes UnavailableMemberAdmin the service behind MemberAdminActions; its run opens no sheet and
 * calls no server, but only shows a toast.
 */
#include "domain/group_admin/member_admin_actions.h"

#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"

namespace vt {

std::unique_ptr<MemberAdminActions> ServiceFactory<MemberAdminActions>::create(ServiceContainer& c)
{
    return std::make_unique<UnavailableMemberAdmin>(c.get<NoticeBus>(), c.get<AppI18n>());
}

UnavailableMemberAdmin::UnavailableMemberAdmin(NoticeBus& notices, AppI18n& i18n, QObject* parent)
    : MemberAdminActions(parent)
    , m_notices(notices)
    , m_i18n(i18n)
{
}

QCoro::Task<MemberAdminActions::Outcome> UnavailableMemberAdmin::run(
    Kind, QQuickItem*, QString, QString, QJsonObject)
{
    m_notices.toast(m_i18n.t(QStringLiteral("common.notAvailable")));
    // Whatever kind was asked for, this outcome has the card neither reload nor leave.
    co_return Outcome::nothing;
}

} // namespace vt
