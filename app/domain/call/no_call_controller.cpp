/*
 * Refuses a start with a single toast and places no call. The switches are tested in order, so
 * with calls disabled the toast is "chat.closeWebrtc" even when the chat is not allowed either;
 * only a start that passes both is logged.
 */
#include "domain/call/no_call_controller.h"

#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/util/log.h"

namespace vt {

NoCallController::NoCallController(NoticeBus& notices, AppI18n& i18n, QObject* parent)
    : CallController(parent)
    , m_notices(notices)
    , m_i18n(i18n)
{
}

QCoro::Task<> NoCallController::start(QString peerAvatar, QString peerId, QString peerName,
    bool simpleChatAllowed, int callType, bool callsEnabled)
{
    Q_UNUSED(peerAvatar)
    Q_UNUSED(peerName)
    QString key = QStringLiteral("call.unavailable");
    if (!callsEnabled) {
        key = QStringLiteral("chat.closeWebrtc");
    } else if (!simpleChatAllowed) {
        key = QStringLiteral("chat.notTalk");
    } else {
        log::info(u"[通话]", u"这个版本不能通话，未发起",
            QStringLiteral("%1 type=%2").arg(peerId).arg(callType));
    }
    m_notices.toast(m_i18n.t(key));
    co_return;
}

} // namespace vt
