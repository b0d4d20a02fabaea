#pragma once

#include "core/util/owned_task.h"
#include "data/sfu/sfu_peer_connection.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vt {

class Clock;
class SfuLiveTrack;
enum class DesktopWindowState;

// A captured stream: its video tracks and its audio tracks.
struct SfuStream {
    QList<std::shared_ptr<SfuLiveTrack>> video;
    QList<std::shared_ptr<SfuLiveTrack>> audio;
};

// The group call's local media, one for the process: the microphone, the shared screen or
// window with its optional system sound, and the audio route. Tracks: "mic", "screen",
// "screen-audio".
class SfuLocalMedia : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<> startMicrophone() = 0;
    [[nodiscard]] virtual QList<SfuLocalTrack> publishableTracks() const = 0;
    [[nodiscard]] virtual std::shared_ptr<SfuLiveTrack> trackOf(const QString& name) const = 0;
    virtual QCoro::Task<> setMicrophoneEnabled(bool enabled) = 0;
    virtual QCoro::Task<> setSpeakerEnabled(bool enabled) = 0;
    virtual QCoro::Task<bool> requestScreenSharePermission() = 0;
    virtual QCoro::Task<> startScreen(QString sourceId, bool withAudio) = 0;
    virtual QCoro::Task<> stopScreen() = 0;
    [[nodiscard]] virtual bool screenAudioSharing() const = 0;
    // Told after every rebuild of the screen capture; the id removes it again.
    virtual int addScreenTrackReplacedListener(std::function<void()> listener) = 0;
    virtual void removeScreenTrackReplacedListener(int id) = 0;
    virtual QCoro::Task<> dispose() = 0;
};

// Where the local media come from. Every function may be left empty where the platform has
// no such thing (no watch of shared windows, no loudspeaker switch).
struct SfuCapture {
    // The microphone ({"audio": true}); throws when refused or missing.
    std::function<QCoro::Task<SfuStream>()> microphone;
    // A screen ("screen:<index>") or a window (its id), with system sound when asked.
    std::function<QCoro::Task<SfuStream>(QString sourceId, bool withAudio)> screen;
    // Captures the source again; `prelude` runs before the new capture.
    std::function<QCoro::Task<SfuStream>(
        QString sourceId, bool withAudio, std::function<void()> prelude)>
        recapture;
    // Watches a shared window: `onBack` once it is usable again after it was minimised or
    // hidden, `onGone` when it no longer exists. None: no watch.
    std::function<std::unique_ptr<QObject>(
        QString sourceId, std::function<void()> onBack, std::function<void()> onGone)>
        watchSharedWindow;
    std::function<void(bool on)> speaker;
};

class WebrtcSfuLocalMedia final : public SfuLocalMedia {
    Q_OBJECT
public:
    explicit WebrtcSfuLocalMedia(SfuCapture capture, QObject* parent = nullptr);
    ~WebrtcSfuLocalMedia() override;

    // What the capture over GStreamer reads from the desktop.
    struct Desktop {
        // The microphone and the computer's sound as source descriptions ("pulsesrc",
        // "audiotestsrc is-live=true"); no sound where "".
        QString microphone;
        QString systemSound;
        // The X area of a screen by its index ("screen:<index>"); none: no such screen.
        std::function<std::optional<QRect>(int index)> screenArea;
        // The state of a window; none: not read (the capture opens it unchecked).
        std::function<DesktopWindowState(quint64 handle)> windowState;
        // The clock a shared window is polled on; none: no watch.
        Clock* clock = nullptr;
    };

    // Capture over GStreamer sources: the microphone, a screen (cropped from the X display)
    // or a window of the X11 session, with the computer's sound when asked.
    [[nodiscard]] static SfuCapture gstreamerCapture(Desktop desktop);

    QCoro::Task<> startMicrophone() override;
    [[nodiscard]] QList<SfuLocalTrack> publishableTracks() const override;
    [[nodiscard]] std::shared_ptr<SfuLiveTrack> trackOf(const QString& name) const override;
    QCoro::Task<> setMicrophoneEnabled(bool enabled) override;
    QCoro::Task<> setSpeakerEnabled(bool enabled) override;
    QCoro::Task<bool> requestScreenSharePermission() override;
    QCoro::Task<> startScreen(QString sourceId, bool withAudio) override;
    QCoro::Task<> stopScreen() override;
    [[nodiscard]] bool screenAudioSharing() const override;
    int addScreenTrackReplacedListener(std::function<void()> listener) override;
    void removeScreenTrackReplacedListener(int id) override;
    QCoro::Task<> dispose() override;

private:
    void watchScreenWindow();
    OwnedTask<> rebuildScreenCapture();
    // The shared window is gone: the share ends here and the listeners hear of it.
    void screenWindowGone();
    void tellListeners();
    static void disposeStream(const std::optional<SfuStream>& stream);

    SfuCapture m_capture;
    std::optional<SfuStream> m_microphone;
    std::optional<SfuStream> m_screen;
    QString m_screenSource;
    bool m_screenWithAudio = false;
    std::unique_ptr<QObject> m_watch;
    bool m_rebuilding = false;
    QList<QPair<int, std::function<void()>>> m_listeners;
    int m_nextListener = 1;
};

} // namespace vt
