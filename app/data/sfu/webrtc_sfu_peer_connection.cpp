/*
 * Runs one SFU session's offer/answer exchange over a connection that the first exchange step or
 * waitConnected makes on demand. Public calls wrap private coroutine steps, so a step cut short by
 * the object's end still gives its caller an answer. Offers go through publish or closeMids to
 * swapOffer, which applies the local description, waits for ICE gathering and reads the text back;
 * the SFU's own offers go through answerOffer in the same order. m_published remembers which mid
 * carries which track name, so replaceTrack can swap a source without a new offer. Once close()
 * has set m_closed, connection() refuses to make another connection.
 */
#include "data/sfu/webrtc_sfu_peer_connection.h"

#include "core/audio/audio_settings.h"
#include "core/audio/ice_candidates.h"
#include "core/audio/rtc_ice_servers.h"
#include "core/audio/rtc_steps.h"
#include "core/util/bound_call.h"
#include "core/util/clock.h"
#include "core/util/pending.h"
#include "core/util/plain_task.h"
#include "data/sfu/sfu_live_track.h"
#include "data/sfu/sfu_log.h"

#include <QJsonObject>

#include <cmath>

namespace vt {

namespace {

using State = av::SfuRtcConnection::State;

// Shared by the direct checks of m_closed and by closedIfGone, so a caller sees the same error
// whether the connection was closed or destroyed under its request.
const QString kClosed = QStringLiteral("这条会话已经关掉了");

// Reads a statistics value as a double, or none when it is missing, null, not a number, infinite
// or NaN.
std::optional<double> finiteNumber(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        return std::nullopt;
    }
    bool ok = false;
    // Going through text lets numbers and numeric strings read alike: 0.5 and " 0.5 " both give
    // 0.5, while "abc" leaves ok false. "nan" can parse, which is why isfinite is tested as well.
    const double number = value.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

// Filled field by field: aggregates built inside coroutines lose members on GCC 12.
av::SfuSource sourceOf(const SfuLiveTrack& live)
{
    av::SfuSource source;
    source.trackId = live.id();
    source.kind = live.kind();
    source.launch = live.launch();
    source.enabled = live.enabled();
    return source;
}

// A request the connection's end cut short answers as one a closed connection refuses.
template <typename T> QCoro::Task<T> closedIfGone(OwnedTask<T> step)
{
    return plainTaskOrThrow(std::move(step), SfuStateError(kClosed));
}

} // namespace

// One pending waitConnected call. It is held by shared_ptr because the waiter list, the timeout
// handler and the waiting coroutine all refer to it, and any of them may let go first.
struct WebrtcSfuPeerConnection::StateWaiter {
    Pending<bool> settled;
};

// Only stores its inputs; the connection itself is made later by connection(). The clock is kept
// by reference and must outlive this object.
WebrtcSfuPeerConnection::WebrtcSfuPeerConnection(IceServerSource iceServers, SfuTrackLookup lookup,
    Clock& clock, qint64 gatherCapMs, Maker maker, QObject* parent)
    : SfuPeerConnection(parent)
    , m_iceServers(std::move(iceServers))
    , m_lookup(std::move(lookup))
    , m_clock(clock)
    , m_gatherCapMs(gatherCapMs)
    , m_maker(std::move(maker))
{
    // An empty maker falls back to the process's backend, which is looked up when a connection is
    // made and not here.
    if (!m_maker) {
        m_maker = [](const av::RtcConfig& config, QString& error) {
            return av::sfuRtcBackend().createSfuConnection(config, error);
        };
    }
}

WebrtcSfuPeerConnection::~WebrtcSfuPeerConnection() = default;

// Belongs directly after a wait on the stack and before the raw connection pointer is used again,
// because close() destroys the object behind that pointer.
void WebrtcSfuPeerConnection::checkAnswered() const
{
    // Closed while the stack worked: whatever it answered, the request ends as closed.
    if (m_closed) {
        throw SfuStateError(kClosed);
    }
}

std::optional<double> WebrtcSfuPeerConnection::parseLevel(const QVariantMap& values)
{
    QVariant raw = values.value(QStringLiteral("audioLevel"));
    // The second spelling is tried only when the first is absent or null. An "audioLevel" that is
    // present but unreadable gives none, without a fallback.
    if (!raw.isValid() || raw.isNull()) {
        raw = values.value(QStringLiteral("audio_level"));
    }
    const auto level = finiteNumber(raw);
    // Out-of-range levels are dropped, not clamped: 1.2 gives none, while 0 and 1 are both
    // accepted.
    if (!level || *level < 0 || *level > 1) {
        return std::nullopt;
    }
    return level;
}

std::optional<qint64> WebrtcSfuPeerConnection::parseCounter(const QVariantMap& values)
{
    // The order is the preference, and presence decides, not size: "framesDecoded" of 0 is
    // returned as 0 even if "bytesReceived" is 5000. With only "framesReceived" at 12.5 the result
    // is 13.
    for (const char* key :
        { "framesDecoded", "framesReceived", "bytesReceived", "packetsReceived" }) {
        if (const auto n = finiteNumber(values.value(QString::fromLatin1(key)))) {
            return static_cast<qint64>(std::round(*n)); // halves away from zero
        }
    }
    return std::nullopt;
}

QString WebrtcSfuPeerConnection::kindOf(const QVariantMap& values)
{
    const QVariant kind = values.value(QStringLiteral("kind"));
    if (kind.isValid() && !kind.isNull()) {
        return kind.toString();
    }
    return values.value(QStringLiteral("mediaType")).toString();
}

// Takes each state the stack reports, signals a fresh failure and wakes the waitConnected calls
// once the state is a settled one.
void WebrtcSfuPeerConnection::onState(State state)
{
    // Compared with the previous state before that is overwritten, so Failed reported twice in a
    // row emits connectionFailed once.
    const bool failedNow = state == State::Failed && m_lastState != State::Failed;
    m_lastState = state;
    if (failedNow && !m_closed) {
        Q_EMIT connectionFailed();
    }
    if (state != State::Connected && state != State::Failed && state != State::Closed) {
        return;
    }
    // The list is emptied before anyone is woken, so a waiter that resumes and touches
    // m_stateWaiters cannot disturb this loop. The true only means "settled": Failed resolves it
    // too, and settledConnected then reads m_lastState for the outcome.
    const auto waiters = std::exchange(m_stateWaiters, {});
    for (const auto& w : waiters) {
        w->settled.resolve(true);
    }
}

// Returns the session's connection, making it on the first call. The pointer stays owned by m_rtc
// and is valid only until close().
OwnedTask<av::SfuRtcConnection*> WebrtcSfuPeerConnection::connection()
{
    if (m_rtc) {
        co_return m_rtc.get();
    }
    if (m_closed) {
        throw SfuStateError(kClosed);
    }
    const QJsonArray servers = co_await m_iceServers();
    // Fetching the servers suspends, and waitConnected may overlap with an exchange step.
    // Whichever resumes second must take the connection already made instead of replacing it.
    if (m_rtc) {
        co_return m_rtc.get();
    }
    av::RtcConfig config;
    config.iceServers = av::rtcIceServers(servers);
    av::MadeConnection<av::SfuRtcConnection> made
        = av::makeConnection<av::SfuRtcConnection>(m_maker, config);
    if (!made.connection) {
        throw SfuStateError(
            QStringLiteral("建连接失败（ICE 服务器地址可能不合法）：") + made.error);
    }
    // A close() during the fetch found no m_rtc to destroy. Throwing here drops the new connection
    // with `made`, before it is ever stored.
    if (m_closed) {
        throw SfuStateError(kClosed);
    }
    av::SfuRtcConnection::Listener listener;
    listener.gathering = boundTo(this, [this](bool complete) {
        // The flag is recorded even while no barrier exists, since the barrier asks for it through
        // its own callback.
        m_gatheringComplete = complete;
        if (complete && m_gathering) {
            m_gathering->complete();
        }
    });
    listener.state = boundTo(this, [this](State state) { onState(state); });
    listener.track = boundTo(this, [this](const av::RtcTrack& track) {
        if (m_closed) {
            return;
        }
        // A track without a stream of its own is wrapped in one named after it.
        const QString stream = track.streamIds.isEmpty() ? QStringLiteral("sfu-") + track.id
                                                         : track.streamIds.constFirst();
        Q_EMIT incomingTrack({ track.mid, track.kind, stream });
    });
    made.connection->setListener(std::move(listener));
    made.connection->setAudioSink(audio::playbackSink());
    m_gathering = std::make_unique<IceGatherBarrier>(
        m_clock, m_gatherCapMs, [this] { return m_gatheringComplete; });
    // Stored only after the listener, audio sink and barrier are in place, because callers use
    // m_gathering without a null check once connection() has returned. Video sinks set earlier are
    // then handed over.
    m_rtc = std::move(made.connection);
    m_videoSinks.handOn(*m_rtc);
    co_return m_rtc.get();
}

// Applies one description, local or remote, and turns the stack's error text into an exception; an
// empty text means success.
OwnedTask<> WebrtcSfuPeerConnection::setDescription(bool local, QString type, QString sdp)
{
    av::SfuRtcConnection* rtc = co_await connection();
    const QString error = co_await av::awaitSetDescription(*rtc, local, type, sdp);
    checkAnswered();
    if (!error.isEmpty()) {
        throw SfuStateError(error);
    }
}

// The handlers capture the track's id and not the track, so they do not keep it alive. With `this`
// as context, Qt drops them when either object is destroyed. The track's present mute state is not
// applied here; it travels in sourceOf.
void WebrtcSfuPeerConnection::follow(const SfuLiveTrack& live)
{
    // Mute follows the live track on this connection, and a stopped track sends nothing.
    connect(&live, &SfuLiveTrack::enabledChanged, this, [this, id = live.id()](bool enabled) {
        if (m_rtc) {
            m_rtc->setSourceEnabled(id, enabled);
        }
    });
    connect(&live, &SfuLiveTrack::stopped, this, [this, id = live.id()] {
        if (m_rtc) {
            m_rtc->setSourceEnabled(id, false);
        }
    });
}

// Must run before the local description is set: afterwards the test would no longer see a first
// description, and a late reset could erase a completion already reported.
void WebrtcSfuPeerConnection::expectGathering(const av::SfuRtcConnection& rtc)
{
    // Only a first description opens the transport (max-bundle): later ones go over the one
    // that stands, gather nothing and hear of no new gathering, so they wait for nothing more
    // than the first gathering did.
    if (rtc.localDescription().isEmpty()) {
        m_gatheringComplete = false;
    }
}

// Finds the transceiver whose sender carries the track now behind this name. Empty when there is
// no such track, no connection or no match.
QString WebrtcSfuPeerConnection::midOfTrack(const QString& name) const
{
    const std::shared_ptr<SfuLiveTrack> track = m_lookup ? m_lookup(name) : nullptr;
    if (!track || !m_rtc) {
        return {};
    }
    for (const av::RtcTransceiver& t : m_rtc->transceivers(nullptr)) {
        if (t.senderTrackId == track->id()) {
            return t.mid;
        }
    }
    return {};
}

// Makes and applies a new local offer for publish and closeMids. Entries pair a name with its mid;
// an empty mid is looked up after the offer is applied.
OwnedTask<SfuPreparedSdp> WebrtcSfuPeerConnection::swapOffer(QList<QPair<QString, QString>> entries)
{
    av::SfuRtcConnection* rtc = co_await connection();
    const av::RtcDescription offer = co_await av::awaitDescription(*rtc, true);
    checkAnswered();
    if (!offer.error.isEmpty()) {
        throw SfuStateError(offer.error);
    }
    expectGathering(*rtc);
    co_await setDescription(true, QStringLiteral("offer"), offer.sdp);
    co_await m_gathering->wait();
    // Read back: the local description now holds the candidates gathered.
    QString sdp = m_rtc ? m_rtc->localDescription() : QString();
    if (sdp.isEmpty()) {
        sdp = offer.sdp;
    }
    if (sdp.isEmpty()) {
        throw SfuStateError(QStringLiteral("本机 offer 是空的"));
    }
    SfuPreparedSdp prepared;
    prepared.sdp = av::withoutUnusableCandidates(sdp);
    for (const auto& [name, mid] : entries) {
        prepared.trackMids.append({ name, mid.isEmpty() ? midOfTrack(name) : mid });
    }
    co_return prepared;
}

QCoro::Task<SfuPreparedSdp> WebrtcSfuPeerConnection::preparePublish(QList<SfuLocalTrack> tracks)
{
    return closedIfGone(publish(std::move(tracks)));
}

// Adds a send-only transceiver per usable track, then makes one offer for them all. Repeated names
// count once, and missing or stopped tracks are logged and skipped; if none remain, the offer is
// still made with no track mids.
OwnedTask<SfuPreparedSdp> WebrtcSfuPeerConnection::publish(QList<SfuLocalTrack> tracks)
{
    av::SfuRtcConnection* rtc = co_await connection();
    QList<QPair<QString, QString>> entries;
    QStringList handled;
    for (const SfuLocalTrack& t : tracks) {
        if (handled.contains(t.name)) {
            continue;
        }
        handled << t.name;
        const std::shared_ptr<SfuLiveTrack> live = m_lookup ? m_lookup(t.name) : nullptr;
        if (!live || live->isStopped()) {
            sfuLog(QStringLiteral("本机没有 ") + t.name + QStringLiteral(" 这条轨道，跳过"));
            continue;
        }
        const av::SfuSource source = sourceOf(*live);
        QString error;
        const int index = rtc->addSendOnly(source, &error);
        if (index < 0) {
            throw SfuStateError(error);
        }
        follow(*live);
        // No offer covers this transceiver yet, so its mid may still be empty; swapOffer fills it
        // in.
        entries.append({ t.name, rtc->transceivers(nullptr).value(index).mid });
    }
    SfuPreparedSdp prepared = co_await swapOffer(entries);
    for (const auto& entry : std::as_const(prepared.trackMids)) {
        // Keeps one entry per name: with ("mic", "0") recorded, publishing "mic" again on mid "2"
        // leaves only ("mic", "2"). This happens after swapOffer, so a failed offer leaves the
        // record as it was.
        m_published.removeIf([&](const auto& p) { return p.first == entry.first; });
        m_published.append(entry);
    }
    co_return prepared;
}

QCoro::Task<> WebrtcSfuPeerConnection::applyAnswer(QString sdp)
{
    return closedIfGone(setDescription(false, QStringLiteral("answer"), std::move(sdp)));
}

QCoro::Task<QString> WebrtcSfuPeerConnection::answerSfuOffer(QString sdp)
{
    return closedIfGone(answerOffer(std::move(sdp)));
}

// The remote offer has to be applied before an answer can be created, and the answer applied
// locally before its candidates are gathered.
OwnedTask<QString> WebrtcSfuPeerConnection::answerOffer(QString sdp)
{
    av::SfuRtcConnection* rtc = co_await connection();
    co_await setDescription(false, QStringLiteral("offer"), sdp);
    const av::RtcDescription answer = co_await av::awaitDescription(*rtc, false);
    checkAnswered();
    if (!answer.error.isEmpty()) {
        throw SfuStateError(answer.error);
    }
    if (answer.sdp.isEmpty()) {
        throw SfuStateError(QStringLiteral("本机 answer 是空的"));
    }
    expectGathering(*rtc);
    co_await setDescription(true, QStringLiteral("answer"), answer.sdp);
    co_await m_gathering->wait();
    // Like an offer, the answer leaves with the candidates it gathered.
    QString local = m_rtc ? m_rtc->localDescription() : QString();
    if (local.isEmpty()) {
        local = answer.sdp;
    }
    co_return av::withoutUnusableCandidates(local);
}

QCoro::Task<bool> WebrtcSfuPeerConnection::waitConnected(qint64 timeoutMs)
{
    // A connection gone while its state was awaited never connected.
    return plainTask(settledConnected(timeoutMs), false);
}

OwnedTask<bool> WebrtcSfuPeerConnection::settledConnected(qint64 timeoutMs)
{
    av::SfuRtcConnection* rtc = co_await connection();
    // Asks the connection itself, as m_lastState holds only what the listener has reported so far.
    if (rtc->state() == State::Connected) {
        co_return true;
    }
    try {
        auto waiter = std::make_shared<StateWaiter>();
        m_stateWaiters.append(waiter);
        std::unique_ptr<ClockTimer> limit = m_clock.createTimer();
        limit->setSingleShot(true);
        QObject::connect(limit.get(), &ClockTimer::timeout, limit.get(),
            [waiter] { waiter->settled.resolve(false); });
        limit->start(timeoutMs);
        const Pending<bool> settled = waiter->settled;
        co_await settled;
        limit->stop();
        // onState and close() empty the list themselves; after a timeout the waiter is still in it
        // and has to be taken out here.
        m_stateWaiters.removeAll(waiter);
    } catch (const std::exception& e) {
        sfuLog(QStringLiteral("等 ICE 连通时出错：") + QString::fromUtf8(e.what()));
        co_return false;
    }
    // The state decides, not the resolved value: Failed wakes the waiter with true, yet the result
    // is false. After close() m_lastState is empty, which also compares unequal.
    co_return m_lastState == State::Connected;
}

QCoro::Task<std::optional<SfuPreparedSdp>> WebrtcSfuPeerConnection::prepareClose(QStringList mids)
{
    return closedIfGone(closeMids(std::move(mids)));
}

OwnedTask<std::optional<SfuPreparedSdp>> WebrtcSfuPeerConnection::closeMids(QStringList mids)
{
    av::SfuRtcConnection* rtc = co_await connection();
    int stopped = 0;
    for (const av::RtcTransceiver& t : rtc->transceivers(nullptr)) {
        // Transceivers already inactive are not counted. Closing "1" and "2" when "2" is inactive
        // stops one and makes an offer; closing "2" alone stops none and returns nullopt, so
        // nothing is renegotiated.
        if (!t.mid.isEmpty() && mids.contains(t.mid) && t.direction != u"inactive"
            && rtc->stop(t.mid)) {
            ++stopped;
        }
    }
    if (stopped == 0) {
        co_return std::nullopt;
    }
    m_published.removeIf([&](const auto& p) { return mids.contains(p.second); });
    SfuPreparedSdp prepared = co_await swapOffer({});
    co_return prepared;
}

QCoro::Task<bool> WebrtcSfuPeerConnection::replaceTrackByName(QString name)
{
    return closedIfGone(replaceTrack(std::move(name)));
}

// Puts the track now behind a name on the transceiver that name was published on. False means
// there is no live track, no recorded mid or no such transceiver; true also covers a sender that
// already carries this track.
OwnedTask<bool> WebrtcSfuPeerConnection::replaceTrack(QString name)
{
    av::SfuRtcConnection* rtc = co_await connection();
    const std::shared_ptr<SfuLiveTrack> live = m_lookup ? m_lookup(name) : nullptr;
    if (!live || live->isStopped()) {
        sfuLog(QStringLiteral("本机没有 ") + name + QStringLiteral(" 这条轨（换轨跳过）"));
        co_return false;
    }
    QString mid;
    for (const auto& [n, m] : std::as_const(m_published)) {
        if (n == name) {
            mid = m;
        }
    }
    if (mid.isEmpty()) {
        co_return false;
    }
    std::optional<av::RtcTransceiver> found;
    for (const av::RtcTransceiver& t : rtc->transceivers(nullptr)) {
        if (t.mid == mid) {
            found = t;
        }
    }
    if (!found) {
        co_return false;
    }
    if (found->senderTrackId != live->id()) {
        const av::SfuSource source = sourceOf(*live);
        // The mid stays the same, so m_published needs no change and no description is exchanged.
        const QString error = rtc->replaceSource(mid, source);
        if (!error.isEmpty()) {
            throw SfuStateError(error);
        }
        follow(*live);
        sfuLog(name + QStringLiteral(" 已换到重建后的新轨（mid=") + mid
            + QStringLiteral("，连接没重谈）"));
    }
    co_return true;
}

// A read the connection's end cut short finds nothing.
QCoro::Task<QHash<QString, double>> WebrtcSfuPeerConnection::audioLevels()
{
    return plainTask(readAudioLevels(), QHash<QString, double> {});
}

QCoro::Task<QHash<QString, qint64>> WebrtcSfuPeerConnection::inboundVideoCounters()
{
    return plainTask(readVideoCounters(), QHash<QString, qint64> {});
}

// Does not call connection(), so reading statistics never opens one. A failed read gives an empty
// result, not a partial one.
OwnedTask<QHash<QString, double>> WebrtcSfuPeerConnection::readAudioLevels()
{
    QHash<QString, double> levels;
    if (!m_rtc || m_closed) {
        co_return levels;
    }
    try {
        const QList<av::RtcStatsReport> reports = co_await av::awaitStats(*m_rtc);
        for (const av::RtcStatsReport& r : reports) {
            const QString mid = r.values.value(QStringLiteral("mid")).toString();
            // Only received audio with a mid counts, as the result is keyed by mid; a later report
            // for the same mid replaces the earlier one.
            if (r.type != u"inbound-rtp" || kindOf(r.values) != u"audio" || mid.isEmpty()) {
                continue;
            }
            if (const auto level = parseLevel(r.values)) {
                levels.insert(mid, *level);
            }
        }
    } catch (const std::exception& e) {
        sfuLog(QStringLiteral("读音频能量失败：") + QString::fromUtf8(e.what()));
        co_return QHash<QString, double> {};
    }
    co_return levels;
}

// Same path as readAudioLevels, for received video. The result does not say which counter was
// found, so 300 may be frames, bytes or packets: it can show progress, not an amount.
OwnedTask<QHash<QString, qint64>> WebrtcSfuPeerConnection::readVideoCounters()
{
    QHash<QString, qint64> counters;
    if (!m_rtc || m_closed) {
        co_return counters;
    }
    try {
        const QList<av::RtcStatsReport> reports = co_await av::awaitStats(*m_rtc);
        for (const av::RtcStatsReport& r : reports) {
            const QString mid = r.values.value(QStringLiteral("mid")).toString();
            if (r.type != u"inbound-rtp" || kindOf(r.values) != u"video" || mid.isEmpty()) {
                continue;
            }
            if (const auto counter = parseCounter(r.values)) {
                counters.insert(mid, *counter);
            }
        }
    } catch (const std::exception& e) {
        sfuLog(QStringLiteral("读视频收流计数失败：") + QString::fromUtf8(e.what()));
        co_return QHash<QString, qint64> {};
    }
    co_return counters;
}

void WebrtcSfuPeerConnection::setVideoSink(const QString& mid, QObject* sink)
{
    // The table is updated even before a connection exists; connection() hands its sinks on later.
    if (!m_videoSinks.set(mid, sink)) {
        return;
    }
    if (m_rtc) {
        m_rtc->setVideoSink(mid, sink);
    }
}

void WebrtcSfuPeerConnection::requestKeyFrame(const QString& mid)
{
    // Unlike a sink, a request made without a connection is dropped and not remembered.
    if (m_rtc && !m_closed) {
        m_rtc->requestKeyFrame(mid);
    }
}

// Ends the session without suspending. A second call finds no connection and no waiters, and does
// nothing more.
QCoro::Task<> WebrtcSfuPeerConnection::close()
{
    m_videoSinks.clear();
    // Set before the teardown, so a failure or track reported while the pipeline stops emits no
    // signal. Moving m_rtc out also makes it null for anything that runs meanwhile.
    m_closed = true;
    std::unique_ptr<av::SfuRtcConnection> rtc = std::move(m_rtc);
    m_lastState.reset();
    try {
        rtc.reset(); // stops the pipeline and waits for its threads
    } catch (const std::exception& e) {
        sfuLog(QStringLiteral("关闭连接失败：") + QString::fromUtf8(e.what()));
    }
    const auto waiters = std::exchange(m_stateWaiters, {});
    for (const auto& w : waiters) {
        w->settled.resolve(false);
    }
    co_return;
}

} // namespace vt
