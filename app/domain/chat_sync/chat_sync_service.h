#pragma once

#include "core/ws/ws_event.h"
#include "core/ws/ws_status.h"
#include "data/model/conversation.h"
#include "domain/chat_sync/incoming_ingest.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>

namespace vt {

// What the database worker answers for one batch (AppDatabase::Outcome).
struct AppDatabaseOutcome {
    QList<IncomingOutcome> outcomes;
    std::exception_ptr error;
};

class AppDatabase;
class AuthApi;
class Clock;
class ContactRepository;
class ConversationRepository;
class HiddenConversationsNotifier;
class MessageNotifier;
class MessageRepository;
class ServiceContainer;
class SessionStore;
class WsService;

// Keeps the local store in step with the server: handles every chat, contact and group event
// that the backend pushes, turns each incoming message into a stored row, an updated
// conversation and an alert, and catches up (conversation list, contact book, newest history
// of every conversation with unread messages) once per edge into "signed in and connected".
// Incoming messages are stored in batches, one database step each: the duplicate test, the insert
// and the count happen together, so a message pushed twice counts and alerts once.
class ChatSyncService : public QObject {
    Q_OBJECT
public:
    // History pages of one conversation that a missed-message pass may read: enough to cover
    // its unread messages, at most this many.
    static constexpr int kMaxCatchUpPages = 10;
    // Incoming messages stored in one database step at most.
    static constexpr qsizetype kMaxBatch = 500;

    explicit ChatSyncService(ServiceContainer& container);
    ~ChatSyncService() override;

    // Registers the event handlers and follows the connection status; only the first call
    // has an effect.
    void start();
    [[nodiscard]] bool isStarted() const { return m_started; }

    // True when the message went through the pipeline (stored, or dropped by the cleared-chat
    // filter); false when it was skipped as empty, without a conversation, or repeated.
    QCoro::Task<bool> handleIncoming(WsEvent event, bool alert = true);
    // Conversation list, contact book, then the missed messages; REST errors are logged.
    QCoro::Task<> catchUp();
    // Starts a catch-up (not awaited) when signed in and connected, once per edge into that
    // state: a new connection, or another user on the same one. Called by the connection's
    // edge and by the session's. The catch-up needs the live connection to close the gap
    // behind it, so a sign-in before the connection is up waits for the connection.
    void catchUpIfLive();
    // The newest history of every conversation with unread messages. A pass asked for while
    // one runs is remembered and runs once after it; two never run at once.
    QCoro::Task<> syncMissedMessages();
    [[nodiscard]] bool isCatchingUp() const { return m_busy; }
    // Binds the websocket connection to a group's broadcast; quiet on failure.
    QCoro::Task<> bindGroupClient(QString groupId);
    // Clears the contact book; the next sign-in catches up again.
    QCoro::Task<> onLoggedOut();

Q_SIGNALS:
    // A missed-message pass (with any pass remembered during it) has ended.
    void missedMessagesSynced();

private:
    struct Result {
        IncomingOutcome::Kind kind = IncomingOutcome::Kind::skipped;
        std::optional<Conversation> conversation;
        bool aborted = false; // the service went away first
    };
    struct Slot {
        bool done = false;
        Result result;
        std::coroutine_handle<> waiter;
    };
    struct Pending {
        IncomingItem item;
        std::shared_ptr<Slot> slot;
    };
    struct Batch {
        QList<std::shared_ptr<Slot>> waiting;
        std::shared_ptr<QList<IncomingItem>> items;
        QFuture<AppDatabaseOutcome> stored;
    };
    struct SlotAwaiter {
        std::shared_ptr<Slot> slot;
        [[nodiscard]] bool await_ready() const noexcept { return slot->done; }
        void await_suspend(std::coroutine_handle<> h) noexcept { slot->waiter = h; }
        // One waiter per slot: the result (with its conversation) moves out, never copied.
        Result await_resume() const { return std::move(slot->result); }
    };

    [[nodiscard]] QString me() const;
    void onStatusChanged(WsStatus status);
    void onDatabaseRecovered();
    void resolve(const std::shared_ptr<Slot>& slot, Result result);
    QCoro::Task<> drain();
    // Takes the next batch off the queue and hands it to the database worker.
    void submitBatch();
    QCoro::Task<Result> storeOne(IncomingItem item);
    QCoro::Task<> missedPass();

    QCoro::Task<> onMessage(const WsEvent& event);
    QCoro::Task<> onOnline(const WsEvent& event);
    QCoro::Task<> onSetChatTop(const WsEvent& event);
    QCoro::Task<> onSetIsNotice(const WsEvent& event);
    QCoro::Task<> onUndo(const WsEvent& event);
    QCoro::Task<> onAppendContact(const WsEvent& event);
    QCoro::Task<> onAddGroup(const WsEvent& event);
    QCoro::Task<> onEditGroupName(const WsEvent& event);
    QCoro::Task<> onRemoveGroup(const WsEvent& event);
    QCoro::Task<> onRemoveUser(const WsEvent& event);
    QCoro::Task<> removeGroupLocally(QString groupId);

    ServiceContainer& m_container;
    WsService& m_ws;
    ConversationRepository& m_conversations;
    MessageRepository& m_messages;
    ContactRepository& m_contacts;
    AuthApi& m_auth;
    MessageNotifier& m_notifier;
    SessionStore& m_session;
    HiddenConversationsNotifier& m_hidden;
    AppDatabase& m_db;
    Clock& m_clock;

    bool m_started = false;
    WsStatus m_lastStatus = WsStatus::idle;
    bool m_busy = false;
    bool m_passRequested = false;
    quint64 m_connection = 0; // rises with every edge into connected
    QString m_caughtUpFor; // "<connection>/<user>" of the last catch-up started

    QList<Pending> m_queue; // waiting for the next batch
    QList<Batch> m_inFlight; // handed to the database worker, oldest first
    std::shared_ptr<IncomingIngestCache> m_ingestCache;
    bool m_draining = false;
};

} // namespace vt
