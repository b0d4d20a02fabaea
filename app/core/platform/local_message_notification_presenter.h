#pragma once

#include "core/platform/message_notification_presenter.h"

#include <QString>

#include <optional>

namespace vt {

// The desktop's presenter. As on the Windows build there is no push channel and no system
// notification presenter: showing, cancelling and clearing do nothing and end at once,
// nothing launches the application from a notification, and permission is always granted.
// A message that arrives in the background is announced by nothing but its unread count.
class LocalMessageNotificationPresenter final : public MessageNotificationPresenter {
    Q_OBJECT
public:
    using MessageNotificationPresenter::MessageNotificationPresenter;

    QCoro::Task<std::optional<QString>> initialize() override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> takeLaunchIncomingCall() override
    {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> takeLaunchGroupCall() override { co_return std::nullopt; }

    QCoro::Task<> showMessageNotification(MessageNotification) override { co_return; }
    QCoro::Task<> showIncomingCall(IncomingCallNotification) override { co_return; }
    QCoro::Task<> cancelIncomingCall() override { co_return; }
    QCoro::Task<> showGroupCallRing(IncomingCallNotification) override { co_return; }
    QCoro::Task<> cancelGroupCallRing() override { co_return; }
    QCoro::Task<> clearConversation(QString) override { co_return; }
    QCoro::Task<> clearAll() override { co_return; }

    QCoro::Task<bool> notificationsEnabled() override { co_return true; }
    QCoro::Task<bool> requestPermission() override { co_return true; }
};

} // namespace vt
