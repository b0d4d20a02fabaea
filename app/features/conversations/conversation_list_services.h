#pragma once

namespace vt {

class AppI18n;
class Clock;
class ConversationRepository;
class Dialogs;
class GroupCallPresenceTracker;
class HiddenConversationsNotifier;
class ManualUnreadNotifier;
class NoticeBus;
class Router;
class SessionStore;
class SystemHealthNotifier;
class VisibleConversations;
class WsService;

// The services the conversation list works with, handed to its controller by the factory.
struct ConversationListServices {
    VisibleConversations& visible;
    ConversationRepository& conversations;
    ManualUnreadNotifier& manualUnread;
    HiddenConversationsNotifier& hidden;
    GroupCallPresenceTracker& groupCalls;
    WsService& ws;
    SessionStore& session;
    AppI18n& i18n;
    Clock& clock;
    NoticeBus& notices;
    Dialogs& dialogs;
    Router& router;
    SystemHealthNotifier& health;
};

} // namespace vt
