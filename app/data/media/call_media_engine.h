#pragma once

#include "data/media/call_media_sample.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <exception>
#include <functional>

class QVideoSink;

namespace vt {

// Why local media could not be opened.
enum class CallMediaFailure { microphone, camera, both, device, timeout, unknown };

// What became of the computer's sound when a screen share started.
enum class ScreenShareAudioRoute { off, separate, microphone, unavailable };

[[nodiscard]] QString screenShareAudioRouteName(ScreenShareAudioRoute route);

// A failure the media engine reports itself; the message is a short description for the log
// and the call timeline.
class CallMediaException : public std::exception {
public:
    explicit CallMediaException(
        QString message, QString cause = {}, CallMediaFailure failure = CallMediaFailure::unknown);

    [[nodiscard]] const QString& message() const { return m_message; }
    [[nodiscard]] const QString& cause() const { return m_cause; }
    [[nodiscard]] CallMediaFailure failure() const { return m_failure; }
    // "CallMediaException(<message>)" or "CallMediaException(<message>: <cause>)"
    [[nodiscard]] QString toString() const;
    [[nodiscard]] const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QString m_cause;
    CallMediaFailure m_failure;
    QByteArray m_what;
};

// The text of any error a media call raised: a CallMediaException's own form, else its what().
[[nodiscard]] QString callMediaErrorText(const std::exception_ptr& error);

// The failure kind of a media error, read from its text.
[[nodiscard]] CallMediaFailure classifyMediaFailure(const QString& error, bool video);

// The media of one one-to-one call: local devices, the SDP offer and answer, ICE candidates,
// switches, statistics. It knows nothing of signalling; the call controller carries SDP and
// candidates between it and the signals, and decides what a failure means for the call.
class CallMediaEngine : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<> open(bool video) = 0;
    virtual QCoro::Task<QString> createOffer(bool video) = 0;
    virtual QCoro::Task<QString> acceptOffer(QString sdp, bool video) = 0;
    virtual QCoro::Task<> applyAnswer(QString sdp) = 0;
    virtual QCoro::Task<> addIceCandidate(QJsonObject candidate) = 0;
    virtual void setMicrophoneEnabled(bool enabled) = 0;
    virtual void setCameraEnabled(bool enabled) = 0;
    virtual QCoro::Task<> toggleCamera() = 0;
    virtual QCoro::Task<> setSpeakerEnabled(bool enabled) = 0;
    virtual QCoro::Task<bool> requestScreenSharePermission() = 0;
    virtual QCoro::Task<ScreenShareAudioRoute> startScreenShare(QString sourceId, bool withAudio)
        = 0;
    virtual QCoro::Task<> stopScreenShare() = 0;
    // Captures the shared source again (a shared window restored after it was minimised);
    // nothing when no share runs.
    virtual QCoro::Task<> recaptureScreenShare() { co_return; }
    // Never fails.
    virtual QCoro::Task<CallMediaSample> sampleStats() = 0;
    // Releases everything; never fails.
    virtual QCoro::Task<> close() = 0;

    [[nodiscard]] virtual bool supportsScreenShare() const = 0;
    [[nodiscard]] virtual bool hasLocalVideo() const = 0;
    // Never shows a user name or credential.
    [[nodiscard]] virtual QStringList iceServersDescription() const = 0;
    [[nodiscard]] virtual bool hasLocalStream() const = 0;
    [[nodiscard]] virtual bool hasRemoteStream() const = 0;

    // Where the engine delivers decoded video frames (local preview and the peer's picture);
    // null detaches. A sink is detached before it is destroyed. Engines without video ignore it.
    virtual void setLocalVideoSink(QVideoSink* sink) { static_cast<void>(sink); }
    virtual void setRemoteVideoSink(QVideoSink* sink) { static_cast<void>(sink); }

    // Set once by the call controller; called on the event loop of the engine.
    std::function<void()> onLocalStream;
    std::function<void()> onRemoteStream;
    std::function<void(const QJsonObject& candidate)> onIceCandidate;
    std::function<void()> onConnected;
    std::function<void(const CallMediaException& error)> onConnectionFailed;

Q_SIGNALS:
    // A running share ended on the engine's side (its capture could not be taken again): the
    // camera has its earlier state back and the controller stops showing the share.
    void screenShareEnded();
};

} // namespace vt
