#pragma once

#include "core/ws/ws_event.h"
#include "data/model/conversation.h"
#include "domain/chat_sync/incoming_ingest.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QThreadPool>

#include <QCoroTask>

#include <atomic>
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
class Clock;
class ConversationRepository;
class HiddenConversationsNotifier;
class MessageNotifier;
class MessageRepository;
class SessionStore;

// Turns each pushed message into a stored row, an updated conversation and an alert.
// Messages are stored in batches, one database step each: the duplicate test, the insert and
// the count happen together, so a message pushed twice counts and alerts once. A batch's
// frames are decoded on a thread of their own before it goes to the database worker, in the
// order the batches were made, so the thread reading the socket only queues them.
class IncomingMessagePipeline : public QObject {
    Q_OBJECT
public:
    // Incoming messages stored in one database step at most.
    static constexpr qsizetype kMaxBatch = 500;

    // A frame as it arrived, read later on the decoding thread.
    struct Input {
        WsEvent event;
        QString me;
        // The store's wipe count when it arrived: a frame of the account that left since is
        // not stored under the next one.
        quint64 wipes = 0;
        // The connection it came on: the first message of a conversation on each one gets a
        // gap below it (FirstPushMarks).
        quint64 connection = 1;
    };

    struct Services {
        MessageRepository& messages;
        ConversationRepository& conversations;
        MessageNotifier& notifier;
        SessionStore& session;
        HiddenConversationsNotifier& hidden;
        AppDatabase& db;
        Clock& clock;
    };

    explicit IncomingMessagePipeline(const Services& services, QObject* parent = nullptr);
    // Handlers still waiting for their batch end without touching the pipeline.
    ~IncomingMessagePipeline() override;

    // A new connection is up: frames from now on came on it. Called at the edge into
    // connected, before any frame of the new connection is handled.
    void connectionOpened() { ++m_connection; }
    [[nodiscard]] quint64 connection() const { return m_connection; }

    // A "simple" or "group" push, alerting.
    QCoro::Task<> onMessage(const WsEvent& event);
    // True when the message went through the pipeline (stored, or dropped by the cleared-chat
    // filter); false when it was skipped as empty, without a conversation, or repeated.
    QCoro::Task<bool> handleIncoming(WsEvent event, bool alert = true);

private:
    struct Result {
        IncomingOutcome::Kind kind = IncomingOutcome::Kind::skipped;
        std::optional<Conversation> conversation;
        Message message; // as read from the frame
        bool dropped = false; // no data or no conversation
        bool aborted = false; // the pipeline went away first
    };
    struct Slot {
        bool done = false;
        Result result;
        std::coroutine_handle<> waiter;
    };
    struct Pending {
        Input input;
        std::shared_ptr<Slot> slot;
    };
    struct Batch {
        QList<std::shared_ptr<Slot>> waiting;
        std::shared_ptr<QList<IncomingItem>> items; // filled on the decoding thread
        QFuture<AppDatabaseOutcome> stored;
        quint64 wipes = 0; // of its frames
    };
    struct SlotAwaiter {
        std::shared_ptr<Slot> slot;
        [[nodiscard]] bool await_ready() const noexcept { return slot->done; }
        void await_suspend(std::coroutine_handle<> h) noexcept { slot->waiter = h; }
        // One waiter per slot: it reads the result where the drain wrote it, and the slot goes
        // to the leftovers whole, so the result (a message and its conversation) never moves.
        Result& await_resume() const { return slot->result; }
    };

    // What answered frames leave behind: their text and decoded form, the read items and the
    // answered messages. Freed on a worker thread: on this thread, which also reads the
    // socket, freeing memory the decoding threads allocated took about a quarter of its time.
    struct Leftovers {
        QList<WsEvent> events;
        QList<std::shared_ptr<Slot>> answered;
        QList<std::shared_ptr<QList<IncomingItem>>> items;
        [[nodiscard]] bool isEmpty() const
        {
            return events.isEmpty() && answered.isEmpty() && items.isEmpty();
        }
    };

    void resolve(const std::shared_ptr<Slot>& slot, Result result);
    // Wakes the slot's waiter; its result has been written in place.
    static void wake(Slot& slot);
    // Hands the leftovers collected so far to the disposing thread.
    void releaseLeftovers();
    QCoro::Task<> drain();
    // Takes the next batch off the queue: decoded on the decoding thread, which then hands it
    // to the database worker.
    void submitBatch();
    QCoro::Task<Result> storeOne(IncomingItem item);

    MessageRepository& m_messages;
    ConversationRepository& m_conversations;
    MessageNotifier& m_notifier;
    SessionStore& m_session;
    HiddenConversationsNotifier& m_hidden;
    AppDatabase& m_db;
    Clock& m_clock;

    QList<Pending> m_queue; // waiting for the next batch
    QList<Batch> m_inFlight; // handed to the database worker, oldest first
    std::shared_ptr<IncomingIngestCache> m_ingestCache;
    quint64 m_connection = 1;
    // Read and written on the database worker only.
    std::shared_ptr<FirstPushMarks> m_marks = std::make_shared<FirstPushMarks>();
    bool m_draining = false;
    // Set when this pipeline goes: batches not yet decoded are not stored.
    std::shared_ptr<std::atomic<bool>> m_gone = std::make_shared<std::atomic<bool>>(false);
    Leftovers m_leftovers;
    // One thread that frees the leftovers; what it was given is freed before it goes.
    QThreadPool m_disposer;
    // Threads that read part of a batch for the decoding thread, which waits for them: they
    // go after it.
    QThreadPool m_helpers;
    // One thread, so batches reach the database worker in the order they were made. Last, so
    // it is waited for before anything else goes.
    QThreadPool m_decoder;
};

} // namespace vt
