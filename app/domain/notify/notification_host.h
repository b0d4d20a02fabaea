#pragma once

#include "core/util/owned_task.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>

#include <QCoroTask>

namespace vt {

class AppForeground;
class MessageNotificationPresenter;
class Router;

// Keeps the main window and the system notifications in step: the foreground flag follows
// the window's active state (so a message raises a notification only when the user is
// elsewhere), the notification that launched the application opens its conversation, and
// clicking a message notification brings the window forward on that conversation's chat.
class NotificationHost : public QObject {
    Q_OBJECT
public:
    NotificationHost(QWindow& window, AppForeground& foreground,
        MessageNotificationPresenter& presenter, Router& router, QObject* parent = nullptr);
    ~NotificationHost() override;

    // Starts following the window and runs the start-up step; only the first call counts.
    void start();
    // Pushes the conversation's chat; an empty id opens nothing.
    void openConversation(const QString& conversationId);

private:
    OwnedTask<> startupStep();
    void onActivated(const QString& conversationId);

    QPointer<QWindow> m_window;
    AppForeground& m_foreground;
    MessageNotificationPresenter& m_presenter;
    Router& m_router;
    bool m_started = false;
};

} // namespace vt
