/*
 * Registers the services that hold the application's behaviour: session, notices, chat sync,
 * contacts, windows, updates and group calls, built over the APIs, stores and repositories of the
 * data layer. Constructor arguments set the order of creation; where a service may be made later
 * or may not exist at all, a lambda looks it up at the time of use instead. Such lambdas hold the
 * container or one of its services by reference, so they must not be called after the container is
 * gone. The QR login is the exception: it is created for the caller outside the container, and so
 * it watches the container through a QPointer.
 */
#include "composition/services/services.h"

#include "core/audio/message_alerter.h"
#include "core/config/app_config.h"
#include "core/i18n/app_i18n.h"
#include "core/media/media_saver.h"
#include "core/net/api_client.h"
#include "core/net/api_exception.h"
#include "core/notify/notice_bus.h"
#include "core/platform/app_foreground.h"
#include "core/platform/app_version_source.h"
#include "core/platform/message_notification_presenter.h"
#include "core/platform/multi_window.h"
#include "core/router/app_router.h"
#include "core/router/session_guard.h"
#include "core/store/credential_store.h"
#include "core/ui/desktop_flags.h"
#include "core/ui/dialogs.h"
#include "core/ui/toast_controller.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/service_container.h"
#include "core/ws/ws_service.h"
#include "data/api/auth_api.h"
#include "data/api/chat_api.h"
#include "data/api/friend_api.h"
#include "data/api/group_api.h"
#include "data/api/report_api.h"
#include "data/api/sfu_api.h"
#include "data/api/update_api.h"
#include "data/db/app_database.h"
#include "data/db/conversation_dao.h"
#include "data/db/message_dao.h"
#include "data/repo/contact_repository.h"
#include "data/repo/conversation_repository.h"
#include "data/repo/group_member_repository.h"
#include "data/repo/message_repository.h"
#include "data/repo/search_repository.h"
#include "data/store/cleared_chats_store.h"
#include "data/store/hidden_conversations_notifier.h"
#include "data/store/manual_unread_notifier.h"
#include "data/store/recent_emoji_notifier.h"
#include "data/store/saved_accounts_store.h"
#include "data/store/session_store.h"
#include "domain/call/no_call_controller.h"
#include "domain/call/turn_credential_service.h"
#include "domain/chat/group_members_provider.h"
#include "domain/chat/message_sender.h"
#include "domain/chat_repo/visible_conversations.h"
#include "domain/chat_sync/chat_sync_service.h"
#include "domain/chat_sync/message_notifier.h"
#include "domain/chat_sync/peer_presence_hooks.h"
#include "domain/chat_sync/push_registrar.h"
#include "domain/contacts/contact_lists.h"
#include "domain/contacts/pending_apply_count.h"
#include "domain/group_admin/group_admin_repository.h"
#include "domain/group_call/group_call_hub.h"
#include "domain/group_call/group_call_presence_tracker.h"
#include "domain/group_call/group_call_sync_service.h"
#include "domain/mine/app_update_flow.h"
#include "domain/mine/update_repository.h"
#include "domain/notify/notice_handler.h"
#include "domain/report/report_repository.h"
#include "domain/session/qr_login_session.h"
#include "domain/session/session_change_rule.h"
#include "domain/session/session_guard_feed.h"
#include "domain/session/session_hooks.h"
#include "domain/session/session_service.h"
#include "domain/window/desktop_window_service.h"
#include "domain/window/link_opener.h"
#include "domain/window/link_window_flags.h"

#include <QPointer>

namespace vt {

namespace {

// Three services around the one SessionStore. SessionService is asked for by start-up and by the
// QR login, while the other two are built by start-up steps that discard the result, so
// constructing them is what puts them to work.
void registerSession(ServiceContainer& services)
{
    // Designated initialisers must follow the order in which the Services struct declares its
    // members, so a new dependency goes in at the matching place. A braced list is also evaluated
    // from top to bottom, which makes this the order in which services not yet made are created.
    // The plain make_unique calls elsewhere give no such order for their arguments.
    services.factory<SessionService>([](ServiceContainer& c) {
        return std::make_unique<SessionService>(SessionService::Services {
            .session = c.get<SessionStore>(),
            .auth = c.get<AuthApi>(),
            .api = c.get<ApiClient>(),
            .ws = c.get<WsService>(),
            .hooks = c.get<SessionHooks>(),
            .prefs = c.get<CredentialStore>(),
            .accounts = c.get<SavedAccountsStore>(),
            .hidden = c.get<HiddenConversationsNotifier>(),
            .manualUnread = c.get<ManualUnreadNotifier>(),
            .clearedChats = c.get<ClearedChatsStore>(),
            .recentEmoji = c.get<RecentEmojiNotifier>(),
            .conversations = c.get<ConversationDao>(),
            .messages = c.get<MessageDao>(),
            .notices = c.get<NoticeBus>(),
            .clock = c.get<Clock>(),
        });
    });
    // No other factory here takes this rule. The start-up step "sessionChanges" asks for it once,
    // and without that step it would never be built.
    services.factory<SessionChangeRule>([](ServiceContainer& c) {
        return std::make_unique<SessionChangeRule>(c.get<SessionStore>(), c.get<SessionHooks>());
    });
    // Built by the start-up step "sessionGuard", just after the router and before the session
    // bootstrap step in the plan.
    services.factory<SessionGuardFeed>([](ServiceContainer& c) {
        return std::make_unique<SessionGuardFeed>(c.get<SessionStore>(), c.get<SessionGuard>());
    });
}

// The handler gets the same NoticeBus instance as SessionService, the call controller and the
// update flow.
void registerNotices(ServiceContainer& services)
{
    services.factory<NoticeHandler>([](ServiceContainer& c) {
        return std::make_unique<NoticeHandler>(c.get<NoticeBus>(), c.get<ToastController>(),
            c.get<SessionStore>(), c.get<WsService>());
    });
}

void registerChat(ServiceContainer& services)
{
    services.factory<ConversationRepository>([](ServiceContainer& c) {
        return std::make_unique<ConversationRepository>(
            c.get<AppDatabase>(), c.get<ChatApi>(), c.get<ClearedChatsStore>(), c.get<Clock>());
    });
    // Asking for search also builds ConversationRepository when it does not exist yet, so both the
    // conversation list and the search use one instance.
    services.factory<SearchRepository>([](ServiceContainer& c) {
        return std::make_unique<SearchRepository>(
            c.get<ChatApi>(), c.get<FriendApi>(), c.get<ConversationRepository>());
    });
    services.factory<VisibleConversations>([](ServiceContainer& c) {
        return std::make_unique<VisibleConversations>(
            c.get<ConversationRepository>(), c.get<HiddenConversationsNotifier>());
    });
    // This registration is also read as a sign: the music player page checks for it with
    // hasFactory() before it offers sharing to a chat. Without it that page opens with no sender.
    services.factory<MessageSender>([](ServiceContainer& c) {
        return std::make_unique<MessageSender>(
            c.get<AppDatabase>(), c.get<ChatApi>(), c.get<Clock>());
    });
    services.factory<GroupMembersProvider>([](ServiceContainer& c) {
        return std::make_unique<GroupMembersProvider>(
            c.get<GroupMemberRepository>(), c.get<SessionStore>());
    });
    services.factory<MessageNotifier>([](ServiceContainer& c) {
        return std::make_unique<MessageNotifier>(c.get<MessageNotificationPresenter>(),
            c.get<MessageAlerter>(), c.get<AppForeground>(), c.get<AppI18n>());
    });
    // The token source is registered under its interface with a no-op implementation.
    // PushRegistrar knows just the interface, so a real source can take its place in this one
    // factory.
    services.factory<PushTokenSource>(
        [](ServiceContainer&) { return std::make_unique<NoopPushTokenSource>(); });
    services.factory<PushRegistrar>([](ServiceContainer& c) {
        return std::make_unique<PushRegistrar>(c.get<PushTokenSource>(), c.get<AuthApi>(),
            c.get<SessionStore>(), c.get<CredentialStore>());
    });
    // The default hooks exist as a factory only. ChatSyncService tests for a made instance, so
    // this registration alone does not give it any hooks; something has to ask for
    // PeerPresenceHooks first.
    services.factory<PeerPresenceHooks>(
        [](ServiceContainer&) { return std::make_unique<NoPeerPresenceHooks>(); });
    services.factory<ChatSyncService>([](ServiceContainer& c) {
        return std::make_unique<ChatSyncService>(ChatSyncService::Services {
            .ws = c.get<WsService>(),
            .conversations = c.get<ConversationRepository>(),
            .messages = c.get<MessageRepository>(),
            .contacts = c.get<ContactRepository>(),
            .auth = c.get<AuthApi>(),
            .notifier = c.get<MessageNotifier>(),
            .session = c.get<SessionStore>(),
            .hidden = c.get<HiddenConversationsNotifier>(),
            .db = c.get<AppDatabase>(),
            .clock = c.get<Clock>(),
            // Only hooks a call subsystem put in place; none are made for the asking.
            .presence = [&c]() -> PeerPresenceHooks* {
                // Evaluated on each call, so hooks made after the sync service are still found.
                // While none has been made, has() is false and the caller gets nullptr, which it
                // must handle; calling get() without the test would build the default hooks as a
                // side effect.
                return c.has<PeerPresenceHooks>() ? &c.get<PeerPresenceHooks>() : nullptr;
            },
        });
    });
    // Callers ask for CallController and receive NoCallController, which is given just the notice
    // bus and the translations.
    services.factory<CallController>([](ServiceContainer& c) {
        return std::make_unique<NoCallController>(c.get<NoticeBus>(), c.get<AppI18n>());
    });
}

void registerPeople(ServiceContainer& services)
{
    services.factory<ContactLists>([](ServiceContainer& c) {
        return std::make_unique<ContactLists>(c.get<ContactRepository>());
    });
    services.factory<PendingApplyCount>([](ServiceContainer& c) {
        return std::make_unique<PendingApplyCount>(c.get<ContactRepository>());
    });
    // Takes the contact and conversation repositories that ChatSyncService also works with, so
    // both act on the same instances. The sync service itself is left out of the constructor
    // arguments and is reached through the lambda.
    services.factory<GroupAdminRepository>([](ServiceContainer& c) {
        return std::make_unique<GroupAdminRepository>(c.get<GroupApi>(),
            c.get<GroupMemberRepository>(), c.get<AppDatabase>(), c.get<ContactRepository>(),
            c.get<ConversationRepository>(),
            // Looked up when it runs: the sync service may be made after this repository.
            [&c](QString groupId) -> QCoro::Task<> {
                // The lambda is not a coroutine: it returns the sync service's task as it is, so
                // its capture is not read again once the call has returned. The group id is moved
                // along because the lambda owns its copy.
                return c.get<ChatSyncService>().bindGroupClient(std::move(groupId));
            });
    });
    services.factory<ReportRepository>(
        [](ServiceContainer& c) { return std::make_unique<ReportRepository>(c.get<ReportApi>()); });
}

void registerWindows(ServiceContainer& services)
{
    services.factory<DesktopWindowService>([](ServiceContainer& c) {
        return std::make_unique<DesktopWindowService>(c.get<MultiWindow>(), c.get<Clock>());
    });
    services.factory<LinkWindowFlags>([](ServiceContainer& c) {
        return std::make_unique<LinkWindowFlags>(c.get<DesktopFlags>());
    });
    // Asking for the opener builds the router, the window service and the link flags first, since
    // all three are constructor arguments.
    services.factory<LinkOpener>([](ServiceContainer& c) {
        return std::make_unique<LinkOpener>(
            c.get<AppRouter>(), c.get<DesktopWindowService>(), c.get<LinkWindowFlags>());
    });
}

void registerUpdates(ServiceContainer& services)
{
    services.factory<UpdateRepository>([](ServiceContainer& c) {
        return std::make_unique<UpdateRepository>(c.get<UpdateApi>(), c.get<AppVersionSource>());
    });
    // The flow and its UpdateRepository share one UpdateApi instance. As in SessionService, the
    // initialisers must keep the order of the struct's members.
    services.factory<AppUpdateFlow>([](ServiceContainer& c) {
        return std::make_unique<AppUpdateFlow>(AppUpdateFlow::Services {
            .repository = c.get<UpdateRepository>(),
            .api = c.get<UpdateApi>(),
            .i18n = c.get<AppI18n>(),
            .notices = c.get<NoticeBus>(),
            .dialogs = c.get<Dialogs>(),
            .launcher = c.get<UrlLauncher>(),
        });
    });
}

// Hands the payload to the session service of `services` at the time of the call.
QCoro::Task<> applyWithSession(QPointer<ServiceContainer> services, QJsonObject payload)
{
    // The container may be destroyed between the creation of the QR session and the arrival of the
    // payload; the QPointer is then null. Because this function is a coroutine, the exception is
    // kept in the task and reaches whoever awaits it, so the login fails there instead of touching
    // a dead container.
    if (!services) {
        throw UnknownApiException();
    }
    // The session service is looked up now, not when the QR session was made, and is built here if
    // nothing has asked for it yet. The payload is a by-value parameter, so it lives in the
    // coroutine frame until it is moved on.
    co_await services->get<SessionService>().applyQrLogin(std::move(payload));
}

// Whether a live call's room still has members; none when the snapshot cannot be had.
QCoro::Task<std::optional<bool>> roomHasMembers(SfuApi& sfu, QString roomId)
{
    // Gives three answers: a snapshot with two members yields true, one with an empty list yields
    // false, and a request that throws yields no value. The caller must keep "no value" apart from
    // false, or a failed request would look like an empty room. The room id is taken by value so
    // that it is still there for the log line after the await.
    try {
        const SfuRoomState state = co_await sfu.roomState(roomId);
        co_return !state.members.isEmpty();
    } catch (const std::exception& e) {
        log::line(QStringLiteral("[群通话] 回查房间 ") + roomId + QStringLiteral(" 失败：")
            + QString::fromUtf8(e.what()));
    }
    // Reached only after a caught std::exception; an exception of another type leaves through the
    // task instead.
    co_return std::nullopt;
}

// Presence of the groups' calls, the room of the running call, and their websocket feed;
// the one TURN credential cache that one-to-one and group calls share.
void registerGroupCalls(ServiceContainer& services)
{
    // The ChatApi is resolved once, when the service is built, and the lambda keeps a reference to
    // that instance. Each call of the lambda starts a new credentials request; when to make one is
    // up to TurnCredentialService.
    services.factory<TurnCredentialService>([](ServiceContainer& c) {
        ChatApi& chat = c.get<ChatApi>();
        return std::make_unique<TurnCredentialService>(
            [&chat] { return chat.turnCredentials(); }, c.get<Clock>());
    });
    // The tracker is given a question to ask, not the SFU API itself, so it deals with the three
    // answers of roomHasMembers() and not with request errors derived from std::exception.
    services.factory<GroupCallPresenceTracker>([](ServiceContainer& c) {
        SfuApi& sfu = c.get<SfuApi>();
        return std::make_unique<GroupCallPresenceTracker>(
            [&sfu](QString roomId) { return roomHasMembers(sfu, std::move(roomId)); },
            c.get<Clock>());
    });
    services.factory<GroupCallHub>(
        [](ServiceContainer&) { return std::make_unique<GroupCallHub>(); });
    // The hub and the presence tracker are the container's shared instances; the tracker is passed
    // by address, the other two by reference.
    services.factory<GroupCallSyncService>([](ServiceContainer& c) {
        return std::make_unique<GroupCallSyncService>(
            c.get<GroupCallHub>(), c.get<WsService>(), &c.get<GroupCallPresenceTracker>());
    });
}

} // namespace

// The groups may run in any order, because their factories look up one another's services only
// when they run.
void registerDomainServices(ServiceContainer& services)
{
    registerSession(services);
    registerNotices(services);
    registerChat(services);
    registerPeople(services);
    registerWindows(services);
    registerUpdates(services);
    registerGroupCalls(services);
}

// Returns a plain pointer that the container does not own, so the caller has to take charge of
// deleting it. The callback captures a QPointer instead of a reference, which lets
// applyWithSession() notice that the container has gone.
QrLoginSession* newQrLoginSession(ServiceContainer& services)
{
    return new QrLoginSession(services.get<AppConfig>().wssUrl(), services.get<Clock>(), {},
        [s = QPointer<ServiceContainer>(&services)](
            QJsonObject payload) { return applyWithSession(s, std::move(payload)); });
}

} // namespace vt
