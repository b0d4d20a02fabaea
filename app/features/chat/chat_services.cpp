#include "features/chat/chat_services.h"

#include "core/audio/video_length.h"
#include "core/audio/voice_player.h"
#include "core/i18n/app_i18n.h"
#include "core/media/media_picker.h"
#include "core/media/media_saver.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/ui/dialogs.h"
#include "core/util/clock.h"
#include "core/util/service_container.h"
#include "data/api/emoji_api.h"
#include "data/api/group_api.h"
#include "data/repo/chat_background_repository.h"
#include "data/repo/message_repository.h"
#include "data/store/cleared_chats_store.h"
#include "data/store/manual_unread_notifier.h"
#include "data/store/session_store.h"
#include "domain/call/call_busy.h"
#include "domain/call/call_controller.h"
#include "domain/call/group_call_presence_tracker.h"
#include "domain/call/group_call_session_host.h"
#include "domain/chat/group_members_provider.h"
#include "domain/chat/message_sender.h"
#include "domain/chat_repo/conversation_repository.h"
#include "domain/window/link_opener.h"
#include "features/chat/chat_action_seams.h"
#include "features/chat/forward_picker.h"
#include "features/chat/shared_card_opener.h"

namespace vt {

ChatServices ChatServices::from(ServiceContainer& c)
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
        c.get<GroupApi>(),
        c.get<ChatBackgroundRepository>(),
        c.get<CallBusy>(),
        c.get<GroupCallBusy>(),
        c.get<CallController>(),
        c.get<GroupCallPresenceTracker>(),
        c.get<GroupCallSessionHost>(),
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

} // namespace vt
