#pragma once

#include "core/router/router.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vt {

class DesktopFlags;
class RouteRegistry;
class ServiceContainer;
class SessionGuard;

// The main window's router: the full route table, starting at "/", with the redirect chain
// (the desktop registration block, then the session guard) run again whenever the session
// guard changes. Logs every navigation.
class AppRouter : public Router {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit AppRouter(ServiceContainer& container);
    AppRouter(SessionGuard& guard, DesktopFlags& flags, QObject* parent = nullptr);
    // With the pages and frame the features registered.
    AppRouter(SessionGuard& guard, DesktopFlags& flags, const RouteRegistry* registry,
        QObject* parent = nullptr);

    static AppRouter* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    // The redirect chain on one path with the current flags.
    [[nodiscard]] static std::optional<QString> redirectFor(
        QStringView path, bool ready, bool loggedIn, bool desktopFeatures);
};

} // namespace vt
