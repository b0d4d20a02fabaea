#pragma once

#include "core/util/owned_task.h"
#include "core/ws/ws_status.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

namespace vt {

class AppDatabase;
class ContactRepository;
class ConversationRepository;
class MessageRepository;
class SessionStore;
class WsService;

// Catches up (conversation list, contact book, newest history of every conversation with
// unread messages) once per edge into "signed in and connected", and again after the local
// database was rebuilt.
class ChatCatchUp : public QObject {
    Q_OBJECT
public:
    // History pages of one conversation that a missed-message pass may read: enough to cover
    // its unread messages, at most this many.
    static constexpr int kMaxCatchUpPages = 10;

    struct Services {
        WsService& ws;
        SessionStore& session;
        ConversationRepository& conversations;
        ContactRepository& contacts;
        MessageRepository& messages;
        AppDatabase& db;
    };

    explicit ChatCatchUp(const Services& services, QObject* parent = nullptr);

    // Follows the connection status and the database's recovery.
    void start();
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
    // Signed out: the next sign-in catches up again, also on the same connection.
    void forgetUser();

Q_SIGNALS:
    // A missed-message pass (with any pass remembered during it) has ended.
    void missedMessagesSynced();

private:
    void onStatusChanged(WsStatus status);
    void onDatabaseRecovered();
    OwnedTask<> catchUpNow();
    OwnedTask<> missedPasses();
    OwnedTask<> missedPass();

    WsService& m_ws;
    SessionStore& m_session;
    ConversationRepository& m_conversations;
    ContactRepository& m_contacts;
    MessageRepository& m_messages;
    AppDatabase& m_db;

    WsStatus m_lastStatus = WsStatus::idle;
    bool m_busy = false;
    bool m_passRequested = false;
    // The store started afresh: the next pass reads each conversation's pages down to the
    // page limit, whatever its unread count (what was stored before is gone).
    bool m_refill = false;
    quint64 m_connection = 0; // rises with every edge into connected
    QString m_caughtUpFor; // "<connection>/<user>" of the last catch-up started
};

} // namespace vt
