// The room's subscriptions: snapshots, the wanted-set diff, incoming media, retries and the
// rebuild of a lost session.
#include "core/util/clock.h"
#include "data/api/sfu_api.h"
#include "data/sfu/sfu_local_media.h"
#include "domain/group_call/sfu_room.h"
#include "domain/group_call/sfu_room_parts.h"

#include <QSet>

namespace vt {

using sfu_detail::errorText;
using sfu_detail::Flight;

namespace {

// `used` marks the results already taken, so equal names get different results. For two "mic"
// answers, position 0 takes the first and position 1 the second. Null means that no unused result
// has this name.
const SfuTrackResult* resultFor(const QList<SfuTrackResult>& results, QList<bool>& used,
    qsizetype position, const QString& trackName)
{
    // The server answers in the order asked, so a batch of several "mic" tracks is told
    // apart by position; a reply in another order falls back to the first unused name.
    if (position < results.size() && !used[position] && results[position].trackName == trackName) {
        used[position] = true;
        return &results[position];
    }
    for (qsizetype i = 0; i < results.size(); ++i) {
        if (!used[i] && results[i].trackName == trackName) {
            used[i] = true;
            return &results[i];
        }
    }
    return nullptr;
}

} // namespace

// Lets one refresh run at a time. A call made meanwhile returns at once without waiting for fresh
// state, so its return does not mean the snapshot is current.
QCoro::Task<> SfuRoom::refreshRoomState(std::optional<qint64> epoch, bool quiet)
{
    if (m_disposed || !m_publish || m_signInLost) {
        co_return;
    }
    // A caller that knows the server's epoch skips the fetch when it matches ours; without an
    // epoch the fetch goes ahead.
    if (epoch && *epoch == m_state.epoch) {
        co_return;
    }
    if (m_refreshing) {
        // A flag rather than a counter: five calls during one refresh lead to a single follow-up.
        m_refreshAgain = true;
        co_return;
    }
    Busy busy(*this);
    m_refreshing = true;
    std::exception_ptr error;
    try {
        co_await doRefresh(epoch, quiet);
    } catch (...) {
        // Held back so that the running flag is cleared and the follow-up started before the
        // caller sees the error; a flag left set would block later refreshes.
        error = std::current_exception();
    }
    m_refreshing = false;
    if (m_refreshAgain) {
        m_refreshAgain = false;
        if (!m_disposed) {
            spawnBackground(refreshRoomState(), QStringLiteral("补拉快照失败（忽略）："));
        }
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

// Takes a snapshot, publishes it to the view, then brings the subscriptions in line with it. The
// view is updated first, so participants are shown even when subscribing fails.
QCoro::Task<> SfuRoom::doRefresh(std::optional<qint64>, bool quiet)
{
    const SfuRoomState state = co_await guarded(m_api.roomState(m_roomId));
    if (m_disposed) {
        co_return;
    }
    m_state = state;
    m_stateAtMs = m_clock.nowMs();
    const QString members = describeMembers(state);
    const QString description = QString::number(state.epoch) + QStringLiteral("｜") + members;
    // Quiet callers poll repeatedly, so they add a trace line only when the epoch or the member
    // text differs from the last one traced.
    if (!quiet || description != m_lastTracedSnapshot) {
        m_lastTracedSnapshot = description;
        traceLine(QStringLiteral("快照：") + QString::number(state.members.size())
            + QStringLiteral(" 人 / epoch ") + QString::number(state.epoch)
            + QStringLiteral(" ｜ 我=") + (selfId().isEmpty() ? QStringLiteral("（空）") : selfId())
            + QStringLiteral(" ｜ ") + members);
    }
    // Follows the server's list, not local belief: if this user is absent from the snapshot, the
    // microphone counts as unpublished.
    m_micPublished = false;
    for (const SfuRoomMember& m : state.members) {
        if (m.userId == selfId()) {
            m_micPublished = m.trackNames.contains(QStringLiteral("mic"));
            break;
        }
    }
    SfuRoomView v = m_view;
    v.epoch = state.epoch;
    v.participants = participantsOf(state);
    publishView(v);

    const Wanted wanted = SfuSubscriptionTable::wantedOf(state, selfId());
    // With nothing to change, the receive session is neither opened nor queued for work, and the
    // retry delay starts over.
    if (m_subscriptions.diffOf(wanted).empty()) {
        resetReconcileRetry();
        co_return;
    }
    // `applyDiff` gets the wanted set rather than this diff, because the table can change before
    // the step's turn in the queue.
    std::exception_ptr failed;
    try {
        const SideAction action = [this, wanted](SidePtr side) { return applyDiff(side, wanted); };
        co_await receiveMutation(action);
    } catch (...) {
        failed = std::current_exception();
    }
    if (failed) {
        scheduleReconcileRetry();
        std::rethrow_exception(failed);
    }
    // Success of the step does not prove that the table is complete: tracks the server refused are
    // skipped without an exception. The second diff finds them and schedules another try.
    if (m_subscriptions.diffOf(wanted).empty()) {
        resetReconcileRetry();
    } else {
        scheduleReconcileRetry();
    }
}

QString SfuRoom::describeMembers(const SfuRoomState& state) const
{
    if (state.members.isEmpty()) {
        return QStringLiteral("（注册表空）");
    }
    QStringList parts;
    for (const SfuRoomMember& m : state.members) {
        parts << m.userId + (m.userId == selfId() ? QStringLiteral("(我)") : QString())
                + QLatin1Char(':')
                + (m.trackNames.isEmpty() ? QStringLiteral("（空）")
                                          : m.trackNames.join(QLatin1Char('+')));
    }
    return parts.join(QStringLiteral(" ｜ "));
}

// A microphone counts as on only if it is published and not muted. A muted member with "mic" and
// "screen" gets false for the microphone and true for the screen.
QList<SfuParticipant> SfuRoom::participantsOf(const SfuRoomState& state) const
{
    QList<SfuParticipant> list;
    for (const SfuRoomMember& m : state.members) {
        list.append({ m.userId, m.trackNames.contains(QStringLiteral("mic")) && !m.muted,
            m.trackNames.contains(QStringLiteral("screen")), m.userId == selfId() });
    }
    return list;
}

// Runs inside the receive queue and works out the diff again, so a retry on a fresh session, whose
// table was cleared, asks for the full wanted set. Removals finish before additions start; if
// closing throws, nothing is added in this pass.
QCoro::Task<> SfuRoom::applyDiff(SidePtr side, Wanted wanted)
{
    const SfuSubscriptionDiff diff = m_subscriptions.diffOf(wanted);
    if (diff.empty()) {
        co_return;
    }
    traceLine(QStringLiteral("对账：新增 ") + QString::number(diff.add.size())
        + QStringLiteral(" / 退订 ") + QString::number(diff.remove.size()));
    if (!diff.remove.isEmpty()) {
        co_await closeSubscriptions(side, diff.remove);
    }
    if (!diff.add.isEmpty()) {
        co_await addSubscriptions(side, diff.add, wanted);
    }
}

// Closes the mids on the server first and forgets the keys afterwards. If the exchange throws, the
// keys stay in the table and the next diff names them again.
QCoro::Task<> SfuRoom::closeSubscriptions(SidePtr side, QStringList keys)
{
    QStringList mids;
    for (const QString& key : keys) {
        const Subscription* sub = m_subscriptions.find(key);
        if (sub && !sub->mid.isEmpty()) {
            mids << sub->mid;
        }
    }
    const auto forgetKeys = [this, &keys] { m_subscriptions.remove(keys); };
    // No mid means the server has nothing to close, so dropping the keys is enough.
    if (mids.isEmpty()) {
        forgetKeys();
        syncScreenHealth();
        co_return;
    }
    ++m_trace->counts().closes;
    const std::optional<SfuPreparedSdp> offer = co_await side->connection->prepareClose(mids);
    std::optional<QString> sdp;
    if (offer) {
        sdp = offer->sdp;
    }
    const SfuExchangeResult reply
        = co_await guarded(m_api.closeTracks(side->sessionId, mids, sdp, !offer.has_value()));
    co_await finishExchange(side, reply, QStringLiteral("close-subscription"));
    forgetKeys();
    // The server may give a closed mid to another subscription, which must not inherit the old
    // stall count or delivered media.
    for (const QString& mid : std::as_const(mids)) {
        m_streams.forget(mid);
        m_stalled.removeIf([&mid](const auto& entry) { return entry.first == mid; });
        m_delivered.remove(mid);
    }
    syncScreenHealth();
}

// Asks for the tracks, records the accepted ones, answers the server's offer and waits for the
// connection. These steps form one exchange, so they run as a single queue step on one side.
QCoro::Task<> SfuRoom::addSubscriptions(SidePtr side, QStringList keys, Wanted wanted)
{
    ++m_trace->counts().subscribes;
    // Built in the order of `keys`, because `recordSubscriptions` passes the same positions to
    // `resultFor`.
    QList<SfuApi::SubscribeTrack> request;
    for (const QString& key : keys) {
        for (const Desired& w : std::as_const(wanted)) {
            if (w.key == key) {
                request.append({ w.sessionId, w.trackName });
                break;
            }
        }
    }
    const SfuExchangeResult reply = co_await guarded(m_api.subscribe(side->sessionId, request));
    // Returns normally with nothing recorded; the closing diff in `doRefresh` still finds the
    // tracks missing and schedules the retry.
    if (!reply.offerSdp) {
        sfuLog(QStringLiteral("订阅没有返回 SFU offer，这一批先不记"));
        traceLine(QStringLiteral("订阅失败：SFU 没返回 offer（") + QString::number(keys.size())
                + QStringLiteral(" 条）"),
            true);
        co_return;
    }
    // Recorded before the offer is answered: the tracks it brings find their owners.
    const QStringList recorded = recordSubscriptions(keys, wanted, reply.tracks);
    std::exception_ptr failed;
    try {
        const QString answer = co_await side->connection->answerSfuOffer(*reply.offerSdp);
        ++m_trace->counts().renegotiations;
        co_await guarded(m_api.renegotiate(side->sessionId, answer));
        const bool connected = co_await side->connection->waitConnected(kConnectWaitMs);
        if (!connected) {
            throw SfuFailure::fromCode(QStringLiteral("订阅后 ICE 没能连通（可能要走 TURN）"),
                QStringLiteral("subscribe"));
        }
    } catch (...) {
        failed = std::current_exception();
    }
    // Takes back only what this batch recorded; subscriptions made earlier stay. Left in the
    // table, the failed ones would look complete and not be asked for again.
    if (failed) {
        m_subscriptions.remove(recorded);
        syncScreenHealth();
        std::rethrow_exception(failed);
    }
}

// Stores the subscriptions that got a mid and returns their keys, so the caller can undo exactly
// these.
QStringList SfuRoom::recordSubscriptions(
    const QStringList& keys, const Wanted& wanted, const QList<SfuTrackResult>& results)
{
    QStringList recorded;
    // Shared by all lookups of this batch, so that one result can't serve two keys.
    QList<bool> used(results.size(), false);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString& key = keys[i];
        const auto w = std::find_if(
            wanted.cbegin(), wanted.cend(), [&key](const Desired& d) { return d.key == key; });
        if (w == wanted.cend()) {
            continue;
        }
        const SfuTrackResult* r = resultFor(results, used, i, w->trackName);
        const QString who = w->userId + QLatin1Char('/') + w->trackName;
        // A refused track is skipped without failing the batch. With three asked and one refused,
        // two are recorded and the third remains in the diff.
        if (!r || r->failed() || !r->mid || r->mid->isEmpty()) {
            const QString code = r ? r->errorCode : QStringLiteral("no result");
            sfuLog(QStringLiteral("订阅 ") + who + QStringLiteral(" 没成：") + code
                + QLatin1Char(' ') + (r ? r->errorDescription : QString()));
            traceLine(QStringLiteral("订阅 ") + who + QStringLiteral(" 没成：") + code, true);
            continue;
        }
        const Subscription sub { w->userId, w->trackName, w->sessionId, *r->mid };
        m_subscriptions.put(key, sub);
        recorded << key;
        traceLine(QStringLiteral("订阅 ") + who + QStringLiteral(" → ") + *r->mid);
    }
    // A new "screen" subscription starts the frozen-picture watch here, before its media arrives.
    syncScreenHealth();
    return recorded;
}

// Runs the action in the receive side's queue. If the failure calls for a rebuild, the session is
// replaced and the action runs once more on the new side, so it must take its side as a parameter
// and bear being repeated.
QCoro::Task<> SfuRoom::receiveMutation(SideAction action)
{
    SidePtr side = co_await ensureReceive();
    std::optional<SfuFailure> lost;
    try {
        const std::function<QCoro::Task<>()> step = [action, side] { return action(side); };
        co_await side->queue.run<void>(QStringLiteral("reconcile"), step);
    } catch (const SfuFailure& failure) {
        // Other failures leave the session in use and go to the caller.
        if (!failure.requiresRebuild()) {
            throw;
        }
        lost = failure;
    }
    if (!lost) {
        co_return;
    }
    // A receive session opened for a room left would outlive the call.
    if (roomLeft()) {
        traceLine(QStringLiteral("reconcile 失败：") + lost->operation()
            + QStringLiteral("（房间已离开，不重建）"));
        co_return;
    }
    traceLine(QStringLiteral("reconcile 失败：") + lost->operation() + QStringLiteral("（")
            + lost->message() + QStringLiteral("）→ 重建接收会话"),
        true);
    // If another coroutine has already replaced this side, the new one must not be torn down; a
    // rebuild still under way is joined.
    if (m_receiveRebuild || m_receive == side) {
        co_await startReceiveRebuild();
    }
    if (roomLeft()) {
        co_return;
    }
    SidePtr fresh = co_await ensureReceive();
    const std::function<QCoro::Task<>()> retry = [action, fresh] { return action(fresh); };
    // Outside the try block, so a second failure reaches the caller instead of starting another
    // round.
    co_await fresh->queue.run<void>(QStringLiteral("reconcile-retry"), retry);
}

// Callers that arrive while a session is being opened await the same flight, so two of them can't
// create two receive sessions.
QCoro::Task<SfuRoom::SidePtr> SfuRoom::ensureReceive()
{
    if (m_openingReceive) {
        // Copied out of the member because the completion handler may reset it while this
        // coroutine waits.
        const Flight<SidePtr> running = *m_openingReceive;
        SidePtr side = co_await running;
        co_return side;
    }
    const Flight<SidePtr> opening;
    m_openingReceive = opening;
    // Set before the launch, so an opening that finishes at once still clears the member. The
    // comparison keeps a late handler from clearing a newer flight.
    opening.setOnDone([this, opening] {
        if (m_openingReceive && *m_openingReceive == opening) {
            m_openingReceive.reset();
        }
    });
    opening.launch(openReceive());
    SidePtr side = co_await opening;
    co_return side;
}

// Waits for a running rebuild, then returns the current side if its queue is not poisoned.
// Otherwise it discards that side and creates a new one. Call it through `ensureReceive`, which
// keeps openings from overlapping.
QCoro::Task<SfuRoom::SidePtr> SfuRoom::openReceive()
{
    Busy busy(*this);
    if (m_receiveRebuild) {
        const Flight<bool> rebuild = *m_receiveRebuild;
        try {
            co_await rebuild;
        } catch (...) {
            // Logged by the rebuild; a new side is opened below.
        }
    }
    if (m_receive && m_receive->usable()) {
        SidePtr side = m_receive;
        co_return side;
    }
    if (m_receive) {
        // Taken out of `m_receive` before the await, so nobody picks up the dying side meanwhile.
        SidePtr old = std::exchange(m_receive, {});
        // The mids belong to the old session. With the table cleared, the next diff asks for the
        // wanted tracks again.
        m_subscriptions.clear();
        co_await discardSide(old);
    }
    SidePtr side = co_await createSide(QStringLiteral("receive"));
    m_receive = side;
    // Sinks set earlier, even before a session existed, are passed to the new connection.
    m_videoSinks.handOn(*side->connection);
    watchPoison(side);
    co_return side;
}

void SfuRoom::prewarmReceive()
{
    // The room is a parameter, not a capture: parameters are copied into the coroutine frame,
    // while captures die with the temporary lambda at the first suspension.
    spawnBackground(
        [](SfuRoom* room) -> QCoro::Task<> {
            try {
                co_await room->ensureReceive();
            } catch (const std::exception& e) {
                sfuLog(QStringLiteral("预建接收会话失败（忽略，马上会再试）：") + errorText(e));
            }
        }(this),
        QString());
}

// Matches a track to its subscription by mid, which works because `addSubscriptions` records the
// mids before it answers the offer.
void SfuRoom::onIncomingTrack(const QString& purpose, const SfuIncomingTrack& track)
{
    if (m_disposed || purpose != u"receive") {
        return;
    }
    const Subscription* owner = m_subscriptions.ownerOfMid(track.mid);
    if (!owner) {
        sfuLog(QStringLiteral("收到不认识的 mid(") + track.mid + QStringLiteral(")，先丢"));
        return;
    }
    const SfuIncomingMedia media { owner->userId, owner->trackName, track.mid, track.kind,
        track.streamId };
    // Kept after the signal so that a frozen screen can be dropped and later handed back with the
    // same details.
    m_delivered.insert(track.mid, media);
    Q_EMIT incomingMedia(media);
    if (track.kind == u"video") {
        syncScreenHealth();
    }
}

// The table remembers the sink whether or not a connection exists; without one, `openReceive`
// delivers it later.
void SfuRoom::setVideoSink(const QString& mid, QObject* sink)
{
    if (!m_videoSinks.set(mid, sink)) {
        return;
    }
    if (m_receive && !m_disposed) {
        m_receive->connection->setVideoSink(mid, sink);
    }
}

void SfuRoom::reconcileAfterPublishChange()
{
    // A snapshot exactly `kSnapshotFreshMs` old is no longer fresh, and having none at all also
    // leads to a refresh.
    if (m_stateAtMs && m_clock.nowMs() - *m_stateAtMs < kSnapshotFreshMs) {
        return;
    }
    spawnBackground(
        [](SfuRoom* room) -> QCoro::Task<> {
            try {
                co_await room->refreshRoomState(std::nullopt, true);
            } catch (const std::exception& e) {
                sfuLog(QStringLiteral("发布之后的主动对账没成（回查会补）：") + errorText(e));
                room->traceLine(QStringLiteral("主动对账失败（忽略）：") + errorText(e), true);
            }
        }(this),
        QString());
}

// Each call takes the next delay from the ladder and restarts the one timer, so there is at most
// one retry pending.
void SfuRoom::scheduleReconcileRetry()
{
    if (m_disposed || m_view.phase != SfuRoomPhase::joined) {
        return;
    }
    const qint64 delay = m_retryLadder.next();
    if (!m_retryTimer) {
        // Created on first use and kept; connecting it on each call would run the tick several
        // times per timeout.
        m_retryTimer = m_clock.createTimer(this);
        m_retryTimer->setSingleShot(true);
        connect(m_retryTimer.get(), &ClockTimer::timeout, this, [this] { reconcileRetryTick(); });
    }
    m_retryTimer->stop();
    m_retryTimer->start(delay);
}

// Stops the pending retry and returns the ladder to its start, so the next failure does not
// inherit a long delay.
void SfuRoom::resetReconcileRetry()
{
    if (m_retryTimer) {
        m_retryTimer->stop();
    }
    m_retryLadder.reset();
}

void SfuRoom::reconcileRetryTick()
{
    // The room may have left the joined phase after the timer was started.
    if (m_disposed || m_view.phase != SfuRoomPhase::joined) {
        return;
    }
    spawnBackground(
        [](SfuRoom* room) -> QCoro::Task<> {
            try {
                co_await room->refreshRoomState(std::nullopt, true);
            } catch (const std::exception& e) {
                sfuLog(QStringLiteral("补订阅重试没成（退一步再来）：") + errorText(e));
            }
        }(this),
        QString());
}

// Callers that arrive during a rebuild await the running one instead of tearing down the session
// it is creating.
QCoro::Task<> SfuRoom::startPublishRebuild()
{
    if (m_publishRebuild) {
        const Flight<bool> running = *m_publishRebuild;
        co_await running;
        co_return;
    }
    const Flight<bool> rebuild;
    m_publishRebuild = rebuild;
    rebuild.setOnDone([this, rebuild] {
        if (m_publishRebuild && *m_publishRebuild == rebuild) {
            m_publishRebuild.reset();
        }
    });
    rebuild.launch(sfu_detail::asFlightTask(rebuildPublish()));
    co_await rebuild;
}

// Shares one flight like the publish side; `openReceive` waits on it too, so no session is opened
// while the old one is being discarded.
QCoro::Task<> SfuRoom::startReceiveRebuild()
{
    if (m_receiveRebuild) {
        const Flight<bool> running = *m_receiveRebuild;
        co_await running;
        co_return;
    }
    const Flight<bool> rebuild;
    m_receiveRebuild = rebuild;
    rebuild.setOnDone([this, rebuild] {
        if (m_receiveRebuild && *m_receiveRebuild == rebuild) {
            m_receiveRebuild.reset();
        }
    });
    rebuild.launch(sfu_detail::asFlightTask(rebuildReceive()));
    co_await rebuild;
}

// Replaces the publish session and publishes the local tracks again. An SfuFailure ends in the
// failed phase and is not rethrown, so after awaiting this the view's phase tells the outcome.
QCoro::Task<> SfuRoom::rebuildPublish()
{
    Busy busy(*this);
    SidePtr old = m_publish;
    ++m_trace->counts().rebuilds;
    traceLine(QStringLiteral("重建发布会话（旧 ") + (old ? old->sessionId : QStringLiteral("无"))
        + QStringLiteral("）"));
    // Cleared before the first await, so other coroutines see no publish side rather than the one
    // being discarded.
    m_publish.reset();
    co_await discardSide(old);
    SfuRoomView v = m_view;
    v.phase = SfuRoomPhase::rebuilding;
    publishView(v);
    std::optional<SfuFailure> failed;
    try {
        SidePtr side = co_await createSide(QStringLiteral("publish"));
        m_publish = side;
        watchPoison(side);
        const std::function<QCoro::Task<>()> step = [this, side] { return publishAllTracks(side); };
        // The joined phase is published only after this step, so the view does not claim a
        // recovered room whose tracks are still missing.
        co_await side->queue.run<void>(QStringLiteral("republish"), step);
        m_clockwork.beginSettleWindow();
        reconcileAfterPublishChange();
        v = m_view;
        v.phase = SfuRoomPhase::joined;
        publishView(v);
    } catch (const SfuFailure& failure) {
        failed = failure;
    }
    if (failed) {
        // Copied again because the view may have changed during the awaits above.
        v = m_view;
        v.phase = SfuRoomPhase::failed;
        v.error = failed->message();
        publishView(v);
    }
}

// Only tears down: the new session is opened by the next `ensureReceive`, and the cleared table
// makes the following diff subscribe afresh.
QCoro::Task<> SfuRoom::rebuildReceive()
{
    Busy busy(*this);
    SidePtr old = m_receive;
    ++m_trace->counts().rebuilds;
    traceLine(QStringLiteral("重建接收会话（旧 ") + (old ? old->sessionId : QStringLiteral("无"))
        + QStringLiteral("）"));
    m_receive.reset();
    // Cleared before the screen watch is synced, so the sync finds no screens and stops watching
    // the old mids.
    m_subscriptions.clear();
    syncScreenHealth();
    co_await discardSide(old);
    // Any other phase is left alone, so a failed room is not shown as joined.
    if (!m_disposed && m_view.phase == SfuRoomPhase::rebuilding) {
        SfuRoomView v = m_view;
        v.phase = SfuRoomPhase::joined;
        publishView(v);
    }
}

} // namespace vt
