/*
 * Drives one av::RtcPeerConnection through a call. open fetches the ICE servers, creates the
 * connection and takes the devices; then either createOffer followed by applyAnswer, or
 * acceptOffer alone, settles the descriptions. Remote candidates wait in m_pending until the
 * remote description is set. Every teardown goes through dropConnection, which raises
 * m_generation; steps and listeners remember the number they began with and give up when it has
 * moved on. What the connection reports comes back through the callbacks the controller has set.
 */
#include "data/media/webrtc_call_media_engine.h"

#include "core/audio/audio_settings.h"
#include "core/audio/ice_candidates.h"
#include "core/audio/media_module.h"
#include "core/audio/rtc_ice_servers.h"
#include "core/audio/rtc_steps.h"
#include "core/config/settings.h"
#include "core/util/bound_call.h"
#include "core/util/log.h"
#include "core/util/plain_task.h"
#include "core/util/spawn.h"
#include "data/media/call_media_config.h"

#include <QCoroSignal>
#include <QJsonDocument>
#include <QUuid>
#include <QVideoSink>

namespace vt {

namespace {

const QString kNoConnection = QStringLiteral("PeerConnection 还没建立");
const QString kEndedWhileOpening = QStringLiteral("取流途中通话已结束");
// Each of these three heads the failure of one negotiation step, both when the step fails itself
// and when closedIfGone finds it cut short.
const QString kOfferFailed = QStringLiteral("创建 offer 失败");
const QString kAcceptFailed = QStringLiteral("响应 offer 失败");
const QString kAnswerFailed = QStringLiteral("设置对方 answer 失败");

void logLine(const QString& text)
{
    log::line(QStringLiteral("[通话] ") + text);
}

QString textOf(const std::exception& e)
{
    if (const auto* media = dynamic_cast<const CallMediaException*>(&e)) {
        return media->toString();
    }
    return QString::fromUtf8(e.what());
}

// A step the engine's end cut short fails as one whose connection closed under it.
template <typename T> QCoro::Task<T> closedIfGone(OwnedTask<T> step, const QString& failed)
{
    return plainTaskOrThrow(std::move(step), CallMediaException(failed, QStringLiteral("closed")));
}

} // namespace

// A track that names a stream is always adopted. Without one, only a video track is used, and only
// while the remote stream has no video: a lone audio track is ignored.
RemoteStreamAction chooseRemoteStreamAction(
    bool remoteHasVideo, bool eventHasStreams, const QString& kind)
{
    if (eventHasStreams) {
        return RemoteStreamAction::adoptProvided;
    }
    if (kind == u"video" && !remoteHasVideo) {
        return RemoteStreamAction::wrapTrack;
    }
    return RemoteStreamAction::ignore;
}

// Without a given reader the shared backend is used. The reader is called at the point of use, so
// building the engine does not yet ask for the backend.
WebrtcCallMediaEngine::WebrtcCallMediaEngine(IceReader baseIceServers, TurnReader turnIceServers,
    av::RtcDevices devices, BackendReader backend, QObject* parent)
    : CallMediaEngine(parent)
    , m_base(std::move(baseIceServers))
    , m_turn(std::move(turnIceServers))
    , m_devices(std::move(devices))
    , m_backend(backend ? std::move(backend)
                        : BackendReader([]() -> av::RtcBackend& { return av::rtcBackend(); }))
{
}

WebrtcCallMediaEngine::~WebrtcCallMediaEngine()
{
    // Done in the body, while all members are still alive: the connection's listeners refer to
    // this object.
    m_pc.reset();
}

av::RtcDevices WebrtcCallMediaEngine::devicesFromSettings()
{
    av::RtcDevices devices;
    devices.audioSource = audio::sourceElement();
    devices.videoSource
        = setting("VANTORELL_VIDEO_SOURCE", QStringLiteral("autovideosrc")).trimmed();
    devices.systemSound = audio::systemSoundSource();
    // Silent playback goes before the configured sink, so VANTORELL_AUDIO_SINK has no effect while
    // it is on.
    devices.audioSink = audio::silentPlayback()
        ? QStringLiteral("fakesink")
        : setting("VANTORELL_AUDIO_SINK", QStringLiteral("autoaudiosink")).trimmed();
    return devices;
}

QCoro::Task<QJsonArray> WebrtcCallMediaEngine::resolveIceServers()
{
    const std::function<void(const std::exception&)> failed = [](const std::exception& e) {
        logLine(QStringLiteral("取 TURN 凭据失败（改用只有 STUN 的列表）：") + textOf(e));
    };
    // m_base is called for every open, so a new connection starts from the list valid at that
    // moment.
    co_return co_await av::iceServersWithTurn(m_base(), m_turn, failed);
}

// Only one open runs at a time. The first caller drives doOpen, callers arriving meanwhile wait
// for its RtcOpening and get the same result or the same exception, and with a connection in place
// the call returns at once. The `video` of a waiting caller plays no part.
QCoro::Task<> WebrtcCallMediaEngine::open(bool video)
{
    if (m_opening) {
        // Every caller waits for the one open in flight.
        std::shared_ptr<RtcOpening> opening = m_opening;
        // The local copy keeps the object alive after doOpen has cleared m_opening. `finished` is
        // tested first because waiting for a signal that was already emitted would never end.
        if (!opening->finished) {
            co_await qCoro(opening.get(), &RtcOpening::done);
        }
        if (opening->error) {
            std::rethrow_exception(opening->error);
        }
        co_return;
    }
    if (m_pc) {
        co_return;
    }
    auto opening = std::make_shared<RtcOpening>();
    // Set before doOpen starts, since doOpen clears it only when it still finds this same object
    // there.
    m_opening = opening;
    std::exception_ptr failure;
    try {
        // After this await only locals are used: if the engine's end cut the step short, its
        // members are gone.
        QCoro::Task<> opened
            = plainTaskOrThrow(doOpen(video, opening), CallMediaException(kEndedWhileOpening));
        co_await std::move(opened);
    } catch (...) {
        failure = std::current_exception();
    }
    // Every caller hears the end, also of an open that the engine's end cut short.
    opening->finish(failure);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

OwnedTask<> WebrtcCallMediaEngine::doOpen(bool video, std::shared_ptr<RtcOpening> opening)
{
    // Taken before the first await and compared after later ones. If it is 3 here and a close
    // makes m_generation 4 meanwhile, the connection being built is no longer wanted.
    const quint64 generation = m_generation;
    av::RtcPeerConnection* pc = nullptr;
    std::exception_ptr failure;
    try {
        const QJsonArray servers = co_await resolveIceServers();
        // From now on iceServersDescription shows this list instead of the base one.
        m_resolved = servers;
        // A close while the TURN list was awaited ends this open: no connection outlives it.
        if (m_generation != generation) {
            throw CallMediaException(kEndedWhileOpening);
        }
        const av::RtcConfig config { av::rtcIceServers(servers), m_relayOnly };
        const auto make = [this](const av::RtcConfig& c, QString& error) {
            return m_backend().createPeerConnection(c, m_devices, error);
        };
        av::MadeConnection<av::RtcPeerConnection> made
            = av::makeConnection<av::RtcPeerConnection>(make, config);
        // Refused servers get a message of their own. Any other failure is thrown as a
        // runtime_error, so that the second catch below can wrap it and classify its text.
        if (made.refusedServers) {
            throw CallMediaException(
                QStringLiteral("建连接失败（ICE 服务器地址可能不合法）"), made.error);
        }
        if (!made.connection) {
            throw std::runtime_error(made.error.toStdString());
        }
        pc = made.connection.get();
        m_pc = std::move(made.connection);
        // Listeners go on before the first media step, as an event raised earlier would reach no
        // handler.
        bind(*pc, generation);
        m_video = video;
        const std::function<void(av::RtcConnection::Done)> acquire
            = [pc, video](
                  av::RtcConnection::Done done) { pc->acquireLocalMedia(video, std::move(done)); };
        const QString acquired = co_await av::awaitDone(acquire);
        // The await may have let a close run, and even a new open after it, so both the number and
        // the pointer must still match before `pc` is used.
        if (m_generation != generation || m_pc.get() != pc) {
            // Cleared so that the cleanup below cannot take a newer connection for this one.
            pc = nullptr; // released by close
            throw CallMediaException(kEndedWhileOpening);
        }
        // The connection's steps report failure as a text; an empty one means success.
        if (!acquired.isEmpty()) {
            throw std::runtime_error(acquired.toStdString());
        }
        const QString added = pc->addLocalTracks();
        if (!added.isEmpty()) {
            throw std::runtime_error(added.toStdString());
        }
        // From here on the microphone and camera switches reach the tracks.
        m_localOpen = true;
        // Sinks may have been set before there was a connection; the remembered ones, possibly
        // null, are handed over now.
        m_pc->setRemoteVideoSink(m_remoteSink);
        m_pc->setLocalVideoSink(m_localSink);
        if (onLocalStream) {
            onLocalStream();
        }
    } catch (const CallMediaException&) {
        failure = std::current_exception();
    } catch (const std::exception& e) {
        // The kind comes from the error text: "Permission denied" in a video call is reported as
        // both, in an audio call as microphone.
        failure = std::make_exception_ptr(CallMediaException(QStringLiteral("打开本机媒体失败"),
            QString::fromUtf8(e.what()), classifyMediaFailure(QString::fromUtf8(e.what()), video)));
    }
    if (failure && pc && m_pc.get() == pc) {
        // Releasing the connection stops the acquired devices with it.
        dropConnection();
    }
    // Cleared before open wakes the waiting callers, so one that calls open again starts afresh
    // instead of joining the finished attempt.
    if (m_opening == opening) {
        m_opening.reset();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// The listeners keep their own copy of `generation`. After dropConnection the engine's number
// differs from it for good, even once a new connection exists.
void WebrtcCallMediaEngine::bind(av::RtcPeerConnection& pc, quint64 generation)
{
    // Events of a connection that a close has replaced meanwhile are dropped.
    const auto current = [this, generation] { return m_generation == generation; };
    av::RtcPeerConnection::Listener listener;
    listener.candidate
        = boundTo(this, [this, current](int index, const QString& mid, const QString& text) {
              if (current()) {
                  onLocalCandidate(index, mid, text);
              }
          });
    listener.state = boundTo(this, [this, current](av::RtcPeerConnection::State state) {
        if (current()) {
            onState(state);
        }
    });
    listener.track = boundTo(this, [this, current](const av::RtcTrack& track) {
        if (current()) {
            onRemoteTrack(track);
        }
    });
    pc.setListener(std::move(listener));
}

// The reference holds only until dropConnection runs. Coroutines that keep it must compare the
// generation after an await before using it again.
av::RtcPeerConnection& WebrtcCallMediaEngine::needConnection() const
{
    if (!m_pc) {
        throw CallMediaException(kNoConnection);
    }
    return *m_pc;
}

// Adds an audio line without a track to our offer, at most once per connection. It must run before
// the offer is created, or the line would not be part of it. Failure is only logged, and the offer
// goes ahead without the line.
void WebrtcCallMediaEngine::addSpareTransceiver()
{
    if (m_spareSender) {
        return;
    }
    QString sender;
    const QString error = m_pc->addSpareAudioTransceiver(&sender);
    if (!error.isEmpty()) {
        logLine(QStringLiteral("空音频轨没摆上（共享声音会退成替换麦克风）：") + error);
        return;
    }
    m_spareSender = sender;
    logLine(QStringLiteral("摆了一条空音频轨（共享电脑声音以后走它）"));
}

// The answering side's counterpart of addSpareTransceiver: it needs the peer's offer to be set and
// must run before the answer is created. An empty error with a false result means that the offer
// had no such line, which is no failure of the call.
void WebrtcCallMediaEngine::adoptSpareAudio()
{
    if (m_spareSender) {
        return;
    }
    QString sender;
    QString error;
    if (m_pc->adoptSpareAudio(&sender, &error)) {
        m_spareSender = sender;
        logLine(QStringLiteral("接下了对面那条空音频轨（共享电脑声音走它）"));
    } else if (!error.isEmpty()) {
        logLine(QStringLiteral("接那条空音频轨失败（共享声音会退成替换麦克风）：") + error);
    } else {
        logLine(
            QStringLiteral("对面 offer 里没有空音频轨（对面版本旧？共享声音会退成替换麦克风）"));
    }
}

QCoro::Task<QString> WebrtcCallMediaEngine::createOffer(bool video)
{
    // Nothing depends on it here: doOpen has already added the local tracks.
    Q_UNUSED(video);
    return closedIfGone(makeOffer(), kOfferFailed);
}

// Creates the offer, sets it as the local description and returns its text. needConnection stands
// outside the try, so its message reaches the caller unwrapped.
OwnedTask<QString> WebrtcCallMediaEngine::makeOffer()
{
    av::RtcPeerConnection& pc = needConnection();
    const quint64 generation = m_generation;
    try {
        addSpareTransceiver();
        const av::RtcDescription offer = co_await av::awaitDescription(pc, true);
        // A close during the await counts as an error with the text "closed", even if a
        // description came back.
        if (!offer.error.isEmpty() || m_generation != generation) {
            throw std::runtime_error(
                (offer.error.isEmpty() ? QStringLiteral("closed") : offer.error).toStdString());
        }
        const QString set
            = co_await av::awaitSetDescription(pc, true, QStringLiteral("offer"), offer.sdp);
        if (!set.isEmpty()) {
            throw std::runtime_error(set.toStdString());
        }
        if (offer.sdp.isEmpty()) {
            throw CallMediaException(QStringLiteral("本机 offer 是空的"));
        }
        logLine(QStringLiteral("本机 offer：") + describeSdpDirections(offer.sdp));
        co_return offer.sdp;
    } catch (const CallMediaException&) {
        throw;
    } catch (const std::exception& e) {
        // The original text becomes the cause, as in "CallMediaException(创建 offer 失败: closed)".
        throw CallMediaException(kOfferFailed, QString::fromUtf8(e.what()));
    }
}

QCoro::Task<QString> WebrtcCallMediaEngine::acceptOffer(QString sdp, bool video)
{
    Q_UNUSED(video);
    return closedIfGone(answerOffer(std::move(sdp)), kAcceptFailed);
}

// The order matters: the peer's offer is set first, then the waiting candidates are added, the
// spare audio line is taken over, and only then is the answer created and set locally.
OwnedTask<QString> WebrtcCallMediaEngine::answerOffer(QString sdp)
{
    av::RtcPeerConnection& pc = needConnection();
    const quint64 generation = m_generation;
    try {
        const QString remote
            = co_await av::awaitSetDescription(pc, false, QStringLiteral("offer"), sdp);
        if (!remote.isEmpty() || m_generation != generation) {
            throw std::runtime_error(
                (remote.isEmpty() ? QStringLiteral("closed") : remote).toStdString());
        }
        // Set before the queue is emptied: a candidate that arrives during the next await then
        // goes straight to the connection rather than into a list already worked through.
        m_remoteSet = true;
        co_await addPendingCandidates();
        // adoptSpareAudio uses m_pc without a check, and a close during the await would have left
        // it null.
        if (m_generation != generation) {
            throw std::runtime_error("closed");
        }
        adoptSpareAudio();
        const av::RtcDescription answer = co_await av::awaitDescription(pc, false);
        if (!answer.error.isEmpty() || m_generation != generation) {
            throw std::runtime_error(
                (answer.error.isEmpty() ? QStringLiteral("closed") : answer.error).toStdString());
        }
        const QString set
            = co_await av::awaitSetDescription(pc, true, QStringLiteral("answer"), answer.sdp);
        if (!set.isEmpty()) {
            throw std::runtime_error(set.toStdString());
        }
        if (answer.sdp.isEmpty()) {
            throw CallMediaException(QStringLiteral("本机 answer 是空的"));
        }
        logLine(QStringLiteral("本机 answer：") + describeSdpDirections(answer.sdp));
        co_return answer.sdp;
    } catch (const CallMediaException&) {
        throw;
    } catch (const std::exception& e) {
        throw CallMediaException(kAcceptFailed, QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> WebrtcCallMediaEngine::applyAnswer(QString sdp)
{
    return closedIfGone(takeAnswer(std::move(sdp)), kAnswerFailed);
}

// Completes the offering side. Unlike the offer and answer steps it wraps a CallMediaException
// too, using its text as the cause.
OwnedTask<> WebrtcCallMediaEngine::takeAnswer(QString sdp)
{
    av::RtcPeerConnection& pc = needConnection();
    const quint64 generation = m_generation;
    try {
        const QString set
            = co_await av::awaitSetDescription(pc, false, QStringLiteral("answer"), sdp);
        if (!set.isEmpty() || m_generation != generation) {
            throw std::runtime_error(
                (set.isEmpty() ? QStringLiteral("closed") : set).toStdString());
        }
        m_remoteSet = true;
        logLine(QStringLiteral("对方 answer：") + describeSdpDirections(sdp));
        logSenders(QStringLiteral("正式协商后"));
        co_await addPendingCandidates();
    } catch (const std::exception& e) {
        throw CallMediaException(kAnswerFailed, textOf(e));
    }
}

// Without a connection, or with an empty or missing candidate text, the call does nothing. A
// wrongly typed sdpMid or sdpMLineIndex throws, while null or absent ones are accepted.
QCoro::Task<> WebrtcCallMediaEngine::addIceCandidate(QJsonObject candidate)
{
    if (!m_pc) {
        co_return;
    }
    const QJsonObject c = pickIceCandidateFields(candidate);
    const QJsonValue text = c.value(u"candidate");
    if (!text.isString() || text.toString().isEmpty()) {
        co_return;
    }
    const QJsonValue mid = c.value(u"sdpMid");
    const QJsonValue index = c.value(u"sdpMLineIndex");
    // JSON has only one number type: 1.0 equals its integer form and passes, 1.5 does not.
    const bool indexIsInt = index.isDouble() && index.toDouble() == double(index.toInteger());
    if (!(mid.isUndefined() || mid.isNull() || mid.isString())
        || !(index.isUndefined() || index.isNull() || indexIsInt)) {
        throw std::invalid_argument("ICE candidate: sdpMid must be a text and sdpMLineIndex an "
                                    "integer");
    }
    if (m_remoteSet) {
        co_await addCandidateNow(c);
    } else {
        // The connection takes candidates only after the remote description; answerOffer or
        // takeAnswer adds these later, and dropConnection discards them.
        m_pending << c;
    }
}

QCoro::Task<> WebrtcCallMediaEngine::addCandidateNow(QJsonObject candidate)
{
    if (!m_pc) {
        co_return;
    }
    av::RtcPeerConnection* pc = m_pc.get();
    // A missing or null index means the first media section.
    const int index = candidate.value(u"sdpMLineIndex").toInt(0);
    const QString line = candidate.value(u"candidate").toString();
    const std::function<void(av::RtcConnection::Done)> add
        = [pc, index, line](
              av::RtcConnection::Done done) { pc->addIceCandidate(index, line, std::move(done)); };
    const QString added = co_await av::awaitDone(add);
    // A failed candidate is logged and does not stop the others; "closed" just means the call
    // ended meanwhile and is not worth a line.
    if (!added.isEmpty() && added != u"closed") {
        logLine(QStringLiteral("加 ICE 候选失败：") + added);
    }
}

OwnedTask<> WebrtcCallMediaEngine::addPendingCandidates()
{
    if (!m_pc || m_pending.isEmpty()) {
        co_return;
    }
    // Works on a copy, because during the awaits addIceCandidate may run or a close may clear the
    // member. After a close the remaining rounds do nothing, as addCandidateNow checks m_pc.
    const QList<QJsonObject> pending = m_pending;
    m_pending.clear();
    for (const QJsonObject& c : pending) {
        co_await addCandidateNow(c);
    }
}

void WebrtcCallMediaEngine::onLocalCandidate(
    int mLineIndex, const QString& mid, const QString& candidate)
{
    if (candidate.isEmpty() || !onIceCandidate || !av::usableCandidate(candidate)) {
        return;
    }
    QJsonObject c { { QStringLiteral("candidate"), candidate },
        { QStringLiteral("sdpMLineIndex"), mLineIndex } };
    // An empty mid is sent as JSON null, which addIceCandidate accepts on the receiving side.
    c.insert(QStringLiteral("sdpMid"), mid.isEmpty() ? QJsonValue() : QJsonValue(mid));
    onIceCandidate(c);
}

void WebrtcCallMediaEngine::onRemoteTrack(const av::RtcTrack& track)
{
    logLine(QStringLiteral("远端轨到了：kind=%1 id=%2 streams=%3")
                .arg(track.kind, track.id,
                    track.streamIds.isEmpty() ? QStringLiteral("（没有 stream）")
                                              : track.streamIds.join(QStringLiteral(" / "))));
    m_remoteAudioTracks += track.kind == u"audio" ? 1 : 0;
    switch (chooseRemoteStreamAction(
        m_remote && m_remote->hasVideo(), !track.streamIds.isEmpty(), track.kind)) {
    case RemoteStreamAction::adoptProvided: {
        const QString id = track.streamIds.constFirst();
        // Tracks of one stream are gathered: audio and then video with the same id leave one
        // stream with two kinds and call onRemoteStream twice. A different id replaces the stream.
        if (!m_remote || m_remote->id != id) {
            m_remote = RemoteStream { id, {} };
        }
        m_remote->kinds << track.kind;
        if (onRemoteStream) {
            onRemoteStream();
        }
        break;
    }
    case RemoteStreamAction::wrapTrack:
        // The track has no stream, so it gets one with a random id, replacing an earlier stream,
        // which had no video.
        m_remote
            = RemoteStream { QUuid::createUuid().toString(QUuid::WithoutBraces), { track.kind } };
        if (onRemoteStream) {
            onRemoteStream();
        }
        break;
    case RemoteStreamAction::ignore:
        logLine(QStringLiteral("这一路远端轨不进画面（kind=%1，没有 stream）").arg(track.kind));
        break;
    }
}

void WebrtcCallMediaEngine::onState(av::RtcPeerConnection::State state)
{
    using State = av::RtcPeerConnection::State;
    // Other states, and these two while their callback is unset, pass without effect.
    if (state == State::Connected && onConnected) {
        onConnected();
    } else if (state == State::Failed && onConnectionFailed) {
        onConnectionFailed(CallMediaException(QStringLiteral("ICE 连接失败（可能要 TURN）")));
    }
}

void WebrtcCallMediaEngine::logSenders(const QString& label) const
{
    if (!m_pc) {
        return;
    }
    QString error;
    const QList<av::RtcTransceiver> list = m_pc->transceivers(&error);
    if (!error.isEmpty()) {
        logLine(label + QStringLiteral(" 的发送端打不出来：") + error);
        return;
    }
    const QList<av::RtcLocalTrack> tracks = m_pc->localTracks();
    QStringList senders;
    for (const av::RtcTransceiver& t : list) {
        if (!t.senderHasTrack) {
            senders << QStringLiteral("空轨");
            continue;
        }
        // Transceivers do not say whether their track is enabled, so this is looked up among the
        // local tracks by kind. An active microphone and the spare line print as
        // "audio(enabled=true) + 空轨".
        bool enabled = true;
        for (const av::RtcLocalTrack& track : tracks) {
            if (track.kind == t.kind) {
                enabled = track.enabled;
            }
        }
        senders << QStringLiteral("%1(enabled=%2)")
                       .arg(t.kind, enabled ? QStringLiteral("true") : QStringLiteral("false"));
    }
    logLine(label + QStringLiteral(" 的发送端：")
        + (senders.isEmpty() ? QStringLiteral("（一个都没有）")
                             : senders.join(QStringLiteral(" + "))));
}

void WebrtcCallMediaEngine::setMicrophoneEnabled(bool enabled)
{
    // Before the local media are open this changes nothing, and the wish is not kept.
    if (m_pc && m_localOpen) {
        m_pc->setTrackEnabled(QStringLiteral("audio"), enabled);
    }
}

void WebrtcCallMediaEngine::setCameraEnabled(bool enabled)
{
    if (m_sharing) {
        // The shared picture runs on the video sender: the switch says only what the camera
        // does once the share stops.
        m_cameraEnabled = enabled;
        return;
    }
    if (m_pc && m_localOpen) {
        m_pc->setTrackEnabled(QStringLiteral("video"), enabled);
    }
}

bool WebrtcCallMediaEngine::hasLocalVideo() const
{
    // A shared screen is no camera picture.
    if (!m_pc || !m_localOpen || m_sharing) {
        return false;
    }
    for (const av::RtcLocalTrack& track : m_pc->localTracks()) {
        // A camera that is switched off does not count as local video.
        if (track.kind == u"video" && track.enabled) {
            return true;
        }
    }
    return false;
}

QCoro::Task<> WebrtcCallMediaEngine::toggleCamera()
{
    // A video call whose camera is switched off passes through m_video; only a call without any
    // camera throws.
    if (!hasLocalVideo() && !(m_pc && m_localOpen && m_video)) {
        throw CallMediaException(QStringLiteral("没有可切换的摄像头"));
    }
    // A desktop has one camera facing the user: nothing to switch to.
    co_return;
}

QCoro::Task<> WebrtcCallMediaEngine::setSpeakerEnabled(bool enabled)
{
    // The desktop has no loudspeaker routing.
    Q_UNUSED(enabled);
    co_return;
}

QCoro::Task<CallMediaSample> WebrtcCallMediaEngine::sampleStats()
{
    if (!m_pc) {
        co_return CallMediaSample {};
    }
    // Nothing of the engine is read after this await, only the reports it returned.
    const QList<av::RtcStatsReport> read = co_await av::awaitStats(*m_pc);
    QList<CallStatsReport> reports;
    for (const av::RtcStatsReport& r : read) {
        reports << CallStatsReport { r.id, r.type, QJsonObject::fromVariantMap(r.values) };
    }
    co_return parseCallMediaSample(reports);
}

// Resets everything tied to one connection. The number goes up first, so events still arriving
// during the teardown count as outdated. The sinks and the resolved server list stay, and the next
// doOpen hands the same sinks to its connection.
void WebrtcCallMediaEngine::dropConnection()
{
    ++m_generation;
    m_sharing = false;
    m_soundRoute = ScreenShareAudioRoute::off;
    m_watch.reset();
    m_remoteSet = false;
    m_pending.clear();
    m_localOpen = false;
    m_spareSender.reset();
    m_remote.reset();
    m_remoteAudioTracks = 0;
    // Stops the devices and the connection and waits for their threads.
    m_pc.reset();
}

QCoro::Task<> WebrtcCallMediaEngine::close()
{
    if (m_pc) {
        m_pc->releaseLocalMedia();
    }
    // Runs even without a connection: raising the number is what ends an open still waiting for
    // its server list. Calling close twice does no harm.
    dropConnection();
    co_return;
}

void WebrtcCallMediaEngine::setRemoteVideoSink(QVideoSink* sink)
{
    // Remembered as well as passed on, so that a sink set before open, or kept across a close,
    // reaches the next connection.
    m_remoteSink = sink;
    if (m_pc) {
        m_pc->setRemoteVideoSink(sink);
    }
}

void WebrtcCallMediaEngine::setLocalVideoSink(QVideoSink* sink)
{
    m_localSink = sink;
    if (m_pc) {
        m_pc->setLocalVideoSink(sink);
    }
}

qint64 WebrtcCallMediaEngine::remoteFramesDecoded() const
{
    return m_pc ? m_pc->remoteFramesDecoded() : 0;
}

QSize WebrtcCallMediaEngine::remoteFrameSize() const
{
    return m_pc ? m_pc->remoteFrameSize() : QSize();
}

int WebrtcCallMediaEngine::livePipelines() const
{
    try {
        return m_backend().livePipelines();
    } catch (const std::exception&) {
        // A backend that cannot be had runs no pipelines, so the count is 0 instead of an error.
        return 0;
    }
}

QStringList WebrtcCallMediaEngine::iceServersDescription() const
{
    // Until an open has resolved the servers the base list is described; afterwards the resolved
    // one, also once the call is closed.
    return describeIceServers(m_resolved ? *m_resolved : m_base());
}

} // namespace vt
