#pragma once

// The group call's side of the call media module: one webrtcbin connection per SFU session,
// the shared connection of rtc_backend.h with what group calls add. Like there, only these
// abstract classes and Qt value types cross the module's boundary, and every completion and
// event reaches the thread that made the connection, queued, exactly once (also when the
// connection goes first, with the error "closed").

#include "core/audio/rtc_backend.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QObject;

namespace vt::av {

// A local source to send: a GStreamer source description ("audiotestsrc is-live=true",
// "pulsesrc", "ximagesrc xid=...") and the track id it is known by.
struct SfuSource {
    QString trackId;
    QString kind; // "audio" or "video"
    QString launch;
    bool enabled = true;
};

// A group call's connection: send-only sources of its own, and the SFU's streams decoded,
// one video sink per mid. Candidates travel inside the descriptions (the listener hears when
// gathering completes); remote tracks name their mid and at most one stream; the
// "inbound-rtp" reports are by mid: "kind", "mid", "audioLevel" (0..1), "framesDecoded",
// "framesConverted" (handed towards a sink), "packetsReceived".
class SfuRtcConnection : public virtual RtcConnection {
public:
    // Sends the source on a new send-only transceiver; its index in transceivers(), or -1.
    virtual int addSendOnly(const SfuSource& source, QString* error) = 0;
    // Ends the transceiver of that mid (inactive, its source released); false when none.
    virtual bool stop(const QString& mid) = 0;
    // Sends another source on the transceiver of that mid, without renegotiation.
    virtual QString replaceSource(const QString& mid, const SfuSource& source) = 0;
    virtual void setSourceEnabled(const QString& trackId, bool enabled) = 0;
    // Where the decoded pictures of the remote video on that mid go: a QVideoSink, or none.
    // Only the pictures of a mid with a sink are converted for the screen.
    virtual void setVideoSink(const QString& mid, QObject* sink) = 0;
    // Where the SFU's sound plays, one stream per mid: a GStreamer sink factory
    // ("autoaudiosink", "pulsesink"); "" (the default) plays nothing. The level is measured
    // either way. Set before the first remote description; an ended mid falls silent.
    virtual void setAudioSink(const QString& factory) = 0;
    // Asks the sender of the remote video on that mid for a key frame (RTCP PLI), again each
    // second until a picture decodes; false when no video arrives on it. A new video asks by
    // itself.
    virtual bool requestKeyFrame(const QString& mid) = 0;
};

class SfuRtcBackend {
public:
    virtual std::unique_ptr<SfuRtcConnection> createSfuConnection(
        const RtcConfig& config, QString& error)
        = 0;
    // GStreamer objects of group calls alive in the process (leak checks): connections, and
    // the local sources they send.
    [[nodiscard]] virtual int livePipelines() const = 0;
    [[nodiscard]] virtual int liveSources() const = 0;

protected:
    ~SfuRtcBackend() = default;
};

// The entry `extern "C" vt::av::SfuRtcBackend* vt_sfu_backend()` of the call media module.
inline constexpr const char* kSfuEntry = "vt_sfu_backend";

// Loads the module on first use; throws AudioError when it cannot.
[[nodiscard]] SfuRtcBackend& sfuRtcBackend();

} // namespace vt::av
