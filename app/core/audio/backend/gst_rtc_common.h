#pragma once

// What the peer connection's source files share: caps of the two codecs, element and
// transceiver helpers, the appsinks' callbacks. Internal to the call media module.
#include "core/audio/backend/gst_description.h"

#include <QList>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <QVideoFrame>

namespace vt::av::rtc {

inline constexpr int kOpusPayload = 111;
inline constexpr int kVp8Payload = 96;
inline constexpr int kVideoBitrate = 800'000;

[[nodiscard]] GstCaps* opusCaps();
[[nodiscard]] GstCaps* vp8Caps();
[[nodiscard]] QString errorText(const GError* error, const char* fallback);
[[nodiscard]] QString kindOf(GstWebRTCRTPTransceiver* t);
// Asks an encoder upstream for a key frame (what gst_video's force-key-unit event carries).
[[nodiscard]] GstEvent* forceKeyFrame();
// A fresh random SSRC, never 0.
[[nodiscard]] quint32 newSsrc();
// `caps` (taken) with every structure naming `ssrc`.
[[nodiscard]] GstCaps* withSsrc(GstCaps* caps, quint32 ssrc);
// `caps` (taken) with every structure naming `payload` as its payload number.
[[nodiscard]] GstCaps* withPayload(GstCaps* caps, int payload);
// The SSRC that RTP caps name, or 0.
[[nodiscard]] quint32 ssrcOf(GstCaps* caps);
// The transceivers of a webrtcbin, each with a reference the caller drops.
[[nodiscard]] QList<GstWebRTCRTPTransceiver*> transceiversOf(GstElement* webrtc);
void unrefAll(const QList<GstWebRTCRTPTransceiver*>& list);
[[nodiscard]] GstElement* make(const char* factory, const char* name = nullptr);
// Counts `live` up now and down once `element` is freed, not when its owner lets go: an
// element kept by a leaked reference keeps its threads, so the count is what still runs.
void countAlive(GstElement* element, std::atomic<int>* live);
// Stops `element` for good, inside a pipeline that is running: locked first, so that the
// parent finishing an asynchronous state change on its own thread (a sink added for a
// remote stream prerolls, say) cannot start it again before it is taken out.
void stopHeld(GstElement* element);
// Stops `element` as above and takes it out of `parent` (unlinking its pads).
void removeStopped(GstElement* parent, GstElement* element);
// The same for a sender's part whose thread may be held downstream: until the transport is
// up, webrtcbin holds back what a sender sends, and the held thread keeps its pads, so the
// stop would wait for it for ever. A flush from `out` wakes it first; `resume`, the pad
// downstream that stays, then gets the flush's end. Either pad may be null.
void removeWaking(GstElement* parent, GstElement* element, GstPad* out, GstPad* resume);

// "sendrecv", "sendonly", "recvonly", "inactive", or "" for none.
[[nodiscard]] QString directionName(GstWebRTCRTPTransceiverDirection direction);

// The completions a connection owes (see rtc_backend.h): each exactly once, queued on the
// thread of the application's loop, where the engines and their connections live. A reply
// that comes is posted there; one still owed when the connection goes answers "closed"
// there instead. An answer never touches the connection, so it may come after it is gone.
class Completions {
public:
    struct Op {
        std::atomic<bool> done { false };
        std::function<void(const QString& error)> fail;
    };
    using OpPtr = std::shared_ptr<Op>;

    // A completion now owed; `fail` answers it with an error text.
    [[nodiscard]] OpPtr open(std::function<void(const QString& error)> fail);
    // Posts `result` as the answer of `op` unless it has one. Any thread.
    static void finish(const OpPtr& op, std::function<void()> result);
    // Posts `error` as the answer of `op` unless it has one. Any thread.
    static void fail(const OpPtr& op, const QString& error);
    // Closes `op` without an answer, for a caller that passes its answer on to another
    // completion; false when `op` was answered already (then nothing is to be passed on).
    static bool handOver(const OpPtr& op);
    // Every completion still owed answers "closed"; once no GStreamer thread runs.
    void closeAll();

private:
    std::mutex m_mutex;
    std::vector<OpPtr> m_ops;
};

// The newest picture for one video sink, handed to the sink's thread at most one event at a
// time: a GUI thread that stalls gets the latest picture when it wakes, never a queue of
// every picture decoded meanwhile.
class FrameMailbox {
public:
    // Keeps `frame` as the newest; returns true when no hand-over is pending, so the caller
    // posts one (which then calls take()).
    bool put(QVideoFrame frame);
    // The newest picture; the next put() asks for a new hand-over.
    [[nodiscard]] QVideoFrame take();

private:
    std::mutex m_mutex;
    QVideoFrame m_frame;
    bool m_pending = false;
};

// A picture of an RGBA sample (its size in `size`), or an invalid frame.
[[nodiscard]] QVideoFrame rgbaFrame(GstSample* sample, QSize* size);

// The appsinks' callbacks: pictures of the peer and of the own preview, handed to the
// connection (`data`) on the streaming thread.
GstFlowReturn onRemoteSample(GstAppSink* sink, gpointer data);
GstFlowReturn onLocalSample(GstAppSink* sink, gpointer data);

} // namespace vt::av::rtc
