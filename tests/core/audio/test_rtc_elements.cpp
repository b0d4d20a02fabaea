// Stopping part of a running call pipeline: what the call module relies on when it takes a
// source or a local track out while the rest keeps playing. Real GStreamer, test sources.
#include "core/audio/backend/gst_rtc_common.h"
#include "test_main.h"

#include <QtTest>

using namespace vt::av::rtc;

namespace {

// A running pipeline holding a live source bin: videotestsrc ! fakesink.
struct Running {
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* part = gst_parse_bin_from_description(
        "videotestsrc is-live=true ! fakesink sync=false", FALSE, nullptr);

    Running()
    {
        gst_object_ref_sink(pipeline);
        // Nothing reads the bus here; messages left on it would hold their elements.
        GstBus* bus = gst_element_get_bus(pipeline);
        gst_bus_set_flushing(bus, TRUE);
        gst_object_unref(bus);
        gst_bin_add(GST_BIN(pipeline), part);
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        gst_element_get_state(pipeline, nullptr, nullptr, 5 * GST_SECOND);
    }
    ~Running()
    {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
    // What the pipeline does when an async state change of one of its children completes:
    // it sets every child to its own state again.
    void parentResumes() const
    {
        gst_element_set_state(pipeline, GST_STATE_PAUSED);
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        gst_element_get_state(pipeline, nullptr, nullptr, 5 * GST_SECOND);
    }
};

GstState stateOf(GstElement* element)
{
    GstState state = GST_STATE_VOID_PENDING;
    gst_element_get_state(element, &state, nullptr, 5 * GST_SECOND);
    return state;
}

} // namespace

class TestRtcElements : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!gst_is_initialized()) {
            gst_init(nullptr, nullptr);
        }
    }

    // A part stopped inside a running pipeline stays stopped when the pipeline goes through
    // its states again: otherwise its threads run on after it is taken out and freed.
    void stoppedPartStaysStopped()
    {
        Running r;
        QCOMPARE(stateOf(r.part), GST_STATE_PLAYING);
        stopHeld(r.part);
        QCOMPARE(stateOf(r.part), GST_STATE_NULL);
        r.parentResumes();
        QCOMPARE(stateOf(r.pipeline), GST_STATE_PLAYING);
        QCOMPARE(stateOf(r.part), GST_STATE_NULL);
    }

    // Taken out, the part is stopped, with the pipeline still playing.
    void removedPartIsStopped()
    {
        Running r;
        GstElement* part = GST_ELEMENT(gst_object_ref(r.part));
        removeStopped(r.pipeline, part);
        QCOMPARE(GST_OBJECT_PARENT(part), nullptr);
        QCOMPARE(stateOf(part), GST_STATE_NULL);
        QCOMPARE(stateOf(r.pipeline), GST_STATE_PLAYING);
        gst_object_unref(part);
    }

    // The count goes down when the element is really freed, not when one owner lets go.
    void countFollowsTheElement()
    {
        std::atomic<int> live { 0 };
        GstElement* element = gst_element_factory_make("fakesink", nullptr);
        gst_object_ref_sink(element);
        countAlive(element, &live);
        QCOMPARE(live.load(), 1);
        gst_object_ref(element); // a reference left elsewhere
        gst_object_unref(element);
        QCOMPARE(live.load(), 1);
        gst_object_unref(element);
        QCOMPARE(live.load(), 0);
    }
};

VT_TEST_GUILESS_MAIN(TestRtcElements)
#include "test_rtc_elements.moc"
