/*
 * Registers what the chat, report and shell features share, along with objects that QML uses as
 * singletons. Most factories simply join services of the lower layers; the exception is the opener
 * for shared cards, which picks its implementation by what else the container can make. That
 * choice falls when the opener is first asked for, so the music services have to be registered
 * before then.
 */
#include "composition/services/services.h"

#include "core/i18n/app_i18n.h"
#include "core/i18n/locale_controller.h"
#include "core/net/api_client.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/ui/dialogs.h"
#include "core/util/service_container.h"
#include "data/repo/contact_repository.h"
#include "data/repo/emoji_repository.h"
#include "domain/call/call_busy.h"
#include "domain/report/report_opener.h"
#include "domain/report/report_repository.h"
#include "domain/tunora/music_card_player.h"
#include "features/chat/chat_action_seams.h"
#include "features/chat/forward_picker.h"
#include "features/chat/shared_card_opener.h"
#include "features/chat_panels/custom_sticker_list.h"
#include "features/login/language_picker.h"
#include "features/people/profile_seams.h"
#include "features/report/report_sheets.h"
#include "features/report/report_submitter.h"
#include "features/shell/host_layers.h"
#include "features/shell/web_view_host.h"

namespace vt {

namespace {

void registerChatSeams(ServiceContainer& services)
{
    services.factory<ForwardPicker>([](ServiceContainer& c) {
        return std::make_unique<ForwardPicker>(
            c.get<ContactRepository>(), c.get<Dialogs>(), c.get<NoticeBus>(), c.get<AppI18n>());
    });
    // The return type is spelled out so that the lambda yields the interface's pointer although it
    // builds AppChatActionSeams.
    services.factory<ChatActionSeams>([](ServiceContainer& c) -> std::unique_ptr<ChatActionSeams> {
        return std::make_unique<AppChatActionSeams>(c.get<ReportOpener>(), c.get<AppRouter>(),
            c.get<CallBusy>(), c.get<NoticeBus>(), c.get<AppI18n>());
    });
    // The explicit return type is required: the two branches return pointers to different classes,
    // and the compiler could not deduce one type from them. The branch is taken once, and the
    // container keeps the result, so a MusicCardPlayer registered after the first read would not
    // change it.
    services.factory<SharedCardOpener>(
        [](ServiceContainer& c) -> std::unique_ptr<SharedCardOpener> {
            // Engines with the music player (the main window's) play music cards.
            if (c.hasFactory<MusicCardPlayer>()) {
                // hasFactory() asks whether a player could be made without making it, and this
                // lambda fetches it only when called. Building the opener therefore does not build
                // the music store, which cannot be made before the preferences are open.
                return std::make_unique<ChatCardOpener>(
                    [&c]() -> MusicCardPlayer& { return c.get<MusicCardPlayer>(); },
                    c.get<NoticeBus>(), c.get<AppI18n>());
            }
            return std::make_unique<UnavailableCardOpener>(c.get<NoticeBus>(), c.get<AppI18n>());
        });
    services.factory<CustomStickerList>([](ServiceContainer& c) {
        return std::make_unique<CustomStickerList>(c.get<EmojiRepository>());
    });
    services.factory<ProfileSeams>([](ServiceContainer& c) {
        return std::make_unique<ProfileSeams>(c.get<ReportOpener>(), c.get<AppRouter>());
    });
}

void registerReports(ServiceContainer& services)
{
    // ReportSheets below takes this submitter, so opening the sheets builds it and the report
    // repository first.
    services.factory<ReportSubmitter>([](ServiceContainer& c) {
        return std::make_unique<ReportSubmitter>(c.get<ReportRepository>(), c.get<Dialogs>(),
            c.get<NoticeBus>(), c.get<AppI18n>(), c.get<ApiClient>());
    });
    services.factory<ReportSheets>([](ServiceContainer& c) {
        return std::make_unique<ReportSheets>(
            c.get<ReportSubmitter>(), c.get<Dialogs>(), c.get<AppI18n>());
    });
}

// The features' QML singletons: each engine's own, handed to QML by their create().
void registerSingletons(ServiceContainer& services)
{
    services.factory<LanguagePicker>([](ServiceContainer& c) {
        return std::make_unique<LanguagePicker>(
            c.get<AppI18n>(), c.get<LocaleController>(), c.get<Dialogs>());
    });
    // Passed nullptr in place of a parent, since the container's unique_ptr already owns the
    // object and a QObject parent would delete it a second time.
    services.factory<WebViewHost>(
        [](ServiceContainer&) { return std::make_unique<WebViewHost>(nullptr); });
    services.factory<HostLayers>(
        [](ServiceContainer&) { return std::make_unique<HostLayers>(nullptr); });
}

} // namespace

void registerFeatureServices(ServiceContainer& services)
{
    registerChatSeams(services);
    registerReports(services);
    registerSingletons(services);
}

} // namespace vt
