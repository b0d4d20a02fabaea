#pragma once

#include "data/model/app_setting.h"
#include "data/model/conversation.h"
#include "data/model/message.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace vt {

class AppForeground;
class AppI18n;
class MessageAlerter;
class MessageNotificationPresenter;

// Alerts the user to one stored incoming message: the new-message sound while the
// application is in front, a system notification while it is in the background. Nothing
// for my own messages or a muted conversation. Failures of the alerter or the presenter
// pass to the caller.
class MessageNotifier : public QObject {
    Q_OBJECT
public:
    MessageNotifier(MessageNotificationPresenter& presenter, MessageAlerter& alerter,
        AppForeground& foreground, AppI18n& i18n, QObject* parent = nullptr);

    // `conversation` is none for system notices. What to do is decided before this returns,
    // so the arguments need not outlive the call: a burst of pushes copies none of them.
    QCoro::Task<> onIncoming(const std::optional<Conversation>& conversation,
        const Message& message, const QString& me, const AppSetting& setting);

private:
    MessageNotificationPresenter& m_presenter;
    MessageAlerter& m_alerter;
    AppForeground& m_foreground;
    AppI18n& m_i18n;
};

} // namespace vt
