#pragma once

#include "core/audio/backend/gst_rtc_common.h"
#include "core/audio/rtc_backend.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace vt::av {

// One webrtcbin in a pipeline of its own (max-bundle): the wrapper that one-to-one and group
// calls share, and what it can answer of the shared connection (RtcConnection). It holds the
// ICE servers, the listener with the connection state, the candidates and ICE gathering, the
// remote pads, the offers, answers and descriptions (read and written through gst_sdp), and
// the completions owed, each exactly once, "closed" when the connection goes first. Each kind
// of call adds only what differs: the local devices and the spare audio section
// (GstPeerConnection), the send-only sources and the SFU's subscriptions (GstSfuConnection).
//
// GStreamer calls back on its own threads; events reach the owner's thread through post(),
// which shutdown() closes before it stops the pipeline, and completions the main thread
// through rtc::Completions (see rtc_backend.h).
class GstWebrtcConnection : public virtual RtcConnection {
public:
    // Whether the pipeline could be built; the error text when not.
    [[nodiscard]] const QString& buildError() const { return m_buildError; }

    void setListener(Listener listener) override;
    [[nodiscard]] QString localDescription() const override;
    [[nodiscard]] State state() const override;

protected:
    // `live` counts the webrtcbins alive in the process.
    GstWebrtcConnection(const RtcConfig& config, std::atomic<int>* live);
    // The derived class calls shutdown() first thing in its destructor.
    virtual ~GstWebrtcConnection();

    // Connects the callbacks and starts the pipeline; the derived constructor's last step.
    // `startError` is the build error when the pipeline does not start.
    void start(const char* startError);
    // Stops the pipeline and joins GStreamer's threads: nothing is posted or called back
    // after it. What is still owed answers "closed" once the connection is gone.
    void shutdown();

    // A src pad of webrtcbin, that is a remote stream; on a streaming thread.
    virtual void remotePad(GstPad* pad) = 0;
    // A message of the pipeline's bus, on the thread that posted it. The base lets it go
    // afterwards: a message kept would keep its element (and its threads) alive.
    virtual void busMessage(GstMessage* message);

    // Connects a signal of webrtcbin that shutdown() disconnects.
    void connectWebrtc(const char* signal, GCallback callback, gpointer data);
    // Posts `event` to the owner's thread unless the connection is going. Any thread.
    void post(std::function<void()> event);
    // A completion owed from now on; `fail` answers it with an error text.
    [[nodiscard]] rtc::Completions::OpPtr owe(std::function<void(const QString& error)> fail);

    // Makes an offer or an answer; `done(sdp, error)`.
    void makeDescription(bool offer, SdpDone done);
    // Sets `message` (taken) as the local or remote description. When webrtcbin took it,
    // `applied` is posted to the owner's thread (dropped once the connection is gone) before
    // `done` is posted to the main thread; an owner on the main thread runs it first.
    void applyDescription(bool local, const QString& type, GstSDPMessage* message, Done done,
        std::function<void()> applied = {});
    // The local or the remote description as it stands (the caller frees it), or null.
    [[nodiscard]] GstWebRTCSessionDescription* description(bool local) const;

    QString m_buildError;
    Listener m_listener; // the owner's thread only
    GstElement* m_pipeline = nullptr;
    GstElement* m_webrtc = nullptr;

private:
    struct Guard {
        std::mutex mutex;
        QObject* context = nullptr;
    };

    static void onStateNotify(GstElement* webrtc, GParamSpec*, gpointer self);
    static void onGatheringNotify(GstElement* webrtc, GParamSpec*, gpointer self);
    static void onIceCandidate(GstElement*, unsigned mLine, char* candidate, gpointer self);
    static void onPadAdded(GstElement*, GstPad* pad, gpointer self);
    static int onBusMessage(GstBus*, GstMessage* message, gpointer self);

    QObject m_context; // posted events die with it
    std::shared_ptr<Guard> m_guard = std::make_shared<Guard>();
    rtc::Completions m_completions;
    std::vector<gulong> m_handlers;
    bool m_shut = false;
};

} // namespace vt::av
