/*
 * Tells the container how to build the backend APIs, the local database with its DAOs, the stores
 * kept in preferences and the repositories over them. Nothing is constructed here: each lambda
 * runs when its service is first asked for, and its own get() calls then pull in what it takes.
 * Asking for a repository therefore builds the database or APIs beneath it first, and the order of
 * the registrations does not matter. The dependencies must stay free of cycles, because a factory
 * that reached itself again would find no finished object to take.
 */
#include "composition/services/services.h"

#include "core/media/media_picker.h"
#include "core/net/api_client.h"
#include "core/net/network_access.h"
#include "core/store/credential_store.h"
#include "core/util/clock.h"
#include "core/util/service_container.h"
#include "data/api/account_api.h"
#include "data/api/auth_api.h"
#include "data/api/chat_api.h"
#include "data/api/emoji_api.h"
#include "data/api/friend_api.h"
#include "data/api/group_api.h"
#include "data/api/report_api.h"
#include "data/api/scan_api.h"
#include "data/api/sfu_api.h"
#include "data/api/update_api.h"
#include "data/api/upload_api.h"
#include "data/db/app_database.h"
#include "data/db/contact_dao.h"
#include "data/db/conversation_dao.h"
#include "data/db/message_dao.h"
#include "data/geo/http_geo_ip_service.h"
#include "data/repo/chat_background_repository.h"
#include "data/repo/contact_repository.h"
#include "data/repo/emoji_repository.h"
#include "data/repo/friend_apply_repository.h"
#include "data/repo/group_member_repository.h"
#include "data/repo/message_repository.h"
#include "data/repo/profile_repository.h"
#include "data/store/cleared_chats_store.h"
#include "data/store/hidden_conversations_notifier.h"
#include "data/store/manual_unread_notifier.h"
#include "data/store/recent_emoji_notifier.h"
#include "data/store/saved_accounts_store.h"
#include "data/store/session_store.h"

namespace vt {

namespace {

// An API of the backend over the engine's one client.
template <typename Api> void api(ServiceContainer& services)
{
    // The lambda captures nothing and is handed the container when it runs, so it does not depend
    // on this call's reference. It fits an Api whose constructor takes just the client; UpdateApi
    // needs other arguments and has its own factory below.
    services.factory<Api>(
        [](ServiceContainer& c) { return std::make_unique<Api>(c.get<ApiClient>()); });
}

// A store kept in the preferences.
template <typename Store> void prefsStore(ServiceContainer& services)
{
    services.factory<Store>(
        [](ServiceContainer& c) { return std::make_unique<Store>(c.get<CredentialStore>()); });
}

} // namespace

void registerDataServices(ServiceContainer& services)
{
    api<AccountApi>(services);
    api<AuthApi>(services);
    api<ChatApi>(services);
    api<EmojiApi>(services);
    api<FriendApi>(services);
    api<GroupApi>(services);
    api<ReportApi>(services);
    api<ScanApi>(services);
    api<SfuApi>(services);
    api<UploadApi>(services);
    // Built from a host of its own configuration and the clock rather than from ApiClient, which
    // is why api() does not fit here.
    services.factory<UpdateApi>([](ServiceContainer& c) {
        return std::make_unique<UpdateApi>(UpdateApi::configuredHost(), c.get<Clock>());
    });
    // Registered under the base type: callers ask for GeoIpService and stay unaware of the HTTP
    // class behind it.
    services.factory<GeoIpService>([](ServiceContainer& c) {
        return std::make_unique<HttpGeoIpService>(HttpGeoIpService::configuredEndpoints(),
            c.get<NetworkAccess>().manager(), c.get<Clock>());
    });

    services.factory<AppDatabase>(
        [](ServiceContainer&) { return std::make_unique<AppDatabase>(); });
    // The DAOs and the repositories below work on the same AppDatabase instance. The clock is
    // passed by address here, where most other factories pass a reference.
    services.factory<ContactDao>([](ServiceContainer& c) {
        return std::make_unique<ContactDao>(c.get<AppDatabase>(), &c.get<Clock>());
    });
    services.factory<ConversationDao>([](ServiceContainer& c) {
        return std::make_unique<ConversationDao>(c.get<AppDatabase>(), &c.get<Clock>());
    });
    services.factory<MessageDao>(
        [](ServiceContainer& c) { return std::make_unique<MessageDao>(c.get<AppDatabase>()); });

    prefsStore<SessionStore>(services);
    prefsStore<ClearedChatsStore>(services);
    prefsStore<HiddenConversationsNotifier>(services);
    prefsStore<ManualUnreadNotifier>(services);
    prefsStore<RecentEmojiNotifier>(services);
    // Takes the clock before the credential store, so prefsStore(), which passes the store alone,
    // cannot build it.
    services.factory<SavedAccountsStore>([](ServiceContainer& c) {
        return std::make_unique<SavedAccountsStore>(c.get<Clock>(), c.get<CredentialStore>());
    });

    // Works on the database directly rather than through MessageDao. Its ClearedChatsStore is the
    // instance that SessionService and ConversationRepository also receive, so all three see the
    // same cleared chats.
    services.factory<MessageRepository>([](ServiceContainer& c) {
        return std::make_unique<MessageRepository>(
            c.get<AppDatabase>(), c.get<ChatApi>(), c.get<ClearedChatsStore>());
    });
    services.factory<ContactRepository>([](ServiceContainer& c) {
        return std::make_unique<ContactRepository>(
            c.get<AppDatabase>(), c.get<FriendApi>(), c.get<GroupApi>(), c.get<Clock>());
    });
    services.factory<ChatBackgroundRepository>([](ServiceContainer& c) {
        return std::make_unique<ChatBackgroundRepository>(
            c.get<CredentialStore>(), c.get<MediaPicker>());
    });
    services.factory<EmojiRepository>([](ServiceContainer& c) {
        return std::make_unique<EmojiRepository>(c.get<EmojiApi>(), c.get<UploadApi>());
    });
    services.factory<FriendApplyRepository>([](ServiceContainer& c) {
        return std::make_unique<FriendApplyRepository>(c.get<FriendApi>());
    });
    services.factory<GroupMemberRepository>([](ServiceContainer& c) {
        return std::make_unique<GroupMemberRepository>(c.get<GroupApi>());
    });
    services.factory<ProfileRepository>([](ServiceContainer& c) {
        return std::make_unique<ProfileRepository>(
            c.get<AccountApi>(), c.get<AuthApi>(), c.get<UploadApi>());
    });
}

} // namespace vt
