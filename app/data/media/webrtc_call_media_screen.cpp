#include "data/media/webrtc_call_media_engine.h"

#include "core/audio/audio_settings.h"
#include "core/audio/media_module.h"
#include "core/util/log.h"
#include "core/util/spawn.h"

// Screen sharing of the one-to-one call's engine: the shared picture on the video sender in
// place of the camera, and the computer's sound beside or instead of the microphone.
namespace vt {

namespace {

void shareLog(const QString& text)
{
    log::line(QStringLiteral("[通话] ") + text);
}

} // namespace

QCoro::Task<bool> WebrtcCallMediaEngine::requestScreenSharePermission()
{
    co_return true;
}

QCoro::Task<ScreenShareAudioRoute> WebrtcCallMediaEngine::startScreenShare(
    QString sourceId, bool withAudio)
{
    const QString failed = QStringLiteral("开始共享屏幕失败");
    av::RtcPeerConnection& pc = needConnection();
    if (!m_localOpen || !m_video) {
        throw CallMediaException(failed, QStringLiteral("这通通话没有视频轨"));
    }
    // Only a source the user picked: never a silent share of the whole screen.
    const QString id = sourceId.trimmed();
    av::RtcVideoSource source;
    QString error;
    if (id.startsWith(u"screen:")) {
        bool ok = false;
        const int index = id.mid(7).toInt(&ok);
        const std::optional<QRect> area
            = ok && index >= 0 && m_screenArea ? m_screenArea(index) : std::nullopt;
        source.kind = av::RtcVideoSource::Kind::area;
        source.area = area.value_or(QRect());
        if (source.area.isEmpty()) {
            error = QStringLiteral("没有这块屏幕：") + id;
        }
    } else {
        bool ok = false;
        source.kind = av::RtcVideoSource::Kind::window;
        source.window = id.toULongLong(&ok);
        if (id.isEmpty() || !ok || source.window == 0) {
            error = QStringLiteral("没有选中要共享的屏幕或窗口");
        }
    }
    if (!m_sharing) {
        m_cameraEnabled = hasLocalVideo();
    }
    if (error.isEmpty()) {
        error = pc.replaceVideoSource(source);
    }
    if (!error.isEmpty()) {
        // The camera stays on the sender (or comes back) with its switch as it was before.
        if (m_sharing) {
            pc.replaceVideoSource(av::RtcVideoSource {});
            m_sharing = false;
            m_watch.reset();
            detachSharedSound();
        }
        pc.setTrackEnabled(QStringLiteral("video"), m_cameraEnabled);
        shareLog(QStringLiteral("共享屏幕没开成，摄像头放回去了（开关照旧）：") + error);
        throw CallMediaException(failed, error);
    }
    pc.setTrackEnabled(QStringLiteral("video"), true);
    m_sharing = true;
    m_shared = source;
    m_watch.reset();
    if (m_windowWatch && source.kind == av::RtcVideoSource::Kind::window) {
        // Queued: a failed recapture drops the watch, which is still in its tick here. The
        // watch goes with this engine, and so does a call queued to it.
        m_watch = m_windowWatch(
            [this] {
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        spawn(
                            [](WebrtcCallMediaEngine* engine) -> OwnedTask<> {
                                co_await engine->recaptureScreenShare();
                            }(this),
                            QStringLiteral("通话"), QStringLiteral("重新截取共享窗口"));
                    },
                    Qt::QueuedConnection);
            },
            id);
    }
    shareLog(source.kind == av::RtcVideoSource::Kind::area
            ? QStringLiteral("开始共享屏幕：%1（%2×%3）")
                  .arg(id)
                  .arg(source.area.width())
                  .arg(source.area.height())
            : QStringLiteral("开始共享窗口：%1").arg(id));
    if (!withAudio) {
        detachSharedSound();
        co_return ScreenShareAudioRoute::off;
    }
    co_return m_soundRoute != ScreenShareAudioRoute::off ? m_soundRoute : attachSharedSound();
}

ScreenShareAudioRoute WebrtcCallMediaEngine::attachSharedSound()
{
    const QString sound = m_devices.systemSound.trimmed();
    bool present = false;
    try {
        present = !sound.isEmpty() && av::backend().hasElement(sound.section(u' ', 0, 0));
    } catch (const std::exception&) {
        present = false;
    }
    if (!present) {
        shareLog(QStringLiteral("屏幕流里没有音频轨（这台机器上取不到电脑声音）"));
        return ScreenShareAudioRoute::unavailable;
    }
    // The spare sender that every offer carries; without one (an older peer's offer) the
    // sound takes the microphone's place.
    const ScreenShareAudioRoute route
        = m_spareSender ? ScreenShareAudioRoute::separate : ScreenShareAudioRoute::microphone;
    const QString error = route == ScreenShareAudioRoute::separate
        ? m_pc->setSpareAudioSource(sound)
        : m_pc->replaceMicrophoneSource(sound);
    if (!error.isEmpty()) {
        shareLog(QStringLiteral("电脑声音没接上（这次只共享画面）：") + error);
        return ScreenShareAudioRoute::unavailable;
    }
    m_soundRoute = route;
    logSenders(QStringLiteral("接上电脑声音后"));
    return route;
}

void WebrtcCallMediaEngine::detachSharedSound()
{
    const ScreenShareAudioRoute route = std::exchange(m_soundRoute, ScreenShareAudioRoute::off);
    if (!m_pc) {
        return;
    }
    if (route == ScreenShareAudioRoute::separate) {
        const QString error = m_pc->setSpareAudioSource({});
        if (!error.isEmpty()) {
            shareLog(QStringLiteral("摘下电脑声音失败（对方那边停在最后一段）：") + error);
        }
    } else if (route == ScreenShareAudioRoute::microphone) {
        const QString error = m_pc->replaceMicrophoneSource({});
        if (!error.isEmpty()) {
            shareLog(QStringLiteral("换回麦克风失败（对方那边停在最后一段）：") + error);
        }
    }
}

QCoro::Task<> WebrtcCallMediaEngine::recaptureScreenShare()
{
    if (!m_sharing || !m_pc) {
        co_return;
    }
    // A capture that no longer starts ends the share the way a failed start does, and the
    // controller hears of it.
    const QString error = m_pc->replaceVideoSource(m_shared);
    if (!error.isEmpty()) {
        m_sharing = false;
        m_watch.reset();
        m_pc->replaceVideoSource(av::RtcVideoSource {});
        m_pc->setTrackEnabled(QStringLiteral("video"), m_cameraEnabled);
        detachSharedSound();
        shareLog(
            QStringLiteral("重新截取共享内容失败，共享结束，摄像头放回去了（开关照旧）：") + error);
        Q_EMIT screenShareEnded();
        throw CallMediaException(QStringLiteral("重新共享屏幕失败"), error);
    }
    shareLog(QStringLiteral("重新截取了共享内容"));
}

QCoro::Task<> WebrtcCallMediaEngine::stopScreenShare()
{
    m_watch.reset();
    if (!m_sharing || !m_pc) {
        m_sharing = false;
        m_soundRoute = ScreenShareAudioRoute::off;
        co_return;
    }
    m_sharing = false;
    const QString error = m_pc->replaceVideoSource(av::RtcVideoSource {});
    if (!error.isEmpty()) {
        shareLog(QStringLiteral("停止共享后摄像头没放回去：") + error);
    }
    m_pc->setTrackEnabled(QStringLiteral("video"), m_cameraEnabled);
    detachSharedSound();
    shareLog(QStringLiteral("停止共享，摄像头放回去了"));
}

} // namespace vt
