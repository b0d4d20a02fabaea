// The room's clockwork: heartbeat, adaptive room-state poll, audio levels and the active
// speaker, frozen remote screen shares, and the diagnostics.
#include "core/util/clock.h"
#include "data/api/sfu_api.h"
#include "domain/group_call/sfu_room.h"
#include "domain/group_call/sfu_room_parts.h"

namespace vt {

using sfu_detail::errorText;

void SfuRoom::startClockwork()
{
    if (m_disposed) {
        return;
    }
    m_clockwork.startHeartbeat();
    m_clockwork.beginSettleWindow();
    m_clockwork.startStateRefresh();
    m_clockwork.startLevelPolling();
}

// The screen watch is not stopped here; it follows the subscriptions and has its own stop in
// `stopScreenHealth`.
void SfuRoom::stopClockwork()
{
    m_clockwork.stopHeartbeat();
    m_clockwork.stopStateRefresh();
    m_clockwork.stopLevelPolling();
}

// Sends one heartbeat at a time and uses the reply to notice room changes. Failures are counted
// and logged, not thrown, so the next tick tries again.
QCoro::Task<> SfuRoom::heartbeatTick()
{
    if (m_disposed || m_view.phase != SfuRoomPhase::joined || m_heartbeatInFlight) {
        co_return;
    }
    m_heartbeatInFlight = true;
    try {
        const SfuHeartbeat beat = co_await guarded(m_api.heartbeat(m_roomId));
        ++m_trace->counts().heartbeats;
        // A mute state still owed to the server is announced once a heartbeat has got through.
        if (m_muteOwed && m_muted && !m_disposed) {
            co_await announceMute(*m_muted);
        }
        // With epoch 7 held and 8 in the reply a refresh runs; equal epochs cost no further
        // request. An error from the refresh lands in the handlers below and counts as a heartbeat
        // failure.
        if (!m_disposed && beat.epoch != m_state.epoch) {
            co_await refreshRoomState();
        }
    } catch (const SfuFailure& failure) {
        ++m_trace->counts().heartbeatFailures;
        sfuLog(QStringLiteral("心跳失败（忽略）：") + failure.message());
    } catch (const std::exception& e) {
        ++m_trace->counts().heartbeatFailures;
        sfuLog(QStringLiteral("心跳异常（忽略）：") + errorText(e));
    }
    // Reached after a handled failure too; a flag left set would end the heartbeats for good.
    m_heartbeatInFlight = false;
}

QCoro::Task<> SfuRoom::pollTick()
{
    if (m_disposed || m_view.phase != SfuRoomPhase::joined) {
        co_return;
    }
    const qint64 started = m_clock.nowMs();
    // Starts as true so that a failed refresh counts as slow.
    bool slow = true;
    try {
        co_await refreshRoomState(std::nullopt, true);
        // The time is measured across the whole refresh, subscribing included; exactly
        // `kSlowPollMs` is already slow.
        slow = m_clock.nowMs() - started >= kSlowPollMs;
    } catch (const std::exception& e) {
        sfuLog(QStringLiteral("定期回查失败（退一步再试）：") + errorText(e));
    }
    m_clockwork.notePollPeriod(slow);
}

bool SfuRoom::inSettleWindow() const
{
    return m_clockwork.inSettleWindow();
}

// Reads the levels per mid, maps them to users through the subscriptions, and lets `m_speaker`
// choose the active one.
QCoro::Task<> SfuRoom::pollAudioLevels()
{
    if (m_disposed || !m_receive) {
        co_return;
    }
    Busy busy(*this);
    // This copy keeps the side alive during the await, even if a rebuild clears `m_receive`.
    const SidePtr side = m_receive;
    QHash<QString, double> levels;
    try {
        levels = co_await side->connection->audioLevels();
    } catch (const std::exception& e) {
        sfuLog(QStringLiteral("读音频能量失败（忽略）：") + errorText(e));
        co_return;
    }
    if (m_disposed) {
        co_return;
    }
    // Only subscribed tracks are measured: I am never my own speaker.
    QList<QPair<QString, double>> byUser;
    for (const auto& [key, sub] : m_subscriptions.entries()) {
        const auto level = levels.constFind(sub.mid);
        // A subscription without a reading is left out rather than entered as silence.
        if (sub.mid.isEmpty() || level == levels.constEnd()) {
            continue;
        }
        const auto it = std::find_if(byUser.begin(), byUser.end(),
            [&sub](const auto& entry) { return entry.first == sub.userId; });
        if (it != byUser.end()) {
            it->second = *level;
        } else {
            byUser.append({ sub.userId, *level });
        }
    }
    const std::optional<QString> speaker = m_speaker.update(byUser, m_clock.nowMs());
    // The view is published only when the speaker changes, not on each poll.
    if (speaker != m_view.activeSpeaker) {
        SfuRoomView v = m_view;
        v.activeSpeaker = speaker;
        publishView(v);
    }
}

// Starts or stops the frozen-screen watch according to the table, so it has to be called after
// each change to the subscriptions.
void SfuRoom::syncScreenHealth()
{
    QStringList mids;
    for (const auto& [key, sub] : m_subscriptions.entries()) {
        if (sub.trackName == u"screen" && !sub.mid.isEmpty()) {
            mids << sub.mid;
        }
    }
    if (mids.isEmpty() || m_disposed) {
        stopScreenHealth();
        return;
    }
    m_screenWatchActive = true;
    m_streams.keep(mids);
    m_clockwork.startScreenHealth();
}

// Forgets the stalled screens and the stream history as well, so a later watch does not compare
// against old counts.
void SfuRoom::stopScreenHealth()
{
    m_screenWatchActive = false;
    m_clockwork.stopScreenHealth();
    m_stalled.clear();
    m_streams.reset();
}

// Compares the received-video counters with earlier ones: screens that move again are revived
// first, then newly frozen ones are dropped. The watch may end during the await, so the flags are
// checked around it.
QCoro::Task<> SfuRoom::pollScreenHealth()
{
    if (m_disposed || !m_receive || !m_screenWatchActive) {
        co_return;
    }
    Busy busy(*this);
    const SidePtr side = m_receive;
    QHash<QString, qint64> counters;
    try {
        counters = co_await side->connection->inboundVideoCounters();
    } catch (const std::exception& e) {
        sfuLog(QStringLiteral("读视频收流计数失败（忽略）：") + errorText(e));
        co_return;
    }
    if (m_disposed) {
        co_return;
    }
    // A copy, because the loop removes entries from `m_stalled` and would otherwise invalidate its
    // own iteration.
    const auto stalled = m_stalled;
    for (const auto& [mid, count] : stalled) {
        const auto now = counters.constFind(mid);
        // A screen stalled at 120 stays down while the counter reads 120 and comes back at 125. A
        // missing counter proves nothing, so the entry stays.
        if (now != counters.constEnd() && *now != count) {
            m_stalled.removeIf([&mid](const auto& entry) { return entry.first == mid; });
            reviveStalledScreen(mid);
        }
    }
    // Only the screens subscribed now are watched, in the subscriptions' order: the
    // statistics still count the mids closed before, and a mid the SFU hands on to a new
    // subscription starts afresh.
    QList<QPair<QString, qint64>> ordered;
    QStringList watched;
    for (const auto& [key, sub] : m_subscriptions.entries()) {
        if (sub.trackName != u"screen" || sub.mid.isEmpty()) {
            continue;
        }
        watched << sub.mid;
        const auto it = counters.constFind(sub.mid);
        if (it != counters.constEnd()) {
            ordered.append({ sub.mid, *it });
        }
    }
    m_streams.keep(watched);
    const QStringList frozen = m_streams.tick(ordered, m_clock.nowMs());
    for (const QString& mid : frozen) {
        // With no counter, -1 is stored, and a real count read later differs from it and revives
        // the screen.
        const qint64 count = counters.value(mid, -1);
        const auto it = std::find_if(m_stalled.begin(), m_stalled.end(),
            [&mid](const auto& entry) { return entry.first == mid; });
        // A mid already listed gets the new count instead of a second entry.
        if (it != m_stalled.end()) {
            it->second = count;
        } else {
            m_stalled.append({ mid, count });
        }
        // Its sender is asked for a key frame: a picture lost on the way starts again with it.
        side->connection->requestKeyFrame(mid);
        dropStalledScreen(mid);
    }
}

// Takes the picture out of the view but keeps the subscription and the `m_delivered` entry, which
// `reviveStalledScreen` needs to hand it back.
void SfuRoom::dropStalledScreen(const QString& mid)
{
    const Subscription* owner = m_subscriptions.ownerOfMid(mid);
    if (!owner || owner->trackName != u"screen") {
        return;
    }
    m_streams.forget(mid);
    traceLine(QStringLiteral("共享屏卡死：") + owner->userId + QStringLiteral(" 的 ")
            + owner->trackName + QStringLiteral(" 连续 ")
            + QString::number(SfuStreamWatch::kFrozenMs / 1000)
            + QStringLiteral(" 秒没有新帧 → 把画面放下来"),
        true);
    const auto media = m_delivered.constFind(mid);
    if (media != m_delivered.constEnd() && !m_disposed) {
        Q_EMIT droppedMedia(*media);
    }
}

// Sends the stored media through the same signal as a new track, so listeners need no special
// case. If the subscription was closed meanwhile, its entry is gone and nothing is sent.
void SfuRoom::reviveStalledScreen(const QString& mid)
{
    const auto media = m_delivered.constFind(mid);
    if (media == m_delivered.constEnd()) {
        return;
    }
    traceLine(QStringLiteral("共享屏又出帧了：") + media->userId + QLatin1Char('/')
        + media->trackName + QStringLiteral(" → 画面接回来"));
    if (!m_disposed) {
        Q_EMIT incomingMedia(*media);
    }
}

// Copies the state as it stands. A missing side leaves its session unset, and a subscription
// without a mid is listed with a placeholder text.
SfuRoomDiagnostics SfuRoom::diagnostics() const
{
    SfuRoomDiagnostics d;
    d.roomId = m_roomId;
    d.phase = m_view.phase;
    d.epoch = m_state.epoch;
    if (m_publish) {
        d.publishSession = m_publish->sessionId;
    }
    if (m_receive) {
        d.receiveSession = m_receive->sessionId;
    }
    for (const auto& [key, sub] : m_subscriptions.entries()) {
        d.subscriptions << key + QStringLiteral(" → ")
                + (sub.mid.isEmpty() ? QStringLiteral("（还没收到 mid）") : sub.mid)
                + QStringLiteral("（发布者会话 ") + sub.publisherSessionId + QStringLiteral("）");
    }
    for (const auto& [name, mid] : m_published) {
        d.published << name + QStringLiteral(" → ") + mid;
    }
    d.activeSpeaker = m_view.activeSpeaker;
    d.trace = m_trace;
    return d;
}

} // namespace vt
