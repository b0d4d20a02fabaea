// Conversation list: reading, ordering and totalling 10 000 conversations, and the time from
// one incoming message's write to the watcher's new list.

#include "../store_common/store_bench.h"

#include "data/db/conversation_dao.h"
#include "domain/chat/conversation_rules.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace vt;
using namespace vt::bench;

namespace {

// Times the conversation list at three depths over one shared database of 10 000 rows: ordering
// and totalling in memory, the same with the read included, and a write followed until the watcher
// publishes. main builds the fixture once, after the application object exists, and deletes it
// when the runs are over. The watcher benchmark changes rows as it goes, so later passes see its
// writes.
constexpr int kConversations = 10000;

// Members are built in this order and destroyed in reverse, so the database goes before the folder
// that holds it.
struct Fixture {
    QTemporaryDir dir;
    AppDatabase db { dir.path() };
    ConversationDao dao { db };
    Fixture()
    {
        QList<Conversation> list;
        for (int i = 0; i < kConversations; ++i) {
            // 7919 shares no factor with 100000, so the 10 000 times are distinct but out of id
            // order: i = 1 adds 7919, i = 13 adds 2947. Sorting therefore has real work to do.
            list << Conversation(QStringLiteral("c%1").arg(i), QStringLiteral("Name %1").arg(i), {},
                QStringLiteral("last message"), 1'700'000'000'000 + (i * 7919) % 100000,
                QStringLiteral("text"), i % 3 == 0 ? 1 : 0, i % 5, i % 11 == 0 ? 1 : 0,
                i % 97 == 0 ? 1 : 0, i % 13 == 0 ? 0 : 1, 0, 0, 0, {}, {});
        }
        wait(dao.syncConversations(list));
    }
};

Fixture* g_fixture = nullptr;

void BM_ListInMemoryOrderAndTotals(benchmark::State& state)
{
    // Read once outside the loop, so only topFirst and totals are timed.
    const QList<Conversation> list = wait(g_fixture->dao.allConversations());
    for (auto _ : state) {
        const auto ordered = ConversationRules::topFirst(list);
        benchmark::DoNotOptimize(ConversationRules::totals(ordered));
    }
}

void BM_ListReadOrderAndTotals(benchmark::State& state)
{
    for (auto _ : state) {
        const auto ordered = wait(g_fixture->dao.allConversations());
        benchmark::DoNotOptimize(ConversationRules::totals(ordered));
    }
}

void BM_ListIncomingToWatcher(benchmark::State& state)
{
    auto watch = g_fixture->dao.watchConversations();
    QEventLoop loop;
    QObject::connect(watch.get(), &QueryWatch::resultReady, &loop, &QEventLoop::quit);
    watch->start();
    // Takes the watcher's initial result first; otherwise the first pass would mistake it for the
    // answer to its own write.
    loop.exec();
    // Later than every fixture time and raised by 1 per pass, so each message is the newest so
    // far.
    qint64 t = 1'800'000'000'000;
    int i = 0;
    for (auto _ : state) {
        const QString id = QStringLiteral("c%1").arg(i++ % kConversations);
        const Message m = sample(0, i, ++t);
        auto current = wait(g_fixture->dao.findConversation(id));
        state.PauseTiming();
        const Conversation next
            = ConversationRules::applyIncoming(current, m, QStringLiteral("me")).conversation;
        state.ResumeTiming();
        wait(g_fixture->dao.upsertConversation(next));
        loop.exec(); // until the watcher publishes the new list
        // A row with isTop set may rightly stay ahead of the one just written, so only an unpinned
        // stranger in first place is an error.
        if (watch->result().first().id() != id && watch->result().first().isTop() == 0) {
            state.SkipWithError("new list does not lead with the conversation");
        }
    }
}

} // namespace

BENCHMARK(BM_ListInMemoryOrderAndTotals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListReadOrderAndTotals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListIncomingToWatcher)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    g_fixture = new Fixture;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_fixture;
    return 0;
}
