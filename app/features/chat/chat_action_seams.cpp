/*
 * Carries out two chat actions that belong to other features: showing the report sheet for a
 * message and opening the group-call page. The report runs as a spawned coroutine, while the group
 * call is a route push guarded by the call busy state. The services are held by reference and must
 * outlive the object.
 */
#include "features/chat/chat_action_seams.h"

#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/util/spawn.h"
#include "domain/call/call_busy.h"
#include "domain/message_actions/message_actions.h"
#include "domain/report/report_opener.h"
#include "domain/report/report_target.h"

#include <QPointer>
#include <QQuickItem>
#include <QUrl>

namespace vt {

AppChatActionSeams::AppChatActionSeams(ReportOpener& reports, AppRouter& router, CallBusy& callBusy,
    NoticeBus& notices, AppI18n& i18n, QObject* parent)
    : ChatActionSeams(parent)
    , m_reports(reports)
    , m_router(router)
    , m_callBusy(callBusy)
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
    // The conversation id goes along only for a group message; otherwise the target gets an empty
    // string.
    ReportTarget target = ReportTarget::message(message.isGroup() == 1 ? conversationId : QString(),
        message.msgId().value_or(QString()), preview, message.serverId().value_or(0),
        message.fromUserId(), message.fromUserName());
    // The sheet's answer changes nothing on the page.
    spawn(
        [](AppChatActionSeams*, ReportOpener& reports, QPointer<QQuickItem> over,
            ReportTarget t) -> OwnedTask<> {
            // The lambda captures nothing: captures would die with the temporary closure while the
            // coroutine may still run, so its values come in as parameters. The QPointer reads
            // null once the item is gone.
            co_await reports.showReportSheet(over.data(), std::move(t));
        }(this, m_reports, context, std::move(target)),
        QStringLiteral("[举报]"), QStringLiteral("打开举报失败"));
}

void AppChatActionSeams::joinGroupCall(const QString& conversationId, const QString& groupName)
{
    // One call at a time: the page is not opened over a one-to-one call.
    if (m_callBusy.busy()) {
        m_notices.toast(m_i18n.t(QStringLiteral("group.callBusy")));
        return;
    }
    const auto encoded
        = [](const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); };
    // Both values go in with one arg() call, since a second call would take an escape such as %2F
    // in the id for the marker %2.
    m_router.push(QStringLiteral("/message/group/call?id=%1&name=%2")
                      .arg(encoded(conversationId), encoded(groupName)));
}

} // namespace vt
