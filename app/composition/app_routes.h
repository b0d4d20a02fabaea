#pragma once

#include "core/router/route.h"

#include <functional>

namespace vt::routes {

// Splits a comma-separated text, trims each piece and keeps the non-empty ones, in order.
[[nodiscard]] QStringList parsePresetIds(const QString& text);

// The route lists shared with the child windows' routers.
[[nodiscard]] QList<Route> newsRoutes();
[[nodiscard]] QList<Route> tunoraRoutes();
[[nodiscard]] QList<Route> externalLinkRoutes();

// Every route of the main window, in order, each a placeholder until its feature gives it a
// page. `desktopFeatures` answers the desktop flag at
// navigation time (the scan page is phone-only).
[[nodiscard]] QList<Route> appRoutes(std::function<bool()> desktopFeatures);

} // namespace vt::routes
