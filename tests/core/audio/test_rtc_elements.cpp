// Stopping part of a running call pipeline: what the call module relies on when it takes a
// source or a local track out while the rest keeps playing. Real GStreamer, test sources.
#include "core/audio/backend/gst_rtc_common.h"
#include "test_main.h"

#include <QVideoFrameFormat>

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

    // Opus as WebRTC peers take it: "opus/48000/2", the channel count included.
    void opusNamesTwoChannels()
    {
        GstCaps* caps = opusCaps();
        const GstStructure* s = gst_caps_get_structure(caps, 0);
        QCOMPARE(QByteArray(gst_structure_get_string(s, "encoding-params")), QByteArray("2"));
        QCOMPARE(QByteArray(gst_structure_get_string(s, "encoding-name")), QByteArray("OPUS"));
        GstSDPMedia* media = nullptr;
        gst_sdp_media_new(&media);
        QCOMPARE(gst_sdp_media_set_media_from_caps(caps, media), GST_SDP_OK);
        QCOMPARE(QByteArray(gst_sdp_media_get_attribute_val(media, "rtpmap")),
            QByteArray("111 OPUS/48000/2"));
        gst_sdp_media_free(media);
        gst_caps_unref(caps);
    }

    // A remote description whose peer rejected one section: that section takes the bundle's
    // credentials, whatever its place; so does a bundled section that names a transport of its
    // own ("bundle-only" or not). Sections that share the bundle's, and unbundled descriptions,
    // stay as they are.
    void rejectedSectionSharesBundleCredentials()
    {
        const QByteArray head = "v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n";
        const auto section = [](const char* port, const char* mid, const char* ufrag,
                                 const char* more = "") {
            return QByteArray("m=audio ") + port + " UDP/TLS/RTP/SAVPF 111\r\n" + "a=ice-ufrag:"
                + ufrag + "\r\na=ice-pwd:pwd-" + ufrag + "\r\na=mid:" + mid + "\r\n" + more;
        };
        struct Case {
            const char* name;
            QByteArray sdp;
            int rewritten;
            QList<QByteArray> ufrags; // of every section after
        };
        const QList<Case> cases {
            { "last rejected",
                head + "a=group:BUNDLE 0 1\r\n" + section("9", "0", "bun")
                    + section("9", "1", "bun") + section("0", "2", "own"),
                1, { "bun", "bun", "bun" } },
            { "first rejected",
                head + "a=group:BUNDLE 1 2\r\n" + section("0", "0", "own")
                    + section("9", "1", "bun") + section("9", "2", "bun"),
                1, { "bun", "bun", "bun" } },
            { "all accepted",
                head + "a=group:BUNDLE 0 1\r\n" + section("9", "0", "bun")
                    + section("9", "1", "bun"),
                0, { "bun", "bun" } },
            { "bundle-only",
                head + "a=group:BUNDLE 0 1\r\n" + section("9", "0", "bun")
                    + section("0", "1", "own", "a=bundle-only\r\n"),
                1, { "bun", "bun" } },
            { "no bundle", head + section("9", "0", "one") + section("0", "1", "two"), 0,
                { "one", "two" } },
        };
        for (const Case& c : cases) {
            GstSDPMessage* sdp = nullptr;
            gst_sdp_message_new(&sdp);
            QCOMPARE(gst_sdp_message_parse_buffer(
                         reinterpret_cast<const guint8*>(c.sdp.constData()), c.sdp.size(), sdp),
                GST_SDP_OK);
            QVERIFY2(shareBundleCredentials(sdp) == c.rewritten, c.name);
            QList<QByteArray> ufrags;
            for (guint i = 0; i < gst_sdp_message_medias_len(sdp); ++i) {
                const GstSDPMedia* m = gst_sdp_message_get_media(sdp, i);
                ufrags << gst_sdp_media_get_attribute_val(m, "ice-ufrag");
                QVERIFY2(QByteArray(gst_sdp_media_get_attribute_val(m, "ice-pwd"))
                        == "pwd-" + ufrags.last(),
                    c.name);
            }
            QVERIFY2(ufrags == c.ufrags, c.name);
            gst_sdp_message_free(sdp);
        }
    }

    // The stream a description names for a mid comes from that section's "a=msid" (its first
    // word); a section without one, or a mid no section has, gives "".
    void streamOfMidReadsItsSection()
    {
        const QString sdp = QStringLiteral(
            "v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n"
            "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=mid:0\r\na=msid:alice-mic track-a\r\n"
            "m=video 9 UDP/TLS/RTP/SAVPF 96\r\na=mid:1\r\n"
            "m=video 9 UDP/TLS/RTP/SAVPF 96\r\na=mid:10\r\na=msid:bob-screen track-b\r\n");
        GstSDPMessage* message = parseSdp(sdp);
        QVERIFY(message);
        QCOMPARE(streamOfMid(message, u"0"_qs), u"alice-mic"_qs);
        QCOMPARE(streamOfMid(message, u"10"_qs), u"bob-screen"_qs);
        QCOMPARE(streamOfMid(message, u"1"_qs), QString());
        QCOMPARE(streamOfMid(message, u"2"_qs), QString());
        QCOMPARE(streamOfMid(message, QString()), QString());
        QCOMPARE(streamOfMid(nullptr, u"0"_qs), QString());
        // Written back as it was read.
        QVERIFY(sdpText(message).contains(u"a=msid:bob-screen track-b\r\n"));
        gst_sdp_message_free(message);
    }

    // Pictures offered faster than their thread takes them: one hand-over at a time, and
    // it carries the newest picture.
    void mailboxKeepsNewest()
    {
        FrameMailbox box;
        const auto frame = [](int width) {
            return QVideoFrame(
                QVideoFrameFormat(QSize(width, 2), QVideoFrameFormat::Format_RGBA8888));
        };
        QVERIFY(box.put(frame(2)));
        QVERIFY(!box.put(frame(4)));
        QVERIFY(!box.put(frame(6)));
        QCOMPARE(box.take().size(), QSize(6, 2));
        QVERIFY(box.put(frame(8)));
        QCOMPARE(box.take().size(), QSize(8, 2));
    }
};

VT_TEST_GUILESS_MAIN(TestRtcElements)
#include "test_rtc_elements.moc"
