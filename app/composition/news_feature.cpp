/*
 * Sets up the news part of the application: the services that fetch and keep articles, the list
 * and detail pages, the openers for shared cards and the body of the discover tab. Requests go
 * down a chain in which the list controller uses the repository, and the repository uses the HTTP
 * client and the store. The pages get the list controller and the covers service from the
 * container, so list and detail work on the same objects. Services are registered as factories and
 * resolve each other when first asked for.
 */
#include "composition/composition.h"
#include "composition/features.h"

#include "core/i18n/app_i18n.h"
#include "core/net/network_access.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/store/credential_store.h"
#include "core/ui/desktop_flags.h"
#include "core/util/clock.h"
#include "core/util/service_container.h"
#include "data/model/message.h"
#include "data/news/news_feed.h"
#include "data/news/news_http.h"
#include "data/news/news_store.h"
#include "data/repo/news_repository.h"
#include "data/store/session_store.h"
#include "domain/chat/message_sender.h"
#include "domain/tunora/music_card_player.h"
#include "domain/window/desktop_window_service.h"
#include "domain/window/link_opener.h"
#include "features/chat/forward_picker.h"
#include "features/chat/shared_card_opener.h"
#include "features/home/home_pages.h"
#include "features/news/compass_controller.h"
#include "features/news/news_card_opener.h"
#include "features/news/news_detail_page_controller.h"
#include "features/news/news_list_controller.h"
#include "features/news/news_list_page_controller.h"

namespace vt {

// Because each factory asks the container for its parts when it runs, the registrations may stand
// in any order, but they must not form a circle.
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
        // The feed addresses are taken once, when the repository is made.
        return std::make_unique<NewsRepository>(
            c.get<NewsHttp>(), c.get<NewsStore>(), c.get<Clock>(), newsFeedUrls());
    });
    // Kept in the container and not made per page, so the loaded list outlasts the page controller
    // that shows it.
    services.factory<NewsListController>([](ServiceContainer& c) {
        return std::make_unique<NewsListController>(c.get<NewsRepository>(), c.get<Clock>());
    });
    services.factory<NewsCoversService>([](ServiceContainer& c) {
        return std::make_unique<NewsCoversService>(c.get<NewsRepository>());
    });
}

void registerNewsPages(Composition& app)
{
    app.page(QStringLiteral("/news/index"), Composition::qml("News", "NewsListPage"),
        [](ServiceContainer& c, const QVariantMap&) -> QObject* {
            // This initializer is positional, so the services must stay in the order in which the
            // controller declares them.
            return new NewsListPageController({ c.get<NewsListController>(),
                c.get<NewsCoversService>(), c.get<NewsRepository>(), c.get<AppI18n>(),
                c.get<AppRouter>(), c.get<Clock>(), c.get<DesktopWindowService>() });
        });
    app.page(QStringLiteral("/news/detail"), Composition::qml("News", "NewsDetailPage"),
        [](ServiceContainer& c, const QVariantMap& args) -> QObject* {
            const QVariant cardValue = args.value(QStringLiteral("card"));
            std::optional<NewsCard> card;
            // The exact type is compared because value() would return a default-made card for an
            // unsuitable variant. With no "card" argument the test fails, card stays empty and the
            // controller has only the article id to go by.
            if (cardValue.metaType() == QMetaType::fromType<NewsCard>()) {
                card = cardValue.value<NewsCard>();
            }
            // The picker and the sender are made on the first share only.
            NewsDetailPageController::Services services { c.get<NewsListController>(),
                c.get<NewsCoversService>(), c.get<AppI18n>(), c.get<AppRouter>(), c.get<Clock>(),
                c.get<LinkOpener>(), c.get<NoticeBus>(), c.get<SessionStore>(),
                [&c]() -> MessageSender& { return c.get<MessageSender>(); },
                [&c](QQuickItem* context, QString exclude) {
                    return c.get<ForwardPicker>().show(context, std::move(exclude));
                } };
            // The services and the card are moved into the controller, so neither may be used
            // after this statement.
            return new NewsDetailPageController(std::move(services),
                args.value(QStringLiteral("articleId")).toString(), std::move(card));
        });
}

// Also registers the openers through which cards in a chat reach the news pages or the music
// player.
void registerNewsFeature(Composition& app)
{
    ServiceContainer& s = app.services();
    registerNewsServices(s);
    registerNewsPages(app);
    s.factory<NewsCardOpener>([](ServiceContainer& c) {
        return std::make_unique<NewsCardOpener>(
            c.get<DesktopFlags>(), c.get<DesktopWindowService>(), c.get<AppRouter>());
    });
    // A chat's shared cards in the main window: songs play through the music player (the
    // feature-layer opener's rule), articles open.
    s.factory<SharedCardOpener>([](ServiceContainer& c) -> std::unique_ptr<SharedCardOpener> {
        // The choice is made once, when the opener is first built. The music player's factory has
        // to be registered before that moment, or the opener stays the unavailable one and
        // articles do not open from it either.
        if (!c.hasFactory<MusicCardPlayer>()) {
            return std::make_unique<UnavailableCardOpener>(c.get<NoticeBus>(), c.get<AppI18n>());
        }
        // The player is handed over as a getter, so building the opener does not make a player.
        // The article callback likewise looks up NewsCardOpener only when a card is opened,
        // turning the message into a news card first.
        return std::make_unique<ChatCardOpener>(
            [&c]() -> MusicCardPlayer& { return c.get<MusicCardPlayer>(); }, c.get<NoticeBus>(),
            c.get<AppI18n>(),
            [&c](const Message& message) { c.get<NewsCardOpener>().open(newsCardOf(message)); });
    });
    // The discover tab's body in the phone shell and the desktop frame's panel.
    s.get<HomePages>().set(QStringLiteral("compass"),
        { Composition::qml("News", "CompassPage"), [&s](const QVariantMap&) -> QObject* {
             // The container is captured because home page factories receive arguments only.
             return new CompassController(
                 { s.get<AppI18n>(), s.get<AppRouter>(), s.get<DesktopWindowService>() });
         } });
}

} // namespace vt
