#pragma once

#include "data/media/call_media_engine.h"

#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace vt {

class CallWindowTransport;

// The media engine of the main window on the desktop: every operation goes to the call window
// as a media command and the window's reports come back as the engine's callbacks. When the
// window cannot be reached before it ever answered, the rest of the call runs on an in-process
// engine; when a window that had answered is gone, `onWindowLost` tells the call host.
class CallWindowMediaEngine final : public CallMediaEngine {
    Q_OBJECT
public:
    using Fallback = std::function<std::unique_ptr<CallMediaEngine>()>;

    CallWindowMediaEngine(
        CallWindowTransport& transport, Fallback fallback, QObject* parent = nullptr);
    ~CallWindowMediaEngine() override;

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
    QCoro::Task<CallMediaSample> sampleStats() override;
    QCoro::Task<> close() override;

    [[nodiscard]] bool supportsScreenShare() const override;
    [[nodiscard]] bool hasLocalVideo() const override { return m_hasLocalVideo; }
    [[nodiscard]] QStringList iceServersDescription() const override;
    [[nodiscard]] bool hasLocalStream() const override;
    [[nodiscard]] bool hasRemoteStream() const override;
    // Pictures are shown in the call window; here only for a call carried in-process.
    void setLocalVideoSink(QVideoSink* sink) override;
    void setRemoteVideoSink(QVideoSink* sink) override;

    // One media event of the window ("ready" excepted).
    void handleEvent(const QString& event, const QVariantMap& payload);
    [[nodiscard]] bool fellBack() const { return m_fellBack; }
    [[nodiscard]] CallMediaEngine* fallbackEngine() const { return m_engine.get(); }

    std::function<void()> onWindowLost;

Q_SIGNALS:
    // The call went over to the in-process engine.
    void fellBackChanged();

private:
    void fallBack();
    // The window's reply, or none when the operation is to run in-process.
    QCoro::Task<std::optional<QVariant>> deliver(QString method, QVariantMap args);
    CallMediaEngine& useFallback();
    void reportWindowLost(const QString& method);
    void fire(const QString& method, bool enabled);

    CallWindowTransport& m_transport;
    Fallback m_fallback;
    std::unique_ptr<CallMediaEngine> m_engine;
    bool m_fellBack = false;
    bool m_supportsScreenShare = false;
    bool m_hasLocalVideo = false;
    QStringList m_iceDescription;
    bool m_localStream = false;
    bool m_remoteStream = false;
    QVideoSink* m_localSink = nullptr; // detached before it goes
    QVideoSink* m_remoteSink = nullptr;
};

// The route a "startScreenShare" reply names; `off` for anything else.
[[nodiscard]] ScreenShareAudioRoute callWindowAudioRouteOf(const QVariant& reply);

} // namespace vt
