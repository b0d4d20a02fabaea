#pragma once

#include "core/platform/message_notification_presenter.h"

#include <QHash>
#include <QString>

#include <optional>

namespace vt {

// The desktop's message notifications: each one is logged (without its text), announced by
// `messageShown`, and handed to the session bus's notification service
// (org.freedesktop.Notifications) when one is running; a newer message of a conversation
// replaces that conversation's notification. There is no push channel here, so nothing
// launches the application from a notification and call rings do nothing; permission is
// always granted.
class LocalMessageNotificationPresenter final : public MessageNotificationPresenter {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.freedesktop.Notifications";

    explicit LocalMessageNotificationPresenter(QObject* parent = nullptr);
    ~LocalMessageNotificationPresenter() override;

    QCoro::Task<std::optional<QString>> initialize() override;
    QCoro::Task<std::optional<QString>> takeLaunchIncomingCall() override;
    QCoro::Task<std::optional<QString>> takeLaunchGroupCall() override;

    QCoro::Task<> showMessageNotification(MessageNotification notification) override;
    QCoro::Task<> showIncomingCall(IncomingCallNotification) override { co_return; }
    QCoro::Task<> cancelIncomingCall() override { co_return; }
    QCoro::Task<> showGroupCallRing(IncomingCallNotification) override { co_return; }
    QCoro::Task<> cancelGroupCallRing() override { co_return; }
    QCoro::Task<> clearConversation(QString conversationId) override;
    QCoro::Task<> clearAll() override;

    QCoro::Task<bool> notificationsEnabled() override { co_return true; }
    QCoro::Task<bool> requestPermission() override { co_return true; }

    // Notifications of the bus still shown, by conversation.
    [[nodiscard]] QHash<QString, uint> shownIds() const { return m_ids; }

Q_SIGNALS:
    void messageShown(const vt::MessageNotification& notification);

private:
    [[nodiscard]] bool busHasService() const;
    QCoro::Task<bool> bodyTakesMarkup();
    void close(uint id);

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& action);
    void onClosed(uint id, uint reason);

private:
    QHash<QString, uint> m_ids; // conversation -> the bus's notification id
    std::optional<bool> m_markup;
    bool m_listening = false;
};

} // namespace vt
