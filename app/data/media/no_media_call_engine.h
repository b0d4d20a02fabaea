#pragma once

#include "data/media/call_media_engine.h"

namespace vt {

// The engine of a build whose calls carry signalling only: opening succeeds with no device,
// the offer and answer are descriptions without media sections, and the connection never
// comes up. The call reaches its peer, rings, is answered and ended; nobody is heard.
class NoMediaCallEngine final : public CallMediaEngine {
    Q_OBJECT
public:
    using CallMediaEngine::CallMediaEngine;

    QCoro::Task<> open(bool video) override;
    QCoro::Task<QString> createOffer(bool video) override;
    QCoro::Task<QString> acceptOffer(QString sdp, bool video) override;
    QCoro::Task<> applyAnswer(QString sdp) override;
    QCoro::Task<> addIceCandidate(QJsonObject candidate) override;
    void setMicrophoneEnabled(bool) override { }
    void setCameraEnabled(bool) override { }
    QCoro::Task<> toggleCamera() override;
    QCoro::Task<> setSpeakerEnabled(bool enabled) override;
    QCoro::Task<bool> requestScreenSharePermission() override;
    QCoro::Task<ScreenShareAudioRoute> startScreenShare(QString sourceId, bool withAudio) override;
    QCoro::Task<> stopScreenShare() override;
    QCoro::Task<CallMediaSample> sampleStats() override;
    QCoro::Task<> close() override;

    [[nodiscard]] bool supportsScreenShare() const override { return false; }
    [[nodiscard]] bool hasLocalVideo() const override { return false; }
    [[nodiscard]] QStringList iceServersDescription() const override { return {}; }
    [[nodiscard]] bool hasLocalStream() const override { return false; }
    [[nodiscard]] bool hasRemoteStream() const override { return false; }

    // The description this engine offers and answers with.
    [[nodiscard]] static QString emptyDescription(const QString& kind);

private:
    bool m_open = false;
};

} // namespace vt
