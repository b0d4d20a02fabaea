#pragma once

namespace vt {

class AppI18n;
class AppRouter;
class CallBusy;
class CallController;
class ChatActionSeams;
class ChatBackgroundRepository;
class ClearedChatsStore;
class Dialogs;
class EmojiApi;
class ForwardPicker;
class GroupMembersProvider;
class ImageCompressor;
class VideoLength;
class MessageSender;
class Clock;
class ConversationRepository;
class GroupApi;
class GroupCallBusy;
class GroupCallPresenceTracker;
class GroupCallSessionBoard;
class LinkOpener;
class ManualUnreadNotifier;
class MediaSaver;
class MessageRepository;
class NoticeBus;
class SessionStore;
class SharedCardOpener;
class VoicePlayerNotifier;

// The services a chat page works with, handed to its controller by the factory.
struct ChatServices {
    ConversationRepository& conversations;
    MessageRepository& messages;
    ManualUnreadNotifier& manualUnread;
    SessionStore& session;
    AppI18n& i18n;
    Clock& clock;
    AppRouter& router;
    NoticeBus& notices;
    GroupApi& groups;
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

} // namespace vt
