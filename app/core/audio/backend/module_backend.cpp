#include "core/audio/backend/module_backend.h"

#include "core/audio/backend/gst_camera.h"
#include "core/audio/backend/gst_pipeline.h"
#include "core/audio/backend/gst_player.h"

#include <QUrl>
#include <QtGlobal>

#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

namespace vt::av {

namespace {

constexpr GstClockTime kDiscoverTimeout = 10 * GST_SECOND;

// Once per process; gst_init guards itself.
void ensureGstreamer()
{
    if (!gst_is_initialized()) {
        gst_init(nullptr, nullptr);
    }
}

} // namespace

std::unique_ptr<Player> ModuleBackend::createPlayer(QObject* parent, bool withAudio, bool muted)
{
    ensureGstreamer();
    return std::make_unique<GstPlayer>(parent, withAudio, muted);
}

bool ModuleBackend::hasElement(const QString& factory)
{
    ensureGstreamer();
    GstElementFactory* found = gst_element_factory_find(factory.toUtf8().constData());
    if (found) {
        gst_object_unref(found);
    }
    return found != nullptr;
}

std::unique_ptr<Pipeline> ModuleBackend::createRecorder(
    const RecordSettings& settings, QString& error)
{
    ensureGstreamer();
    return GstPipeline::recorder(settings, error);
}

std::unique_ptr<Camera> ModuleBackend::createCamera(const QString& source)
{
    ensureGstreamer();
    return std::make_unique<GstCamera>(source);
}

std::optional<int> ModuleBackend::mediaSeconds(const QString& path)
{
    ensureGstreamer();
    GError* error = nullptr;
    GstDiscoverer* discoverer = gst_discoverer_new(kDiscoverTimeout, &error);
    if (!discoverer) {
        g_clear_error(&error);
        return std::nullopt;
    }
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    GstDiscovererInfo* info = gst_discoverer_discover_uri(discoverer, uri.constData(), &error);
    std::optional<int> seconds;
    if (info && gst_discoverer_info_get_result(info) == GST_DISCOVERER_OK) {
        const GstClockTime duration = gst_discoverer_info_get_duration(info);
        if (GST_CLOCK_TIME_IS_VALID(duration)) {
            seconds = int(duration / GST_SECOND);
        }
    }
    if (info) {
        g_object_unref(info);
    }
    g_clear_error(&error);
    g_object_unref(discoverer);
    return seconds;
}

} // namespace vt::av

// The module's entry: one backend for the process, never unloaded.
extern "C" Q_DECL_EXPORT vt::av::Backend* vt_media_backend()
{
    static vt::av::ModuleBackend backend;
    return &backend;
}
