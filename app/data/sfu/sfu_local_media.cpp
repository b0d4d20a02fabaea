/*
 * Opens, holds and stops the microphone and screen streams of a group call, whose tracks describe
 * a source instead of carrying media. The opening itself is done by functions in SfuCapture;
 * gstreamerCapture builds them for a desktop and refuses sources that cannot be used. startScreen
 * also sets a watch on a shared window: when the window comes back the capture is rebuilt with new
 * tracks, and when it is gone the share ends, and listeners are told in both cases. Other calls
 * can run during a wait, so the start methods check m_microphone, m_screen and m_rebuilding again
 * afterwards.
 */
#include "data/sfu/sfu_local_media.h"

#include "core/audio/media_module.h"
#include "core/audio/rtc_backend.h"
#include "core/platform/desktop_capture_sources.h"
#include "core/platform/shared_window_watch.h"
#include "core/util/json.h"
#include "core/util/spawn.h"
#include "data/sfu/sfu_live_track.h"
#include "data/sfu/sfu_log.h"

#include <stdexcept>

namespace vt {

namespace {

// Each track gets a fresh id, so a rebuilt capture does not share one with the track it replaces.
std::shared_ptr<SfuLiveTrack> newTrack(const QString& kind, const QString& launch)
{
    return std::make_shared<SfuLiveTrack>(uuidV4(), kind, launch);
}

// Whether GStreamer has the element a source description starts with.
bool hasSource(const QString& launch)
{
    // Only the first word names the element: "audiotestsrc is-live=true wave=sine" gives
    // "audiotestsrc". An empty description has no element and counts as missing.
    const QString factory = launch.trimmed().section(u' ', 0, 0);
    try {
        // A backend that throws counts as not having the element, so callers have one kind of "no"
        // to handle.
        return !factory.isEmpty() && av::backend().hasElement(factory);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

WebrtcSfuLocalMedia::WebrtcSfuLocalMedia(SfuCapture capture, QObject* parent)
    : SfuLocalMedia(parent)
    , m_capture(std::move(capture))
{
}

// The watch goes first so that it cannot report a window while the streams are being stopped.
WebrtcSfuLocalMedia::~WebrtcSfuLocalMedia()
{
    m_watch.reset();
    disposeStream(std::exchange(m_screen, std::nullopt));
    disposeStream(std::exchange(m_microphone, std::nullopt));
}

SfuCapture WebrtcSfuLocalMedia::gstreamerCapture(Desktop desktop)
{
    // The test source paces itself like a device only when live; it plays a tone.
    QString microphoneSource = desktop.microphone;
    // Only the bare name is replaced; a description that already carries options is used as given.
    if (microphoneSource.trimmed() == u"audiotestsrc") {
        microphoneSource = QStringLiteral("audiotestsrc is-live=true wave=sine");
    }
    SfuCapture capture;
    capture.microphone = [microphoneSource]() -> QCoro::Task<SfuStream> {
        // Checked at each opening and not when the functions are built, so a missing source shows
        // up as an exception to whoever awaits the microphone.
        if (!hasSource(microphoneSource)) {
            throw std::runtime_error(
                QStringLiteral("没有麦克风：%1").arg(microphoneSource).toStdString());
        }
        SfuStream stream;
        stream.audio << newTrack(QStringLiteral("audio"), microphoneSource);
        co_return stream;
    };
    capture.screen = [desktop](QString sourceId, bool withAudio) -> QCoro::Task<SfuStream> {
        // The same capture as a one-to-one call's: a screen is cropped from the display.
        av::RtcVideoSource source;
        if (sourceId.startsWith(u"screen:")) {
            bool ok = false;
            // "screen:" is seven characters long, so "screen:1" gives index 1; "screen:x" leaves
            // ok false and ends in the exception below.
            const int index = sourceId.mid(7).toInt(&ok);
            // The conditional covers the whole test: a bad number, a negative index or an unset
            // screenArea function all give no area.
            const std::optional<QRect> area
                = ok && index >= 0 && desktop.screenArea ? desktop.screenArea(index) : std::nullopt;
            if (!area || area->isEmpty()) {
                throw std::runtime_error(
                    QStringLiteral("没有这块屏幕：%1").arg(sourceId).toStdString());
            }
            source.kind = av::RtcVideoSource::Kind::area;
            source.area = *area;
        } else {
            const std::optional<quint64> xid = windowHandleOf(sourceId);
            if (!xid) {
                throw std::runtime_error("没有这个共享来源");
            }
            // A window that is gone or unmapped raises an X error in the capture.
            switch (desktop.windowState ? desktop.windowState(*xid) : DesktopWindowState::shown) {
            // With no windowState function the window is taken as shown and goes on unchecked.
            case DesktopWindowState::gone:
                throw std::runtime_error("共享的窗口已经关掉了");
            case DesktopWindowState::hidden:
                throw std::runtime_error("共享的窗口现在看不见（最小化了？）");
            case DesktopWindowState::unknown:
                throw std::runtime_error("这里不能采集屏幕");
            case DesktopWindowState::shown:
                break;
            }
            source.kind = av::RtcVideoSource::Kind::window;
            source.window = *xid;
        }
        const QString video = av::screenCaptureDescription(source);
        if (!hasSource(video)) {
            throw std::runtime_error("这里不能采集屏幕");
        }
        SfuStream stream;
        stream.video << newTrack(QStringLiteral("video"), video);
        // The computer's sound, where the platform has it.
        if (withAudio && hasSource(desktop.systemSound)) {
            // When the sound source is missing the share goes on with the picture alone, and
            // screenAudioSharing then answers false.
            stream.audio << newTrack(QStringLiteral("audio"), desktop.systemSound);
        }
        co_return stream;
    };
    // Copies capture.screen, so that function has to be set before this point. A rebuilt share
    // passes the same checks as a first one.
    capture.recapture = [screen = capture.screen](QString sourceId, bool withAudio,
                            std::function<void()> prelude) -> QCoro::Task<SfuStream> {
        // Runs before the new capture is opened; rebuildScreenCapture uses it to stop the old
        // stream first, so the two do not overlap.
        prelude();
        SfuStream stream = co_await screen(sourceId, withAudio);
        co_return stream;
    };
    // Both are needed to poll a window. Without them watchSharedWindow stays unset, and
    // watchScreenWindow returns at once.
    if (desktop.clock && desktop.windowState) {
        Clock* clock = desktop.clock;
        const auto state = desktop.windowState;
        capture.watchSharedWindow = [clock, state](QString sourceId, std::function<void()> onBack,
                                        std::function<void()> onGone) -> std::unique_ptr<QObject> {
            const std::optional<quint64> handle = windowHandleOf(sourceId);
            // A source without a window handle has nothing to watch; the share runs on without a
            // watch.
            if (!handle) {
                return nullptr;
            }
            // Usable: shown. A window that no longer exists will not come back.
            DesktopWindowProbe probe = [state, onGone](quint64 h) {
                // One probe serves both reports: it calls onGone itself for a window that no
                // longer exists, and its return value tells the watch whether the window is shown.
                const DesktopWindowState now = state(h);
                if (now == DesktopWindowState::gone && onGone) {
                    onGone();
                }
                return now == DesktopWindowState::shown;
            };
            auto watch
                = std::make_unique<SharedWindowWatch>(std::move(probe), std::move(onBack), *clock);
            watch->start(*handle);
            return watch;
        };
    }
    return capture;
}

QCoro::Task<> WebrtcSfuLocalMedia::startMicrophone()
{
    if (m_microphone) {
        co_return;
    }
    SfuStream stream = co_await m_capture.microphone();
    if (m_microphone) { // another start won meanwhile
        disposeStream(stream);
        co_return;
    }
    m_microphone = std::move(stream);
}

QList<SfuLocalTrack> WebrtcSfuLocalMedia::publishableTracks() const
{
    // The microphone is listed even before it has been opened; trackOf gives null for it until
    // then.
    QList<SfuLocalTrack> out { { QStringLiteral("mic"), QStringLiteral("audio") } };
    if (m_screen) {
        out.append({ QStringLiteral("screen"), QStringLiteral("video") });
    }
    if (screenAudioSharing()) {
        out.append({ QStringLiteral("screen-audio"), QStringLiteral("audio") });
    }
    return out;
}

std::shared_ptr<SfuLiveTrack> WebrtcSfuLocalMedia::trackOf(const QString& name) const
{
    if (name == u"mic") {
        // value(0) on an empty list gives a null pointer, so a stream without such a track answers
        // like a stream that is not open.
        return m_microphone ? m_microphone->audio.value(0) : nullptr;
    }
    if (name == u"screen") {
        return m_screen ? m_screen->video.value(0) : nullptr;
    }
    if (name == u"screen-audio") {
        return m_screen ? m_screen->audio.value(0) : nullptr;
    }
    return nullptr;
}

QCoro::Task<> WebrtcSfuLocalMedia::setMicrophoneEnabled(bool enabled)
{
    // Reaches only the microphone that is open now; the setting is not kept for one opened later.
    if (m_microphone) {
        for (const auto& track : std::as_const(m_microphone->audio)) {
            track->setEnabled(enabled);
        }
    }
    co_return;
}

QCoro::Task<> WebrtcSfuLocalMedia::setSpeakerEnabled(bool enabled)
{
    // No loudspeaker switch on this platform: nothing to do.
    if (m_capture.speaker) {
        m_capture.speaker(enabled);
    }
    co_return;
}

QCoro::Task<bool> WebrtcSfuLocalMedia::requestScreenSharePermission()
{
    // There is no permission step here. A source that cannot be captured is refused later, by an
    // exception from the screen function.
    co_return true;
}

bool WebrtcSfuLocalMedia::screenAudioSharing() const
{
    return m_screen && !m_screen->audio.isEmpty();
}

QCoro::Task<> WebrtcSfuLocalMedia::startScreen(QString sourceId, bool withAudio)
{
    // m_screen alone is not enough: during a rebuild the old stream has been given up and m_screen
    // is empty, though the share is still going on.
    if (m_screen || m_rebuilding) {
        co_return;
    }
    SfuStream stream = co_await m_capture.screen(sourceId, withAudio);
    if (stream.video.isEmpty()) {
        // The stream may still hold a sound track, which has to be stopped before the exception
        // drops it.
        disposeStream(stream);
        throw std::runtime_error("屏幕流里没有画面");
    }
    // Another start may have finished during the wait. The share already in place wins, and this
    // stream is stopped.
    if (m_screen || m_rebuilding) {
        disposeStream(stream);
        co_return;
    }
    m_screen = std::move(stream);
    // Source and sound choice are stored before the watch starts, because watchScreenWindow reads
    // the source and a rebuild opens the capture again with both.
    m_screenSource = sourceId;
    m_screenWithAudio = withAudio;
    watchScreenWindow();
}

void WebrtcSfuLocalMedia::watchScreenWindow()
{
    if (!m_capture.watchSharedWindow) {
        return;
    }
    // Queued: both end or replace the watch, which is still in its tick when it calls. The
    // watch goes with these media, and so does a call queued to them.
    m_watch = m_capture.watchSharedWindow(
        m_screenSource,
        [this] {
            QMetaObject::invokeMethod(
                this, [this] { spawn(rebuildScreenCapture(), QStringLiteral("[群通话]")); },
                Qt::QueuedConnection);
        },
        [this] {
            QMetaObject::invokeMethod(
                this, [this] { screenWindowGone(); }, Qt::QueuedConnection);
        });
}

void WebrtcSfuLocalMedia::screenWindowGone()
{
    // The call was queued, so the share may have been stopped or a rebuild begun since. It also
    // ends repeated reports: the first one clears m_watch and m_screen, and the next one returns
    // here.
    if (!m_screen || m_rebuilding || !m_watch) {
        return;
    }
    m_watch.reset();
    disposeStream(std::exchange(m_screen, std::nullopt));
    sfuLog(QStringLiteral("共享的窗口关掉了（这一趟共享就此结束）"));
    // Told last, when trackOf("screen") already gives null and listeners can see that the share is
    // over.
    tellListeners();
}

void WebrtcSfuLocalMedia::tellListeners()
{
    const auto listeners = m_listeners; // a listener may remove itself
    for (const auto& [id, listener] : listeners) {
        listener();
    }
}

OwnedTask<> WebrtcSfuLocalMedia::rebuildScreenCapture()
{
    // The queued report of a returning window may arrive after the share has ended, and then there
    // is nothing to rebuild.
    if (!m_screen || m_rebuilding || !m_capture.recapture) {
        co_return;
    }
    // Set before the wait, so that startScreen, screenWindowGone and a second rebuild stay out
    // while m_screen is empty.
    m_rebuilding = true;
    // The old watch ends here; watchScreenWindow makes a new one only when the rebuild succeeds.
    m_watch.reset();
    try {
        // A capture that comes after the media went is dropped with this frame unstopped: its
        // tracks are only descriptions that no connection has looked up, so nothing runs them.
        SfuStream stream = co_await m_capture.recapture(m_screenSource, m_screenWithAudio,
            [this] { disposeStream(std::exchange(m_screen, std::nullopt)); });
        if (stream.video.isEmpty()) {
            disposeStream(stream);
            // Caught just below, so a stream without a picture ends like any other failed rebuild:
            // the old stream is gone and m_screen stays empty.
            throw std::runtime_error("屏幕流里没有画面");
        }
        m_screen = std::move(stream);
        watchScreenWindow();
        sfuLog(QStringLiteral("共享窗口回来了，已重建采集（换到新轨）"));
    } catch (const std::exception& e) {
        sfuLog(QStringLiteral("共享窗口回来重建采集失败（这一趟共享就此结束）：")
            + QString::fromUtf8(e.what()));
    }
    // Reached after success and failure alike. The flag is cleared before the listeners run, or a
    // listener that starts a new share would be turned away. They find either the new track or
    // null.
    m_rebuilding = false;
    tellListeners();
}

QCoro::Task<> WebrtcSfuLocalMedia::stopScreen()
{
    // Listeners are not told of this; tellListeners runs only after a rebuild or when the window
    // is gone. With nothing shared, the call changes nothing.
    m_watch.reset();
    disposeStream(std::exchange(m_screen, std::nullopt));
    co_return;
}

int WebrtcSfuLocalMedia::addScreenTrackReplacedListener(std::function<void()> listener)
{
    // The counter only moves on, so the id of a removed listener is not given to a later one.
    const int id = m_nextListener++;
    m_listeners.append({ id, std::move(listener) });
    return id;
}

void WebrtcSfuLocalMedia::removeScreenTrackReplacedListener(int id)
{
    m_listeners.removeIf([id](const auto& l) { return l.first == id; });
}

void WebrtcSfuLocalMedia::disposeStream(const std::optional<SfuStream>& stream)
{
    // Takes an empty optional, so callers can pass on what std::exchange returns without checking
    // whether a stream was open.
    if (!stream) {
        return;
    }
    // stop emits a signal whose slots run other code. A throw is logged and not passed on, because
    // the destructor comes through here too.
    try {
        for (const auto& t : stream->video) {
            t->stop();
        }
        for (const auto& t : stream->audio) {
            t->stop();
        }
    } catch (const std::exception& e) {
        sfuLog(QStringLiteral("释放本机媒体失败：") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> WebrtcSfuLocalMedia::dispose()
{
    m_watch.reset();
    // Both streams are taken out of the fields and the listeners cleared before any track stops,
    // so code that runs on the stopped signal already finds these media empty. A second dispose
    // finds nothing left to stop.
    std::optional<SfuStream> screen = std::exchange(m_screen, std::nullopt);
    std::optional<SfuStream> microphone = std::exchange(m_microphone, std::nullopt);
    m_listeners.clear();
    disposeStream(screen);
    disposeStream(microphone);
    co_return;
}

} // namespace vt
