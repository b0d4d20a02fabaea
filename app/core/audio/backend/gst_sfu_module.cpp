// The group calls' entry of the call media module: one webrtcbin per SFU session.
#include "core/audio/backend/gst_sfu_connection.h"

namespace vt::av {

namespace {

class GstSfuBackend final : public SfuRtcBackend {
public:
    std::unique_ptr<SfuRtcConnection> createSfuConnection(
        const RtcConfig& config, QString& error) override
    {
        if (!gst_is_initialized()) {
            gst_init(nullptr, nullptr);
        }
        auto connection = std::make_unique<GstSfuConnection>(config);
        if (!connection->buildError().isEmpty()) {
            error = connection->buildError();
            return nullptr;
        }
        return connection;
    }

    [[nodiscard]] int livePipelines() const override { return GstSfuConnection::s_live; }
    [[nodiscard]] int liveSources() const override { return GstSfuConnection::s_liveSources; }
};

} // namespace

} // namespace vt::av

extern "C" Q_DECL_EXPORT vt::av::SfuRtcBackend* vt_sfu_backend()
{
    static vt::av::GstSfuBackend backend;
    return &backend;
}
