#pragma once

#include "data/db/sql_connection.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class QThread;
struct sqlite3;

namespace vt {

// Copies the write-ahead log back into the database on a thread and connection of its own, so
// a writer rarely waits for the two file syncs each copy needs. A commit that leaves the log at
// kBackgroundFrames frames or more asks for a copy. The writer copies only the last frames
// after one (at most kLastFrames, so the log can start over), or everything when it finds the
// log at kForegroundFrames (the thread cannot keep up), as SQLite's own automatic checkpoint
// would, so the log stays bounded.
class WalCheckpointer {
public:
    static constexpr int kBackgroundFrames = 4000;
    static constexpr int kForegroundFrames = 16000;
    static constexpr int kLastFrames = 1000;

    explicit WalCheckpointer(QString path);
    // Waits for a copy under way, then ends the thread.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // Takes over the automatic checkpoints of the writer's connection (on the writer's
    // thread, after the file is open) and lets copies run.
    void attach(sqlite3* writer);
    // Waits for a copy under way, closes this connection and runs none until the next
    // attach(): call before the writer closes, moves or replaces the file.
    void suspend();

    // Copies made on the thread, for tests.
    [[nodiscard]] int backgroundCopies() const;

private:
    static int onCommit(void* self, sqlite3* db, const char* name, int frames);
    void request();
    void loop();

    QString m_path;
    mutable std::mutex m_mutex; // the flags below
    std::mutex m_copying; // held for a whole copy, so suspend() can wait for it
    std::condition_variable m_wake;
    bool m_wanted = false;
    bool m_enabled = false;
    bool m_stopping = false;
    int m_copies = 0;
    std::atomic<int> m_copiedTo { 0 }; // log frames the last copy reached; 0 once used
    SqlConnection m_conn; // under m_copying
    std::unique_ptr<QThread> m_thread;
};

} // namespace vt
