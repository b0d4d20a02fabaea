// Opening a conversation: the newest window of 50 messages of one conversation in a database of
// 1 000 000 messages, through MessageDao (worker hop and models included) beside the raw
// indexed query on its own connection.

#include "../store_common/store_bench.h"

#include "data/db/message_dao.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace vt;
using namespace vt::bench;

namespace {

// Compares the time to load the newest 50 messages of a conversation through MessageDao with the
// same query on a bare SQLite connection. buildDatabase fills one folder with 1000 × 1000 messages
// before any benchmark runs, and both benchmarks then only read it, each on its own connection.
// Their mean seconds meet in seconds(), from which main prints the ratio before it deletes the
// folder.
constexpr int kConversations = 1000;
constexpr int kPerConversation = 1000;
constexpr int kWindow = 50;

QTemporaryDir* g_dir = nullptr;

// Built once per run with raw inserts in one transaction.
void buildDatabase()
{
    g_dir = new QTemporaryDir;
    sqlite3* db = openRaw(makeSchema(g_dir->path()));
    {
        RawInserter inserter(db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        qint64 serial = 0;
        const qint64 t0 = 1'600'000'000'000;
        // Conversations alternate row by row, so one conversation's messages lie 1000 inserts
        // apart: c = 1 gets serials 2, 1002, 2002 and so on. Its newest 50 are thus spread over
        // the last 50 000 inserts instead of sitting together.
        for (int i = 0; i < kPerConversation; ++i) {
            for (int c = 0; c < kConversations; ++c) {
                ++serial;
                inserter.insert(sample(c, serial, t0 + serial * 10).toCompanion());
            }
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}

void BM_OpenWindowDao(benchmark::State& state)
{
    AppDatabase db(g_dir->path());
    MessageDao dao(db);
    // A first query before the clock starts, so that opening the database is not charged to the
    // windows.
    wait(dao.messagesFor(QStringLiteral("c1"), 1));
    int c = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const auto window
            = wait(dao.messagesFor(QStringLiteral("c%1").arg(c++ % kConversations), kWindow));
        if (window.size() != kWindow) {
            state.SkipWithError("short window");
        }
    }
    // The library may call this function several times while it settles on an iteration count;
    // each call overwrites the entry, so the last one stands.
    seconds()["dao"]
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
        / double(state.iterations());
}

void BM_OpenWindowRaw(benchmark::State& state)
{
    sqlite3* db = openRaw(QDir(g_dir->path()).filePath(QStringLiteral("vantorell_im.sqlite")));
    sqlite3_stmt* st = nullptr;
    // Prepared once and reused, so parsing and planning stay out of the timed loop. local_id
    // settles the order of equal send times.
    sqlite3_prepare_v2(db,
        "SELECT local_id, server_id, msg_id, client_id, status, conversation_id, from_user_id, "
        "from_user_name, from_user_avatar, to_contact_id, to_user, type, content, send_time, "
        "at_users, ext, is_group, is_read, is_undo, is_mobile, extra FROM db_messages "
        "WHERE conversation_id = ? ORDER BY send_time DESC, local_id DESC LIMIT ?",
        -1, &st, nullptr);
    int c = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const QByteArray conv = "c" + QByteArray::number(c++ % kConversations);
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the binding does not depend on how long
        // conv lives.
        sqlite3_bind_text(st, 1, conv.constData(), int(conv.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 2, kWindow);
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Reads all 21 selected columns, so the count must change with the SELECT list.
            for (int col = 0; col < 21; ++col) {
                benchmark::DoNotOptimize(sqlite3_column_text(st, col));
            }
            ++rows;
        }
        // Needed before the next pass binds again: SQLite rejects a bind on a statement that has
        // been stepped and not reset.
        sqlite3_reset(st);
        if (rows != kWindow) {
            state.SkipWithError("short window");
        }
    }
    seconds()["raw"]
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
        / double(state.iterations());
    // Finalized first, since sqlite3_close fails while a statement is open.
    sqlite3_finalize(st);
    sqlite3_close(db);
}

} // namespace

BENCHMARK(BM_OpenWindowRaw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenWindowDao)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const auto start = std::chrono::steady_clock::now();
    buildDatabase();
    std::printf("built 1M-row database in %.1f s\n",
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatio("open window dao / raw query (time)", "dao", "raw", "goal <= 2");
    delete g_dir;
    return 0;
}
