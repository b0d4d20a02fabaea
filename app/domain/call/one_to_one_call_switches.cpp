/*
 * Carries out the user's switches during a call by passing the change to the media engine and
 * publishing an altered copy of m_view through publishView. Microphone and camera take effect in
 * one synchronous step, while speaker, camera switching and screen sharing await the engine and
 * turn its exceptions into log lines or toasts. Screen sharing also keeps m_sharing, which decides
 * whether toggleScreenShare starts or stops and whether onScreenShareEnded has anything to report.
 */
#include "domain/call/one_to_one_call_controller.h"

#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/media/call_media_engine.h"
#include "domain/call/one_to_one_call_parts.h"

// The call's switches: microphone, camera, speaker, layout and screen sharing.
namespace vt {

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

OwnedTask<> OneToOneCallController::toggleSpeaker()
{
    // The target is fixed before the await, so a view published meanwhile cannot invert what the
    // engine was asked to do.
    const bool wanted = !m_view.speakerEnabled;
    try {
        co_await m_s.engine.setSpeakerEnabled(wanted);
    } catch (const std::exception& e) {
        log::line(QStringLiteral("[通话] 切换扬声器失败：") + call_detail::errorText(e));
        toast(QStringLiteral("message.checkWebtc"));
        co_return;
    }
    // The view is copied only after the await: a copy taken earlier would overwrite whatever was
    // published while the engine worked. On failure this point is not reached, so the switch keeps
    // its old position.
    CallViewState next = m_view;
    next.speakerEnabled = wanted;
    publishView(next);
}

OwnedTask<> OneToOneCallController::switchCamera()
{
    try {
        co_await m_s.engine.toggleCamera();
    } catch (const std::exception&) {
        toast(QStringLiteral("message.checkWebtc"));
    }
}

void OneToOneCallController::toggleLayout()
{
    CallViewState next = m_view;
    next.remoteBig = !next.remoteBig;
    publishView(next);
}

OwnedTask<> OneToOneCallController::toggleScreenShare(QString sourceId, bool withAudio)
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
    bool allowed = false;
    try {
        allowed = co_await m_s.engine.requestScreenSharePermission();
    } catch (const std::exception& e) {
        log::line(QStringLiteral("[通话] 请求投屏授权失败：") + call_detail::errorText(e));
        record(QStringLiteral("共享屏幕失败（没能弹出投屏授权）：") + call_detail::errorText(e));
        toast(QStringLiteral("call.shareFailed"));
        co_return;
    }
    // The permission prompt can stay open for a while, so the call may have ended by the time it
    // is answered; capture must not start then.
    if (!m_machine.session().isActive()) {
        co_return;
    }
    if (!allowed) {
        record(QStringLiteral("用户拒绝了共享屏幕"));
        toast(QStringLiteral("call.shareRefused"));
        co_return;
    }
    // The engine reports which way the sound really goes, which can differ from what withAudio
    // asked for. The microphone and unavailable routes each get their own toast below, although
    // the picture is being shared in both cases.
    ScreenShareAudioRoute route = ScreenShareAudioRoute::off;
    try {
        route = co_await m_s.engine.startScreenShare(sourceId, withAudio);
    } catch (const std::exception& e) {
        log::line(QStringLiteral("[通话] 共享屏幕失败：") + call_detail::errorText(e));
        record(QStringLiteral("共享屏幕失败：") + call_detail::errorText(e));
        toast(QStringLiteral("call.shareFailed"));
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
    // Read from the engine each time, since starting or ending a share can change whether there is
    // a local stream.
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

OwnedTask<> OneToOneCallController::stopScreenShare()
{
    // Cleared before the await, so an onScreenShareEnded arriving while the engine stops returns
    // early and does not report a deliberate stop as an interruption. A failed stop is logged and
    // recorded, yet the view still goes back to not sharing.
    m_sharing = false;
    try {
        co_await m_s.engine.stopScreenShare();
    } catch (const std::exception& e) {
        log::line(QStringLiteral("[通话] 停止共享屏幕失败：") + call_detail::errorText(e));
        record(QStringLiteral("停止共享屏幕失败：") + call_detail::errorText(e));
    }
    publishSharing(false);
    record(QStringLiteral("已停止共享屏幕"));
}

} // namespace vt
