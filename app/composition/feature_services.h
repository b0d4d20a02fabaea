#pragma once

#include "features/chat/chat_services.h"

namespace vt {

class ServiceContainer;
struct ChatInfoServices;
struct ConversationListServices;

// The chat page's services as the composition reads them once per page; each part of the page
// is handed only those it uses.
struct ChatServices {
    ConversationRepository& conversations;
    MessageRepository& messages;
    ManualUnreadNotifier& manualUnread;
    SessionStore& session;
    AppI18n& i18n;
    Clock& clock;
    AppRouter& router;
    NoticeBus& notices;
    ChatBackgroundRepository& backgrounds;
    CallBusy& callBusy;
    GroupCallBusy& groupCallBusy;
    CallController& calls;
    GroupCallPresenceTracker& groupCallPresence;
    GroupCallSessionBoard& groupCallSessions;
    VoicePlayerNotifier& voice;
    MediaSaver& saver;
    SharedCardOpener& cards;
    MessageSender& sender;
    ImageCompressor& compressor;
    ClearedChatsStore& cleared;
    Dialogs& dialogs;
    GroupMembersProvider& members;
    VideoLength& videoLength;
    LinkOpener& links;
    EmojiApi& emojis;
    ForwardPicker& forwardPicker;
    ChatActionSeams& seams;
};

// The service bundles of the features' controllers, from an engine's services.
[[nodiscard]] ChatServices chatServices(ServiceContainer& services);
[[nodiscard]] ChatInfoServices chatInfoServices(ServiceContainer& services);
[[nodiscard]] ConversationListServices conversationListServices(ServiceContainer& services);

} // namespace vt
