/*
 * Appends message notifications and clear requests to two public lists in call order, for a test
 * to read once it has driven the caller. Requests about calls finish at once and leave no record.
 * No coroutine here waits on anything, and QCoro tasks start eagerly, so an entry is in its list
 * by the time the call returns.
 */
#pragma once

// A notification presenter that keeps what it was asked to show, for tests of the callers
// (the desktop's own presenter shows nothing).
#include "core/platform/message_notification_presenter.h"

#include <QList>

namespace vt::test {

class RecordingPresenter final : public MessageNotificationPresenter {
public:
    using MessageNotificationPresenter::MessageNotificationPresenter;

    QList<MessageNotification> shown;
    QStringList cleared; // conversation ids, "*" for everything

    QCoro::Task<std::optional<QString>> initialize() override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> takeLaunchIncomingCall() override
    {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> takeLaunchGroupCall() override { co_return std::nullopt; }
    QCoro::Task<> showMessageNotification(MessageNotification notification) override
    {
        // Clearing does not take entries out again: this is a history, not what is on display.
        shown.append(notification);
        co_return;
    }
    QCoro::Task<> showIncomingCall(IncomingCallNotification) override { co_return; }
    QCoro::Task<> cancelIncomingCall() override { co_return; }
    QCoro::Task<> showGroupCallRing(IncomingCallNotification) override { co_return; }
    QCoro::Task<> cancelGroupCallRing() override { co_return; }
    QCoro::Task<> clearConversation(QString conversationId) override
    {
        cleared.append(conversationId);
        co_return;
    }
    QCoro::Task<> clearAll() override
    {
        // Shares the list with single conversations, which keeps the order between both kinds of
        // clearing.
        cleared.append(QStringLiteral("*"));
        co_return;
    }
    QCoro::Task<bool> notificationsEnabled() override { co_return true; }
    QCoro::Task<bool> requestPermission() override { co_return true; }
};

} // namespace vt::test
