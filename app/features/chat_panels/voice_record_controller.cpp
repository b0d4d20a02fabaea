/*
 * Runs one hold-to-talk recording from press to result, as a state machine over the starting,
 * recording and finishing flags. pressNow starts the recorder and pointer moves set the zone; a
 * release, a lost pointer or the tick at the cap leads to finishNow, which cancels, discards,
 * sends or transcribes the clip. A new press is refused until that has ended. The coroutines can
 * outlive the controller, so they test a QPointer to it before using members after a wait, and
 * reach the recorder through a local reference.
 */
#include "features/chat_panels/voice_record_controller.h"

#include "core/audio/speech_to_text_service.h"
#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/platform/platform_adapters.h"
#include "core/util/clock.h"
#include "core/util/json.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "features/chat_panels/panel_target.h"

#include <QScopeGuard>

#include <exception>

namespace vt {

namespace {
const QString kVoiceRecordTag = QStringLiteral("语音");
} // namespace

VoiceRecordController::VoiceRecordController(VoiceRecorder& recorder, SpeechToTextService& speech,
    Clock& clock, NoticeBus& notices, AppI18n& i18n, PanelTarget* target, QObject* parent)
    : QObject(parent)
    , m_recorder(recorder)
    , m_speech(speech)
    , m_notices(notices)
    , m_i18n(i18n)
    , m_target(target)
    , m_timer(clock.createTimer(this))
{
    connect(m_timer.get(), &ClockTimer::timeout, this, &VoiceRecordController::onTick);
    connect(&m_recorder, &VoiceRecorder::amplitude, this, &VoiceRecordController::onLevel);
}

VoiceRecordController::~VoiceRecordController()
{
    m_timer->stop();
    // The flag is false during a start or a finish; those coroutines see that the controller is
    // gone and tidy the recorder themselves.
    if (m_recording) {
        // Plain: a tidy-up; the recorder is the engine's and outlives this controller.
        spawn(&m_recorder, m_recorder.cancel(), kVoiceRecordTag, QStringLiteral("取消录音失败："));
    }
}

QList<qreal> VoiceRecordController::levels() const
{
    // Zeros go in front, so the newest level is last: with 3 levels stored, 19 zeros come first.
    // onLevel keeps the list within kLevelBars, so the count is not negative.
    QList<qreal> out(kLevelBars - m_levels.size(), 0.0);
    out << m_levels;
    return out;
}

QString VoiceRecordController::zoneName() const
{
    switch (m_zone) {
    case Zone::cancel:
        return QStringLiteral("cancel");
    case Zone::transcribe:
        return QStringLiteral("transcribe");
    case Zone::send:
        break;
    }
    return QStringLiteral("send");
}

VoiceRecordController::Zone VoiceRecordController::zoneAt(
    qreal x, qreal y, qreal width, qreal height, qreal sendBand)
{
    // Both borders are inclusive. In a 400 by 800 window with a band of 200, y = 600 is send; at y
    // = 599, x = 200 is transcribe and x = 199 is cancel.
    if (y >= height - sendBand) {
        return Zone::send;
    }
    return x >= width / 2 ? Zone::transcribe : Zone::cancel;
}

void VoiceRecordController::warmUp()
{
    // Plain: the recorder is the engine's and keeps what it prepared.
    spawn(&m_recorder, m_recorder.warmUp(), kVoiceRecordTag, QStringLiteral("录音准备失败："));
}

void VoiceRecordController::press()
{
    // Plain on purpose (see pressNow): the recorder is tidied also when the bar went.
    spawn(this, pressNow(), kVoiceRecordTag, QStringLiteral("开始录音失败："));
}

void VoiceRecordController::release()
{
    // finishNow would return at once here, since nothing records yet, and the recording would then
    // run on with no finger down. The flag makes pressNow finish it after the start.
    if (m_starting) {
        m_releasedWhileStarting = true;
        return;
    }
    // Plain on purpose (see pressNow): the clip is discarded also when the bar went.
    spawn(this, finishNow(), kVoiceRecordTag, QStringLiteral("结束录音失败："));
}

void VoiceRecordController::pointerCancelled()
{
    // The zone is set before the finish, because finishNow reads it to choose what happens to the
    // clip. During a start the flag also keeps pressNow from resetting it to send.
    if (m_starting) {
        setZone(Zone::cancel);
        m_releasedWhileStarting = true;
        return;
    }
    if (m_recording) {
        setZone(Zone::cancel);
    }
    release();
}

void VoiceRecordController::moveTo(qreal x, qreal y, qreal width, qreal height, qreal sendBand)
{
    // Moves during a start are dropped, so a held press begins in the send zone.
    if (m_recording) {
        setZone(zoneAt(x, y, width, height, sendBand));
    }
}

QCoro::Task<> VoiceRecordController::pressNow()
{
    // m_finishing stays set while the last clip is being sent or transcribed, so a press in that
    // time is ignored.
    if (m_recording || m_starting || m_finishing) {
        co_return;
    }
    if (!m_target || !m_target->canSpeak()) {
        m_notices.toast(m_i18n.t(QStringLiteral("group.noSpeakNoSend")));
        co_return;
    }
    m_starting = true;
    m_releasedWhileStarting = false;
    // A plain task with a guard on purpose, like finishing and transcribing: the recorder is
    // the engine's, and what a start or a stop leaves (a running recorder, a clip on disk) is
    // cancelled or discarded even when the composer went meanwhile.
    QPointer<VoiceRecordController> self(this);
    VoiceRecorder& recorder = m_recorder;
    // Clears the flag on every early return or exception; left set, it would block all later
    // presses.
    auto starting = qScopeGuard([self] {
        if (self) {
            self->m_starting = false;
        }
    });
    const bool allowed = co_await m_recorder.hasPermission();
    // No recording has been started yet, so there is nothing to cancel.
    if (!self) {
        co_return;
    }
    if (!allowed) {
        m_notices.toastWithAction(m_i18n.t(QStringLiteral("chat.revordNotAuth")),
            m_i18n.t(QStringLiteral("common.gotoAuth")), [] { (void)openAppSettings(); });
        co_return;
    }
    // The failure is only noted in the handler, because the controller must be tested before the
    // toast and a co_await is not allowed inside a catch.
    bool started = true;
    try {
        co_await m_recorder.start();
    } catch (const std::exception& e) {
        log::warn(kVoiceRecordTag, u"开始录音失败：", QString::fromUtf8(e.what()));
        started = false;
    }
    if (!self) {
        // The composer went while the recorder started.
        co_await recorder.cancel();
        co_return;
    }
    if (!started) {
        m_notices.toast(m_i18n.t(QStringLiteral("chat.recordFailed")));
        co_return;
    }
    // The start ends here, not at the end of the coroutine, which may still wait for finishNow.
    // Without the dismissal the guard could later clear an m_starting that a new press has set.
    starting.dismiss();
    m_starting = false;
    m_recording = true;
    // A release during the start keeps the zone it was given (a cancelled pointer's).
    if (!m_releasedWhileStarting) {
        setZone(Zone::send);
    }
    m_seconds = 0;
    m_levels.clear();
    setTranscribing(false);
    Q_EMIT secondsChanged();
    Q_EMIT levelsChanged();
    Q_EMIT recordingChanged();
    setOverlay(true);
    m_timer->start(kTickMs);
    // A quick tap ends here: the recorder runs by now, so finishNow can stop it, and unless the
    // pointer was cancelled a clip under kMinClipMs gets the too-short toast.
    if (m_releasedWhileStarting) {
        m_releasedWhileStarting = false;
        co_await finishNow();
    }
}

void VoiceRecordController::onTick()
{
    if (!m_recording) {
        return;
    }
    ++m_seconds;
    Q_EMIT secondsChanged();
    // With a tick each 1000 ms the 60th tick finishes the clip, using the zone the pointer is in
    // at that moment. The release that follows finds m_recording false and does nothing.
    if (m_seconds >= kCapSeconds) {
        // Plain on purpose (see pressNow): the clip is discarded also when the bar went.
        spawn(this, finishNow(), kVoiceRecordTag, QStringLiteral("结束录音失败："));
    }
}

void VoiceRecordController::onLevel(double level)
{
    // Levels that arrive outside a recording are dropped, and pressNow clears the list for each
    // new one.
    if (!m_recording) {
        return;
    }
    m_levels << level;
    // Keeps the newest kLevelBars levels: the 23rd pushes out the first.
    while (m_levels.size() > kLevelBars) {
        m_levels.removeFirst();
    }
    Q_EMIT levelsChanged();
}

QCoro::Task<> VoiceRecordController::finishNow()
{
    // Release and the cap can both ask for a finish. m_recording is cleared before the first wait,
    // so the first one takes the clip and the other returns here.
    if (!m_recording || m_finishing) {
        co_return;
    }
    m_finishing = true;
    QPointer<VoiceRecordController> self(this);
    VoiceRecorder& recorder = m_recorder;
    // Runs on every exit from here on, exceptions included. The flag is cleared before finished()
    // is emitted, so a handler may press again at once.
    auto done = qScopeGuard([self] {
        if (self) {
            self->m_finishing = false;
            Q_EMIT self->finished();
        }
    });
    m_timer->stop();
    // Saved before setZone puts the zone back to send; the rest of the finish must go by this
    // copy.
    const Zone zone = m_zone;
    m_recording = false;
    setZone(Zone::send);
    Q_EMIT recordingChanged();

    if (zone == Zone::cancel) {
        setOverlay(false);
        co_await m_recorder.cancel();
        co_return;
    }
    const std::optional<Recording> clip = co_await m_recorder.stop();
    if (!self) {
        if (clip) {
            co_await recorder.discard(*clip);
        }
        co_return;
    }
    if (!clip) {
        setOverlay(false);
        m_notices.toast(m_i18n.t(QStringLiteral("chat.recordFailed")));
        co_return;
    }
    // A clip of 999 ms is discarded and one of 1000 ms is kept. The check stands before the
    // transcribe branch, so it holds for both zones.
    if (clip->durationMs < kMinClipMs) {
        setOverlay(false);
        co_await recorder.discard(*clip);
        if (self) {
            m_notices.toast(m_i18n.t(QStringLiteral("chat.recordToLow")));
        }
        co_return;
    }
    if (zone == Zone::transcribe) {
        co_await transcribe(*clip);
        co_return;
    }
    setOverlay(false);
    PickedMedia media;
    media.path = clip->path;
    media.fileName = uuidV4() + QStringLiteral(".m4a");
    media.fileSize = clip->bytes;
    media.kind = MediaKind::voice;
    // Rounds up to whole seconds: 1000 ms gives 1 and 1001 ms gives 2.
    media.duration = int((clip->durationMs + 999) / 1000);
    QPointer<PanelTarget> target = m_target;
    if (target) {
        co_await target->sendMedia(media);
    }
}

QCoro::Task<> VoiceRecordController::transcribe(Recording clip)
{
    QPointer<VoiceRecordController> self(this);
    VoiceRecorder& recorder = m_recorder;
    if (m_target) {
        m_target->leaveVoiceMode();
    }
    setTranscribing(true);
    // Holds an exception other than a speech-to-text failure until the clip is discarded and the
    // overlay reset; it is then rethrown to the caller.
    std::exception_ptr other;
    try {
        const QString transcript = co_await m_speech.transcribe(clip.path);
        // self is tested first, because m_target is itself a member and cannot be read once the
        // controller is gone.
        if (self && m_target) {
            if (!transcript.isEmpty()) {
                m_target->insertAtCaret(transcript);
            } else {
                m_notices.toast(m_i18n.t(QStringLiteral("chat.transcribeEmpty")));
            }
        }
    } catch (const SpeechToTextException& e) {
        log::warn(kVoiceRecordTag, u"转文字失败：", e.toString());
        if (self && m_target) {
            m_notices.toast(m_i18n.t(QStringLiteral("chat.transcribeFailed")));
        }
    } catch (...) {
        other = std::current_exception();
    }
    co_await recorder.discard(clip);
    // The overlay stays up until the clip is discarded, whether the transcription succeeded or
    // failed.
    if (self) {
        setTranscribing(false);
        setOverlay(false);
    }
    if (other) {
        std::rethrow_exception(other);
    }
}

void VoiceRecordController::setZone(Zone zone)
{
    // moveTo calls this on every pointer move, so the signal is sent only when the zone really
    // changes.
    if (zone != m_zone) {
        m_zone = zone;
        Q_EMIT zoneChanged();
    }
}

void VoiceRecordController::setOverlay(bool shown)
{
    if (shown != m_overlayShown) {
        m_overlayShown = shown;
        Q_EMIT overlayShownChanged();
    }
}

void VoiceRecordController::setTranscribing(bool on)
{
    if (on != m_transcribing) {
        m_transcribing = on;
        Q_EMIT transcribingChanged();
    }
}

} // namespace vt
