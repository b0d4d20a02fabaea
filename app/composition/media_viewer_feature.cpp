/*
 * Adds two full-screen viewer routes to the application, one for pictures and one for video. In
 * both, args first reduces the route match to a plain map, and build then reads that map, makes
 * the controller and returns it under the key "controller". The two steps share nothing but the
 * map, so the key names used in args and build must agree.
 */
#include "composition/composition.h"
#include "composition/features.h"

#include "core/i18n/app_i18n.h"
#include "core/media/media_saver.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/util/service_container.h"
#include "features/media_viewer/image_preview_controller.h"
#include "features/media_viewer/video_preview_controller.h"

namespace vt {

void registerMediaViewerFeature(Composition& app)
{
    ServiceContainer& s = app.services();
    // Full-screen viewers over whatever page opened them. The picture viewer takes its
    // pictures as the navigation's extra value ({images, initialIndex}); the video viewer its
    // address and file name in the query.
    Route image;
    image.pattern = QStringLiteral("/media/image");
    image.pageName = QStringLiteral("ImagePreviewPage");
    image.page = Composition::qml("MediaViewer", "ImagePreviewPage");
    // An extra that is not a map turns into an empty one here. The build step then reads an empty
    // picture list and index 0 instead of failing.
    image.args = [](const RouteMatch& m) { return m.extra.toMap(); };
    // The container is captured by reference and asked for its services when a viewer is built,
    // not at registration, so it must outlive the route.
    image.build = [&s](const QVariantMap& args) {
        auto* controller
            = new ImagePreviewController(args.value(QStringLiteral("images")).toStringList(),
                args.value(QStringLiteral("initialIndex")).toInt(),
                { s.get<MediaSaver>(), s.get<NoticeBus>(), s.get<AppI18n>(), s.get<AppRouter>() });
        // The variant carries the bare pointer and does not own the controller.
        return QVariantMap { { QStringLiteral("controller"), QVariant::fromValue(controller) } };
    };
    app.route(std::move(image));

    Route video;
    video.pattern = QStringLiteral("/media/video");
    video.pageName = QStringLiteral("VideoPreviewPage");
    video.page = Composition::qml("MediaViewer", "VideoPreviewPage");
    video.args = [](const RouteMatch& m) {
        // Both keys are written even when the query lacks them, and build reads them back by the
        // same names.
        return QVariantMap { { QStringLiteral("url"), m.text(QStringLiteral("url")) },
            { QStringLiteral("fileName"), m.text(QStringLiteral("fileName")) } };
    };
    video.build = [&s](const QVariantMap& args) {
        auto* controller = new VideoPreviewController(args.value(QStringLiteral("url")).toString(),
            args.value(QStringLiteral("fileName")).toString(),
            { s.get<MediaSaver>(), s.get<NoticeBus>(), s.get<AppI18n>(), s.get<AppRouter>() });
        return QVariantMap { { QStringLiteral("controller"), QVariant::fromValue(controller) } };
    };
    app.route(std::move(video));
}

} // namespace vt
