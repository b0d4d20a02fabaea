// A loopback video call (640 × 480 test picture at 30 fps and a tone, both ways) between two of
// our call media engines in one process, beside the same two webrtcbin pipelines wired by hand
// without the engine, in the same run. Reports the CPU time per second of call for the two
// peers together (ours, plain, and their ratio) and the time from accepting the offer to the
// first decoded remote picture on both sides. ICE needs a non-loopback interface: runs inside
// scripts/with-call-netns. VT_BENCH_CALL_SECONDS shortens or lengthens the call (30 s).
// A second figure: the resident memory after ten calls and hang-ups (each closed and its heap
// trimmed, as the app's memory release does at call end), above that after the first.

#include "../common/call_bench.h"
#include "await.h"
#include "core/util/memory_release.h"
#include "data/media/webrtc_call_media_engine.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonObject>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <ctime>
#include <fstream>
#include <functional>
#include <mutex>
#include <stdexcept>

#include <unistd.h>

using namespace vt;

namespace {

// Upper limit for each wait for pictures or for a hang-up, in milliseconds, so that a stuck call
// ends in an exception instead of hanging the benchmark.
constexpr int kWaitMs = 30'000;

using vt::bench::callSeconds;
using vt::bench::processCpuSeconds;

// Runs the event loop until `done` or the time is up.
bool spinUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds whatever the
    // limit. It runs again after each pass of events, which lets callers do work in it, such as
    // passing on candidates.
    while (!done()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Keeps events flowing for the whole time instead of sleeping, so work queued to this thread goes
// on during the measured call. Both runs wait through this loop, so its own cost is part of both
// CPU figures.
void spinFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

struct Result {
    // CPU seconds of the whole process per second of call; 0.5 would be half of one core.
    double cpuPerSecond = 0;
    double acceptToFrameMs = 0;
};

// Generated sound and pictures and a fake sink take the place of real devices, so no hardware is
// needed. The size and rate match the caps in kPlainLine; change them together, or the ratio
// compares unequal work.
av::RtcDevices benchDevices()
{
    av::RtcDevices devices;
    devices.audioSource = QStringLiteral("audiotestsrc");
    devices.videoSource = QStringLiteral("videotestsrc");
    devices.audioSink = QStringLiteral("fakesink");
    devices.width = 640;
    devices.height = 480;
    devices.framesPerSecond = 30;
    return devices;
}

// Our two engines, wired to each other as the call controller wires them.
Result runEngines(int seconds)
{
    const av::RtcDevices devices = benchDevices();
    const auto noServers = [] { return QJsonArray(); };
    WebrtcCallMediaEngine a(noServers, {}, devices);
    WebrtcCallMediaEngine b(noServers, {}, devices);
    // Each list is named after the side that will receive its candidates. They are only queued
    // here, because one side may report candidates before the other can take them.
    QList<QJsonObject> toA;
    QList<QJsonObject> toB;
    a.onIceCandidate = [&toB](const QJsonObject& c) { toB << c; };
    b.onIceCandidate = [&toA](const QJsonObject& c) { toA << c; };
    const auto deliver = [&] {
        // The exchange empties the list before the walk, so a candidate that arrives during an
        // await lands in the fresh list and waits for the next pass instead of changing the one
        // being walked.
        for (const QJsonObject& c : std::exchange(toB, {})) {
            vt::test::await(b.addIceCandidate(c));
        }
        for (const QJsonObject& c : std::exchange(toA, {})) {
            vt::test::await(a.addIceCandidate(c));
        }
    };

    vt::test::await(a.open(true));
    const QString offer = vt::test::await(a.createOffer(true));
    // Started once the offer exists and before b opens, so the time covers b's set-up, the answer,
    // the connection and the first pictures. runPlain starts its clock with b not yet built
    // either.
    QElapsedTimer accept;
    accept.start();
    vt::test::await(b.open(true));
    const QString answer = vt::test::await(b.acceptOffer(offer, true));
    vt::test::await(a.applyAnswer(answer));
    if (!spinUntil(
            [&] {
                deliver();
                return a.remoteFramesDecoded() > 0 && b.remoteFramesDecoded() > 0;
            },
            kWaitMs)) {
        throw std::runtime_error("our engines never showed each other a picture");
    }
    Result r;
    r.acceptToFrameMs = double(accept.elapsed());
    // Read only after both sides have decoded a picture, so set-up cost stays out of the figure.
    // If 12 CPU seconds are used in a 30-second call, the result is 12 / 30 = 0.4.
    const double cpu = processCpuSeconds();
    spinFor(seconds * 1000);
    r.cpuPerSecond = (processCpuSeconds() - cpu) / seconds;
    // The floor is 10 pictures a second, a third of what the source makes: a 30-second call needs
    // 300 on each side. Below that, a low CPU figure would only show that work was skipped.
    if (a.remoteFramesDecoded() < seconds * 10 || b.remoteFramesDecoded() < seconds * 10) {
        throw std::runtime_error("our engines dropped most pictures");
    }
    vt::test::await(a.close());
    vt::test::await(b.close());
    return r;
}

// The same pipelines as the engine builds them (test sources, preview branch, VP8 and Opus
// senders, the spare audio section, decoders to an RGBA appsink and a fake audio sink), built
// from a launch line and wired in place, without the engine.
const char* const kPlainLine = "webrtcbin name=w bundle-policy=max-bundle "
                               "videotestsrc is-live=true pattern=ball ! videoconvert ! videoscale "
                               "! videorate ! video/x-raw,width=640,height=480,framerate=30/1 "
                               "! tee name=t "
                               "t. ! queue leaky=downstream ! valve ! vp8enc deadline=1 "
                               "target-bitrate=800000 keyframe-max-dist=60 cpu-used=8 "
                               "error-resilient=default ! rtpvp8pay pt=96 "
                               "! application/x-rtp,media=video,encoding-name=VP8,"
                               "clock-rate=90000,payload=96 ! w. "
                               "t. ! queue leaky=downstream max-size-buffers=2 ! videoconvert "
                               "! video/x-raw,format=RGBA "
                               "! appsink sync=false max-buffers=2 drop=true "
                               "audiotestsrc is-live=true wave=sine freq=440 volume=0.3 "
                               "! audioconvert ! audioresample ! volume ! queue ! opusenc "
                               "! rtpopuspay pt=111 ! application/x-rtp,media=audio,"
                               "encoding-name=OPUS,clock-rate=48000,payload=111 ! w.";

// One side of the hand-wired call. The signal handlers hold a raw pointer to the peer, so it must
// stay in place while its pipeline runs, and `other` must be set before deliver is called.
// Handlers can run on GStreamer's threads, hence the mutex around the candidates and the atomic
// picture count.
struct PlainPeer {
    GstElement* pipeline = nullptr;
    // Borrowed from the pipeline, so it is valid only as long as the pipeline is.
    GstElement* webrtc = nullptr;
    PlainPeer* other = nullptr;
    std::mutex mutex;
    QList<std::pair<guint, QByteArray>> candidates; // for the other side, not yet added
    std::atomic<qint64> frames { 0 };

    ~PlainPeer()
    {
        if (pipeline) {
            // An element has to be back in the NULL state before its last reference goes, which
            // also stops the streaming threads that call into this object.
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
        }
    }

    static void onCandidate(GstElement*, guint line, gchar* candidate, gpointer data)
    {
        auto* self = static_cast<PlainPeer*>(data);
        std::lock_guard lock(self->mutex);
        // The byte array copies the text, which belongs to the emitter and is valid only during
        // this call.
        self->candidates << std::pair { line, QByteArray(candidate) };
    }

    static GstFlowReturn onSample(GstAppSink* sink, gpointer data)
    {
        // Pulling hands over ownership of the sample. Only the count matters here, so the sample
        // is released at once.
        if (GstSample* sample = gst_app_sink_pull_sample(sink)) {
            gst_sample_unref(sample);
        }
        ++static_cast<PlainPeer*>(data)->frames;
        return GST_FLOW_OK;
    }

    // Finishes a receiving branch once decodebin knows the format: video is converted to RGBA and
    // counted at an appsink, and anything else goes through audio conversion to a fakesink.
    static void onDecoded(GstElement*, GstPad* pad, gpointer data)
    {
        auto* self = static_cast<PlainPeer*>(data);
        GstCaps* caps = gst_pad_get_current_caps(pad);
        const bool video = caps
            && g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "video/");
        if (caps) {
            gst_caps_unref(caps);
        }
        // TRUE asks for ghost pads on the unlinked ends, which gives the bin the "sink" pad
        // fetched below.
        GstElement* bin = gst_parse_bin_from_description(video
                ? "queue ! videoconvert ! appsink name=view caps=video/x-raw,format=RGBA "
                  "sync=false max-buffers=2 drop=true"
                : "queue ! audioconvert ! audioresample ! fakesink sync=false",
            TRUE, nullptr);
        if (video) {
            GstElement* view = gst_bin_get_by_name(GST_BIN(bin), "view");
            GstAppSinkCallbacks callbacks {};
            callbacks.new_sample = &PlainPeer::onSample;
            gst_app_sink_set_callbacks(GST_APP_SINK(view), &callbacks, self, nullptr);
            gst_object_unref(view);
        }
        gst_bin_add(GST_BIN(self->pipeline), bin);
        // An element added to a running pipeline does not take on its state by itself. It is
        // synced before the link, so that the first buffers meet an active pad.
        gst_element_sync_state_with_parent(bin);
        GstPad* in = gst_element_get_static_pad(bin, "sink");
        gst_pad_link(pad, in);
        gst_object_unref(in);
    }

    static void onPad(GstElement*, GstPad* pad, gpointer data)
    {
        auto* self = static_cast<PlainPeer*>(data);
        // Received media comes out of source pads; sink pads belong to the sending side.
        if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) {
            return;
        }
        // Each received stream gets a decodebin of its own, which picks the depayloader and
        // decoder and then reports the raw pad to onDecoded.
        GstElement* decode = gst_element_factory_make("decodebin", nullptr);
        g_signal_connect(decode, "pad-added", G_CALLBACK(&PlainPeer::onDecoded), self);
        gst_bin_add(GST_BIN(self->pipeline), decode);
        gst_element_sync_state_with_parent(decode);
        GstPad* in = gst_element_get_static_pad(decode, "sink");
        gst_pad_link(pad, in);
        gst_object_unref(in);
    }

    // Creates the pipeline and sets it playing. The handlers are connected before the state
    // change, so that no candidate or pad is missed.
    void build()
    {
        GError* error = nullptr;
        pipeline = gst_parse_launch(kPlainLine, &error);
        if (!pipeline) {
            // The message is copied before g_clear_error frees it.
            const std::string text = error ? error->message : "no pipeline";
            g_clear_error(&error);
            throw std::runtime_error(text);
        }
        webrtc = gst_bin_get_by_name(GST_BIN(pipeline), "w");
        gst_object_unref(webrtc); // the pipeline holds it
        g_signal_connect(webrtc, "on-ice-candidate", G_CALLBACK(&PlainPeer::onCandidate), this);
        g_signal_connect(webrtc, "pad-added", G_CALLBACK(&PlainPeer::onPad), this);
        GstCaps* opus = gst_caps_from_string(
            "application/x-rtp,media=audio,encoding-name=OPUS,clock-rate=48000,payload=111");
        GstWebRTCRTPTransceiver* spare = nullptr;
        g_signal_emit_by_name(
            webrtc, "add-transceiver", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV, opus, &spare);
        gst_caps_unref(opus);
        // The signal returns a reference of its own, which is not needed: webrtcbin keeps the
        // transceiver.
        if (spare) {
            gst_object_unref(spare);
        }
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
    }

    void deliver()
    {
        QList<std::pair<guint, QByteArray>> ready;
        {
            // The lock covers just the swap. Emitting into the other peer while holding it would
            // make onCandidate wait on that work.
            std::lock_guard lock(mutex);
            ready.swap(candidates);
        }
        // `line` is the index of the media section the candidate belongs to. runPlain calls this
        // only after both descriptions are set on both sides, and candidates found earlier wait in
        // the list until then.
        for (const auto& [line, candidate] : ready) {
            g_signal_emit_by_name(other->webrtc, "add-ice-candidate", line, candidate.constData());
        }
    }
};

// The reply of a promise that the caller waits for here.
GstWebRTCSessionDescription* describe(GstElement* webrtc, const char* what)
{
    GstPromise* promise = gst_promise_new();
    g_signal_emit_by_name(webrtc, what, nullptr, promise);
    // Blocks until webrtcbin answers, so the reply can be read directly afterwards.
    gst_promise_wait(promise);
    GstWebRTCSessionDescription* description = nullptr;
    // The reply's field is named after the request: "create-offer" fills "offer", otherwise
    // "answer" is read. The value handed out is the caller's own, so it outlives the promise and
    // must be freed by the caller. A reply without the field leaves the pointer null.
    gst_structure_get(gst_promise_get_reply(promise),
        std::strcmp(what, "create-offer") == 0 ? "offer" : "answer",
        GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr);
    gst_promise_unref(promise);
    if (!description) {
        throw std::runtime_error(what);
    }
    return description;
}

// Waiting keeps the steps of the exchange in order, since an answer can be created only after the
// remote offer is in place. The description stays the caller's, so one offer can be applied to
// both peers and then freed.
void apply(GstElement* webrtc, const char* what, GstWebRTCSessionDescription* description)
{
    GstPromise* promise = gst_promise_new();
    g_signal_emit_by_name(webrtc, what, description, promise);
    gst_promise_wait(promise);
    gst_promise_unref(promise);
}

Result runPlain(int seconds)
{
    PlainPeer a;
    PlainPeer b;
    a.other = &b;
    b.other = &a;
    a.build();
    GstWebRTCSessionDescription* offer = describe(a.webrtc, "create-offer");
    apply(a.webrtc, "set-local-description", offer);
    QElapsedTimer accept;
    accept.start();
    b.build();
    apply(b.webrtc, "set-remote-description", offer);
    gst_webrtc_session_description_free(offer);
    GstWebRTCSessionDescription* answer = describe(b.webrtc, "create-answer");
    apply(b.webrtc, "set-local-description", answer);
    apply(a.webrtc, "set-remote-description", answer);
    gst_webrtc_session_description_free(answer);
    if (!spinUntil(
            [&] {
                a.deliver();
                b.deliver();
                return a.frames > 0 && b.frames > 0;
            },
            kWaitMs)) {
        throw std::runtime_error("the plain pair never showed each other a picture");
    }
    Result r;
    r.acceptToFrameMs = double(accept.elapsed());
    const double cpu = processCpuSeconds();
    spinFor(seconds * 1000);
    r.cpuPerSecond = (processCpuSeconds() - cpu) / seconds;
    if (a.frames < seconds * 10 || b.frames < seconds * 10) {
        throw std::runtime_error("the plain pair dropped most pictures");
    }
    return r;
}

// Resident memory of the process, in MiB.
double residentMb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    // The first two numbers are total and resident size in pages. With 4096-byte pages, 25600
    // resident pages are 100 MiB.
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// One short video call between two of our engines, hung up once pictures flowed both ways
// for a moment; both engines are closed (their pipelines gone) and the heap trimmed.
void oneCall()
{
    const auto noServers = [] { return QJsonArray(); };
    WebrtcCallMediaEngine a(noServers, {}, benchDevices());
    WebrtcCallMediaEngine b(noServers, {}, benchDevices());
    QList<QJsonObject> toA;
    QList<QJsonObject> toB;
    a.onIceCandidate = [&toB](const QJsonObject& c) { toB << c; };
    b.onIceCandidate = [&toA](const QJsonObject& c) { toA << c; };
    // Nothing is timed here, so both engines are opened up front, unlike in runEngines.
    vt::test::await(a.open(true));
    vt::test::await(b.open(true));
    const QString offer = vt::test::await(a.createOffer(true));
    const QString answer = vt::test::await(b.acceptOffer(offer, true));
    vt::test::await(a.applyAnswer(answer));
    if (!spinUntil(
            [&] {
                for (const QJsonObject& c : std::exchange(toB, {})) {
                    vt::test::await(b.addIceCandidate(c));
                }
                for (const QJsonObject& c : std::exchange(toA, {})) {
                    vt::test::await(a.addIceCandidate(c));
                }
                // More than 30 pictures is about one second of video at the source's 30 a second.
                return a.remoteFramesDecoded() > 30 && b.remoteFramesDecoded() > 30;
            },
            kWaitMs)) {
        throw std::runtime_error("a call of the memory run never carried pictures");
    }
    vt::test::await(a.close());
    vt::test::await(b.close());
    // A pipeline still alive would be counted as memory growth, so the figure is not read until it
    // is gone.
    if (!spinUntil([&] { return a.livePipelines() == 0; }, kWaitMs)) {
        throw std::runtime_error("a call's pipelines stayed alive after the hang-up");
    }
    MemoryRelease::trimHeap();
}

void BM_CallMemory(benchmark::State& state)
{
    for (auto _ : state) {
        try {
            oneCall();
            // The first call also loads plugins and fills caches that stay for the life of the
            // process, so growth is counted from after it. The loop starts at 1 and adds nine
            // calls, ten in all; 180 MiB after the first and 189 after the tenth would report 9.
            const double first = residentMb();
            for (int i = 1; i < 10; ++i) {
                oneCall();
            }
            const double tenth = residentMb();
            state.counters["rss_after_first_mb"] = first;
            state.counters["rss_after_tenth_mb"] = tenth;
            state.counters["rss_growth_mb"] = tenth - first;
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
    }
}
// The body is one complete measurement and assigns its counters, so further iterations would only
// overwrite them.
BENCHMARK(BM_CallMemory)->Iterations(1)->Unit(benchmark::kSecond);

void BM_CallMedia(benchmark::State& state)
{
    const int seconds = callSeconds();
    for (auto _ : state) {
        try {
            // The pairs run one after the other because the CPU clock covers the whole process.
            // The plain peers are destroyed when runPlain returns, before our engines start.
            const Result plain = runPlain(seconds);
            const Result ours = runEngines(seconds);
            state.counters["plain_cpu_s_per_s"] = plain.cpuPerSecond;
            state.counters["ours_cpu_s_per_s"] = ours.cpuPerSecond;
            // Above 1 the engines cost more than the plain pipelines: 0.44 against 0.40 gives 1.1,
            // a tenth more.
            state.counters["ratio"] = ours.cpuPerSecond / plain.cpuPerSecond;
            state.counters["plain_accept_to_frame_ms"] = plain.acceptToFrameMs;
            state.counters["ours_accept_to_frame_ms"] = ours.acceptToFrameMs;
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
    }
}
BENCHMARK(BM_CallMedia)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before the application object is made, which is when Qt picks its platform;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the app's memory release sets the allocator up at start.
    MemoryRelease::keepLargeBlocksMapped();
    QGuiApplication app(argc, argv);
    // GStreamer must be initialised before the benchmarks create elements. The null arguments
    // leave the command line to the benchmark library.
    gst_init(nullptr, nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
