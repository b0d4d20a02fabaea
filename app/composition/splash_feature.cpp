/*
 * Binds the /splash route to the splash page, without a controller.
 */
#include "composition/composition.h"
#include "composition/features.h"

namespace vt {

void registerSplashFeature(Composition& app)
{
    app.page(QStringLiteral("/splash"), Composition::qml("Splash", "SplashPage"));
}

} // namespace vt
