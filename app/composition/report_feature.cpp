/*
 * Offers reporting in two forms: sheets that other features open through the ReportOpener
 * interface, and a routed page for complaints about the platform. Both take the same
 * ReportSubmitter from the container.
 */
#include "composition/composition.h"
#include "composition/features.h"

#include "core/i18n/app_i18n.h"
#include "core/router/app_router.h"
#include "core/ui/dialogs.h"
#include "core/util/service_container.h"
#include "domain/report/report_opener.h"
#include "domain/report/report_target.h"
#include "features/report/report_page_controller.h"
#include "features/report/report_sheets.h"
#include "features/report/report_submitter.h"

namespace vt {

void registerReportFeature(Composition& app)
{
    // Other features open the report sheet through its interface.
    app.services().factory<ReportOpener>([](ServiceContainer& c) {
        // Registered under the interface type, so callers ask for ReportOpener and need not know
        // ReportSheets.
        return std::make_unique<ReportSheets>(
            c.get<ReportSubmitter>(), c.get<Dialogs>(), c.get<AppI18n>());
    });
    // The about page's complaint: the platform as a whole.
    app.page(QStringLiteral("/mine/about/complaint"), Composition::qml("Report", "ReportPage"),
        [](ServiceContainer& c, const QVariantMap& args) -> QObject* {
            // The target is fixed here and cannot be changed by the route. The arguments supply
            // only the title key, which is empty when absent.
            return new ReportPageController(c.get<ReportSubmitter>(), c.get<AppI18n>(),
                c.get<AppRouter>(), ReportTarget::platform(),
                args.value(QStringLiteral("titleKey")).toString());
        });
}

} // namespace vt
