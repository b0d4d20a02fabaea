/*
 * Measures the loudness of each 16-bit buffer GStreamer hands to a sink and tallies it in one
 * process-wide table keyed by element name. The base sink class calls the render function, which
 * updates the table, and the static look-ups of HeardSinks read it under the same mutex. Sinks
 * that share an element name share one count, and a count outlives its element.
 */
#include "heard_sink.h"

#include <QHash>

#include <cmath>
#include <mutex>

#include <gst/base/gstbasesink.h>
#include <gst/gst.h>

namespace {

std::mutex g_mutex;
QHash<QString, vt::test::HeardCount>& counts()
{
    // Built on first use; callers hold g_mutex for as long as they use the returned reference.
    static QHash<QString, vt::test::HeardCount> table;
    return table;
}

struct VtHeardSink {
    GstBaseSink parent;
};
struct VtHeardSinkClass {
    GstBaseSinkClass parent_class;
};

G_DEFINE_TYPE(VtHeardSink, vt_heard_sink, GST_TYPE_BASE_SINK)

GstStaticPadTemplate g_sinkTemplate = GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("audio/x-raw, format=(string)S16LE, layout=(string)interleaved"));

GstFlowReturn renderHeard(GstBaseSink* sink, GstBuffer* buffer)
{
    double rms = 0;
    GstMapInfo map;
    // A buffer that cannot be mapped keeps rms at 0, so it still counts as given but not as loud.
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        const auto* samples = reinterpret_cast<const qint16*>(map.data);
        const gsize n = map.size / sizeof(qint16);
        double sum = 0;
        for (gsize i = 0; i < n; ++i) {
            // Scales samples to -1..1: a steady 656 gives 0.02002 and is loud, 655 gives 0.01999
            // and is not.
            const double v = samples[i] / 32768.0;
            sum += v * v;
        }
        rms = n ? std::sqrt(sum / double(n)) : 0.0;
        gst_buffer_unmap(buffer, &map);
    }
    const QString name = QString::fromUtf8(GST_OBJECT_NAME(sink));
    std::lock_guard lock(g_mutex);
    vt::test::HeardCount& c = counts()[name];
    ++c.buffers;
    c.loud += rms >= vt::test::HeardSinks::kHeardLevel ? 1 : 0;
    return GST_FLOW_OK;
}

void vt_heard_sink_class_init(VtHeardSinkClass* klass)
{
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(
        element, "Heard sink", "Sink/Audio", "Counts the sound it is given", "Vantorell tests");
    gst_element_class_add_static_pad_template(element, &g_sinkTemplate);
    GST_BASE_SINK_CLASS(klass)->render = &renderHeard;
}

void vt_heard_sink_init(VtHeardSink*) { }

} // namespace

namespace vt::test {

bool HeardSinks::install()
{
    if (!gst_is_initialized()) {
        gst_init(nullptr, nullptr);
    }
    // Registration is tried once; later calls return that first result, even a failure.
    static const bool registered
        = gst_element_register(nullptr, kFactory, GST_RANK_NONE, vt_heard_sink_get_type());
    return registered;
}

HeardCount HeardSinks::of(const QString& name)
{
    std::lock_guard lock(g_mutex);
    // An unknown name yields zero counts and is not inserted, so asking never adds to names().
    return counts().value(name);
}

QStringList HeardSinks::names()
{
    std::lock_guard lock(g_mutex);
    return counts().keys();
}

} // namespace vt::test
