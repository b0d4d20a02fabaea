#pragma once

#include "core/router/router.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vt {

class DesktopFlags;
class RouteTable;
class SessionGuard;

// The main window's router: the routes of the engine's route table, starting at "/", with
// the redirect chain
// (the desktop registration block, then the session guard) run again whenever the session
// guard changes. Logs every navigation. The base is named with its namespace so the QML type
// registrar records it (QML then accepts an AppRouter where a Router is wanted).
class AppRouter : public vt::Router {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    AppRouter(const RouteTable& table, SessionGuard& guard, DesktopFlags& flags,
        QObject* parent = nullptr);

    // A child window's router: its own routes from `initialLocation`, no session to follow.
    AppRouter(const RouteTable& table, const QString& initialLocation, QObject* parent = nullptr);

    static AppRouter* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    // The redirect chain on one path with the current flags.
    [[nodiscard]] static std::optional<QString> redirectFor(
        QStringView path, bool ready, bool loggedIn, bool desktopFeatures);

    // The pages the router itself shows.
    [[nodiscard]] static QUrl placeholderPage();
    [[nodiscard]] static QUrl notFoundPage();
};

} // namespace vt
