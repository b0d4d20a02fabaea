#pragma once

#include "core/util/service_container.h"

#include <QPointer>
#include <QQuickAsyncImageProvider>

class QQmlEngine;

namespace vt {

class ServiceContainer;

// Pictures from the network for QML: "image://net/" + the percent-encoded address, with
// `sourceSize` set to the size shown. Fetching goes through the engine's ImageCache (taken
// from the container at the first picture) on the GUI thread; decoding to the asked size
// happens on a worker thread.
class NetImageProvider : public QQuickAsyncImageProvider {
public:
    static constexpr const char* kId = "net";

    explicit NetImageProvider(ServiceContainer& services);

    QQuickImageResponse* requestImageResponse(
        const QString& id, const QSize& requestedSize) override;

    // Puts a provider over the container's cache on `engine` under the id "net" (once).
    static void install(QQmlEngine& engine, ServiceContainer& services);

private:
    QPointer<ServiceContainer> m_services;
};

} // namespace vt
