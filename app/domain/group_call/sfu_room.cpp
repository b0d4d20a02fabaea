/*
 * Runs one group-call room over two server sessions, a publish side for my tracks and a receive
 * side for the others'. join() opens the microphone, makes the publish side and publishes on it;
 * leave() takes both sides down, and dispose() does so for good. Changes to what is published run
 * as steps on the publish side's queue, and a poisoned queue or a lost connection starts a rebuild
 * of the side concerned. The state goes out through publishView(), which holds a lost sign-in as
 * failed, while periodic ticks run as background tasks whose failures are logged.
 */
#include "domain/group_call/sfu_room.h"

#include "core/util/clock.h"
#include "core/util/spawn.h"
#include "data/api/sfu_api.h"
#include "data/sfu/sfu_local_media.h"
#include "domain/group_call/sfu_room_parts.h"

namespace vt {

using sfu_detail::errorText;
using sfu_detail::failureMessage;
using sfu_detail::Flight;

// `deps` is moved into m_deps and the later members read from there, so m_deps has to be declared
// before them in the class.
SfuRoom::SfuRoom(SfuRoomDeps deps, QString roomId, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(deps))
    , m_api(m_deps.api)
    , m_media(m_deps.localMedia)
    , m_clock(m_deps.clock)
    , m_roomId(std::move(roomId))
    , m_trace(new SfuTrace(m_deps.clock, this))
    , m_clockwork(m_deps.clock,
          { kHeartbeatMs, kPollBaseMs, kPollCapMs, kPollGrowth, kSettleWindowMs, kLevelPollMs,
              kScreenHealthMs },
          { [this] { spawnBackground(heartbeatTick(), QStringLiteral("心跳异常（忽略）：")); },
              [this] { spawnBackground(pollTick(), QStringLiteral("定期回查异常：")); },
              [this] { spawnBackground(pollAudioLevels(), QStringLiteral("读音频能量异常：")); },
              [this] {
                  spawnBackground(pollScreenHealth(), QStringLiteral("读视频收流计数异常："));
              } })
{
}

SfuRoom::~SfuRoom()
{
    // The members are destroyed before QObject's own destructor drops the connections, so without
    // this a signal sent while a side goes would reach a half-destroyed room.
    for (const SidePtr& side : { m_publish, m_receive }) {
        if (side) {
            disconnect(side->incoming);
            disconnect(side->lost);
        }
    }
    removeShareListener();
}

void SfuRoom::publishView(SfuRoomView view)
{
    if (m_disposed) {
        return;
    }
    // Both flags are stamped from the members, so a caller with an older copy of the view cannot
    // bring old values back, and publishView(m_view) is enough to announce a changed flag.
    view.micPublished = m_micPublished;
    view.micPublishPending = m_micPublishPending;
    // A room whose sign-in ended stays failed until it is left.
    if (m_signInLost && view.phase != SfuRoomPhase::leaving && view.phase != SfuRoomPhase::idle) {
        view.phase = SfuRoomPhase::failed;
        // The message of the lost sign-in is kept too; whatever error the caller brought is
        // dropped.
        view.error = m_view.error;
    }
    if (view == m_view) {
        return;
    }
    m_view = std::move(view);
    Q_EMIT viewChanged(m_view);
}

void SfuRoom::noteFailure(const SfuFailure& failure)
{
    // Only the first failure that ends the session acts; later ones are ignored until join()
    // clears the flag.
    if (!failure.endsSession() || m_signInLost || m_disposed) {
        return;
    }
    // No heartbeats or polls against a session the backend no longer accepts.
    stopClockwork();
    resetReconcileRetry();
    traceLine(QStringLiteral("登录状态失效，群通话停下：") + failure.message(), true);
    SfuRoomView v = m_view;
    v.phase = SfuRoomPhase::failed;
    v.error = failure.message();
    publishView(v);
    // Set after publishing: with the flag already up, publishView() would replace the new message
    // with the old view's error.
    m_signInLost = true;
    if (m_deps.signInExpired) {
        m_deps.signInExpired(failure);
    }
}

void SfuRoom::spawnBackground(QCoro::Task<> task, QString what)
{
    // The lambda is a coroutine, and its closure is gone once this function returns. Captures
    // would go with it, whereas parameters are kept in the coroutine's frame, so everything it
    // needs is passed as an argument.
    auto guarded = [](SfuRoom* room, QCoro::Task<> t, QString w) -> QCoro::Task<> {
        Busy busy(*room);
        try {
            co_await std::move(t);
        } catch (const std::exception& e) {
            sfuLog(w + errorText(e));
        }
    };
    spawn(this, guarded(this, std::move(task), std::move(what)), QStringLiteral("[群通话]"));
}

QCoro::Task<SfuRoom::SidePtr> SfuRoom::ensurePublish()
{
    if (m_publishRebuild) {
        // Waiting on a copy keeps the flight's shared state alive even if the member is reset
        // during the wait.
        const Flight<bool> rebuild = *m_publishRebuild;
        try {
            co_await rebuild;
        } catch (...) {
            // The rebuild's failure shows in the view; a new side is opened below.
        }
    }
    if (m_publish && m_publish->usable()) {
        SidePtr side = m_publish;
        co_return side;
    }
    if (m_publish) {
        // A poisoned side left by a failed rebuild: its session goes before the new one.
        SidePtr old = std::exchange(m_publish, {});
        co_await discardSide(old);
    }
    SidePtr side = co_await createSide(QStringLiteral("publish"));
    m_publish = side;
    watchPoison(side);
    co_return side;
}

QCoro::Task<SfuRoom::SidePtr> SfuRoom::createSide(QString purpose)
{
    const QString id = co_await guarded(m_api.createSession(m_roomId, purpose));
    if (id.isEmpty()) {
        throw SfuFailure(SfuFailureKind::rejected, QStringLiteral("服务端没有返回会话 id"),
            SfuFailure::kNoSessionCode, QStringLiteral("session"));
    }
    auto side = std::make_shared<Side>(purpose, id, m_deps.connections());
    side->incoming = connect(side->connection.get(), &SfuPeerConnection::incomingTrack, this,
        [this, purpose](const SfuIncomingTrack& track) { onIncomingTrack(purpose, track); });
    // The lambda holds a plain pointer: a shared one would let the side's own connection keep the
    // side alive forever. onConnectionFailed() compares it with the current sides before reading
    // it.
    side->lost = connect(side->connection.get(), &SfuPeerConnection::connectionFailed, this,
        [this, s = side.get()] { onConnectionFailed(s); });
    if (m_disposed) {
        // The room went while the session was being made: it must not stay on the server.
        co_await discardSide(side);
        throw SfuFailure(SfuFailureKind::rejected, QStringLiteral("房间已经离开"), std::nullopt,
            QStringLiteral("session"));
    }
    co_return side;
}

void SfuRoom::watchPoison(const SidePtr& side)
{
    const bool publish = side->purpose == u"publish";
    // The hook remembers only which kind of side it serves, not the side itself, since the queue
    // holding the hook belongs to that side.
    side->queue.setOnPoisoned([this, publish](const SfuFailure&) {
        if (roomLeft()) {
            return;
        }
        SfuRoomView v = m_view;
        v.phase = SfuRoomPhase::rebuilding;
        publishView(v);
        if (publish) {
            spawnBackground(startPublishRebuild(), QStringLiteral("重建发布会话失败："));
        } else {
            spawnBackground(startReceiveRebuild(), QStringLiteral("重建接收会话失败："));
        }
    });
}

void SfuRoom::onConnectionFailed(const Side* side)
{
    // A join in progress sees its own connection fail where it waits for it.
    if (roomLeft() || m_signInLost
        || (m_view.phase != SfuRoomPhase::joined && m_view.phase != SfuRoomPhase::rebuilding)) {
        return;
    }
    // Matching by identity drops late signals: once side B has replaced A, a failure of A matches
    // neither member and rebuilds nothing. A side whose rebuild is already running is skipped as
    // well.
    const bool publish = m_publish && m_publish.get() == side;
    const bool receive = m_receive && m_receive.get() == side;
    if ((!publish && !receive) || (publish && m_publishRebuild) || (receive && m_receiveRebuild)) {
        return;
    }
    traceLine(QStringLiteral("连接断了（") + side->purpose + QStringLiteral(" 会话 ")
            + side->sessionId + QStringLiteral("）→ 重建"),
        true);
    SfuRoomView v = m_view;
    v.phase = SfuRoomPhase::rebuilding;
    publishView(v);
    if (publish) {
        spawnBackground(startPublishRebuild(), QStringLiteral("重建发布会话失败："));
        return;
    }
    // As in spawnBackground(), the room is a parameter and not a capture, because this temporary
    // closure is gone before the coroutine ends.
    spawnBackground(
        [](SfuRoom* room) -> QCoro::Task<> {
            co_await room->startReceiveRebuild();
            // What the lost connection carried is subscribed again on a new one.
            if (!room->roomLeft() && room->m_view.phase == SfuRoomPhase::joined) {
                co_await room->refreshRoomState(std::nullopt, true);
            }
        }(this),
        QStringLiteral("重建接收会话失败："));
}

QCoro::Task<> SfuRoom::publishMutation(QString label, SideAction action)
{
    SidePtr side = co_await ensurePublish();
    // C++ does not allow co_await in a catch handler, so the failure is kept here and the rebuild
    // is awaited after it.
    std::optional<SfuFailure> lost;
    try {
        // The step holds the side it was queued for, so a rebuild that swaps m_publish meanwhile
        // does not move it to the new one.
        const std::function<QCoro::Task<>()> step = [action, side] { return action(side); };
        co_await side->queue.run<void>(label, step);
    } catch (const SfuFailure& failure) {
        if (!failure.requiresRebuild()) {
            throw;
        }
        lost = failure;
    }
    if (lost) {
        traceLine(label + QStringLiteral(" 失败：") + lost->operation() + QStringLiteral("（")
                + lost->message() + QStringLiteral("）→ 重建发布会话"),
            true);
        // Join the rebuild the poisoned queue started; one that already ended is not redone.
        if (m_publishRebuild || m_publish == side) {
            co_await startPublishRebuild();
        }
        // The action is not run again here: a usable side after the rebuild counts as success, and
        // otherwise the caller gets the first failure, not the rebuild's.
        if (!m_publish || !m_publish->usable()) {
            throw *lost;
        }
    }
    m_clockwork.beginSettleWindow();
    reconcileAfterPublishChange();
}

QCoro::Task<> SfuRoom::publishAllTracks(SidePtr side)
{
    const SfuPreparedSdp prepared
        = co_await side->connection->preparePublish(m_media.publishableTracks());
    co_await publishTracks(side, prepared);
}

QCoro::Task<> SfuRoom::publishTracks(SidePtr side, SfuPreparedSdp prepared)
{
    // Counted before the request, so failed attempts are included.
    ++m_trace->counts().publishes;
    QList<SfuApi::PublishTrack> tracks;
    for (const auto& [name, mid] : prepared.trackMids) {
        tracks.append({ name, mid });
    }
    const SfuExchangeResult reply
        = co_await guarded(m_api.publish(side->sessionId, prepared.sdp, tracks));
    // The answer has to be applied before the connection can come up, which is why the wait
    // follows the exchange.
    co_await finishExchange(side, reply, QStringLiteral("publish"));
    traceLine(QStringLiteral("发布已交回上游（接着等建连）"));
    const bool connected = co_await side->connection->waitConnected(kConnectWaitMs);
    if (!connected) {
        throw SfuFailure::fromCode(
            QStringLiteral("发布后 ICE 没能连通（可能要走 TURN）"), QStringLiteral("publish"));
    }
    // One entry per track name, holding its latest mid: a track recorded with mid "0" and
    // published again with "2" keeps its place and now reads "2".
    for (const auto& [name, mid] : prepared.trackMids) {
        const auto it = std::find_if(m_published.begin(), m_published.end(),
            [&name](const auto& entry) { return entry.first == name; });
        if (it != m_published.end()) {
            it->second = mid;
        } else {
            m_published.append({ name, mid });
        }
    }
    traceLine(QStringLiteral("与上游建连完成"));
    QStringList accepted;
    for (const SfuTrackResult& r : reply.tracks) {
        if (!r.failed()) {
            accepted << r.trackName;
        }
    }
    QStringList entries;
    QStringList refused;
    for (const auto& [name, mid] : prepared.trackMids) {
        entries << name + QStringLiteral("→") + mid;
        // A track that the reply leaves out counts as refused, just like one listed with an error.
        if (!accepted.contains(name)) {
            refused << name;
        }
    }
    const QString sep = QStringLiteral("、");
    traceLine(QStringLiteral("发布 ") + QString::number(prepared.trackMids.size())
        + QStringLiteral(" 条：") + entries.join(sep) + QStringLiteral("（上游接受了 ")
        + (accepted.isEmpty() ? QStringLiteral("0") : accepted.join(sep))
        + QStringLiteral(" 条）"));
    for (const SfuTrackResult& r : reply.failedTracks()) {
        const QString line = QStringLiteral("track ") + r.trackName + QStringLiteral(" 发布失败：")
            + r.errorCode + QLatin1Char(' ') + r.errorDescription;
        sfuLog(line);
        traceLine(line, true);
    }
    // Partial success is accepted: with two tracks sent and one refused the call goes on, with
    // both refused it throws. A reply that lists no tracks at all does not throw, although both
    // names are then in `refused`.
    if (!reply.tracks.isEmpty() && refused.size() == prepared.trackMids.size()) {
        throw SfuFailure(SfuFailureKind::rejected,
            QStringLiteral("上游没有接受任何一个 track（") + refused.join(sep)
                + QStringLiteral("），别人听不到/看不到我"),
            SfuFailure::kNoSessionCode, QStringLiteral("publish"));
    }
}

QCoro::Task<> SfuRoom::finishExchange(SidePtr side, SfuExchangeResult reply, QString label)
{
    // An answer completes the exchange at once; an offer needs our answer sent back. With neither,
    // nothing is left to do.
    if (reply.answerSdp) {
        co_await side->connection->applyAnswer(*reply.answerSdp);
    } else if (reply.offerSdp) {
        const QString answer = co_await side->connection->answerSfuOffer(*reply.offerSdp);
        ++m_trace->counts().renegotiations;
        co_await guarded(m_api.renegotiate(side->sessionId, answer));
        traceLine(label + QStringLiteral("：SFU 回的是 offer，已作答并交回"));
    }
}

QCoro::Task<> SfuRoom::join()
{
    Busy busy(*this);
    // Cleared before the first publishView(), which would otherwise turn joining back into failed.
    m_signInLost = false;
    traceLine(QStringLiteral("进房间（房间 ") + m_roomId + QStringLiteral("）"));
    SfuRoomView v = m_view;
    v.phase = SfuRoomPhase::joining;
    v.roomId = m_roomId;
    v.error.clear();
    publishView(v);
    std::exception_ptr error;
    try {
        // Comes before any session is made, so a microphone that cannot be opened leaves nothing
        // behind on the server.
        co_await m_media.startMicrophone();
        traceLine(QStringLiteral("麦克风采到了"));
        co_await ensurePublish();
        traceLine(QStringLiteral("发布会话建好了"));
        prewarmReceive();
        m_micPublishPending = true;
        publishView(m_view);
        const SideAction action = [this](SidePtr side) { return publishAllTracks(side); };
        const Flight<bool> micPublish;
        // Set before launch, since a flight that is already done ignores the hook. It runs before
        // the waiters resume, so the refresh after the publish already sees the flag down.
        micPublish.setOnDone([this] { m_micPublishPending = false; });
        micPublish.launch(
            sfu_detail::asFlightTask(publishMutation(QStringLiteral("publish"), action)));
        // Runs while the publish is still under way, so the page can show the room as joined
        // without waiting for my own tracks.
        co_await refreshBestEffort();
        // refreshBestEffort() swallows its failure, so a sign-in lost during it is visible only in
        // the phase.
        if (m_view.phase != SfuRoomPhase::failed) {
            v = m_view;
            v.phase = SfuRoomPhase::joined;
            publishView(v);
            startClockwork();
        }
        // Rethrows a failed publish, so a room that already showed joined can still turn to failed
        // here.
        co_await micPublish;
        traceLine(QStringLiteral("发布落地"));
        co_await refreshBestEffort();
    } catch (...) {
        error = std::current_exception();
    }
    // The sides made so far are not closed here; that is left to leave().
    if (error) {
        v = m_view;
        v.phase = SfuRoomPhase::failed;
        v.error = failureMessage(error);
        publishView(v);
        std::rethrow_exception(error);
    }
}

QCoro::Task<> SfuRoom::refreshBestEffort()
{
    try {
        co_await refreshRoomState();
    } catch (const std::exception& e) {
        sfuLog(QStringLiteral("进房间拉快照失败（忽略，推送/回查会补）：") + errorText(e));
        traceLine(QStringLiteral("拉快照失败（忽略）：") + errorText(e), true);
    }
}

QCoro::Task<> SfuRoom::setMicrophoneEnabled(bool enabled)
{
    Busy busy(*this);
    // The local switch goes first; if it throws, no mute state is reported.
    co_await m_media.setMicrophoneEnabled(enabled);
    co_await announceMute(!enabled);
}

QCoro::Task<> SfuRoom::announceMute(bool muted)
{
    m_muted = muted;
    m_muteOwed = true;
    try {
        co_await guarded(m_api.setMuted(m_roomId, muted));
        // The choice may have changed during the request. If muting is still being sent when the
        // user unmutes, the late reply finds m_muted false and leaves the debt standing until the
        // newer state is reported.
        if (m_muted == muted) {
            m_muteOwed = false;
        }
        traceLine(QStringLiteral("静音态已上报：")
            + (muted ? QStringLiteral("静音中") : QStringLiteral("开麦")));
    } catch (const std::exception& e) {
        traceLine(QStringLiteral("静音态上报失败（下次心跳再试）：") + errorText(e), true);
    }
}

QCoro::Task<> SfuRoom::discardSide(SidePtr side)
{
    if (!side) {
        co_return;
    }
    // Cut before closing, so the end of a discarded connection is not taken for a lost one.
    disconnect(side->incoming);
    disconnect(side->lost);
    try {
        const QStringList ids { side->sessionId };
        co_await m_api.leave(m_roomId, ids, false);
    } catch (const std::exception& e) {
        sfuLog(QStringLiteral("丢弃旧会话失败（忽略）：") + errorText(e));
    }
    try {
        co_await side->connection->close();
    } catch (const std::exception& e) {
        sfuLog(QStringLiteral("关闭旧连接失败（忽略）：") + errorText(e));
    }
}

QCoro::Task<> SfuRoom::leave()
{
    if (m_disposed) {
        co_return;
    }
    Busy busy(*this);
    stopClockwork();
    // Hang-up and dispose both leave: only a room that was entered says so.
    if (m_publish || m_receive || m_view.phase != SfuRoomPhase::idle) {
        traceLine(QStringLiteral("离开房间"));
        SfuRoomView v = m_view;
        v.phase = SfuRoomPhase::leaving;
        publishView(v);
    }
    QStringList ids;
    for (const SidePtr& side : { m_publish, m_receive }) {
        if (side) {
            ids << side->sessionId;
        }
    }
    if (!ids.isEmpty()) {
        try {
            const SfuLeaveResult reply = co_await m_api.leave(m_roomId, ids, true);
            // An announcing reply replaces whatever was stored, while any other is kept only when
            // nothing was stored before, so a plain reply cannot wipe out an announcing one.
            if (reply.announce) {
                m_lastLeave = reply;
                traceLine(QStringLiteral("房间空了：") + QString::number(reply.participants)
                    + QStringLiteral(" 人 / ") + QString::number(reply.duration)
                    + QStringLiteral(" 秒，记录由我落"));
            } else if (!m_lastLeave) {
                m_lastLeave = reply;
            }
        } catch (const std::exception& e) {
            sfuLog(QStringLiteral("离开房间时关会话失败（忽略）：") + errorText(e));
        }
    }
    QList<SidePtr> sides;
    // Both members are emptied before the first close suspends, so a leave that overlaps this one
    // finds no side to close twice.
    sides << std::exchange(m_publish, {}) << std::exchange(m_receive, {});
    for (const SidePtr& side : sides) {
        if (!side) {
            continue;
        }
        try {
            co_await side->connection->close();
        } catch (const std::exception& e) {
            sfuLog(QStringLiteral("离开房间时关连接失败（忽略）：") + errorText(e));
        }
    }
    m_subscriptions.clear();
    m_published.clear();
    m_micPublished = false;
    m_clockwork.endSettleWindow();
    m_muted.reset();
    m_muteOwed = false;
    m_speaker.reset();
    removeShareListener();
    stopScreenHealth();
    resetReconcileRetry();
    m_delivered.clear();
    // Every step of leaving catches its own failure, so a server that refuses the request still
    // does not keep the connections open or the local media held.
    try {
        co_await m_media.dispose();
    } catch (const std::exception& e) {
        sfuLog(QStringLiteral("离开房间时释放本地媒体失败（忽略）：") + errorText(e));
    }
    publishView(SfuRoomView {});
}

QCoro::Task<> SfuRoom::dispose()
{
    if (m_disposed) {
        co_return;
    }
    co_await leave();
    // Set only after leave() has finished: with it up, leave() returns at once and publishView()
    // drops the final empty view.
    m_disposed = true;
    stopClockwork();
    stopScreenHealth();
    resetReconcileRetry();
    for (const SidePtr& side : { m_publish, m_receive }) {
        if (side) {
            disconnect(side->incoming);
            disconnect(side->lost);
        }
    }
    // Whatever of the room still runs ends on its own (each step is bounded); wait for it.
    const IdleWaiter idle { *this };
    co_await idle;
}

} // namespace vt
