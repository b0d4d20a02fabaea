#include "features/chat/chat_services.h"

#include "core/audio/video_length.h"
#include "core/i18n/app_i18n.h"
#include "core/media/media_picker.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/ui/dialogs.h"
#include "core/util/clock.h"
#include "core/util/service_container.h"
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
        c.get<MessageSender>(),
        c.get<ImageCompressor>(),
        c.get<ClearedChatsStore>(),
        c.get<Dialogs>(),
        c.get<GroupMembersProvider>(),
        c.get<VideoLength>(),
    };
}

} // namespace vt
