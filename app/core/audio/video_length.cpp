#include "core/audio/video_length.h"

#include "core/audio/audio_settings.h"

#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

namespace vt {

namespace {

constexpr GstClockTime kTimeout = 10 * GST_SECOND;

std::optional<int> discover(const QString& path)
{
    audio::ensureGstreamer();
    GError* error = nullptr;
    GstDiscoverer* discoverer = gst_discoverer_new(kTimeout, &error);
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

} // namespace

QCoro::Task<std::optional<int>> VideoLength::seconds(QString path)
{
    QFuture<std::optional<int>> running = QtConcurrent::run(discover, path);
    co_return co_await running;
}

} // namespace vt
