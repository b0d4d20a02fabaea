/*
 * Feeds incoming calls that arrive as notification payloads into the normal call path. The start
 * method fetches a launch payload and passes it to deliver, which waits for the signed-in user,
 * parses, drops repeats and stale or incomplete calls, and hands the rest to the sync service. The
 * m_delivered flag ties that to syncIncomingNotice, which withdraws the notification when the call
 * controller leaves the incoming phase.
 */
#include "domain/call/call_push_host.h"

#include "core/platform/message_notification_presenter.h"
#include "core/util/clock.h"
#include "core/util/json.h"
#include "core/util/log.h"
#include "core/util/plain_task.h"
#include "core/util/spawn.h"
#include "domain/call/call_controller.h"
#include "domain/call/call_sync_service.h"
#include "domain/call/incoming_call_push.h"

namespace vt {

CallPushHost::CallPushHost(MessageNotificationPresenter& presenter, CallSyncService& sync,
    CallController& calls, Clock& clock, SelfId selfId, QObject* parent)
    : QObject(parent)
    , m_presenter(presenter)
    , m_sync(sync)
    , m_calls(calls)
    , m_clock(clock)
    , m_selfId(std::move(selfId))
{
    connect(&m_calls, &CallController::viewStateChanged, this, &CallPushHost::syncIncomingNotice);
}

QCoro::Task<> CallPushHost::start()
{
    return plainTask(readLaunchCall());
}

OwnedTask<> CallPushHost::readLaunchCall()
{
    // Since deliver is awaited inside the try, its exceptions are logged here too and do not reach
    // whoever awaits start.
    try {
        const std::optional<QString> launch = co_await m_presenter.takeLaunchIncomingCall();
        if (launch && !launch->isEmpty()) {
            co_await deliver(*launch);
        }
    } catch (const std::exception& e) {
        log::line(QStringLiteral("[来电] 读冷启动的来电报文失败：") + QString::fromUtf8(e.what()));
    }
}

void CallPushHost::syncIncomingNotice()
{
    // Clearing the flag first makes the withdrawal happen once per delivered call, although
    // viewStateChanged can fire many times.
    if (m_delivered && m_calls.phase() != CallPhase::incoming) {
        m_delivered = false;
        // Plain: the ringing notice goes also when the host went meanwhile.
        spawn(this, m_presenter.cancelIncomingCall(), QStringLiteral("[来电]"));
    }
}

// The text is taken by value because the coroutine suspends before using it; a reference could
// outlive the caller's string.
OwnedTask<> CallPushHost::deliver(QString payloadText)
{
    bool signedIn = false;
    // The user may still be loading after a cold start. Twenty checks with 100 ms between them
    // give up after about 2 seconds; a user already present costs no wait.
    for (int check = 0; check < 20; ++check) {
        if (!m_selfId().isEmpty()) {
            signedIn = true;
            break;
        }
        co_await m_clock.sleep(100);
    }
    if (!signedIn) {
        log::line(QStringLiteral("[来电] 等了 2 秒还没恢复出登录用户，仍然试着接这通电话"));
    }
    const std::optional<QJsonObject> decoded = json::decodeObject(payloadText.toUtf8());
    const std::optional<IncomingCallPush> call = incomingCallFromSignal(decoded, m_selfId());
    if (!call) {
        log::line(QStringLiteral("[来电] 通知里的 payload 不是一通来电，忽略"));
        co_return;
    }
    const QString id = decoded ? json::asText(decoded->value(u"id")) : QString();
    if (!id.isEmpty() && m_handled.contains(id)) {
        log::line(QStringLiteral("[来电] 同一通电话已经处理过：") + id);
        co_return;
    }
    // Recorded before the checks below and before the next suspension, so a second delivery of the
    // same call is refused even while the first is in progress. Payloads without an id cannot be
    // recognised as repeats.
    if (!id.isEmpty()) {
        m_handled.insert(id);
    }
    if (!call->isFresh(m_clock.now())) {
        log::line(QStringLiteral("[来电] 通知里的这通电话已超龄：") + id);
        co_return;
    }
    if (!call->canRebuildSession()) {
        log::line(QStringLiteral("[来电] payload 不完整，无法重建会话：") + call->peerId);
        co_return;
    }
    // Set before the hand-over, so that a phase change during the await already finds it.
    m_delivered = true;
    log::line(
        QStringLiteral("[来电] 推送里的来电接进通话链路：%1（%2）")
            .arg(call->peerId, call->isVideo ? QStringLiteral("视频") : QStringLiteral("语音")));
    co_await m_sync.handlePushedCalling(call->payload);
}

} // namespace vt
