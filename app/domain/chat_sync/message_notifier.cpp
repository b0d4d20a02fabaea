/*
 * Decides how one incoming message reaches the user. Own messages and muted conversations are
 * filtered out first, then the foreground flag picks either the alerter or a notification built by
 * messageNotificationOf. The chosen task is handed back to the caller, who awaits it.
 */
#include "domain/chat_sync/message_notifier.h"

#include "core/audio/message_alerter.h"
#include "core/i18n/app_i18n.h"
#include "core/platform/app_foreground.h"
#include "core/platform/message_notification_presenter.h"
#include "domain/chat_sync/message_notification.h"

namespace vt {

MessageNotifier::MessageNotifier(MessageNotificationPresenter& presenter, MessageAlerter& alerter,
    AppForeground& foreground, AppI18n& i18n, QObject* parent)
    : QObject(parent)
    , m_presenter(presenter)
    , m_alerter(alerter)
    , m_foreground(foreground)
    , m_i18n(i18n)
{
}

namespace {

QCoro::Task<> noAlert()
{
    co_return;
}

} // namespace

// A plain function, not a coroutine: it reads its reference parameters before returning and passes
// on another task. Adding co_await here would let those references be read after the caller's
// objects are gone.
QCoro::Task<> MessageNotifier::onIncoming(const std::optional<Conversation>& conversation,
    const Message& message, const QString& me, const AppSetting& setting)
{
    if (message.isMine(me)) {
        return noAlert();
    }
    if (conversation && conversation->isNotice() == 0) {
        return noAlert();
    }
    // Tested after the mute check, so a muted conversation makes no sound in the foreground
    // either.
    if (m_foreground.value()) {
        return m_alerter.alert(setting.vibrateStatus, setting.voiceStatus);
    }
    const auto t = [this](const QString& key) { return m_i18n.t(key); };
    if (auto notification = messageNotificationOf(conversation, message, me, t)) {
        return m_presenter.showMessageNotification(std::move(*notification));
    }
    return noAlert();
}

} // namespace vt
