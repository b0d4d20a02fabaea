#pragma once

// The services the parts of a chat page take, declared once for their headers.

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

} // namespace vt
