// The call media module: WebRTC peer connections over GStreamer's webrtcbin.
#include "core/audio/backend/gst_description.h"
#include "core/audio/backend/gst_peer_connection.h"
#include "core/audio/rtc_backend.h"

#include <gst/gst.h>

namespace vt::av {

namespace {

// What a call needs of GStreamer: the connection, ICE, the codecs and their packers.
constexpr const char* kNeeded[] = { "webrtcbin", "nicesrc", "nicesink", "dtlssrtpenc", "opusenc",
    "opusdec", "rtpopuspay", "rtpopusdepay", "vp8enc", "vp8dec", "rtpvp8pay", "rtpvp8depay",
    "decodebin", "appsink", "videoconvert", "audioconvert" };

class GstRtcBackend final : public RtcBackend {
public:
    bool available(QStringList* missing) override
    {
        ensure();
        bool all = true;
        for (const char* name : kNeeded) {
            GstElementFactory* factory = gst_element_factory_find(name);
            if (factory) {
                gst_object_unref(factory);
                continue;
            }
            all = false;
            if (missing) {
                *missing << QString::fromLatin1(name);
            }
        }
        return all;
    }

    std::unique_ptr<RtcPeerConnection> createPeerConnection(
        const RtcConfig& config, const RtcDevices& devices, QString& error) override
    {
        ensure();
        auto connection = std::make_unique<GstPeerConnection>(config, devices);
        if (!connection->buildError().isEmpty()) {
            error = connection->buildError();
            return nullptr;
        }
        return connection;
    }

    [[nodiscard]] int livePipelines() const override { return GstPeerConnection::s_live; }

    [[nodiscard]] QList<RtcMediaSection> mediaSections(const QString& sdp) const override
    {
        return rtc::mediaSections(sdp);
    }

    [[nodiscard]] QString withoutCandidates(
        const QString& sdp, const std::function<bool(QStringView)>& keep) const override
    {
        return rtc::withoutCandidates(sdp, keep);
    }

private:
    static void ensure()
    {
        if (!gst_is_initialized()) {
            gst_init(nullptr, nullptr);
        }
    }
};

} // namespace

} // namespace vt::av

// The module's entry: one backend for the process, never unloaded.
extern "C" Q_DECL_EXPORT vt::av::RtcBackend* vt_rtc_backend()
{
    static vt::av::GstRtcBackend backend;
    return &backend;
}
