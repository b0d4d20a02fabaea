#include "composition/composition.h"
#include "composition/features.h"

#include "core/i18n/app_i18n.h"
#include "core/net/network_access.h"
#include "core/router/app_router.h"
#include "core/store/credential_store.h"
#include "core/util/clock.h"
#include "core/util/service_container.h"
#include "data/news/news_http.h"
#include "data/news/news_store.h"
#include "domain/news/news_feed.h"
#include "domain/news/news_list_controller.h"
#include "domain/news/news_repository.h"
#include "features/news/news_list_page_controller.h"

namespace vt {

void registerNewsServices(ServiceContainer& services)
{
    // Made on first read, after start-up has opened the preference store; the list fetches
    // when it is first read and lives as long as the engine.
    services.factory<NewsHttp>([](ServiceContainer& c) {
        return std::make_unique<NewsHttp>(c.get<NetworkAccess>().manager(), c.get<Clock>());
    });
    services.factory<NewsStore>(
        [](ServiceContainer& c) { return std::make_unique<NewsStore>(c.get<CredentialStore>()); });
    services.factory<NewsRepository>([](ServiceContainer& c) {
        return std::make_unique<NewsRepository>(
            c.get<NewsHttp>(), c.get<NewsStore>(), c.get<Clock>(), newsFeedUrls());
    });
    services.factory<NewsListController>([](ServiceContainer& c) {
        return std::make_unique<NewsListController>(c.get<NewsRepository>(), c.get<Clock>());
    });
    services.factory<NewsCoversNotifier>([](ServiceContainer& c) {
        return std::make_unique<NewsCoversNotifier>(c.get<NewsRepository>());
    });
}

void registerNewsFeature(Composition& app)
{
    registerNewsServices(app.services());
    app.page(QStringLiteral("/news/index"), Composition::qml("News", "NewsListPage"),
        [](ServiceContainer& c, const QVariantMap&) -> QObject* {
            return new NewsListPageController(
                { c.get<NewsListController>(), c.get<NewsCoversNotifier>(), c.get<NewsRepository>(),
                    c.get<AppI18n>(), c.get<AppRouter>(), c.get<Clock>() });
        });
}

} // namespace vt
