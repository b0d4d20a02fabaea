#pragma once

#include "core/audio/sfu_rtc_backend.h"
#include "core/media/video_sink_table.h"
#include "core/util/owned_task.h"
#include "data/sfu/ice_gather_barrier.h"
#include "data/sfu/sfu_peer_connection.h"

#include <QHash>
#include <QJsonArray>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace vt {

class Clock;
class SfuLiveTrack;

// A state the connection cannot act in ("这条会话已经关掉了", "本机 offer 是空的", ...).
class SfuStateError : public std::runtime_error {
public:
    explicit SfuStateError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// One SFU session over webrtcbin. The publish side offers on send-only transceivers and
// applies the SFU's answer; the receive side answers the SFU's offers. No candidate travels
// alone: every description leaves after ICE gathering has completed (or after the cap), read
// back from the local description with the candidates it gathered.
class WebrtcSfuPeerConnection final : public SfuPeerConnection {
    Q_OBJECT
public:
    using IceServerSource = std::function<QCoro::Task<QJsonArray>()>;
    using Maker = std::function<std::unique_ptr<av::SfuRtcConnection>(
        const av::RtcConfig& config, QString& error)>;
    static constexpr qint64 kGatherCapMs = 5000;

    WebrtcSfuPeerConnection(IceServerSource iceServers, SfuTrackLookup lookup, Clock& clock,
        qint64 gatherCapMs = kGatherCapMs, Maker maker = {}, QObject* parent = nullptr);
    ~WebrtcSfuPeerConnection() override;

    QCoro::Task<SfuPreparedSdp> preparePublish(QList<SfuLocalTrack> tracks) override;
    QCoro::Task<> applyAnswer(QString sdp) override;
    QCoro::Task<QString> answerSfuOffer(QString sdp) override;
    QCoro::Task<bool> waitConnected(qint64 timeoutMs) override;
    QCoro::Task<std::optional<SfuPreparedSdp>> prepareClose(QStringList mids) override;
    QCoro::Task<bool> replaceTrackByName(QString name) override;
    QCoro::Task<QHash<QString, double>> audioLevels() override;
    QCoro::Task<QHash<QString, qint64>> inboundVideoCounters() override;
    QCoro::Task<> close() override;
    // Kept until the connection stands, then handed on.
    void setVideoSink(const QString& mid, QObject* sink) override;
    void requestKeyFrame(const QString& mid) override;

    // Every track put on the connection by preparePublish, less those prepareClose removed.
    [[nodiscard]] const QList<QPair<QString, QString>>& publishedMids() const
    {
        return m_published;
    }

    // "audioLevel" (else "audio_level") as a real number within 0..1; none otherwise.
    [[nodiscard]] static std::optional<double> parseLevel(const QVariantMap& values);
    // The first of "framesDecoded", "framesReceived", "bytesReceived", "packetsReceived"
    // that reads as a finite number, rounded half away from zero.
    [[nodiscard]] static std::optional<qint64> parseCounter(const QVariantMap& values);
    // "kind", else "mediaType".
    [[nodiscard]] static QString kindOf(const QVariantMap& values);

private:
    // The steps, bound to this connection: one that outlives it ends where it waits, and
    // its caller hears what a closed connection answers.
    OwnedTask<av::SfuRtcConnection*> connection();
    OwnedTask<SfuPreparedSdp> swapOffer(QList<QPair<QString, QString>> entries);
    OwnedTask<> setDescription(bool local, QString type, QString sdp);
    OwnedTask<SfuPreparedSdp> publish(QList<SfuLocalTrack> tracks);
    OwnedTask<QString> answerOffer(QString sdp);
    OwnedTask<bool> settledConnected(qint64 timeoutMs);
    OwnedTask<std::optional<SfuPreparedSdp>> closeMids(QStringList mids);
    OwnedTask<bool> replaceTrack(QString name);
    OwnedTask<QHash<QString, double>> readAudioLevels();
    OwnedTask<QHash<QString, qint64>> readVideoCounters();
    [[nodiscard]] QString midOfTrack(const QString& name) const;
    // Before a local description: whether it is to wait for a gathering of its own.
    void expectGathering(const av::SfuRtcConnection& rtc);
    void follow(const SfuLiveTrack& live);
    // After a completion of the stack: a close() that came meanwhile ends the request.
    void checkAnswered() const;
    void onState(av::SfuRtcConnection::State state);
    struct StateWaiter;

    IceServerSource m_iceServers;
    SfuTrackLookup m_lookup;
    Clock& m_clock;
    qint64 m_gatherCapMs;
    Maker m_maker;
    std::unique_ptr<IceGatherBarrier> m_gathering;
    bool m_gatheringComplete = false;
    std::unique_ptr<av::SfuRtcConnection> m_rtc;
    std::optional<av::SfuRtcConnection::State> m_lastState;
    bool m_closed = false;
    QList<QPair<QString, QString>> m_published;
    QList<std::shared_ptr<StateWaiter>> m_stateWaiters;
    VideoSinkTable m_videoSinks;
};

} // namespace vt
