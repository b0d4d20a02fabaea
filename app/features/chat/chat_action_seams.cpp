#include "features/chat/chat_action_seams.h"

#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"

namespace vt {

std::unique_ptr<ChatActionSeams> ServiceFactory<ChatActionSeams>::create(ServiceContainer& c)
{
    return std::make_unique<UnavailableChatActionSeams>(c.get<NoticeBus>(), c.get<AppI18n>());
}

UnavailableChatActionSeams::UnavailableChatActionSeams(
    NoticeBus& notices, AppI18n& i18n, QObject* parent)
    : ChatActionSeams(parent)
    , m_notices(notices)
    , m_i18n(i18n)
{
}

void UnavailableChatActionSeams::reportMessage(QQuickItem*, const Message&, const QString&)
{
    unavailable();
}

void UnavailableChatActionSeams::joinGroupCall(const QString&, const QString&)
{
    unavailable();
}

void UnavailableChatActionSeams::unavailable()
{
    m_notices.toast(m_i18n.t(QStringLiteral("common.notAvailable")));
}

} // namespace vt
