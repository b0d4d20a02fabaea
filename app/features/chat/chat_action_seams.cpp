#include "features/chat/chat_action_seams.h"

#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/util/spawn.h"
#include "domain/message_actions/message_actions.h"
#include "domain/report/report_opener.h"
#include "domain/report/report_target.h"

#include <QPointer>
#include <QQuickItem>

namespace vt {

AppChatActionSeams::AppChatActionSeams(
    ReportOpener& reports, NoticeBus& notices, AppI18n& i18n, QObject* parent)
    : ChatActionSeams(parent)
    , m_reports(reports)
    , m_notices(notices)
    , m_i18n(i18n)
{
}

void AppChatActionSeams::reportMessage(
    QQuickItem* context, const Message& message, const QString& conversationId)
{
    const AppI18n& i18n = m_i18n;
    const QString preview = MessageActions::reportPreview(
        message, [&i18n](const QString& key) { return i18n.t(key); });
    ReportTarget target = ReportTarget::message(message.isGroup() == 1 ? conversationId : QString(),
        message.msgId().value_or(QString()), preview, message.serverId().value_or(0),
        message.fromUserId(), message.fromUserName());
    // The sheet's answer changes nothing on the page.
    spawn(
        this,
        [](ReportOpener& reports, QPointer<QQuickItem> over, ReportTarget t) -> QCoro::Task<> {
            co_await reports.showReportSheet(over.data(), std::move(t));
        }(m_reports, context, std::move(target)),
        QStringLiteral("[举报]"), QStringLiteral("打开举报失败"));
}

void AppChatActionSeams::joinGroupCall(const QString&, const QString&)
{
    unavailable();
}

void AppChatActionSeams::unavailable()
{
    m_notices.toast(m_i18n.t(QStringLiteral("common.notAvailable")));
}

} // namespace vt
