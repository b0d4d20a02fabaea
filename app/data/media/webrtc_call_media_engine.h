#pragma once

#include "core/audio/rtc_backend.h"
#include "core/util/owned_task.h"
#include "data/media/call_media_engine.h"

#include <QJsonArray>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace vt {

// What to do with a remote track.
enum class RemoteStreamAction { adoptProvided, ignore, wrapTrack };

[[nodiscard]] RemoteStreamAction chooseRemoteStreamAction(
    bool remoteHasVideo, bool eventHasStreams, const QString& kind);

// The open in flight, which every caller of open() waits for.
class RtcOpening : public QObject {
    Q_OBJECT
public:
    bool finished = false;
    std::exception_ptr error;
    void finish(std::exception_ptr e)
    {
        finished = true;
        error = std::move(e);
        Q_EMIT done();
    }
Q_SIGNALS:
    void done();
};

// The media of a one-to-one call over one WebRTC peer connection (GStreamer's webrtcbin in
// the call media module): microphone and camera, the offer with its spare audio section, the
// answer, candidates in arrival order, switches, statistics. It never renegotiates.
class WebrtcCallMediaEngine final : public CallMediaEngine {
    Q_OBJECT
public:
    using IceReader = std::function<QJsonArray()>;
    using TurnReader = std::function<QCoro::Task<QJsonArray>()>;
    using BackendReader = std::function<av::RtcBackend&()>;

    // The remote stream the user sees: an id and the kinds of its tracks.
    struct RemoteStream {
        QString id;
        QStringList kinds;
        [[nodiscard]] bool hasVideo() const { return kinds.contains(QStringLiteral("video")); }
    };

    // `turnIceServers` may be empty; `backend` defaults to the call media module.
    WebrtcCallMediaEngine(IceReader baseIceServers, TurnReader turnIceServers,
        av::RtcDevices devices, BackendReader backend = {}, QObject* parent = nullptr);
    ~WebrtcCallMediaEngine() override;

    // The devices the settings name: VANTORELL_AUDIO_SOURCE, VANTORELL_VIDEO_SOURCE,
    // VANTORELL_SYSTEM_SOUND_SOURCE and VANTORELL_AUDIO_SINK.
    [[nodiscard]] static av::RtcDevices devicesFromSettings();

    QCoro::Task<> open(bool video) override;
    QCoro::Task<QString> createOffer(bool video) override;
    QCoro::Task<QString> acceptOffer(QString sdp, bool video) override;
    QCoro::Task<> applyAnswer(QString sdp) override;
    QCoro::Task<> addIceCandidate(QJsonObject candidate) override;
    void setMicrophoneEnabled(bool enabled) override;
    void setCameraEnabled(bool enabled) override;
    QCoro::Task<> toggleCamera() override;
    QCoro::Task<> setSpeakerEnabled(bool enabled) override;
    QCoro::Task<bool> requestScreenSharePermission() override;
    QCoro::Task<ScreenShareAudioRoute> startScreenShare(QString sourceId, bool withAudio) override;
    QCoro::Task<> stopScreenShare() override;
    QCoro::Task<> recaptureScreenShare() override;
    QCoro::Task<CallMediaSample> sampleStats() override;
    QCoro::Task<> close() override;

    [[nodiscard]] bool supportsScreenShare() const override { return true; }
    [[nodiscard]] bool hasLocalVideo() const override;
    [[nodiscard]] QStringList iceServersDescription() const override;
    [[nodiscard]] bool hasLocalStream() const override { return m_localOpen; }
    [[nodiscard]] bool hasRemoteStream() const override { return m_remote.has_value(); }

    // The base reader's current list.
    [[nodiscard]] QJsonArray iceServers() const { return m_base(); }
    // The list the next connection uses: the base list, then the TURN servers.
    QCoro::Task<QJsonArray> resolveIceServers();

    // The X11 area of a screen by its index ("screen:<index>"); none when there is no such
    // screen. The composition answers it from the window system.
    using ScreenArea = std::function<std::optional<QRect>(int index)>;
    void setScreenArea(ScreenArea screenArea) { m_screenArea = std::move(screenArea); }
    // A watch on a shared window that calls `onBack` once the window is usable again after it
    // was minimised, hidden or closed; none when the source cannot be watched. The composition
    // answers it from the desktop; the engine then captures the window anew.
    using WindowWatch = std::function<std::unique_ptr<QObject>(
        std::function<void()> onBack, const QString& sourceId)>;
    void setWindowWatch(WindowWatch windowWatch) { m_windowWatch = std::move(windowWatch); }
    [[nodiscard]] bool isSharingScreen() const { return m_sharing; }

    // Only relayed candidates (ICE transport policy "relay"), from the next open on.
    void setRelayOnly(bool relayOnly) { m_relayOnly = relayOnly; }
    void setRemoteVideoSink(QVideoSink* sink) override;
    void setLocalVideoSink(QVideoSink* sink) override;

    [[nodiscard]] const std::optional<RemoteStream>& remoteStream() const { return m_remote; }
    // Sound tracks that came from the peer in this call: its microphone, and its computer's
    // sound on the spare section while it shares it.
    [[nodiscard]] int remoteAudioTracks() const { return m_remoteAudioTracks; }
    // Pictures decoded from the peer in this call, and the size of the last one.
    [[nodiscard]] qint64 remoteFramesDecoded() const;
    [[nodiscard]] QSize remoteFrameSize() const;
    // Call pipelines alive in the process (0 when the module was never loaded).
    [[nodiscard]] int livePipelines() const;

private:
    // The steps, bound to this engine: one that outlives it ends where it waits, and its
    // caller hears what a call ended meanwhile answers.
    OwnedTask<> doOpen(bool video, std::shared_ptr<RtcOpening> opening);
    OwnedTask<QString> makeOffer();
    OwnedTask<QString> answerOffer(QString sdp);
    OwnedTask<> takeAnswer(QString sdp);
    av::RtcPeerConnection& needConnection() const;
    void bind(av::RtcPeerConnection& pc, quint64 generation);
    void addSpareTransceiver();
    void adoptSpareAudio();
    OwnedTask<> addPendingCandidates();
    QCoro::Task<> addCandidateNow(QJsonObject candidate);
    void onLocalCandidate(int mLineIndex, const QString& mid, const QString& candidate);
    void onRemoteTrack(const av::RtcTrack& track);
    void onState(av::RtcPeerConnection::State state);
    void logSenders(const QString& label) const;
    // The computer's sound on the spare sender (or the microphone's); the route it took.
    ScreenShareAudioRoute attachSharedSound();
    void detachSharedSound();
    void dropConnection();

    IceReader m_base;
    TurnReader m_turn;
    av::RtcDevices m_devices;
    BackendReader m_backend;
    std::optional<QJsonArray> m_resolved;
    std::unique_ptr<av::RtcPeerConnection> m_pc;
    quint64 m_generation = 0; // bumped by every close
    bool m_localOpen = false;
    bool m_video = false;
    std::optional<RemoteStream> m_remote;
    int m_remoteAudioTracks = 0;
    std::optional<QString> m_spareSender;
    std::shared_ptr<RtcOpening> m_opening;
    QList<QJsonObject> m_pending;
    bool m_remoteSet = false;
    bool m_relayOnly = false;
    ScreenArea m_screenArea;
    WindowWatch m_windowWatch;
    std::unique_ptr<QObject> m_watch; // on the shared window while it is shared
    bool m_sharing = false;
    av::RtcVideoSource m_shared; // what the share captures
    bool m_cameraEnabled = true; // the camera switch while a share holds the sender
    ScreenShareAudioRoute m_soundRoute = ScreenShareAudioRoute::off; // where shared sound goes
    QPointer<QObject> m_remoteSink;
    QPointer<QObject> m_localSink;
};

} // namespace vt
