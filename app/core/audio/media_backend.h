#pragma once

// The boundary of the media module: the parts that need Qt Multimedia or GStreamer live in a
// library loaded on first use (see media_module.h), so a start that never plays or records
// never maps them. Only these abstract classes and Qt value types cross it, so neither side
// needs the other's symbols.

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace vt::av {

// One media player. Its Qt object is a child of the `parent` it was made with; everything
// runs on that object's thread.
class Player {
public:
    enum class Status { NoMedia, Loading, Loaded, Ended, Invalid, Other };
    enum class State { Stopped, Playing, Paused };
    enum class Change { Status, State, Position, Duration, Picture, Error };

    virtual ~Player() = default;
    // Told after each change; set once, before the first source.
    virtual void setListener(std::function<void(Change)> listener) = 0;
    virtual void setSource(const QString& localPath) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Has stopped when it returns.
    virtual void stop() = 0;
    virtual void setPosition(qint64 ms) = 0;
    // The video output item (anything with a "videoSink" property), or none.
    virtual void setVideoOutput(QObject* output) = 0;

    [[nodiscard]] virtual Status status() const = 0;
    [[nodiscard]] virtual State state() const = 0;
    [[nodiscard]] virtual bool hasError() const = 0;
    [[nodiscard]] virtual QString errorText() const = 0;
    [[nodiscard]] virtual qint64 positionMs() const = 0;
    [[nodiscard]] virtual qint64 durationMs() const = 0;
    // The picture's size from the file, else from the output; empty while unknown.
    [[nodiscard]] virtual QSize pictureSize() const = 0;
    // The player's own Qt object, a child of `parent` (tests look at it).
    [[nodiscard]] virtual QObject* native() const = 0;
};

// One GStreamer pipeline. Its events come on GStreamer's threads.
class Pipeline {
public:
    enum class Event { Playing, Ended, Failed, Level };
    // `text` is the error of Failed, `value` the loudest channel's peak (dBFS) of Level.
    using Listener = std::function<void(Event event, const QString& text, double value)>;

    // Stops the pipeline (to NULL) first: no event comes after it returns.
    virtual ~Pipeline() = default;
    // Set once, before play().
    virtual void setListener(Listener listener) = 0;
    virtual void play() = 0;
    // Sends end-of-stream: Ended once it has passed the sink.
    virtual void finish() = 0;
    // Stops at once, without end-of-stream.
    virtual void halt() = 0;
};

// A voice clip recorder: source → mono at `sampleRate` → level reports → AAC in MP4 → file.
struct RecordSettings {
    QString sourceElement;
    QString encoderElement;
    QString path;
    int sampleRate = 16'000;
    int bitRate = 24'000;
    quint64 levelIntervalNs = 110'000'000;
};

// A camera shown in a video sink and sampled for pictures (the scan page). Made and used on
// one thread; its listener runs there too.
class Camera {
public:
    enum class Change { Started, Failed };

    virtual ~Camera() = default;
    virtual void setListener(std::function<void(Change)> listener) = 0;
    // Every picture goes to this QVideoSink (a QObject here, so callers need not map Qt
    // Multimedia); null shows nothing.
    virtual void setVideoSink(QObject* sink) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    // The newest picture, for reading codes; null before the first.
    [[nodiscard]] virtual QImage lastPicture() const = 0;
    [[nodiscard]] virtual QString errorText() const = 0;
    // The system refused access to the camera (not a missing or broken one).
    [[nodiscard]] virtual bool accessDenied() const = 0;
};

class Backend {
public:
    virtual std::unique_ptr<Player> createPlayer(QObject* parent, bool withAudio, bool muted) = 0;
    // Whether GStreamer has an element factory of this name.
    virtual bool hasElement(const QString& factory) = 0;
    // The recorder's pipeline, or none with `error` set.
    virtual std::unique_ptr<Pipeline> createRecorder(const RecordSettings& settings, QString& error)
        = 0;
    // Whole seconds of a local media file (cut, not rounded); none when it cannot be read.
    // Safe on any thread.
    // `source` is a GStreamer source description (a test picture, "v4l2src device=..."); empty
    // takes the system's first camera. A camera that cannot open reports Failed after start().
    virtual std::unique_ptr<Camera> createCamera(const QString& source) = 0;
    virtual std::optional<int> mediaSeconds(const QString& path) = 0;

protected:
    ~Backend() = default;
};

// The module's one entry point: `extern "C" vt::av::Backend* vt_media_backend()`.
inline constexpr const char* kMediaModule = "vantorell_media";
inline constexpr const char* kMediaEntry = "vt_media_backend";
using MediaEntry = Backend* (*)();

} // namespace vt::av
