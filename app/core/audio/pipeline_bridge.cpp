#include "core/audio/pipeline_bridge.h"

#include <QMetaObject>
#include <QPointer>

#include <QCoroSignal>

#include <gst/gst.h>

namespace vt::audio {

namespace {

enum Event { playing = 1, ended = 2, failed = 3, levelReport = 4 };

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

} // namespace

PipelineBridge::PipelineBridge(GstElement* pipeline, QObject* parent)
    : QObject(parent)
    , m_pipeline(GST_ELEMENT(gst_object_ref_sink(pipeline)))
{
    GstBus* bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(
        bus, reinterpret_cast<GstBusSyncHandler>(&PipelineBridge::onBusMessage), this, nullptr);
    gst_object_unref(bus);
}

PipelineBridge::~PipelineBridge()
{
    // NULL waits for the streaming threads, so no message is read after the handler goes.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    GstBus* bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(m_pipeline);
}

int PipelineBridge::onBusMessage(void*, GstMessage* message, void* self)
{
    auto* bridge = static_cast<PipelineBridge*>(self);
    int type = 0;
    QString text;
    double value = 0;
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_STATE_CHANGED:
        if (GST_MESSAGE_SRC(message) == GST_OBJECT(bridge->m_pipeline)) {
            GstState state = GST_STATE_NULL;
            gst_message_parse_state_changed(message, nullptr, &state, nullptr);
            type = state == GST_STATE_PLAYING ? playing : 0;
        }
        break;
    case GST_MESSAGE_EOS:
        type = ended;
        break;
    case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        type = failed;
        text = QString::fromUtf8(error ? error->message : "unknown error");
        if (error) {
            g_error_free(error);
        }
        break;
    }
    case GST_MESSAGE_ELEMENT: {
        const GstStructure* s = gst_message_get_structure(message);
        if (s && gst_structure_has_name(s, "level")) {
            type = levelReport;
            value = loudestPeak(s);
        }
        break;
    }
    default:
        break;
    }
    if (type != 0) {
        QMetaObject::invokeMethod(
            bridge, [bridge, type, text, value]() { bridge->handle(type, text, value); },
            Qt::QueuedConnection);
    }
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void PipelineBridge::handle(int type, const QString& text, double value)
{
    switch (type) {
    case playing:
        m_playing = true;
        break;
    case ended:
        m_ended = true;
        break;
    case failed:
        if (m_error.isEmpty()) {
            m_error = text;
        }
        break;
    case levelReport:
        Q_EMIT level(value);
        return;
    default:
        return;
    }
    Q_EMIT settled();
}

void PipelineBridge::fail(const QString& error)
{
    handle(failed, error, 0);
}

QCoro::Task<QString> PipelineBridge::play()
{
    QPointer<PipelineBridge> self(this);
    // A failed state change is followed by the error message that says why.
    gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
    while (self && !m_playing && m_error.isEmpty()) {
        co_await qCoro(this, &PipelineBridge::settled);
    }
    co_return self ? m_error : QStringLiteral("stopped");
}

QCoro::Task<QString> PipelineBridge::finish()
{
    QPointer<PipelineBridge> self(this);
    gst_element_send_event(m_pipeline, gst_event_new_eos());
    while (self && !m_ended && m_error.isEmpty()) {
        co_await qCoro(this, &PipelineBridge::settled);
    }
    co_return self ? m_error : QStringLiteral("stopped");
}

void PipelineBridge::halt()
{
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
}

} // namespace vt::audio
