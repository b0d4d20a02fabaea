#pragma once

// The boundary of the call media module: WebRTC peer connections (GStreamer's webrtcbin) live
// in a library loaded on the first call (see media_module.h), so a start without a call never
// maps them. Only these abstract classes and Qt value types cross it.
//
// Every event of a connection (the listener's calls) reaches the thread that made it; every
// completion is posted to the application object, so it runs on the main thread, where the
// engines make their connections. Both come queued, never inside the call that started them.
// Completions come exactly once, also when the connection is destroyed first (with the error
// "closed"); events stop with the connection.

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariantMap>

#include <functional>
#include <memory>

class QObject;

namespace vt::av {

// One ICE server: "stun:", "stuns:", "turn:" or "turns:" URLs, and an account for TURN.
struct RtcIceServer {
    QStringList urls;
    QString username;
    QString credential;
};

struct RtcConfig {
    QList<RtcIceServer> iceServers;
    bool relayOnly = false; // ICE transport policy "relay"
};

// The GStreamer elements local media and playback use; factory names only.
struct RtcDevices {
    QString audioSource; // "autoaudiosrc", "pulsesrc", "audiotestsrc", ...
    QString videoSource; // "autovideosrc", "v4l2src", "videotestsrc", ...
    QString audioSink; // "autoaudiosink"; "fakesink" plays nothing
    // The computer's sound shared with a screen: a source description ("pulsesrc
    // device=@DEFAULT_MONITOR@"), "" where there is none.
    QString systemSound;
    int width = 640;
    int height = 480;
    int framesPerSecond = 30;
};

struct RtcTransceiver {
    QString kind; // "audio", "video" or "" while unknown
    QString direction; // "sendrecv", "sendonly", "recvonly", "inactive"
    QString mid; // "" until a description set it
    bool senderHasTrack = false;
    QString senderId;
    QString senderTrackId; // the id of the track on its sender where known, else ""
};

// One statistics report with W3C names ("inbound-rtp", "bytesReceived", ...).
struct RtcStatsReport {
    QString id;
    QString type;
    QVariantMap values;
};

// What the video sender shows: the camera, one X11 window, or an area of the X11 screen.
struct RtcVideoSource {
    enum class Kind { camera, window, area };
    Kind kind = Kind::camera;
    quint64 window = 0;
    QRect area; // in X pixels
};

// The X11 capture of a window or a screen area as a GStreamer source description; one-to-one
// and group calls capture with it alike. A window is captured at its own size; an area is
// cropped from the whole display (the end corner is inclusive). "" for the camera.
[[nodiscard]] inline QString screenCaptureDescription(const RtcVideoSource& source)
{
    QString out = QStringLiteral("ximagesrc use-damage=false show-pointer=true");
    switch (source.kind) {
    case RtcVideoSource::Kind::camera:
        return {};
    case RtcVideoSource::Kind::window:
        return out + QStringLiteral(" xid=%1").arg(source.window);
    case RtcVideoSource::Kind::area:
        return out
            + QStringLiteral(" startx=%1 starty=%2 endx=%3 endy=%4")
                  .arg(source.area.left())
                  .arg(source.area.top())
                  .arg(source.area.right())
                  .arg(source.area.bottom());
    }
    return {};
}

// A remote track as it arrived: the streams the remote description names for it, and the mid
// of its transceiver where the connection knows it ("" otherwise).
struct RtcTrack {
    QString id;
    QString kind;
    QStringList streamIds;
    QString mid;
};

// One media section ("m=") of a session description, as the module reads it.
struct RtcMediaSection {
    QString kind; // "audio", "video", "application", ...
    bool rejected = false; // port 0 without "bundle-only"
    QString direction; // "sendrecv", "sendonly", "recvonly", "inactive"; "" when it names none
    QStringList codecs; // the encoding names of its "rtpmap" lines, in upper case
};

// One local track of the connection.
struct RtcLocalTrack {
    QString id;
    QString kind;
    bool enabled = true;
};

// One WebRTC connection: what one-to-one and group calls share. Each kind of call extends it
// with what only it needs (RtcPeerConnection here, SfuRtcConnection in sfu_rtc_backend.h).
class RtcConnection {
public:
    enum class State { New, Connecting, Connected, Disconnected, Failed, Closed };

    // Each event on the owner's thread; a call leaves out those it does not need.
    struct Listener {
        // A local candidate as gathered (one-to-one calls send them one by one).
        std::function<void(int mLineIndex, const QString& mid, const QString& candidate)> candidate;
        // ICE gathering of the local description complete, or started again.
        std::function<void(bool complete)> gathering;
        std::function<void(State state)> state;
        std::function<void(const RtcTrack& track)> track;
    };
    using Done = std::function<void(const QString& error)>; // empty: success
    using SdpDone = std::function<void(const QString& sdp, const QString& error)>;
    using StatsDone = std::function<void(const QList<RtcStatsReport>& reports)>;

    // Stops every stream and the connection; waits for GStreamer's threads.
    virtual ~RtcConnection() = default;

    // Set once, before anything else.
    virtual void setListener(Listener listener) = 0;
    // Throws nothing; an empty list on a connection that cannot list them is an error text.
    [[nodiscard]] virtual QList<RtcTransceiver> transceivers(QString* error) const = 0;
    virtual void createOffer(SdpDone done) = 0;
    virtual void createAnswer(SdpDone done) = 0;
    // `type` is "offer" or "answer".
    virtual void setLocalDescription(const QString& type, const QString& sdp, Done done) = 0;
    virtual void setRemoteDescription(const QString& type, const QString& sdp, Done done) = 0;
    // The local description as it stands, with the candidates gathered so far.
    [[nodiscard]] virtual QString localDescription() const = 0;
    [[nodiscard]] virtual State state() const = 0;
    // Reports with W3C names ("inbound-rtp", "bytesReceived", ...).
    virtual void stats(StatsDone done) = 0;
};

// A one-to-one call's connection: the local devices, the spare audio section, candidates one
// by one, and one remote picture.
class RtcPeerConnection : public virtual RtcConnection {
public:
    // Opens the microphone (and the camera) and completes once each has produced its first
    // buffer, or with the device's error. The tracks are not sent until addLocalTracks().
    virtual void acquireLocalMedia(bool video, Done done) = 0;
    // Puts the acquired tracks on the connection, each on a transceiver of its own.
    virtual QString addLocalTracks() = 0;
    [[nodiscard]] virtual QList<RtcLocalTrack> localTracks() const = 0;
    virtual void setTrackEnabled(const QString& kind, bool enabled) = 0;
    // Stops the local devices (their senders go silent).
    virtual void releaseLocalMedia() = 0;
    // Puts another picture on the video sender without renegotiating; on an error text the
    // source it had stays.
    virtual QString replaceVideoSource(const RtcVideoSource& source) = 0;
    // Sends the computer's sound (a source description) on the spare audio sender, or nothing
    // again (""). An error text when the sound does not start; the sender then sends nothing.
    virtual QString setSpareAudioSource(const QString& description) = 0;
    // Puts the computer's sound (a source description) in place of the microphone on its
    // sender, or the microphone back (""). On an error text the source it had stays.
    virtual QString replaceMicrophoneSource(const QString& description) = 0;

    // A send-and-receive audio transceiver without a track.
    virtual QString addSpareAudioTransceiver(QString* senderId) = 0;
    // Makes the first transceiver without a local track that receives audio send-and-receive.
    virtual bool adoptSpareAudio(QString* senderId, QString* error) = 0;

    virtual void addIceCandidate(int mLineIndex, const QString& candidate, Done done) = 0;

    // Where decoded pictures go: a QVideoSink, or none. The local one shows the camera.
    virtual void setRemoteVideoSink(QObject* sink) = 0;
    virtual void setLocalVideoSink(QObject* sink) = 0;
    // Pictures decoded from the peer so far, and the size of the last one.
    [[nodiscard]] virtual qint64 remoteFramesDecoded() const = 0;
    [[nodiscard]] virtual QSize remoteFrameSize() const = 0;
};

class RtcBackend {
public:
    // Whether GStreamer has everything a call needs; `missing` names what is not there.
    virtual bool available(QStringList* missing) = 0;
    // A connection that uses `devices`; none with `error` set.
    virtual std::unique_ptr<RtcPeerConnection> createPeerConnection(
        const RtcConfig& config, const RtcDevices& devices, QString& error)
        = 0;
    // GStreamer objects of call pipelines alive in the process (leak checks).
    [[nodiscard]] virtual int livePipelines() const = 0;

    // Session descriptions are read and written by the module's SDP parser, never split by
    // hand: the media sections of `sdp` in order (none for a text with no section), and `sdp`
    // without the candidates ("candidate:…") `keep` turns down, as it was when it loses none.
    [[nodiscard]] virtual QList<RtcMediaSection> mediaSections(const QString& sdp) const = 0;
    [[nodiscard]] virtual QString withoutCandidates(
        const QString& sdp, const std::function<bool(QStringView candidate)>& keep) const = 0;

protected:
    ~RtcBackend() = default;
};

// The module's one entry point: `extern "C" vt::av::RtcBackend* vt_rtc_backend()`.
inline constexpr const char* kRtcModule = "vantorell_rtc";
inline constexpr const char* kRtcEntry = "vt_rtc_backend";
using RtcEntry = RtcBackend* (*)();

} // namespace vt::av
