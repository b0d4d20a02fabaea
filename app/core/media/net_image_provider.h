#pragma once

#include <functional>

#include <QPointer>
#include <QQuickAsyncImageProvider>

class QQmlEngine;

namespace vt {

class ImageCache;

// Pictures from the network for QML: "image://net/" + the percent-encoded address, with
// `sourceSize` set to the size shown. Fetching goes through the engine's ImageCache (taken
// from the container at the first picture) on the GUI thread; decoding to the asked size
// happens on a worker thread.
class NetImageProvider : public QQuickAsyncImageProvider {
public:
    static constexpr const char* kId = "net";

    // The cache is asked for on `home`'s thread while `home` lives (the engine's services).
    using CacheLookup = std::function<ImageCache&()>;
    NetImageProvider(QObject* home, CacheLookup cache);

    QQuickImageResponse* requestImageResponse(
        const QString& id, const QSize& requestedSize) override;

    // Puts a provider over the engine's cache on `engine` under the id "net" (once).
    static void install(QQmlEngine& engine, QObject* home, CacheLookup cache);

private:
    QPointer<QObject> m_home;
    CacheLookup m_cache;
};

} // namespace vt
