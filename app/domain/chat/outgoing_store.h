#pragma once

#include "data/model/message.h"

#include <QCoroTask>

#include <optional>

namespace vt {

class AppDatabase;

// The steps of sending that need more than one statement in one unit of work.
class OutgoingStore {
public:
    explicit OutgoingStore(AppDatabase& db)
        : m_db(db)
    {
    }

    // Lays the server's copy over the outgoing row `localId`. A row of the same conversation
    // that already holds the copy's server id or msg_id (an echo that came in first) is
    // merged into it and removed, so one row remains. Answers the stored result, or none
    // when the row no longer exists.
    QCoro::Task<std::optional<Message>> settle(qint64 localId, Message serverCopy);

    // Rows still "going" from a run that ended mid-send become "failed"; answers how many.
    QCoro::Task<int> failInterrupted();

private:
    AppDatabase& m_db;
};

} // namespace vt
