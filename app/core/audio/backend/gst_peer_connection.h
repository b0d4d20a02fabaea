#pragma once

#include "core/audio/backend/gst_webrtc_connection.h"
#include "core/audio/rtc_backend.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;
typedef struct _GstWebRTCRTPTransceiver GstWebRTCRTPTransceiver;
typedef struct _GstSample GstSample;
typedef struct _GstCaps GstCaps;

namespace vt::av {

// One peer connection of a one-to-one call, on the shared webrtcbin wrapper: what it adds
// are the local sources feeding Opus and VP8 payloaders, the spare audio section, the remote
// streams decoded to appsinks and the sound output, and webrtcbin's statistics. GStreamer's threads
// only post to the thread that made it.
class GstPeerConnection final : public RtcPeerConnection, public GstWebrtcConnection {
public:
    GstPeerConnection(const RtcConfig& config, const RtcDevices& devices);
    ~GstPeerConnection() override;

    [[nodiscard]] QList<RtcTransceiver> transceivers(QString* error) const override;
    void acquireLocalMedia(bool video, Done done) override;
    QString addLocalTracks() override;
    [[nodiscard]] QList<RtcLocalTrack> localTracks() const override;
    void setTrackEnabled(const QString& kind, bool enabled) override;
    void releaseLocalMedia() override;
    QString replaceVideoSource(const RtcVideoSource& source) override;
    QString setSpareAudioSource(const QString& description) override;
    QString replaceMicrophoneSource(const QString& description) override;
    QString addSpareAudioTransceiver(QString* senderId) override;
    bool adoptSpareAudio(QString* senderId, QString* error) override;
    void createOffer(SdpDone done) override;
    void createAnswer(SdpDone done) override;
    void setLocalDescription(const QString& type, const QString& sdp, Done done) override;
    void setRemoteDescription(const QString& type, const QString& sdp, Done done) override;
    void addIceCandidate(int mLineIndex, const QString& candidate, Done done) override;
    void stats(StatsDone done) override;
    void setRemoteVideoSink(QObject* sink) override;
    void setLocalVideoSink(QObject* sink) override;
    [[nodiscard]] qint64 remoteFramesDecoded() const override { return m_framesDecoded; }
    [[nodiscard]] QSize remoteFrameSize() const override;

    // Pipelines of calls alive in the process.
    static std::atomic<int> s_live;

    // An operation whose completion is owed exactly once (see rtc_backend.h).
    using Op = rtc::Completions::Op;

    // Called by the appsinks' streaming threads.
    void remoteSample(GstSample* sample);
    void localSample(GstSample* sample);

private:
    // A local source chain, blocked before the connection until it is added.
    struct Local {
        QString kind;
        QString id;
        GstElement* bin = nullptr; // owned by the pipeline
        GstElement* gate = nullptr; // volume (audio) or valve (video)
        GstElement* source = nullptr; // the device or capture (video)
        GstElement* convert = nullptr; // what the source feeds (video)
        GstElement* shape = nullptr; // size and rate of the sent picture (video)
        GstElement* pay = nullptr; // the payloader
        GstPad* out = nullptr; // the payloader's src pad (ref)
        GstPad* sink = nullptr; // webrtcbin's pad for the track, once requested (ref)
        quint32 ssrc = 0; // what the payloader sends with, named in the offer
        int payload = 0; // the payload number it sends with
        unsigned long probe = 0;
        bool enabled = true;
        bool flowing = false;
        GstWebRTCRTPTransceiver* transceiver = nullptr;
    };

    // The spare audio sender's chain: from the computer's sound, while it is shared, to its
    // own transceiver. Apart from the locals: it is no track of the user's devices.
    struct Spare {
        GstElement* bin = nullptr; // owned by the pipeline
        GstElement* head = nullptr; // what a sound source feeds
        GstElement* source = nullptr; // the sound being sent, or none
        GstElement* pay = nullptr; // the payloader
        GstPad* out = nullptr; // the payloader's src pad (ref)
        quint32 ssrc = 0;
        GstWebRTCRTPTransceiver* transceiver = nullptr;
    };

    std::shared_ptr<Op> track(std::function<void(const QString&)> fail);
    // Our senders take the payload numbers of the remote offer for the codecs they send.
    void followOfferedPayloads();
    // Links the tracks' chains to their pads of webrtcbin: from the first description on.
    QString linkLocalTracks();
    // Links the spare chain to `existing` (a transceiver of the remote offer) or a new one.
    QString linkSpare(GstWebRTCRTPTransceiver* existing, QString* senderId);
    [[nodiscard]] GstElement* makeMicrophone() const;
    void finish(const std::shared_ptr<Op>& op, std::function<void()> result);
    GstElement* makeLocal(const QString& kind, QString& error);
    [[nodiscard]] GstElement* makeVideoSource(const RtcVideoSource& source) const;
    [[nodiscard]] GstCaps* shapeCaps(const RtcVideoSource& source) const;
    void localFlowing(const QString& kind);
    void localFailed(const QString& error);
    void remotePad(GstPad* pad) override;
    void busMessage(GstMessage* message) override;
    void decodedPad(GstPad* pad);
    void setDescription(bool local, const QString& type, const QString& sdp, Done done);
    [[nodiscard]] QString senderIdOf(GstWebRTCRTPTransceiver* transceiver) const;

    static void onDecodedPad(GstElement*, GstPad* pad, void* self);
    static GstPadProbeReturn onRemoteVideoPacket(GstPad*, GstPadProbeInfo* info, void* self);

    RtcDevices m_devices;
    QPointer<QObject> m_remoteSink;
    QPointer<QObject> m_localSink;
    // The newest picture of each sink, waiting for the owner's thread.
    std::unique_ptr<rtc::FrameMailbox> m_remoteFrames;
    std::unique_ptr<rtc::FrameMailbox> m_localFrames;
    mutable std::mutex m_mutex; // ops, locals' flags, sinks as seen by streaming threads
    std::vector<Local> m_locals;
    QHash<quint32, QString> m_ssrcKinds; // remote streams by SSRC: "audio" or "video"
    std::shared_ptr<Op> m_acquire;
    QString m_acquireError;
    std::atomic<qint64> m_framesDecoded { 0 };
    // Pictures our encoder made, and pictures of the peer that arrived whole (the RTP packets
    // that end one): webrtcbin counts neither.
    std::atomic<qint64> m_framesSent { 0 };
    std::atomic<qint64> m_framesReceived { 0 };
    std::atomic<int> m_frameWidth { 0 };
    std::atomic<int> m_frameHeight { 0 };
    std::atomic<bool> m_remoteShown { false };
    std::atomic<bool> m_localShown { false };
    int m_nextLocal = 0;
    Spare m_spare;
};

} // namespace vt::av
