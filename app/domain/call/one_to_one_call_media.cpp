/*
 * Carries a call's media from opening the devices to closing them. openMedia() ends in
 * mediaReady() or mediaFailed(); the machine's effects then call createOffer() or
 * acceptRemoteOffer() through apply(), and with both descriptions set settleVideo() works out what
 * picture can flow. A deadline runs beside this until media connects, and its expiry takes the
 * same way out as an engine failure: a hang-up through the machine. The ticker drives the dial
 * limit, the call clock and the statistics. The call or the controller may be gone after a
 * co_await, hence the repeated checks of m_disposed.
 */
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
#include "domain/call/one_to_one_call_parts.h"

// The call's media (opening it, the offer and answer, the secure deadline, the statistics)
// and its timers.
namespace vt {

namespace {

// A task against a time limit: whichever ends first fires the pulse.
struct Race {
    // Stays false when the time limit fired the pulse, which is how the two ends are told apart.
    bool done = false;
    std::exception_ptr error;
    CallPulse pulse;
};

// Catches everything so that the pulse fires for a failed task too; the waiting side rethrows the
// error. The shared Race stays alive for a task that ends after the limit has passed.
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

// --- Media --------------------------------------------------------------------------------

QCoro::Task<bool> OneToOneCallController::finishesWithin(QCoro::Task<> task, qint64 ms)
{
    auto race = std::make_shared<Race>();
    std::unique_ptr<ClockTimer> limit = m_s.clock.createTimer();
    limit->setSingleShot(true);
    connect(limit.get(), &ClockTimer::timeout, &race->pulse, &CallPulse::fire);
    limit->start(ms);
    auto running = runRace(std::move(task), race);
    // The task may have ended without suspending; its pulse has then already fired, and waiting
    // for another would last until the limit.
    if (!race->done) {
        co_await nextEmission(&race->pulse, &CallPulse::fired);
    }
    limit->stop();
    if (race->error) {
        std::rethrow_exception(race->error);
    }
    co_return race->done;
}

OwnedTask<> OneToOneCallController::openMedia(bool video)
{
    QString failureText;
    CallMediaFailure failure = CallMediaFailure::unknown;
    try {
        const bool opened = co_await finishesWithin(m_s.engine.open(video), kOpenMediaTimeoutMs);
        if (m_disposed) {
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
            // Taken again after the co_await, since the view may have changed meanwhile and the
            // older copy would undo that. A speaker that cannot be set is only logged and does not
            // fail the call.
            next = m_view;
            next.speakerEnabled = true;
            publishView(next);
        } catch (const std::exception& e) {
            log::line(QStringLiteral("[通话] 设置音频路由失败：") + call_detail::errorText(e));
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
        // An exception of another type carries no failure kind, so it is derived from its text.
        failure = classifyMediaFailure(failureText, video);
    }
    if (m_disposed) {
        co_return;
    }
    log::line(QStringLiteral("[通话] 取本机媒体失败：") + failureText);
    record(QStringLiteral("取本机媒体失败：") + failureText);
    co_await dispatch(m_machine.mediaFailed());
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

OwnedTask<> OneToOneCallController::createOffer()
{
    QString failure;
    try {
        const QString sdp = co_await m_s.engine.createOffer(m_machine.session().type == 1);
        // Kept before the dispatch, which can suspend: settleVideo() needs the offer once the
        // answer is in.
        m_offerSdp = sdp;
        co_await dispatch(m_machine.localOffer(sdp));
        co_return;
    } catch (const std::exception& e) {
        failure = call_detail::errorText(e);
    }
    // C++ allows no co_await inside a catch block, so the text is carried out of it and handled
    // here.
    co_await failNegotiation(QStringLiteral("创建 offer"), failure);
}

OwnedTask<> OneToOneCallController::acceptRemoteOffer(QString sdp)
{
    QString failure;
    m_offerSdp = sdp;
    try {
        const QString answer
            = co_await m_s.engine.acceptOffer(std::move(sdp), m_machine.session().type == 1);
        m_described = true;
        settleVideo(answer, false);
        startSecureDeadline();
        co_await dispatch(m_machine.localAnswer(answer));
        co_return;
    } catch (const std::exception& e) {
        failure = call_detail::errorText(e);
    }
    co_await failNegotiation(QStringLiteral("响应 offer"), failure);
}

OwnedTask<> OneToOneCallController::failNegotiation(QString step, QString error)
{
    log::line(call_detail::kTag + QLatin1Char(' ') + step + QStringLiteral("失败：") + error);
    // A call that has already ended needs neither the toast nor a second hang-up; the error is
    // then only logged.
    if (m_machine.session().isActive()) {
        toast(QStringLiteral("message.checkWebtc"));
        co_await dispatch(m_machine.hangup());
    }
}

OwnedTask<> OneToOneCallController::applyRemoteAnswer(QString sdp)
{
    // An answer that cannot be applied leaves the call connecting: the deadline ends it too.
    startSecureDeadline();
    try {
        co_await m_s.engine.applyAnswer(sdp);
        if (!m_disposed) {
            m_described = true;
            settleVideo(sdp, true);
        }
    } catch (const std::exception& e) {
        log::line(QStringLiteral("[通话] 设置远端 answer 失败：") + call_detail::errorText(e));
    }
}

void OneToOneCallController::settleVideo(const QString& answer, bool weOffered)
{
    // Reads the offer and the answer together, from our side of them: `weOffered` is true when the
    // peer's answer came in, false when the answer is ours. Voice calls, ended calls and
    // unreadable descriptions leave the view as it is.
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
        // Guarded by m_view.cameraBlocked, so a second answer in the same call does not switch the
        // camera off and show the toast again.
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
    // Starting again gives the full time anew: accepted at 0 s with the answer at 20 s, the limit
    // moves from 30 s to 50 s. Once media is connected it is not armed at all.
    if (!m_mediaConnected && m_machine.session().isActive()) {
        m_secureTimer->start(kSecureDeadlineMs);
    }
}

void OneToOneCallController::secureDeadlinePassed()
{
    if (m_disposed || m_mediaConnected || !m_machine.session().isActive()) {
        return;
    }
    m_recorder.markNotSecured(m_described);
    const QString seconds = QString::number(kSecureDeadlineMs / 1000);
    QString reason;
    // The reason names how far the call got: both descriptions set, our offer still without an
    // answer, or, for the called side, an exchange that did not finish.
    if (m_described) {
        reason = QStringLiteral("连接没能安全建立（answer 之后 %1 秒内 ICE/DTLS 没有连通）")
                     .arg(seconds);
    } else if (m_machine.session().caller) {
        reason = QStringLiteral("连接没能建立（对方接听后 %1 秒内没有收到对方的 answer）")
                     .arg(seconds);
    } else {
        reason
            = QStringLiteral("连接没能建立（接听后 %1 秒内 offer/answer 没有交换完）").arg(seconds);
    }
    onConnectionFailed(CallMediaException(reason), QStringLiteral("call.notSecured"));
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
        spawn(dispatch(m_machine.hangup()), call_detail::kTag);
    }
}

OwnedTask<> OneToOneCallController::endCall()
{
    // Set before the first co_await, so the candidate sender stops and queued candidates are
    // dropped while the tones and devices are being shut down.
    m_callEnded = true;
    m_s.ticker.stop();
    m_secureTimer->stop();
    if (m_sharing) {
        co_await stopScreenShare();
    }
    co_await m_s.tones.stopRing();
    // Plain: the tone plays out after the call and its controller went.
    spawn(this, m_s.tones.playHangup(), call_detail::kTag, QStringLiteral("挂断音"));
    // The devices go with the call, not with the page that shows it.
    co_await m_s.engine.close();
    Q_EMIT mediaReleased();
}

OwnedTask<> OneToOneCallController::sampleStats()
{
    try {
        const CallMediaSample sample = co_await m_s.engine.sampleStats();
        if (m_disposed) {
            co_return;
        }
        log::line(QStringLiteral("[通话·媒体] %1 rtt=%2ms")
                      .arg(sample.videoFlowSummary(),
                          sample.roundTripMs ? QString::number(*sample.roundTripMs)
                                             : QStringLiteral("null")));
        m_recorder.sample(sample);
        publishDiagnostics();
    } catch (const std::exception& e) {
        log::line(QStringLiteral("[通话] 取媒体统计失败：") + call_detail::errorText(e));
    }
}

// --- Timers -------------------------------------------------------------------------------

void OneToOneCallController::syncRingTimer(CallPhase phase)
{
    // Runs on each dispatch; returning on an unchanged phase keeps further outcomes of a ringing
    // call from restarting its 45 seconds.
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
        // Tested with == so that the timeout is dispatched once, on tick 60, even if later ticks
        // still arrive.
        if (++m_dialTicks == kDialTicks) {
            spawn(dispatch(m_machine.timeout()), call_detail::kTag, QStringLiteral("拨号超时"));
        }
        break;
    case CallPhase::connecting:
    case CallPhase::connected:
        spawn(dispatch(m_machine.tick()), call_detail::kTag);
        // Samples on ticks 3, 6, 9 and so on.
        if (++m_statsTicks % 3 == 0) {
            spawn(sampleStats(), call_detail::kTag);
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
    // Passing idle also resets the remembered phase, so the next incoming call starts its ring
    // limit anew. The lock timer is left alone here; setSelfId() and dispose() stop it themselves.
    syncRingTimer(CallPhase::idle);
    m_dialTicks = 0;
    m_statsTicks = 0;
}

OwnedTask<bool> OneToOneCallController::waitForWebsocket(qint64 ms)
{
    if (m_s.ws.isConnected()) {
        co_return true;
    }
    auto pulse = std::make_unique<CallPulse>();
    std::unique_ptr<ClockTimer> limit = m_s.clock.createTimer();
    limit->setSingleShot(true);
    connect(limit.get(), &ClockTimer::timeout, pulse.get(), &CallPulse::fire);
    // There is no suspension between the check above and this connection, so a connect cannot slip
    // through unseen. Other statuses do not end the wait.
    connect(&m_s.ws, &WsService::statusChanged, pulse.get(), [p = pulse.get()](WsStatus status) {
        if (status == WsStatus::connected) {
            p->fire();
        }
    });
    limit->start(ms);
    co_await nextEmission(pulse.get(), &CallPulse::fired);
    // Asked of the service again, because the pulse does not tell whether the limit or the
    // connection fired it.
    co_return m_s.ws.isConnected();
}

} // namespace vt
