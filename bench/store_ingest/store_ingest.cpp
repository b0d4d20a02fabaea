// Ingest: 100 000 server messages over 200 conversations through upsertMessages in batches of
// 200 (history pages: each batch holds consecutive messages of one conversation), beside the
// floor of raw inserts of the same rows by one prepared statement in one transaction.

#include "../store_common/store_bench.h"

#include "data/db/message_dao.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace vt;
using namespace vt::bench;

namespace {

// Measures how fast MessageDao stores 100 000 messages (200 × 500) against plain SQLite inserts.
// makeMessages supplies the rows in one of two orders, runUpsert feeds them in slices to a new
// database per iteration, and BM_IngestRawFloor writes the same rows over a bare connection. Each
// run leaves its mean seconds in the shared seconds() table under the key main passes to
// printRatio, so the ratios come after the benchmarks.
constexpr int kConversations = 200;
constexpr int kPerConversation = 500;
constexpr int kBatch = 200;

// The order decides what a slice of 200 holds. Interleaved, it is one message from each of the 200
// conversations, all with one send time. Otherwise it follows one conversation, and since 500 is
// no multiple of 200, indexes 400 to 599 hold the last 100 of c = 0 and the first 100 of c = 1.
QList<Message> makeMessages(bool interleaved)
{
    QList<Message> out;
    out.reserve(kConversations * kPerConversation);
    qint64 serial = 0;
    const qint64 t0 = 1'700'000'000'000;
    if (interleaved) {
        for (int i = 0; i < kPerConversation; ++i) {
            for (int c = 0; c < kConversations; ++c) {
                out << sample(c, ++serial, t0 + i * 5000);
            }
        }
    } else {
        for (int c = 0; c < kConversations; ++c) {
            for (int i = 0; i < kPerConversation; ++i) {
                out << sample(c, ++serial, t0 + i * 5000);
            }
        }
    }
    return out;
}

void runUpsert(benchmark::State& state, bool interleaved, const char* name)
{
    const QList<Message> messages = makeMessages(interleaved);
    // Kept beside the library's timer, which is running again when dao, db and dir are destroyed
    // at the end of the body; total is taken before that.
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        makeSchema(dir.path());
        AppDatabase db(dir.path());
        MessageDao dao(db);
        wait(dao.messagesFor(QStringLiteral("c0"), 1)); // opened before timing
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        int inserted = 0;
        for (qsizetype i = 0; i < messages.size(); i += kBatch) {
            inserted += wait(dao.upsertMessages(messages.mid(i, kBatch)));
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (inserted != messages.size()) {
            state.SkipWithError("not every message was stored");
        }
    }
    seconds()[name] = total / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * messages.size());
}

void BM_IngestUpsertHistoryPages(benchmark::State& state)
{
    runUpsert(state, false, "upsert_pages");
}

void BM_IngestUpsertMixedBatches(benchmark::State& state)
{
    runUpsert(state, true, "upsert_mixed");
}

void BM_IngestRawFloor(benchmark::State& state)
{
    // Converted before the loop, so the floor times inserts without the cost of toCompanion.
    QList<DbMessagesCompanion> rows;
    for (const Message& m : makeMessages(false)) {
        rows << m.toCompanion();
    }
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        sqlite3* db = openRaw(makeSchema(dir.path()));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        {
            // The inner scope ends the inserter before sqlite3_close, which refuses with
            // SQLITE_BUSY while a statement is still unfinalized.
            RawInserter inserter(db);
            // Without an explicit transaction SQLite would commit after every insert, and the
            // floor would mostly time commits.
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            for (const auto& row : rows) {
                inserter.insert(row);
            }
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        sqlite3_close(db);
    }
    seconds()["raw"] = total / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * rows.size());
}

} // namespace

BENCHMARK(BM_IngestRawFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IngestUpsertHistoryPages)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IngestUpsertMixedBatches)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatio("ingest history pages / raw floor (speed)", "raw", "upsert_pages", "goal >= 0.5");
    printRatio("ingest mixed batches / raw floor (speed)", "raw", "upsert_mixed", "goal >= 0.5");
    return 0;
}
