#pragma once

#include "core/ws/ws_event.h"
#include "domain/chat_sync/chat_catch_up.h"
#include "domain/chat_sync/chat_event_handlers.h"
#include "domain/chat_sync/incoming_message_pipeline.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>

namespace vt {

class AppDatabase;
class AuthApi;
class Clock;
class ContactRepository;
class ConversationRepository;
class HiddenConversationsNotifier;
class MessageNotifier;
class MessageRepository;
class PeerPresenceHooks;
class SessionStore;
class WsService;

// Keeps the local store in step with the server. Wires the websocket's chat, contact and
// group events to their handlers: messages to the incoming pipeline, every other event to the
// chat-event handlers; the catch-up follows the connection and the session.
class ChatSyncService : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxCatchUpPages = ChatCatchUp::kMaxCatchUpPages;
    static constexpr qsizetype kMaxBatch = IncomingMessagePipeline::kMaxBatch;

    struct Services {
        WsService& ws;
        ConversationRepository& conversations;
        MessageRepository& messages;
        ContactRepository& contacts;
        AuthApi& auth;
        MessageNotifier& notifier;
        SessionStore& session;
        HiddenConversationsNotifier& hidden;
        AppDatabase& db;
        Clock& clock;
        // The call subsystem's presence hooks when one is installed (null: none), asked at
        // each presence event.
        std::function<PeerPresenceHooks*()> presence;
    };

    explicit ChatSyncService(Services services);
    ~ChatSyncService() override;

    // Registers the event handlers and follows the connection status; only the first call
    // has an effect.
    void start();
    [[nodiscard]] bool isStarted() const { return m_started; }

    // True when the message went through the pipeline (stored, or dropped by the cleared-chat
    // filter); false when it was skipped as empty, without a conversation, or repeated.
    QCoro::Task<bool> handleIncoming(WsEvent event, bool alert = true)
    {
        return m_incoming.handleIncoming(std::move(event), alert);
    }
    // Conversation list, contact book, then the missed messages; REST errors are logged.
    QCoro::Task<> catchUp() { return m_catchUp.catchUp(); }
    // A catch-up (not awaited) when signed in and connected, once per edge into that state.
    void catchUpIfLive() { m_catchUp.catchUpIfLive(); }
    // The newest history of every conversation with unread messages, one pass at a time.
    QCoro::Task<> syncMissedMessages() { return m_catchUp.syncMissedMessages(); }
    [[nodiscard]] bool isCatchingUp() const { return m_catchUp.isCatchingUp(); }
    // Binds the websocket connection to a group's broadcast; quiet on failure.
    QCoro::Task<> bindGroupClient(QString groupId)
    {
        return m_events.bindGroupClient(std::move(groupId));
    }
    // Clears the contact book; the next sign-in catches up again.
    QCoro::Task<> onLoggedOut();

Q_SIGNALS:
    // A missed-message pass (with any pass remembered during it) has ended.
    void missedMessagesSynced();

private:
    WsService& m_ws;
    ContactRepository& m_contacts;
    bool m_started = false;

    ChatCatchUp m_catchUp;
    ChatEventHandlers m_events;
    // Last: it goes first, answering the handlers still waiting for their batch.
    IncomingMessagePipeline m_incoming;
};

} // namespace vt
