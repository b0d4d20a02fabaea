/*
 * Gathers the services that three features work with into one bundle each, so that their
 * controllers can be built without seeing the container. Every entry is looked up by type when the
 * function is called, and nothing is cached here. The bundles overlap: conversations, session,
 * translations, router, notices and dialogs are in all three.
 */
#include "composition/feature_services.h"

#include "core/audio/video_length.h"
#include "core/audio/voice_player.h"
#include "core/i18n/app_i18n.h"
#include "core/media/media_picker.h"
#include "core/media/media_saver.h"
#include "core/notify/notice_bus.h"
#include "core/platform/system_health_notifier.h"
#include "core/router/app_router.h"
#include "core/ui/dialogs.h"
#include "core/util/clock.h"
#include "core/util/service_container.h"
#include "core/ws/ws_service.h"
#include "data/api/emoji_api.h"
#include "data/api/group_api.h"
#include "data/repo/chat_background_repository.h"
#include "data/repo/conversation_repository.h"
#include "data/repo/message_repository.h"
#include "data/store/cleared_chats_store.h"
#include "data/store/hidden_conversations_notifier.h"
#include "data/store/manual_unread_notifier.h"
#include "data/store/session_store.h"
#include "domain/call/call_busy.h"
#include "domain/call/call_controller.h"
#include "domain/call/group_call_session_board.h"
#include "domain/chat/group_members_provider.h"
#include "domain/chat/message_sender.h"
#include "domain/chat_repo/visible_conversations.h"
#include "domain/group_admin/group_admin_repository.h"
#include "domain/group_admin/group_picker_results.h"
#include "domain/group_call/group_call_presence_tracker.h"
#include "domain/report/report_opener.h"
#include "domain/window/link_opener.h"
#include "features/chat/chat_action_seams.h"
#include "features/chat/chat_services.h"
#include "features/chat/forward_picker.h"
#include "features/chat/shared_card_opener.h"
#include "features/chat_info/chat_info_services.h"
#include "features/conversations/conversation_list_services.h"

namespace vt {

// The bundle is filled by position, not by name, so this list has to follow the order ChatServices
// expects. A service added there as the third member needs its lookup third here, between
// MessageRepository and ManualUnreadNotifier.
ChatServices chatServices(ServiceContainer& c)
{
    return ChatServices {
        c.get<ConversationRepository>(),
        c.get<MessageRepository>(),
        c.get<ManualUnreadNotifier>(),
        c.get<SessionStore>(),
        c.get<AppI18n>(),
        c.get<Clock>(),
        c.get<AppRouter>(),
        c.get<NoticeBus>(),
        c.get<ChatBackgroundRepository>(),
        c.get<CallBusy>(),
        c.get<GroupCallBusy>(),
        c.get<CallController>(),
        c.get<GroupCallPresenceTracker>(),
        c.get<GroupCallSessionBoard>(),
        c.get<VoicePlayerNotifier>(),
        c.get<MediaSaver>(),
        c.get<SharedCardOpener>(),
        c.get<MessageSender>(),
        c.get<ImageCompressor>(),
        c.get<ClearedChatsStore>(),
        c.get<Dialogs>(),
        c.get<GroupMembersProvider>(),
        c.get<VideoLength>(),
        c.get<LinkOpener>(),
        c.get<EmojiApi>(),
        c.get<ForwardPicker>(),
        c.get<ChatActionSeams>(),
    };
}

// Used by makeChatInfoController. Of the three bundles only this one carries group administration,
// the report opener and the group picker's results.
ChatInfoServices chatInfoServices(ServiceContainer& c)
{
    // The return type alone names the struct being filled, and the entries are again matched by
    // position.
    return { c.get<ConversationRepository>(), c.get<MessageRepository>(),
        c.get<ClearedChatsStore>(), c.get<ChatBackgroundRepository>(),
        c.get<GroupAdminRepository>(), c.get<SessionStore>(), c.get<AppI18n>(), c.get<AppRouter>(),
        c.get<NoticeBus>(), c.get<Dialogs>(), c.get<ReportOpener>(), c.get<GroupPickerResults>() };
}

// Used by the message tab's page factory, which asks for a new bundle for each controller it
// builds.
ConversationListServices conversationListServices(ServiceContainer& c)
{
    // The order differs from the other bundles: ConversationRepository is second here but first in
    // both of them, so a run of entries can't be copied across unchecked.
    return {
        c.get<VisibleConversations>(),
        c.get<ConversationRepository>(),
        c.get<ManualUnreadNotifier>(),
        c.get<HiddenConversationsNotifier>(),
        c.get<GroupCallPresenceTracker>(),
        c.get<WsService>(),
        c.get<SessionStore>(),
        c.get<AppI18n>(),
        c.get<Clock>(),
        c.get<NoticeBus>(),
        c.get<Dialogs>(),
        c.get<AppRouter>(),
        c.get<SystemHealthNotifier>(),
    };
}

} // namespace vt
