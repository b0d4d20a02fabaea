#include "domain/call/one_to_one_call_controller.h"

#include "core/audio/call_tones.h"
#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/next_emission.h"
#include "core/util/spawn.h"
#include "core/ws/ws_service.h"
#include "data/media/call_media_engine.h"
#include "data/media/call_video_negotiation.h"
#include "data/repo/call_repository.h"
#include "domain/call/call_ticker.h"

#include <QPointer>

namespace vt {

namespace {

const QString kTag = QStringLiteral("[通话]");
using Kind = CallEffect::Kind;

QString errorText(const std::exception& e)
{
    if (const auto* media = dynamic_cast<const CallMediaException*>(&e)) {
        return media->toString();
    }
    return QString::fromUtf8(e.what());
}

bool isHangupPost(const CallEffect& e)
{
    return e.kind == Kind::SendSignal && e.event() == u"hangup";
}

struct Race {
    bool done = false;
    std::exception_ptr error;
    CallPulse pulse;
};

QCoro::Task<> runRace(QCoro::Task<> task, std::shared_ptr<Race> race)
{
    try {
        co_await std::move(task);
    } catch (...) {
        race->error = std::current_exception();
    }
    race->done = true;
    race->pulse.fire();
}

} // namespace

OneToOneCallController::OneToOneCallController(
    CallControllerServices services, QString selfId, QObject* parent)
    : CallController(parent)
    , m_s(services)
    , m_machine(std::move(selfId))
    , m_recorder([&clock = services.clock]() { return clock.now(); })
    , m_ringTimer(services.clock.createTimer())
    , m_lockTimer(services.clock.createTimer())
    , m_secureTimer(services.clock.createTimer())
{
    m_ringTimer->setSingleShot(true);
    connect(m_ringTimer.get(), &ClockTimer::timeout, this, [this]() {
        if (!m_disposed) {
            spawn(this, dispatch(m_machine.ringTimeout()), kTag, QStringLiteral("响铃超时"));
        }
    });
    m_secureTimer->setSingleShot(true);
    connect(m_secureTimer.get(), &ClockTimer::timeout, this,
        &OneToOneCallController::secureDeadlinePassed);
    m_lockTimer->setSingleShot(true);
    connect(m_lockTimer.get(), &ClockTimer::timeout, this, [this]() {
        if (m_machine.lock().isLocked()) {
            log::line(QStringLiteral("[通话] 通话锁两分钟没有动静，已释放"));
            m_machine.releaseLock();
        }
    });

    CallMediaEngine& engine = m_s.engine;
    engine.onIceCandidate = [this](const QJsonObject& candidate) {
        if (m_disposed) {
            return;
        }
        m_recorder.localCandidate(candidate.value(u"candidate").toString());
        publishDiagnostics();
        spawn(this, dispatch(m_machine.localIceCandidate(candidate)), kTag);
    };
    engine.onConnected = [this]() {
        if (m_disposed) {
            return;
        }
        m_mediaConnected = true;
        m_secureTimer->stop();
        m_recorder.setConnected(true);
        publishDiagnostics();
        spawn(this, dispatch(m_machine.mediaConnected()), kTag);
    };
    engine.onConnectionFailed = [this](const CallMediaException& error) {
        onConnectionFailed(error, QStringLiteral("network.disconnect"));
    };
    engine.onLocalStream = [this]() {
        CallViewState next = m_view;
        next.hasLocalStream = true;
        publishView(next);
    };
    engine.onRemoteStream = [this]() {
        CallViewState next = m_view;
        next.hasRemoteStream = true;
        next.remoteBig = true;
        publishView(next);
    };
    connect(&engine, &CallMediaEngine::screenShareEnded, this, [this] { onScreenShareEnded(); });
}

OneToOneCallController::~OneToOneCallController()
{
    m_disposed = true;
    CallMediaEngine& engine = m_s.engine;
    engine.onIceCandidate = nullptr;
    engine.onConnected = nullptr;
    engine.onConnectionFailed = nullptr;
    engine.onLocalStream = nullptr;
    engine.onRemoteStream = nullptr;
    m_s.ticker.stop();
}

// --- Publishing ---------------------------------------------------------------------------

void OneToOneCallController::publishView(const CallViewState& next)
{
    if (m_disposed) {
        return;
    }
    const bool phaseMoved = next.session.phase != m_view.session.phase;
    const bool pipMoved = next.inPip != m_view.inPip;
    m_view = next;
    trackRecording(m_view.session);
    if (pipMoved) {
        record(m_view.inPip ? QStringLiteral("已缩成小窗") : QStringLiteral("已回到通话页"));
    }
    Q_EMIT viewStateChanged();
    if (phaseMoved) {
        Q_EMIT phaseChanged();
    }
}

void OneToOneCallController::publishSession(const CallSession& session)
{
    CallViewState next = m_view;
    next.session = session;
    if (session.isFree()) {
        next.canShareScreen = false;
        next.hasLocalStream = false;
        next.hasRemoteStream = false;
        next.remoteBig = false;
        next.screenSharing = false;
        next.peerVideo = true;
        next.cameraBlocked = false;
    }
    publishView(next);
}

void OneToOneCallController::trackRecording(const CallSession& session)
{
    const bool ringing
        = session.phase == CallPhase::outgoing || session.phase == CallPhase::incoming;
    if (!ringing || (m_recorder.hasRecord() && !m_recorder.isFinished())) {
        return;
    }
    m_recorder.begin(session.phase == CallPhase::outgoing, m_s.engine.iceServersDescription(),
        session.peerName.isEmpty() ? session.peerId : session.peerName, session.type == 1);
    m_callEnded = false;
    m_mediaConnected = false;
    m_offerSdp.clear();
    // Every new call starts with its microphone, camera and speaker on.
    m_view.microphoneEnabled = true;
    m_view.cameraEnabled = true;
    m_view.speakerEnabled = true;
    m_view.peerVideo = true;
    m_view.cameraBlocked = false;
    publishDiagnostics();
}

void OneToOneCallController::record(const QString& text)
{
    m_recorder.event(text);
    log::line(QStringLiteral("[通话·时间线] ") + text);
    publishDiagnostics();
}

void OneToOneCallController::publishDiagnostics()
{
    if (m_disposed) {
        return;
    }
    m_diagnostics = m_recorder.snapshot();
    Q_EMIT diagnosticsChanged();
}

void OneToOneCallController::toast(const QString& key)
{
    m_s.notices.toast(m_s.i18n.t(key));
}

void OneToOneCallController::settingsToast(const QString& key)
{
    // Opening the system's settings page of the application does nothing on the desktop.
    m_s.notices.toastWithAction(
        m_s.i18n.t(key), m_s.i18n.t(QStringLiteral("common.gotoAuth")), []() {});
}

// --- Dispatch -----------------------------------------------------------------------------

QCoro::Task<> OneToOneCallController::dispatch(CallOutcome outcome, bool awaitHangup)
{
    if (m_disposed) {
        co_return;
    }
    QPointer<OneToOneCallController> self(this);
    publishSession(outcome.session);
    syncRingTimer(outcome.session.phase);
    if (!m_machine.lock().isLocked()) {
        m_lockTimer->stop();
    }
    const QString callId = outcome.session.id;
    QList<CallEffect> hangups;
    for (CallEffect& effect : outcome.effects) {
        if (isHangupPost(effect)) {
            // The call ends here first; the peer is told after.
            hangups << effect;
            continue;
        }
        co_await apply(std::move(effect), callId);
        if (!self || m_disposed) {
            co_return;
        }
    }
    for (const CallEffect& post : hangups) {
        if (awaitHangup) {
            co_await sendSignal(post.request, callId);
            if (!self) {
                co_return;
            }
        } else {
            spawn(this, sendSignal(post.request, callId), kTag, QStringLiteral("挂断信令"));
        }
    }
}

QCoro::Task<> OneToOneCallController::apply(CallEffect effect, QString callId)
{
    switch (effect.kind) {
    case Kind::SendSignal:
        if (effect.event() == u"iceCandidate") {
            queueCandidate(effect.request, callId);
        } else {
            co_await sendSignal(effect.request, callId);
        }
        break;
    case Kind::ShowToast:
        toast(effect.key);
        break;
    case Kind::PlayRingtone:
        co_await m_s.tones.startRing();
        break;
    case Kind::StopRingtone:
        co_await m_s.tones.stopRing();
        break;
    case Kind::StartCallTimer:
        m_s.ticker.start([this]() { onTick(); });
        break;
    case Kind::StopCallTimer:
        m_s.ticker.stop();
        break;
    case Kind::RequestLocalMedia:
        record(QStringLiteral("取本机媒体（%1）")
                   .arg(effect.type == 1 ? QStringLiteral("视频") : QStringLiteral("语音")));
        co_await openMedia(effect.type == 1);
        break;
    case Kind::CreateOffer:
        record(QStringLiteral("生成 offer"));
        co_await createOffer();
        break;
    case Kind::AcceptRemoteOffer:
        record(QStringLiteral("准备响应对方 offer（%1 字节）").arg(effect.sdp.size()));
        co_await acceptRemoteOffer(effect.sdp);
        break;
    case Kind::ApplyRemoteAnswer:
        record(QStringLiteral("应用对方 answer（%1 字节）").arg(effect.sdp.size()));
        co_await applyRemoteAnswer(effect.sdp);
        break;
    case Kind::AddIceCandidate:
        m_recorder.remoteCandidate(effect.candidate.value(u"candidate").toString());
        publishDiagnostics();
        co_await m_s.engine.addIceCandidate(effect.candidate);
        break;
    case Kind::EndCall: {
        const CallSession& s = m_machine.session();
        record(QStringLiteral("通话结束：") + callEndCodeText(s.code));
        m_recorder.finish(s.callTime);
        publishDiagnostics();
        co_await endCall();
        break;
    }
    }
}

// --- Signals ------------------------------------------------------------------------------

QCoro::Task<> OneToOneCallController::sendSignal(QJsonObject request, QString callId)
{
    QPointer<OneToOneCallController> self(this);
    const QString event = request.value(u"event").toString();
    const bool busy = event == u"busy";
    m_recorder.signalSent(event);
    publishDiagnostics();
    QString failure;
    try {
        const QJsonObject reply = co_await m_s.repository.sendSignal(request);
        if (!self || busy) {
            co_return; // a busy reply's answer belongs to no call of ours
        }
        co_await dispatch(m_machine.signalAccepted(reply, callId));
        co_return;
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (!self) {
        co_return;
    }
    m_recorder.signalFailed(event, failure);
    publishDiagnostics();
    log::line(QStringLiteral("[通话] 信令发送失败：") + failure);
}

void OneToOneCallController::queueCandidate(QJsonObject request, QString callId)
{
    if (m_callEnded || m_disposed) {
        return;
    }
    m_candidates.append({ std::move(request), std::move(callId) });
    if (!m_candidatesRunning) {
        spawn(this, drainCandidates(), kTag, QStringLiteral("候选发送"));
    }
}

QCoro::Task<> OneToOneCallController::drainCandidates()
{
    QPointer<OneToOneCallController> self(this);
    m_candidatesRunning = true;
    while (self && !m_candidates.isEmpty()) {
        const auto [request, callId] = m_candidates.takeFirst();
        if (m_callEnded || m_disposed) {
            m_candidates.clear();
            break;
        }
        m_recorder.signalSent(QStringLiteral("iceCandidate"));
        publishDiagnostics();
        for (int attempt = 1; attempt <= 3; ++attempt) {
            QString failure;
            try {
                const QJsonObject reply = co_await m_s.repository.sendSignal(request);
                if (!self) {
                    co_return;
                }
                co_await dispatch(m_machine.signalAccepted(reply, callId));
                break;
            } catch (const std::exception& e) {
                failure = errorText(e);
            }
            if (!self) {
                co_return;
            }
            if (attempt < 3) {
                m_recorder.event(QStringLiteral("iceCandidate 第 %1 次未发出，重试：%2")
                                     .arg(attempt)
                                     .arg(failure));
                publishDiagnostics();
                if (m_callEnded || m_disposed) {
                    m_candidates.clear();
                    break;
                }
                continue;
            }
            m_recorder.signalFailed(QStringLiteral("iceCandidate"), failure);
            publishDiagnostics();
            log::line(QStringLiteral("[通话] iceCandidate 发送失败（已重试 3 次）：") + failure);
        }
    }
    if (self) {
        m_candidatesRunning = false;
    }
}

// --- Media --------------------------------------------------------------------------------

QCoro::Task<bool> OneToOneCallController::finishesWithin(QCoro::Task<> task, qint64 ms)
{
    auto race = std::make_shared<Race>();
    std::unique_ptr<ClockTimer> limit = m_s.clock.createTimer();
    limit->setSingleShot(true);
    connect(limit.get(), &ClockTimer::timeout, &race->pulse, &CallPulse::fire);
    limit->start(ms);
    auto running = runRace(std::move(task), race);
    if (!race->done) {
        co_await nextEmission(&race->pulse, &CallPulse::fired);
    }
    limit->stop();
    if (race->error) {
        std::rethrow_exception(race->error);
    }
    co_return race->done;
}

QCoro::Task<> OneToOneCallController::openMedia(bool video)
{
    QPointer<OneToOneCallController> self(this);
    QString failureText;
    CallMediaFailure failure = CallMediaFailure::unknown;
    try {
        const bool opened = co_await finishesWithin(m_s.engine.open(video), kOpenMediaTimeoutMs);
        if (!self || m_disposed) {
            co_return;
        }
        if (!opened) {
            throw CallMediaException(
                QStringLiteral("取本机媒体超时（设备没响应 / 被别的程序占着 / 采集通道没起来）"),
                {}, CallMediaFailure::timeout);
        }
        m_recorder.updateIceServers(m_s.engine.iceServersDescription());
        publishDiagnostics();
        // The tracks follow the switches of this call.
        m_s.engine.setMicrophoneEnabled(m_view.microphoneEnabled);
        m_s.engine.setCameraEnabled(m_view.cameraEnabled);
        CallViewState next = m_view;
        next.hasLocalStream = m_s.engine.hasLocalStream();
        next.canShareScreen = video && m_s.engine.supportsScreenShare();
        publishView(next);
        try {
            co_await m_s.engine.setSpeakerEnabled(true);
            if (!self) {
                co_return;
            }
            next = m_view;
            next.speakerEnabled = true;
            publishView(next);
        } catch (const std::exception& e) {
            log::line(QStringLiteral("[通话] 设置音频路由失败：") + errorText(e));
        }
        if (!self) {
            co_return;
        }
        if (m_machine.session().phase == CallPhase::outgoing) {
            m_dialTicks = 0;
            m_s.ticker.start([this]() { onTick(); });
        }
        co_await dispatch(m_machine.mediaReady());
        co_return;
    } catch (const CallMediaException& e) {
        failureText = e.toString();
        failure = e.failure();
    } catch (const std::exception& e) {
        failureText = QString::fromUtf8(e.what());
        failure = classifyMediaFailure(failureText, video);
    }
    if (!self || m_disposed) {
        co_return;
    }
    log::line(QStringLiteral("[通话] 取本机媒体失败：") + failureText);
    record(QStringLiteral("取本机媒体失败：") + failureText);
    co_await dispatch(m_machine.mediaFailed());
    if (!self) {
        co_return;
    }
    switch (failure) {
    case CallMediaFailure::microphone:
        settingsToast(QStringLiteral("call.micAuth"));
        break;
    case CallMediaFailure::camera:
        settingsToast(QStringLiteral("call.cameraAuth"));
        break;
    case CallMediaFailure::both:
        settingsToast(QStringLiteral("call.micCameraAuth"));
        break;
    case CallMediaFailure::device:
        toast(QStringLiteral("call.deviceMissing"));
        break;
    case CallMediaFailure::timeout:
        toast(QStringLiteral("call.mediaTimeout"));
        break;
    case CallMediaFailure::unknown:
        break;
    }
}

QCoro::Task<> OneToOneCallController::createOffer()
{
    QPointer<OneToOneCallController> self(this);
    QString failure;
    try {
        const QString sdp = co_await m_s.engine.createOffer(m_machine.session().type == 1);
        if (!self) {
            co_return;
        }
        m_offerSdp = sdp;
        co_await dispatch(m_machine.localOffer(sdp));
        co_return;
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (self) {
        co_await failNegotiation(QStringLiteral("创建 offer"), failure);
    }
}

QCoro::Task<> OneToOneCallController::acceptRemoteOffer(QString sdp)
{
    QPointer<OneToOneCallController> self(this);
    QString failure;
    m_offerSdp = sdp;
    try {
        const QString answer
            = co_await m_s.engine.acceptOffer(std::move(sdp), m_machine.session().type == 1);
        if (!self) {
            co_return;
        }
        settleVideo(answer, false);
        startSecureDeadline();
        co_await dispatch(m_machine.localAnswer(answer));
        co_return;
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (self) {
        co_await failNegotiation(QStringLiteral("响应 offer"), failure);
    }
}

QCoro::Task<> OneToOneCallController::failNegotiation(QString step, QString error)
{
    log::line(kTag + QLatin1Char(' ') + step + QStringLiteral("失败：") + error);
    if (m_machine.session().isActive()) {
        toast(QStringLiteral("message.checkWebtc"));
        co_await dispatch(m_machine.hangup());
    }
}

QCoro::Task<> OneToOneCallController::applyRemoteAnswer(QString sdp)
{
    QPointer<OneToOneCallController> self(this);
    // An answer that cannot be applied leaves the call connecting: the deadline ends it too.
    startSecureDeadline();
    try {
        co_await m_s.engine.applyAnswer(sdp);
        if (self && !m_disposed) {
            settleVideo(sdp, true);
        }
    } catch (const std::exception& e) {
        log::line(QStringLiteral("[通话] 设置远端 answer 失败：") + errorText(e));
    }
}

void OneToOneCallController::settleVideo(const QString& answer, bool weOffered)
{
    if (m_machine.session().type != 1 || !m_machine.session().isActive()) {
        return;
    }
    const CallVideoNegotiation video = readVideoNegotiation(m_offerSdp, answer, weOffered);
    if (!video.readable) {
        return;
    }
    CallViewState next = m_view;
    next.peerVideo = video.peerSends;
    if (!video.peerSends) {
        record(QStringLiteral("对方不发画面（只有声音），显示对方头像"));
    }
    // A video call offered without a picture section has no format for the camera either.
    if ((video.noCommonFormat || !video.video) && !m_view.cameraBlocked) {
        next.cameraBlocked = true;
        next.cameraEnabled = false;
        m_s.engine.setCameraEnabled(false);
        log::line(QStringLiteral("[通话] 摄像头画面发不出去：对方没有共同的视频格式"));
        record(QStringLiteral("摄像头画面没发出去：对方没有共同的视频格式"));
        toast(QStringLiteral("call.cameraNotSent"));
    }
    publishView(next);
}

void OneToOneCallController::startSecureDeadline()
{
    if (!m_mediaConnected && m_machine.session().isActive()) {
        m_secureTimer->start(kSecureDeadlineMs);
    }
}

void OneToOneCallController::secureDeadlinePassed()
{
    if (m_disposed || m_mediaConnected || !m_machine.session().isActive()) {
        return;
    }
    m_recorder.markNotSecured();
    onConnectionFailed(CallMediaException(QStringLiteral("连接没能安全建立（answer 之后 %1 秒内 "
                                                         "ICE/DTLS 没有连通）")
                                              .arg(kSecureDeadlineMs / 1000)),
        QStringLiteral("call.notSecured"));
}

void OneToOneCallController::onConnectionFailed(
    const CallMediaException& error, const QString& toastKey)
{
    if (m_disposed) {
        return;
    }
    m_recorder.setConnected(false);
    record(QStringLiteral("连接失败：") + error.toString());
    log::line(QStringLiteral("[通话] 连接失败：") + error.toString());
    m_secureTimer->stop();
    if (m_machine.session().isActive()) {
        toast(toastKey);
        spawn(this, dispatch(m_machine.hangup()), kTag);
    }
}

QCoro::Task<> OneToOneCallController::endCall()
{
    QPointer<OneToOneCallController> self(this);
    m_callEnded = true;
    m_s.ticker.stop();
    m_secureTimer->stop();
    if (m_sharing) {
        co_await stopScreenShare();
        if (!self) {
            co_return;
        }
    }
    co_await m_s.tones.stopRing();
    if (!self) {
        co_return;
    }
    spawn(this, m_s.tones.playHangup(), kTag, QStringLiteral("挂断音"));
    // The devices go with the call, not with the page that shows it.
    co_await m_s.engine.close();
    if (self) {
        Q_EMIT mediaReleased();
    }
}

QCoro::Task<> OneToOneCallController::sampleStats()
{
    QPointer<OneToOneCallController> self(this);
    try {
        const CallMediaSample sample = co_await m_s.engine.sampleStats();
        if (!self || m_disposed) {
            co_return;
        }
        log::line(QStringLiteral("[通话·媒体] %1 rtt=%2ms")
                      .arg(sample.videoFlowSummary(),
                          sample.roundTripMs ? QString::number(*sample.roundTripMs)
                                             : QStringLiteral("null")));
        m_recorder.sample(sample);
        publishDiagnostics();
    } catch (const std::exception& e) {
        if (self) {
            log::line(QStringLiteral("[通话] 取媒体统计失败：") + errorText(e));
        }
    }
}

// --- Timers -------------------------------------------------------------------------------

void OneToOneCallController::syncRingTimer(CallPhase phase)
{
    if (phase == m_ringPhase) {
        return;
    }
    m_ringPhase = phase;
    m_ringTimer->stop();
    if (phase == CallPhase::incoming) {
        m_ringTimer->start(kRingTimeoutMs);
    }
}

void OneToOneCallController::onTick()
{
    if (m_disposed) {
        return;
    }
    switch (m_machine.session().phase) {
    case CallPhase::outgoing:
        if (++m_dialTicks == kDialTicks) {
            spawn(this, dispatch(m_machine.timeout()), kTag, QStringLiteral("拨号超时"));
        }
        break;
    case CallPhase::connecting:
    case CallPhase::connected:
        spawn(this, dispatch(m_machine.tick()), kTag);
        if (++m_statsTicks % 3 == 0) {
            spawn(this, sampleStats(), kTag);
        }
        break;
    case CallPhase::idle:
    case CallPhase::incoming:
    case CallPhase::ended:
        break;
    }
}

void OneToOneCallController::stopTimers()
{
    m_s.ticker.stop();
    m_secureTimer->stop();
    syncRingTimer(CallPhase::idle);
    m_dialTicks = 0;
    m_statsTicks = 0;
}

QCoro::Task<bool> OneToOneCallController::waitForWebsocket(qint64 ms)
{
    if (m_s.ws.isConnected()) {
        co_return true;
    }
    QPointer<OneToOneCallController> self(this);
    auto pulse = std::make_unique<CallPulse>();
    std::unique_ptr<ClockTimer> limit = m_s.clock.createTimer();
    limit->setSingleShot(true);
    connect(limit.get(), &ClockTimer::timeout, pulse.get(), &CallPulse::fire);
    connect(&m_s.ws, &WsService::statusChanged, pulse.get(), [p = pulse.get()](WsStatus status) {
        if (status == WsStatus::connected) {
            p->fire();
        }
    });
    limit->start(ms);
    co_await nextEmission(pulse.get(), &CallPulse::fired);
    co_return self&& m_s.ws.isConnected();
}

// --- Operations ---------------------------------------------------------------------------

QCoro::Task<> OneToOneCallController::start(QString peerAvatar, QString peerId, QString peerName,
    bool simpleChatAllowed, int callType, bool callsEnabled)
{
    if (m_disposed) {
        co_return;
    }
    co_await dispatch(
        m_machine.start(peerId, peerName, peerAvatar, simpleChatAllowed, callType, callsEnabled));
}

QCoro::Task<> OneToOneCallController::accept()
{
    if (m_disposed) {
        co_return;
    }
    QPointer<OneToOneCallController> self(this);
    const bool connected = co_await waitForWebsocket(kWebsocketWaitMs);
    if (!self || m_disposed) {
        co_return;
    }
    if (!connected) {
        record(QStringLiteral("接听时信令通道还没就绪，仍然继续"));
    }
    co_await dispatch(m_machine.accept());
}

QCoro::Task<> OneToOneCallController::hangup()
{
    if (m_disposed) {
        co_return;
    }
    log::line(
        QStringLiteral("[通话] 本机挂断（阶段=%1）").arg(callPhaseName(m_view.session.phase)));
    co_await dispatch(m_machine.hangup());
}

QCoro::Task<> OneToOneCallController::leave()
{
    if (m_disposed || !m_machine.session().isActive()) {
        co_return;
    }
    log::line(QStringLiteral("[通话] 退出登录前先挂断（阶段=%1）")
                  .arg(callPhaseName(m_machine.session().phase)));
    co_await dispatch(m_machine.hangup(), true);
}

QCoro::Task<> OneToOneCallController::remote(CallSignal signal, bool pageOpen)
{
    if (m_disposed) {
        co_return;
    }
    if (signal.event != u"iceCandidate") {
        log::line(QStringLiteral("[通话] 收到信令：%1 code=%2 id=%3 sdp=%4")
                      .arg(signal.event)
                      .arg(signal.code)
                      .arg(signal.id)
                      .arg(signal.sdp.size()));
        record(QStringLiteral("收到信令：%1（code=%2）").arg(signal.event).arg(signal.code));
    }
    const bool wasLocked = m_machine.lock().isLocked();
    const bool ofLock = signal.isEchoOf(m_machine.selfId())
        || (!signal.id.isEmpty() && signal.id == m_machine.session().id);
    CallOutcome outcome = m_machine.remote(signal, pageOpen);
    // A lock lasts while signals of its call keep coming.
    if (m_machine.lock().isLocked() && (!wasLocked || ofLock)) {
        m_lockTimer->start(kLockIdleMs);
    }
    co_await dispatch(std::move(outcome));
}

QCoro::Task<> OneToOneCallController::peerOnline(QString peerId)
{
    if (!m_disposed) {
        co_await dispatch(m_machine.peerOnline(peerId));
    }
}

QCoro::Task<> OneToOneCallController::peerOffline(QString peerId)
{
    if (!m_disposed) {
        co_await dispatch(m_machine.peerOffline(peerId));
    }
}

void OneToOneCallController::connectionRestored()
{
    if (m_machine.lock().isLocked()) {
        log::line(QStringLiteral("[通话] 重新连上，释放通话锁"));
    }
    m_machine.releaseLock();
    m_lockTimer->stop();
}

void OneToOneCallController::setSelfId(const QString& selfId)
{
    if (selfId == m_machine.selfId() || m_disposed) {
        return;
    }
    stopTimers();
    m_lockTimer->stop();
    m_candidates.clear();
    m_callEnded = true;
    m_sharing = false;
    if (m_recorder.hasRecord() && !m_recorder.isFinished()) {
        m_recorder.finish(m_machine.session().callTime);
    }
    m_machine = CallMachine(selfId);
    publishView(CallViewState {});
    publishDiagnostics();
    spawn(this, m_s.tones.stopRing(), kTag);
    spawn(this, m_s.engine.close(), kTag);
}

// --- Switches -----------------------------------------------------------------------------

void OneToOneCallController::toggleMicrophone()
{
    CallViewState next = m_view;
    next.microphoneEnabled = !next.microphoneEnabled;
    m_s.engine.setMicrophoneEnabled(next.microphoneEnabled);
    publishView(next);
}

void OneToOneCallController::toggleCamera()
{
    if (m_view.cameraBlocked) {
        // Nothing the peer could take: the switch stays off and says why.
        toast(QStringLiteral("call.cameraNotSent"));
        return;
    }
    CallViewState next = m_view;
    next.cameraEnabled = !next.cameraEnabled;
    m_s.engine.setCameraEnabled(next.cameraEnabled);
    publishView(next);
}

QCoro::Task<> OneToOneCallController::toggleSpeaker()
{
    QPointer<OneToOneCallController> self(this);
    const bool wanted = !m_view.speakerEnabled;
    try {
        co_await m_s.engine.setSpeakerEnabled(wanted);
    } catch (const std::exception& e) {
        if (self) {
            log::line(QStringLiteral("[通话] 切换扬声器失败：") + errorText(e));
            toast(QStringLiteral("message.checkWebtc"));
        }
        co_return;
    }
    if (self) {
        CallViewState next = m_view;
        next.speakerEnabled = wanted;
        publishView(next);
    }
}

QCoro::Task<> OneToOneCallController::switchCamera()
{
    QPointer<OneToOneCallController> self(this);
    try {
        co_await m_s.engine.toggleCamera();
    } catch (const std::exception&) {
        if (self) {
            toast(QStringLiteral("message.checkWebtc"));
        }
    }
}

void OneToOneCallController::toggleLayout()
{
    CallViewState next = m_view;
    next.remoteBig = !next.remoteBig;
    publishView(next);
}

QCoro::Task<> OneToOneCallController::toggleScreenShare(QString sourceId, bool withAudio)
{
    if (m_disposed || !m_machine.session().isActive() || m_machine.session().type != 1) {
        co_return;
    }
    if (m_sharing) {
        co_await stopScreenShare();
        co_return;
    }
    if (!m_s.engine.supportsScreenShare()) {
        co_return;
    }
    QPointer<OneToOneCallController> self(this);
    bool allowed = false;
    try {
        allowed = co_await m_s.engine.requestScreenSharePermission();
    } catch (const std::exception& e) {
        if (self) {
            log::line(QStringLiteral("[通话] 请求投屏授权失败：") + errorText(e));
            record(QStringLiteral("共享屏幕失败（没能弹出投屏授权）：") + errorText(e));
            toast(QStringLiteral("call.shareFailed"));
        }
        co_return;
    }
    if (!self || !m_machine.session().isActive()) {
        co_return;
    }
    if (!allowed) {
        record(QStringLiteral("用户拒绝了共享屏幕"));
        toast(QStringLiteral("call.shareRefused"));
        co_return;
    }
    ScreenShareAudioRoute route = ScreenShareAudioRoute::off;
    try {
        route = co_await m_s.engine.startScreenShare(sourceId, withAudio);
    } catch (const std::exception& e) {
        if (self) {
            log::line(QStringLiteral("[通话] 共享屏幕失败：") + errorText(e));
            record(QStringLiteral("共享屏幕失败：") + errorText(e));
            toast(QStringLiteral("call.shareFailed"));
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    m_sharing = true;
    publishSharing(true);
    record(withAudio
            ? QStringLiteral("已开始共享屏幕（电脑声音：%1）").arg(screenShareAudioRouteName(route))
            : QStringLiteral("已开始共享屏幕"));
    if (route == ScreenShareAudioRoute::microphone) {
        toast(QStringLiteral("call.shareAudioFallback"));
    } else if (route == ScreenShareAudioRoute::unavailable) {
        toast(QStringLiteral("call.shareAudioNone"));
    }
}

void OneToOneCallController::publishSharing(bool sharing)
{
    CallViewState next = m_view;
    next.screenSharing = sharing;
    next.hasLocalStream = m_s.engine.hasLocalStream();
    publishView(next);
}

void OneToOneCallController::onScreenShareEnded()
{
    if (m_disposed || !m_sharing) {
        return;
    }
    m_sharing = false;
    publishSharing(false);
    log::line(QStringLiteral("[通话] 共享的内容没能重新截取，共享已经结束"));
    record(QStringLiteral("共享屏幕中断：共享的内容没能重新截取"));
    toast(QStringLiteral("call.shareFailed"));
}

QCoro::Task<> OneToOneCallController::stopScreenShare()
{
    QPointer<OneToOneCallController> self(this);
    m_sharing = false;
    try {
        co_await m_s.engine.stopScreenShare();
    } catch (const std::exception& e) {
        if (self) {
            log::line(QStringLiteral("[通话] 停止共享屏幕失败：") + errorText(e));
            record(QStringLiteral("停止共享屏幕失败：") + errorText(e));
        }
    }
    if (!self) {
        co_return;
    }
    publishSharing(false);
    record(QStringLiteral("已停止共享屏幕"));
}

// --- Lifecycle ----------------------------------------------------------------------------

QCoro::Task<> OneToOneCallController::reset()
{
    if (m_disposed) {
        co_return;
    }
    QPointer<OneToOneCallController> self(this);
    stopTimers();
    if (m_recorder.hasRecord() && !m_recorder.isFinished()) {
        m_recorder.finish(m_machine.session().callTime);
        publishDiagnostics();
    }
    co_await m_s.tones.stopRing();
    if (!self) {
        co_return;
    }
    m_sharing = false;
    co_await m_s.engine.close();
    if (!self) {
        co_return;
    }
    Q_EMIT mediaReleased();
    const CallOutcome outcome = m_machine.reset();
    CallViewState next;
    next.session = outcome.session;
    publishView(next);
}

QCoro::Task<> OneToOneCallController::dispose()
{
    if (m_disposed) {
        co_return;
    }
    QPointer<OneToOneCallController> self(this);
    stopTimers();
    m_lockTimer->stop();
    m_disposed = true;
    m_sharing = false;
    m_candidates.clear();
    co_await m_s.tones.stopRing();
    if (self) {
        co_await m_s.engine.close();
    }
}

} // namespace vt
