#include "features/people/profile_seams.h"

#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"

namespace vt {

std::unique_ptr<ProfileSeams> ServiceFactory<ProfileSeams>::create(ServiceContainer& c)
{
    return std::make_unique<UnavailableProfileSeams>(c.get<NoticeBus>(), c.get<AppI18n>());
}

UnavailableProfileSeams::UnavailableProfileSeams(NoticeBus& notices, AppI18n& i18n, QObject* parent)
    : ProfileSeams(parent)
    , m_notices(notices)
    , m_i18n(i18n)
{
}

void UnavailableProfileSeams::openAvatar(const QString&)
{
    unavailable();
}

void UnavailableProfileSeams::reportUser(const QString&, const QString&)
{
    unavailable();
}

void UnavailableProfileSeams::unavailable()
{
    m_notices.toast(m_i18n.t(QStringLiteral("common.notAvailable")));
}

} // namespace vt
