#pragma once

#include "core/audio/media_backend.h"

#include <QPointer>
#include <QString>

#include <atomic>

class QTimer;
typedef struct _GstElement GstElement;
typedef struct _GstMessage GstMessage;
typedef struct _GstAppSink GstAppSink;
typedef struct _GstSample GstSample;
class QVideoSink;

namespace vt::av {

// A player on GStreamer's playbin, with the states and statuses of Qt's player: sound only
// (songs, voice messages, tones), or pictures only into a QVideoSink (the silent video
// preview). Qt Multimedia's own player (6.4) links a new file's outputs on a streaming thread
// while setSource seeks on the caller's, and the two can lock each other for good: the window
// froze on a song change. playbin links inside GStreamer, and this player seeks only once the
// pipeline has prerolled.
class GstPlayer final : public Player {
public:
    // Sound when `withAudio`, else pictures. `muted` plays the sound in real time into a fake
    // sink (no device is opened).
    GstPlayer(QObject* parent, bool withAudio, bool muted);
    ~GstPlayer() override;

    void setListener(std::function<void(Change)> listener) override;
    void setSource(const QString& localPath) override;
    void play() override;
    void pause() override;
    void stop() override;
    void setPosition(qint64 ms) override;
    void setVideoOutput(QObject* output) override;

    [[nodiscard]] Status status() const override { return m_status; }
    [[nodiscard]] State state() const override { return m_state; }
    [[nodiscard]] bool hasError() const override { return !m_error.isEmpty(); }
    [[nodiscard]] QString errorText() const override { return m_error; }
    [[nodiscard]] qint64 positionMs() const override { return m_positionMs; }
    [[nodiscard]] qint64 durationMs() const override { return m_durationMs; }
    [[nodiscard]] QSize pictureSize() const override { return m_pictureSize; }
    [[nodiscard]] QObject* native() const override { return m_object; }

private:
    enum class Note { Prerolled, Ended, Failed, DurationKnown };

    static int onBusMessage(void* bus, GstMessage* message, void* self);
    // A picture from the streaming thread, for the sink on the object's thread.
    static int onSample(GstAppSink* sink, void* self);
    static int onPreroll(GstAppSink* sink, void* self);
    void post(GstSample* sample);
    void show(const QImage& picture, quint64 generation);
    GstElement* makePictureSink();
    void take(Note note, quint64 generation, const QString& text);
    // Stops the clock and the pipeline (to NULL or READY), drops the notes it still had queued
    // and starts over from an unprerolled pipeline.
    void halt(int state);
    void seekTo(qint64 ms);
    void readPosition();
    void readDuration();
    void setStatus(Status status);
    void setState(State state);
    void setPositionMs(qint64 ms);
    void tell(Change change) const;
    // Sets `field`, and tells of it when that changed it.
    template <typename T> void update(T& field, T value, Change change)
    {
        if (field != value) {
            field = value;
            tell(change);
        }
    }

    // A child of the caller's object: the bus's notes and the position clock run on its thread.
    QPointer<QObject> m_object;
    // The same object for GStreamer's threads, which only post to it; it outlives them.
    QObject* m_context = nullptr;
    QTimer* m_clock = nullptr;
    QPointer<QVideoSink> m_sink;
    GstElement* m_playbin = nullptr;
    std::atomic<quint64> m_generation { 0 };
    std::function<void(Change)> m_listener;

    Status m_status = Status::NoMedia;
    State m_state = State::Stopped;
    QString m_error;
    bool m_prerolled = false;
    qint64 m_pendingSeekMs = -1;
    qint64 m_positionMs = 0;
    // 0 while unknown, as Qt's player says.
    qint64 m_durationMs = 0;
    QSize m_pictureSize;
};

} // namespace vt::av
