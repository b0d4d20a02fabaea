#include "domain/call/call_sync_service.h"

#include "core/util/log.h"
#include "core/util/plain_task.h"
#include "core/util/spawn.h"
#include "core/ws/ws_router.h"
#include "domain/call/call_controller.h"
#include "domain/call/call_signal.h"

#include <QPointer>

namespace vt {

CallSyncService::CallSyncService(WsRouter& router, CallController& calls, StoreCalling storeCalling,
    PauseMusic pauseMusic, SettleRecord settleRecord, QObject* parent)
    : QObject(parent)
    , m_router(router)
    , m_calls(calls)
    , m_storeCalling(std::move(storeCalling))
    , m_pauseMusic(std::move(pauseMusic))
    , m_settleRecord(std::move(settleRecord))
{
}

void CallSyncService::start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    // The router outlives us: each signal asks whether we are still here.
    QPointer<CallSyncService> self(this);
    m_router.registerHandler(
        QStringLiteral("webrtc"), [self](const WsEvent& event) -> QCoro::Task<> {
            if (self) {
                co_await plainTask(self->onSignal(event));
            }
        });
}

OwnedTask<> CallSyncService::onSignal(WsEvent event)
{
    if (event.data().isEmpty()) {
        // Sizes only: a frame may carry a description.
        log::line(
            QStringLiteral("[通话] webrtc 事件没有 data：%1 个字段").arg(event.frame().size()));
        co_return;
    }
    const CallSignal signal = parseCallSignal(event.data());
    if (signal.event.isEmpty()) {
        log::line(QStringLiteral("[通话] 信令没有 event，已忽略：id=%1，%2 个字段")
                      .arg(signal.id)
                      .arg(event.data().size()));
        co_return;
    }
    // One call's signals in order: a later one waits for the one being handled.
    const QString key = signal.id;
    const bool running = m_queues.contains(key);
    m_queues[key].append(std::move(event));
    if (running) {
        co_return;
    }
    while (true) {
        QList<WsEvent>& queue = m_queues[key];
        if (queue.isEmpty()) {
            m_queues.remove(key);
            break;
        }
        const WsEvent next = queue.first();
        try {
            co_await handle(next);
        } catch (const std::exception& e) {
            log::line(QStringLiteral("[通话] 处理信令失败：") + QString::fromUtf8(e.what()));
        }
        m_queues[key].removeFirst();
    }
}

OwnedTask<> CallSyncService::handle(WsEvent event)
{
    const CallSignal signal = parseCallSignal(event.data());
    // This device's own signal of its call (not the peer's), come back with the call's
    // record: the record is all it brings.
    const CallSession& session = m_calls.session();
    const bool own = !session.id.isEmpty() && session.id == signal.id
        && !signal.fromUserId.isEmpty() && signal.fromUserId != session.peerId;
    if (signal.event == u"calling") {
        if (m_pauseMusic && !own) {
            m_pauseMusic();
        }
        if (m_storeCalling) {
            co_await m_storeCalling(event);
        }
        if (own) {
            co_return;
        }
    }
    // The record reads how the call went beside its ending, which may wait for the media.
    if (m_settleRecord && (signal.event == u"hangup" || signal.event == u"busy")) {
        // A plain task: the record is settled even when this service goes meanwhile.
        spawn(this, m_settleRecord(event), QStringLiteral("[通话]"), QStringLiteral("通话记录"));
        if (own) {
            co_return;
        }
    }
    co_await m_calls.remote(signal, m_calls.pageOpen());
}

OwnedTask<> CallSyncService::handlePushedCalling(QJsonObject data)
{
    if (data.isEmpty()) {
        co_return;
    }
    const CallSignal signal = parseCallSignal(data);
    if (signal.event != u"calling") {
        co_return;
    }
    if (m_calls.session().isActive() || m_calls.pageOpen()) {
        log::line(
            QStringLiteral("[通话] 推送里的这通来电已有会话（长连接先到），只把通话页叫出来"));
        co_return;
    }
    WsEvent event(QStringLiteral("webrtc"), data,
        QJsonObject { { QStringLiteral("type"), QStringLiteral("webrtc") },
            { QStringLiteral("data"), data } });
    if (m_storeCalling) {
        co_await m_storeCalling(event);
    }
    co_await m_calls.remote(signal, m_calls.pageOpen());
}

} // namespace vt
