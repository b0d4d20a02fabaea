#pragma once

#include "core/audio/backend/gst_webrtc_connection.h"
#include "core/audio/sfu_rtc_backend.h"
#include "core/media/video_sink_table.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>

#define GST_USE_UNSTABLE_API
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/webrtc/webrtc.h>

namespace vt::av {

// One SFU session's webrtcbin, on the shared wrapper: what it adds are the send-only
// sources, the decoders of the SFU's streams with their counters and level, and the
// subscriptions the SFU ends and hands on. GStreamer calls back on its own threads: those
// callbacks only read GStreamer objects and the inbound counters (under m_mutex) and post
// everything else to the owning thread.
class GstSfuConnection final : public SfuRtcConnection, public GstWebrtcConnection {
public:
    explicit GstSfuConnection(const RtcConfig& config);
    ~GstSfuConnection() override;

    [[nodiscard]] QList<RtcTransceiver> transceivers(QString* error) const override;
    int addSendOnly(const SfuSource& source, QString* error) override;
    void createOffer(SdpDone done) override;
    void createAnswer(SdpDone done) override;
    void setLocalDescription(const QString& type, const QString& sdp, Done done) override;
    void setRemoteDescription(const QString& type, const QString& sdp, Done done) override;
    bool stop(const QString& mid) override;
    QString replaceSource(const QString& mid, const SfuSource& source) override;
    void setSourceEnabled(const QString& trackId, bool enabled) override;
    void setVideoSink(const QString& mid, QObject* sink) override;
    void setAudioSink(const QString& factory) override;
    bool requestKeyFrame(const QString& mid) override;
    void stats(StatsDone done) override;

    static std::atomic<int> s_live;
    static std::atomic<int> s_liveSources;

private:
    struct Send {
        QString trackId;
        QString kind;
        GstElement* source = nullptr; // bin, owned by the pipeline
        GstElement* encode = nullptr;
        GstWebRTCRTPTransceiver* transceiver = nullptr; // a reference of ours
        bool stopped = false;
        GstPad* input = nullptr; // webrtcbin's pad the encoder feeds, a reference of ours
    };
    // A description asked for while a sender's format is still unknown.
    struct Waiting {
        bool offer = false;
        SdpDone done;
        QDeadlineTimer until; // then it is described anyway
        rtc::Completions::OpPtr op; // answers "closed" if the connection goes first
    };
    struct Inbound {
        QString kind;
        bool ended = false; // stopped: its sound is no longer played nor measured
        double level = -1;
        qint64 frames = 0; // decoded
        qint64 converted = 0; // of those, converted for a sink
        qint64 packets = 0;
        quint32 ssrc = 0; // of the packets that come, 0 before the first
        int keyFrameAsks = 0; // left until a picture decodes; 0: none awaited
    };

    void remotePad(GstPad* pad) override;
    // The track of a stream the SFU sends on `mid`: named after both, in the stream the
    // description names for it (none when it names none).
    static RtcTrack trackOf(const QString& kind, const QString& mid, const QString& stream);
    // The decoding chain of a remote stream, as a bin with a sink pad; null when it does not
    // build.
    GstElement* receiveChain(bool audio, const QString& mid);
    static GstPadProbeReturn onInboundBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    static GstFlowReturn onPicture(GstAppSink* sink, gpointer data);
    void describe(const QString& type, const QString& sdp, bool local, Done done);
    // The receiving transceivers we stopped whose m-line the SFU's offer sends on again; they
    // receive again. Their mids, each with the stream the offer names for it.
    QList<QPair<QString, QString>> reviveOffered(const GstSDPMessage* offer);
    void announceRevived(const QList<QPair<QString, QString>>& revived);
    // A revived transceiver takes the SFU's section again as if never negotiated.
    static void forgetNegotiatedDirection(GstWebRTCRTPTransceiver* t);
    static void onIceStateNotify(GstElement* webrtc, GParamSpec* property, gpointer self);
    // Puts the report block of the stream that feedback names first in every RTCP packet
    // that leaves (once the session stands).
    void orderFeedback();
    // Describes once webrtcbin knows the format (and SSRC) of every live sender.
    void describeWhenSendersKnown(bool offer, SdpDone done);
    void describe(bool offer, SdpDone done);
    [[nodiscard]] bool sendersKnown() const;
    void describeWaiting();
    // Sends the key-frame requests still owed; stops the timer once none is.
    void askKeyFrames();
    void preferRemoteCodecs();
    GstElement* sourceBin(const SfuSource& source, QString* error);
    [[nodiscard]] QString midOf(GstWebRTCRTPTransceiver* t) const;
    // `index`: the transceiver's place, for one no description has placed yet.
    [[nodiscard]] QString midOf(GstWebRTCRTPTransceiver* t, int index) const;

    QList<Send> m_sends;
    QList<GstWebRTCRTPTransceiver*> m_stopped; // references of ours
    mutable std::mutex m_mutex; // m_inbound and m_shown, shared with the streaming threads
    QHash<QString, Inbound> m_inbound; // by mid
    QSet<QString> m_shown; // mids whose pictures a sink takes
    QString m_audioSink; // under m_mutex: remote pads come on streaming threads
    VideoSinkTable m_videoSinks; // the owning thread only
    QList<Waiting> m_waiting; // in the order asked
    QTimer m_senderCheck;
    QTimer m_keyFrames; // asks again while a video awaits its key frame
    bool m_feedbackOrdered = false;
};

} // namespace vt::av
