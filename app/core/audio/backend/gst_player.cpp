#include "core/audio/backend/gst_player.h"

#include "core/audio/backend/gst_frames.h"

#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QVideoSink>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <optional>
#include <utility>

namespace vt::av {

namespace {

// playbin's flags: pictures, or sound with its volume in software; never text or a
// visualisation.
constexpr guint kPlayVideo = 1u << 0;
constexpr guint kPlayAudio = 1u << 1;
constexpr guint kPlaySoftVolume = 1u << 4;
constexpr int kPositionTickMs = 100;

} // namespace

GstPlayer::GstPlayer(QObject* parent, bool withAudio, bool muted)
    : m_object(new QObject(parent))
    , m_context(m_object)
    , m_clock(new QTimer(m_object))
{
    m_object->setObjectName(QStringLiteral("player"));
    m_clock->setInterval(kPositionTickMs);
    QObject::connect(m_clock, &QTimer::timeout, m_object, [this]() {
        readPosition();
        if (m_durationMs <= 0) {
            readDuration();
        }
    });
    GstElement* playbin = gst_element_factory_make("playbin", nullptr);
    if (!playbin) {
        m_error = QStringLiteral("缺少 GStreamer 元件：playbin");
        return;
    }
    m_playbin = GST_ELEMENT(gst_object_ref_sink(playbin));
    g_object_set(
        m_playbin, "flags", withAudio ? kPlayAudio | kPlaySoftVolume : kPlayVideo, nullptr);
    if (!withAudio) {
        if (GstElement* pictures = makePictureSink()) {
            g_object_set(m_playbin, "video-sink", pictures, nullptr);
        }
    } else if (muted) {
        // In step with the clock, as a device would take it.
        GstElement* sink = gst_element_factory_make("fakesink", nullptr);
        g_object_set(sink, "sync", TRUE, nullptr);
        g_object_set(m_playbin, "audio-sink", sink, nullptr);
    }
    GstBus* bus = gst_element_get_bus(m_playbin);
    gst_bus_set_sync_handler(
        bus, reinterpret_cast<GstBusSyncHandler>(&GstPlayer::onBusMessage), this, nullptr);
    gst_object_unref(bus);
}

GstPlayer::~GstPlayer()
{
    if (m_playbin) {
        // NULL waits for the streaming threads, so nothing posts to the context after this.
        gst_element_set_state(m_playbin, GST_STATE_NULL);
        GstBus* bus = gst_element_get_bus(m_playbin);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_object_unref(m_playbin);
    }
    // Notes still queued for it go with it.
    delete m_object.data();
}

int GstPlayer::onBusMessage(void*, GstMessage* message, void* data)
{
    auto* self = static_cast<GstPlayer*>(data);
    const bool fromPipeline = GST_MESSAGE_SRC(message) == GST_OBJECT(self->m_playbin);
    std::optional<Note> note;
    QString text;
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ASYNC_DONE:
        if (fromPipeline) {
            note = Note::Prerolled;
        }
        break;
    case GST_MESSAGE_EOS:
        if (fromPipeline) {
            note = Note::Ended;
        }
        break;
    case GST_MESSAGE_DURATION_CHANGED:
        note = Note::DurationKnown;
        break;
    case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        text = QString::fromUtf8(error && error->message ? error->message : "unknown error");
        g_clear_error(&error);
        note = Note::Failed;
        break;
    }
    default:
        break;
    }
    if (note) {
        // Read here, on the thread that posted: a note from before a new source or a stop
        // carries the old number and is dropped on arrival.
        const quint64 generation = self->m_generation.load();
        QMetaObject::invokeMethod(
            self->m_context,
            [self, kind = *note, generation, text]() { self->take(kind, generation, text); },
            Qt::QueuedConnection);
    }
    gst_message_unref(message);
    return GST_BUS_DROP;
}

GstElement* GstPlayer::makePictureSink()
{
    GError* error = nullptr;
    GstElement* bin = gst_parse_bin_from_description(
        "videoconvert ! video/x-raw,format=RGBA ! appsink name=pictures sync=true", TRUE, &error);
    g_clear_error(&error);
    if (!bin) {
        return nullptr;
    }
    GstElement* sink = gst_bin_get_by_name(GST_BIN(bin), "pictures");
    GstAppSinkCallbacks callbacks {};
    callbacks.new_sample
        = reinterpret_cast<GstFlowReturn (*)(GstAppSink*, gpointer)>(&GstPlayer::onSample);
    // The first picture shows while paused, as soon as the file has loaded.
    callbacks.new_preroll
        = reinterpret_cast<GstFlowReturn (*)(GstAppSink*, gpointer)>(&GstPlayer::onPreroll);
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
    gst_object_unref(sink);
    return bin;
}

int GstPlayer::onSample(GstAppSink* sink, void* self)
{
    if (GstSample* sample = gst_app_sink_pull_sample(sink)) {
        static_cast<GstPlayer*>(self)->post(sample);
    }
    return GST_FLOW_OK;
}

int GstPlayer::onPreroll(GstAppSink* sink, void* self)
{
    if (GstSample* sample = gst_app_sink_pull_preroll(sink)) {
        static_cast<GstPlayer*>(self)->post(sample);
    }
    return GST_FLOW_OK;
}

void GstPlayer::post(GstSample* sample)
{
    const QImage picture = pictureOf(sample);
    gst_sample_unref(sample);
    if (picture.isNull()) {
        return;
    }
    const quint64 generation = m_generation.load();
    QMetaObject::invokeMethod(
        m_context, [this, picture, generation]() { show(picture, generation); },
        Qt::QueuedConnection);
}

void GstPlayer::show(const QImage& picture, quint64 generation)
{
    if (generation != m_generation.load()) {
        return;
    }
    if (m_sink) {
        m_sink->setVideoFrame(frameOf(picture));
    }
    update(m_pictureSize, picture.size(), Change::Picture);
}

void GstPlayer::take(Note note, quint64 generation, const QString& text)
{
    if (generation != m_generation.load()) {
        return;
    }
    switch (note) {
    case Note::Prerolled:
        // Also after every seek; only the first one after a start loads the song.
        if (m_prerolled) {
            readPosition();
            return;
        }
        m_prerolled = true;
        readDuration();
        if (m_pendingSeekMs >= 0) {
            const qint64 ms = std::exchange(m_pendingSeekMs, -1);
            seekTo(ms);
        }
        if (m_status == Status::Loading) {
            setStatus(Status::Loaded);
        }
        break;
    case Note::DurationKnown:
        readDuration();
        break;
    case Note::Ended:
        m_clock->stop();
        // Paused at the end: a seek or play() goes on from there.
        gst_element_set_state(m_playbin, GST_STATE_PAUSED);
        readDuration();
        if (m_durationMs > 0) {
            setPositionMs(m_durationMs);
        }
        setState(State::Stopped);
        setStatus(Status::Ended);
        break;
    case Note::Failed: {
        halt(GST_STATE_READY);
        // All of it holds before anyone hears of it: a listener may stop or start again.
        const bool wasPlaying = m_state != State::Stopped;
        const bool loading = m_status == Status::Loading;
        m_error = text;
        m_state = State::Stopped;
        if (loading) {
            m_status = Status::Invalid;
        }
        tell(Change::Error);
        if (wasPlaying) {
            tell(Change::State);
        }
        if (loading) {
            tell(Change::Status);
        }
        break;
    }
    }
}

void GstPlayer::halt(int state)
{
    m_clock->stop();
    gst_element_set_state(m_playbin, GstState(state));
    // Notes the pipeline still had queued for this object belong to what ran before.
    ++m_generation;
    m_prerolled = false;
    m_pendingSeekMs = -1;
}

void GstPlayer::setListener(std::function<void(Change)> listener)
{
    m_listener = std::move(listener);
}

void GstPlayer::setSource(const QString& localPath)
{
    if (!m_playbin) {
        tell(Change::Error);
        return;
    }
    // NULL waits for the old file's streaming threads; their notes are dropped after it.
    halt(GST_STATE_NULL);
    // Cleared without a word: Error tells of a new failure only.
    m_error.clear();
    setState(State::Stopped);
    setPositionMs(0);
    update(m_durationMs, qint64(0), Change::Duration);
    update(m_pictureSize, QSize(), Change::Picture);
    if (localPath.isEmpty()) {
        setStatus(Status::NoMedia);
        return;
    }
    const QByteArray uri = QUrl::fromLocalFile(localPath).toEncoded();
    g_object_set(m_playbin, "uri", uri.constData(), nullptr);
    setStatus(Status::Loading);
    // Prerolls (the first buffer waits at the sink), then Loaded with the length. A file that
    // cannot play says so on the bus.
    gst_element_set_state(m_playbin, GST_STATE_PAUSED);
}

void GstPlayer::play()
{
    if (!m_playbin || m_status == Status::NoMedia || m_state == State::Playing) {
        return;
    }
    if (m_status == Status::Ended) {
        seekTo(0);
        setStatus(Status::Loaded);
    }
    gst_element_set_state(m_playbin, GST_STATE_PLAYING);
    m_clock->start();
    setState(State::Playing);
}

void GstPlayer::pause()
{
    if (!m_playbin || m_status == Status::NoMedia || m_state == State::Paused) {
        return;
    }
    m_clock->stop();
    if (m_status == Status::Ended) {
        seekTo(0);
        setStatus(Status::Loaded);
    }
    gst_element_set_state(m_playbin, GST_STATE_PAUSED);
    readPosition();
    setState(State::Paused);
}

void GstPlayer::stop()
{
    if (!m_playbin || m_state == State::Stopped) {
        return;
    }
    // READY lets go of the device and the file's threads; play() prerolls again from the start.
    halt(GST_STATE_READY);
    setPositionMs(0);
    setState(State::Stopped);
    if (m_status != Status::Invalid) {
        setStatus(Status::Loaded);
    }
}

void GstPlayer::setPosition(qint64 ms)
{
    if (!m_playbin || m_status == Status::NoMedia) {
        return;
    }
    ms = std::max<qint64>(ms, 0);
    seekTo(ms);
    setPositionMs(ms);
    if (m_status == Status::Ended) {
        setStatus(Status::Loaded);
    }
}

void GstPlayer::seekTo(qint64 ms)
{
    // A seek before the preroll is refused or lost; it waits for it instead.
    if (!m_prerolled) {
        m_pendingSeekMs = ms;
        return;
    }
    gst_element_seek_simple(m_playbin, GST_FORMAT_TIME,
        GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), ms * GST_MSECOND);
}

void GstPlayer::setVideoOutput(QObject* output)
{
    m_sink = output ? output->property("videoSink").value<QVideoSink*>() : nullptr;
    // What it draws into, for a look from outside.
    m_object->setProperty("videoSink", QVariant::fromValue<QObject*>(m_sink.data()));
}

void GstPlayer::readPosition()
{
    gint64 ns = 0;
    if (m_prerolled && gst_element_query_position(m_playbin, GST_FORMAT_TIME, &ns) && ns >= 0) {
        setPositionMs(ns / GST_MSECOND);
    }
}

void GstPlayer::readDuration()
{
    gint64 ns = 0;
    if (gst_element_query_duration(m_playbin, GST_FORMAT_TIME, &ns) && ns > 0) {
        update(m_durationMs, qint64(ns / GST_MSECOND), Change::Duration);
    }
}

void GstPlayer::setStatus(Status status)
{
    update(m_status, status, Change::Status);
}

void GstPlayer::setState(State state)
{
    update(m_state, state, Change::State);
}

void GstPlayer::setPositionMs(qint64 ms)
{
    update(m_positionMs, ms, Change::Position);
}

void GstPlayer::tell(Change change) const
{
    if (m_listener) {
        m_listener(change);
    }
}

} // namespace vt::av
