#pragma once

namespace vt {

class AppI18n;
class AppRouter;
class ChatBackgroundRepository;
class ClearedChatsStore;
class ConversationRepository;
class Dialogs;
class GroupAdminRepository;
class GroupPickerResults;
class MessageRepository;
class NoticeBus;
class ReportOpener;
class SessionStore;

// The services a chat information page works with, handed to its controller by the factory.
struct ChatInfoServices {
    ConversationRepository& conversations;
    MessageRepository& messages;
    ClearedChatsStore& cleared;
    ChatBackgroundRepository& backgrounds;
    GroupAdminRepository& groups;
    SessionStore& session;
    AppI18n& i18n;
    AppRouter& router;
    NoticeBus& notices;
    Dialogs& dialogs;
    ReportOpener& reports;
    GroupPickerResults& pickerResults;
};

} // namespace vt
