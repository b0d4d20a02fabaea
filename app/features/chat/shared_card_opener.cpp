#include "features/chat/shared_card_opener.h"

#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/util/service_container.h"

namespace vt {

UnavailableCardOpener::UnavailableCardOpener(NoticeBus& notices, AppI18n& i18n)
    : m_notices(notices)
    , m_i18n(i18n)
{
}

void UnavailableCardOpener::openMusic(const Message&)
{
    m_notices.toast(m_i18n.t(QStringLiteral("media.notAvailable")));
}

void UnavailableCardOpener::openNews(const Message&)
{
    m_notices.toast(m_i18n.t(QStringLiteral("media.notAvailable")));
}

std::unique_ptr<SharedCardOpener> ServiceFactory<SharedCardOpener>::create(ServiceContainer& c)
{
    return std::make_unique<UnavailableCardOpener>(c.get<NoticeBus>(), c.get<AppI18n>());
}

} // namespace vt
