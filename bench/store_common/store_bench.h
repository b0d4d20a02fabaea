/*
 * Blocks on coroutine tasks, builds test messages, prepares a database file with the app's schema,
 * and writes rows to it through plain SQLite. A raw run calls makeSchema first, hands its path to
 * openRaw, and feeds rows to a RawInserter on that handle. Runs leave their times in the map
 * behind seconds(), which printRatio reads at the end.
 */
#pragma once

// Shared helpers of the message-store benchmarks.

#include "data/db/app_database.h"
#include "data/model/message.h"

#include <QCoroTask>
#include <QDir>
#include <QEventLoop>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <string>

namespace vt::bench {

// Runs a task to its end in a nested event loop (rethrows its failure).
template <typename T> T wait(QCoro::Task<T> task)
{
    QEventLoop loop;
    bool done = false;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    std::exception_ptr error;
    // The lambda is named because the coroutine reaches its captures through the closure object,
    // which must outlive every suspension.
    auto runner = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                result = true;
            } else {
                result = co_await task;
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    // A QCoro task starts running at the call, so it may have finished already. Its quit() then
    // came before exec() and would not end a loop started afterwards.
    if (!done) {
        loop.exec();
    }
    if (error) {
        std::rethrow_exception(error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*result);
    }
}

// A server message like the backend's: numeric id, msg_id, sender, text, time.
inline Message sample(int conv, qint64 serial, qint64 sendTime)
{
    // The sender cycles through seven users: serial 15 gives msg_id "m-15" from "u1".
    QJsonObject j { { QStringLiteral("id"), serial },
        { QStringLiteral("msg_id"), QStringLiteral("m-%1").arg(serial) },
        { QStringLiteral("fromUser"),
            QJsonObject { { QStringLiteral("id"), QStringLiteral("u%1").arg(serial % 7) },
                { QStringLiteral("displayName"), QStringLiteral("User") },
                { QStringLiteral("avatar"), QStringLiteral("https://cdn.example/a.png") } } },
        { QStringLiteral("toContactId"), QStringLiteral("c%1").arg(conv) },
        { QStringLiteral("type"), QStringLiteral("text") },
        { QStringLiteral("content"),
            QStringLiteral("message number %1 with some text").arg(serial) },
        { QStringLiteral("sendTime"), sendTime } };
    return Message::fromServerJson(j, QStringLiteral("c%1").arg(conv));
}

// Creates the current schema in `folder` through the app's own database, then closes it.
inline QString makeSchema(const QString& folder)
{
    AppDatabase db(folder);
    // The empty job is waited for so that the database is set up before its path is handed out.
    wait(db.run([](SqlConnection&) {}));
    return db.filePath();
}

// The caller owns the handle and closes it after any RawInserter on it is gone, since
// sqlite3_close refuses while a prepared statement is open.
inline sqlite3* openRaw(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(
        db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    return db;
}

// Raw insert of full rows with one prepared statement (no lookups).
class RawInserter {
public:
    explicit RawInserter(sqlite3* db)
        : m_db(db)
    {
        sqlite3_prepare_v2(db,
            "INSERT INTO db_messages (server_id, msg_id, client_id, status, conversation_id, "
            "from_user_id, from_user_name, from_user_avatar, to_contact_id, to_user, type, "
            "content, send_time, at_users, ext, is_group, is_read, is_undo, is_mobile, extra) "
            "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
            -1, &m_stmt, nullptr);
    }
    ~RawInserter() { sqlite3_finalize(m_stmt); }

    // Opens no transaction itself: without a BEGIN by the caller, each row would commit on its
    // own.
    void insert(const DbMessagesCompanion& r)
    {
        int i = 1;
        // Takes the next parameter by advancing the shared `i`, so the calls below must keep the
        // column order of the INSERT. SQLite must copy the bytes, as `b` is gone before the step.
        // A null QString is stored as empty text, not NULL.
        const auto text = [&](const QString& s) {
            const QByteArray b = s.toUtf8();
            sqlite3_bind_text(m_stmt, i++, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        };
        // Both layers of serverId and msgId must hold a value here.
        sqlite3_bind_int64(m_stmt, i++, **r.serverId);
        text(**r.msgId);
        sqlite3_bind_null(m_stmt, i++);
        text(*r.status);
        text(*r.conversationId);
        text(*r.fromUserId);
        text(*r.fromUserName);
        text(*r.fromUserAvatar);
        text(*r.toContactId);
        text(*r.toUser);
        text(*r.type);
        text(*r.content);
        sqlite3_bind_int64(m_stmt, i++, *r.sendTime);
        text(*r.atUsers);
        text(*r.ext);
        sqlite3_bind_int64(m_stmt, i++, *r.isGroup);
        sqlite3_bind_int64(m_stmt, i++, *r.isRead);
        sqlite3_bind_int64(m_stmt, i++, *r.isUndo);
        sqlite3_bind_int64(m_stmt, i++, *r.isMobile);
        text(*r.extra);
        sqlite3_step(m_stmt);
        // Readies the statement for the next row. Old bindings survive a reset, but all 20 are
        // bound again each time.
        sqlite3_reset(m_stmt);
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// Seconds of each named run, printed as ratios at the end.
inline std::map<std::string, double>& seconds()
{
    static std::map<std::string, double> s;
    return s;
}

// Divides times, so a larger figure means a faster denominator: 0.05 s over 0.10 s prints 0.500.
// Prints nothing when either run is absent, as when a filter left it out.
inline void printRatio(const char* label, const std::string& numerator,
    const std::string& denominator, const char* goal)
{
    const auto& s = seconds();
    if (!s.count(numerator) || !s.count(denominator) || s.at(denominator) <= 0) {
        return;
    }
    std::printf("RATIO %s: %.3f (%s)\n", label, s.at(numerator) / s.at(denominator), goal);
}

} // namespace vt::bench
