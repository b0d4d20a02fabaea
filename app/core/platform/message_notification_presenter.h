#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace vt {

// What a system notification of a new message shows.
struct MessageNotification {
    QString conversationId; // the conversation the notification opens
    QString title; // the conversation's or sender's name, never empty
    QString body; // one-line preview

    bool operator==(const MessageNotification&) const = default;
    // "MessageNotification(<conversation>, <title>, <body>)"
    [[nodiscard]] QString toString() const;
};

// What the presenter is given for a call or group-call ring.
struct IncomingCallNotification {
    QString title;
    QString body;
    QString payload; // the push's raw "payload", empty when absent

    bool operator==(const IncomingCallNotification&) const = default;
};

// The local-notification adapter: message notifications, call rings, clearing, permission.
class MessageNotificationPresenter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The conversation id carried by the notification that launched the application.
    virtual QCoro::Task<std::optional<QString>> initialize() = 0;
    // The launch payload of a call or group-call notification; each is taken at most once.
    virtual QCoro::Task<std::optional<QString>> takeLaunchIncomingCall() = 0;
    virtual QCoro::Task<std::optional<QString>> takeLaunchGroupCall() = 0;

    virtual QCoro::Task<> showMessageNotification(MessageNotification notification) = 0;
    virtual QCoro::Task<> showIncomingCall(IncomingCallNotification notification) = 0;
    virtual QCoro::Task<> cancelIncomingCall() = 0;
    virtual QCoro::Task<> showGroupCallRing(IncomingCallNotification notification) = 0;
    virtual QCoro::Task<> cancelGroupCallRing() = 0;
    // The notifications of one conversation (its chat was opened).
    virtual QCoro::Task<> clearConversation(QString conversationId) = 0;
    // Every notification (the account changes).
    virtual QCoro::Task<> clearAll() = 0;

    virtual QCoro::Task<bool> notificationsEnabled() = 0;
    virtual QCoro::Task<bool> requestPermission() = 0;

Q_SIGNALS:
    // The user opened a message notification.
    void activated(const QString& conversationId);
    // The user opened a group-call invitation notification; `payload` is what it carried.
    void groupCallTapped(const QString& payload);
};

// The desktop presenter (local_message_notification_presenter.h).
[[nodiscard]] std::unique_ptr<MessageNotificationPresenter> makeLocalMessageNotificationPresenter();

} // namespace vt
