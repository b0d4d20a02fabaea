/*
 * Runs a GStreamer pipeline and turns its bus messages into listener events, and builds the chain
 * that records a sound source into an MP4 file. recorder() hands back an idle pipeline; the caller
 * sets a listener, calls play(), then finish() to close the file, and waits for Ended. Messages
 * are handled on the thread that posts them, so no main loop is needed, and the listener runs on
 * GStreamer's threads.
 */
#include "core/audio/backend/gst_pipeline.h"

#include <QFile>

#include <gst/gst.h>

#include <algorithm>
#include <iterator>
#include <optional>

namespace vt::av {

namespace {

// The highest channel peak in decibels: channels at -12.5 and -3.0 give -3.0. With no peak values
// the floor of -200 comes back.
double loudestPeak(const GstStructure* s)
{
    const GValue* peaks = gst_structure_get_value(s, "peak");
    double loudest = -200.0;
    if (!peaks) {
        return loudest;
    }
    // The level element reports one value per channel in a GValueArray.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    const auto* array = static_cast<const GValueArray*>(g_value_get_boxed(peaks));
    for (guint i = 0; array && i < array->n_values; ++i) {
        loudest = std::max(
            loudest, g_value_get_double(g_value_array_get_nth(const_cast<GValueArray*>(array), i)));
    }
    G_GNUC_END_IGNORE_DEPRECATIONS
    return loudest;
}

// Setting a property that an element lacks only logs a warning, so optional ones are asked for
// first.
bool hasProperty(GstElement* element, const char* name)
{
    return g_object_class_find_property(G_OBJECT_GET_CLASS(element), name) != nullptr;
}

} // namespace

// Sinking a floating reference makes it this object's own; the destructor gives it back.
GstPipeline::GstPipeline(GstElement* pipeline)
    : m_pipeline(GST_ELEMENT(gst_object_ref_sink(pipeline)))
{
    GstBus* bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(
        bus, reinterpret_cast<GstBusSyncHandler>(&GstPipeline::onBusMessage), this, nullptr);
    gst_object_unref(bus);
}

GstPipeline::~GstPipeline()
{
    // NULL waits for the streaming threads, so no message is read after the handler goes.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    GstBus* bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(m_pipeline);
}

// onBusMessage reads the listener without a lock, so it has to be in place before play().
void GstPipeline::setListener(Listener listener)
{
    m_listener = std::move(listener);
}

int GstPipeline::onBusMessage(void*, GstMessage* message, void* self)
{
    auto* owner = static_cast<GstPipeline*>(self);
    std::optional<Event> event;
    QString text;
    double value = 0;
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_STATE_CHANGED:
        // Every element posts its own state changes; only the pipeline's own means that the whole
        // chain plays.
        if (GST_MESSAGE_SRC(message) == GST_OBJECT(owner->m_pipeline)) {
            GstState state = GST_STATE_NULL;
            gst_message_parse_state_changed(message, nullptr, &state, nullptr);
            if (state == GST_STATE_PLAYING) {
                event = Event::Playing;
            }
        }
        break;
    case GST_MESSAGE_EOS:
        event = Event::Ended;
        break;
    case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        event = Event::Failed;
        text = QString::fromUtf8(error ? error->message : "unknown error");
        if (error) {
            g_error_free(error);
        }
        break;
    }
    case GST_MESSAGE_ELEMENT: {
        const GstStructure* s = gst_message_get_structure(message);
        if (s && gst_structure_has_name(s, "level")) {
            event = Event::Level;
            value = loudestPeak(s);
        }
        break;
    }
    default:
        break;
    }
    // The posting thread waits while the listener runs, so a slow listener holds up the sound.
    if (event && owner->m_listener) {
        owner->m_listener(*event, text, value);
    }
    // A sync handler that answers DROP has to release the message itself.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void GstPipeline::play()
{
    // A failed state change is followed by the error message that says why.
    gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
}

// Returns at once. The end of stream travels from the source through the chain, letting mp4mux
// write the index without which the file does not play; Ended follows when the sink has it.
void GstPipeline::finish()
{
    gst_element_send_event(m_pipeline, gst_event_new_eos());
}

// Stops without an end of stream, so a recording still running is left unfinished. NULL waits for
// the streaming threads, so this must not be called from the listener on one of them.
void GstPipeline::halt()
{
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
}

std::unique_ptr<Pipeline> GstPipeline::recorder(const RecordSettings& settings, QString& error)
{
    // In linking order. The second audioconvert turns the measured sound into a sample format that
    // the encoder accepts.
    const QString names[]
        = { settings.sourceElement, QStringLiteral("audioconvert"), QStringLiteral("audioresample"),
              QStringLiteral("capsfilter"), QStringLiteral("level"), QStringLiteral("audioconvert"),
              settings.encoderElement, QStringLiteral("mp4mux"), QStringLiteral("filesink") };
    constexpr int count = int(std::size(names));
    GstElement* elements[count] = {};
    for (int i = 0; i < count; ++i) {
        elements[i] = gst_element_factory_make(names[i].toUtf8().constData(), nullptr);
        if (!elements[i]) {
            // Elements made so far are still floating and in no bin: if the third is missing, the
            // first two are freed here.
            for (int j = 0; j < i; ++j) {
                gst_object_unref(gst_object_ref_sink(elements[j]));
            }
            error = QStringLiteral("缺少 GStreamer 元件：%1").arg(names[i]);
            return nullptr;
        }
    }
    auto [source, convert, resample, caps, level, encodeConvert, encoder, mux, sink] = elements;
    GstElement* pipeline = gst_pipeline_new("voice-recorder");
    // From here on an early return frees the pipeline together with the elements added to it.
    auto owner = std::make_unique<GstPipeline>(pipeline);
    gst_bin_add_many(GST_BIN(pipeline), source, convert, resample, caps, level, encodeConvert,
        encoder, mux, sink, nullptr);
    if (!gst_element_link_many(
            source, convert, resample, caps, level, encodeConvert, encoder, mux, sink, nullptr)) {
        error = QStringLiteral("录音管线无法连接");
        return nullptr;
    }
    // Fixes only rate and channel count; the sample format is left to negotiation.
    GstCaps* raw = gst_caps_new_simple(
        "audio/x-raw", "rate", G_TYPE_INT, settings.sampleRate, "channels", G_TYPE_INT, 1, nullptr);
    g_object_set(caps, "caps", raw, nullptr);
    gst_caps_unref(raw);
    // The arguments are variadic, so the interval must be passed at its full 64-bit width.
    g_object_set(
        level, "interval", guint64(settings.levelIntervalNs), "post-messages", TRUE, nullptr);
    g_object_set(encoder, "bitrate", settings.bitRate, nullptr);
    g_object_set(sink, "location", QFile::encodeName(settings.path).constData(), nullptr);
    // A test source must run in real time, like a microphone.
    if (hasProperty(source, "is-live")) {
        g_object_set(source, "is-live", TRUE, nullptr);
    }
    return owner;
}

} // namespace vt::av
