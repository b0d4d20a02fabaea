#include "core/audio/backend/gst_audio_player.h"

#include <QTimer>
#include <QUrl>

#include <gst/gst.h>

#include <optional>
#include <utility>

namespace vt::av {

namespace {

// playbin's flags: sound, and its volume in software; no picture, text or visualisation.
constexpr guint kPlayAudio = 1u << 1;
constexpr guint kPlaySoftVolume = 1u << 4;
constexpr int kPositionTickMs = 100;

} // namespace

GstAudioPlayer::GstAudioPlayer(QObject* parent, bool muted)
    : m_object(new QObject(parent))
    , m_context(m_object)
    , m_clock(new QTimer(m_object))
{
    m_object->setObjectName(QStringLiteral("audio-player"));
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
    g_object_set(m_playbin, "flags", kPlayAudio | kPlaySoftVolume, nullptr);
    if (muted) {
        // In step with the clock, as a device would take it.
        GstElement* sink = gst_element_factory_make("fakesink", nullptr);
        g_object_set(sink, "sync", TRUE, nullptr);
        g_object_set(m_playbin, "audio-sink", sink, nullptr);
    }
    GstBus* bus = gst_element_get_bus(m_playbin);
    gst_bus_set_sync_handler(
        bus, reinterpret_cast<GstBusSyncHandler>(&GstAudioPlayer::onBusMessage), this, nullptr);
    gst_object_unref(bus);
}

GstAudioPlayer::~GstAudioPlayer()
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

int GstAudioPlayer::onBusMessage(void*, GstMessage* message, void* data)
{
    auto* self = static_cast<GstAudioPlayer*>(data);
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

void GstAudioPlayer::take(Note note, quint64 generation, const QString& text)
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
        m_clock->stop();
        gst_element_set_state(m_playbin, GST_STATE_READY);
        forgetQueuedNotes();
        m_prerolled = false;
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

void GstAudioPlayer::forgetQueuedNotes()
{
    ++m_generation;
}

void GstAudioPlayer::setListener(std::function<void(Change)> listener)
{
    m_listener = std::move(listener);
}

void GstAudioPlayer::setSource(const QString& localPath)
{
    if (!m_playbin) {
        tell(Change::Error);
        return;
    }
    m_clock->stop();
    // NULL waits for the old file's streaming threads; their notes are dropped after it.
    gst_element_set_state(m_playbin, GST_STATE_NULL);
    forgetQueuedNotes();
    m_prerolled = false;
    m_pendingSeekMs = -1;
    const bool hadError = !m_error.isEmpty();
    m_error.clear();
    setState(State::Stopped);
    setPositionMs(0);
    if (m_durationMs != 0) {
        m_durationMs = 0;
        tell(Change::Duration);
    }
    if (hadError) {
        tell(Change::Error);
    }
    if (localPath.isEmpty()) {
        setStatus(Status::NoMedia);
        return;
    }
    const QByteArray uri = QUrl::fromLocalFile(localPath).toEncoded();
    g_object_set(m_playbin, "uri", uri.constData(), nullptr);
    setStatus(Status::Loading);
    // Prerolls: the first picture of the sound, its length, then Loaded. A file that cannot
    // play says so on the bus.
    gst_element_set_state(m_playbin, GST_STATE_PAUSED);
}

void GstAudioPlayer::play()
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

void GstAudioPlayer::pause()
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

void GstAudioPlayer::stop()
{
    if (!m_playbin || m_state == State::Stopped) {
        return;
    }
    m_clock->stop();
    // READY lets go of the device and the file's threads; play() prerolls again from the start.
    gst_element_set_state(m_playbin, GST_STATE_READY);
    forgetQueuedNotes();
    m_prerolled = false;
    m_pendingSeekMs = -1;
    setPositionMs(0);
    setState(State::Stopped);
    if (m_status != Status::Invalid) {
        setStatus(Status::Loaded);
    }
}

void GstAudioPlayer::setPosition(qint64 ms)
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

void GstAudioPlayer::seekTo(qint64 ms)
{
    // A seek before the preroll is refused or lost; it waits for it instead.
    if (!m_prerolled) {
        m_pendingSeekMs = ms;
        return;
    }
    gst_element_seek_simple(m_playbin, GST_FORMAT_TIME,
        GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), ms * GST_MSECOND);
}

void GstAudioPlayer::setVideoOutput(QObject*) { }

void GstAudioPlayer::readPosition()
{
    gint64 ns = 0;
    if (m_prerolled && gst_element_query_position(m_playbin, GST_FORMAT_TIME, &ns) && ns >= 0) {
        setPositionMs(ns / GST_MSECOND);
    }
}

void GstAudioPlayer::readDuration()
{
    gint64 ns = 0;
    if (gst_element_query_duration(m_playbin, GST_FORMAT_TIME, &ns) && ns > 0) {
        const qint64 ms = ns / GST_MSECOND;
        if (ms != m_durationMs) {
            m_durationMs = ms;
            tell(Change::Duration);
        }
    }
}

void GstAudioPlayer::setStatus(Status status)
{
    if (status != m_status) {
        m_status = status;
        tell(Change::Status);
    }
}

void GstAudioPlayer::setState(State state)
{
    if (state != m_state) {
        m_state = state;
        tell(Change::State);
    }
}

void GstAudioPlayer::setPositionMs(qint64 ms)
{
    if (ms != m_positionMs) {
        m_positionMs = ms;
        tell(Change::Position);
    }
}

void GstAudioPlayer::tell(Change change) const
{
    if (m_listener) {
        m_listener(change);
    }
}

} // namespace vt::av
