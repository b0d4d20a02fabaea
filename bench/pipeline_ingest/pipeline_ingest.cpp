// Incoming pipeline: 10 000 "simple" frames pushed by the loopback backend in one burst, from
// the socket to stored rows and updated conversation totals through the chat
// synchronisation, beside the store's floor (raw inserts of the same rows by one prepared
// statement in one transaction). Both run in one program so the ratio compares like with like.

// The database's row helpers look qHash up where they are defined: before the model headers.
#include "composition/services/services.h"
#include "data/db/conversation_dao.h"
#include "data/db/message_dao.h"

#include "../store_common/instructions.h"
#include "../store_common/store_bench.h"
#include "../store_common/thread_times.h"

#include "core/audio/message_alerter.h"
#include "core/config/app_config.h"
#include "core/platform/app_foreground.h"
#include "core/store/credential_store.h"
#include "core/store/memory_vault.h"
#include "core/util/json.h"
#include "core/util/service_container.h"
#include "core/ws/ws_service.h"
#include "data/model/user_info.h"
#include "data/store/session_store.h"
#include "domain/chat_sync/chat_sync_service.h"
#include "loopback_backend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>

using namespace vt;
using namespace vt::bench;

namespace {

constexpr int kFrames = 10'000;
constexpr int kPeers = 100;
const QString kMe = QStringLiteral("10001");

class QuietAlerter final : public MessageAlerter {
public:
    QCoro::Task<> alert(bool, bool) override { co_return; }
    void dispose() override { }
    [[nodiscard]] bool isPlaying() const override { return false; }
};

// The server JSON of message `serial` from one of the peers, as the backend pushes it.
QJsonObject messageData(qint64 serial, qint64 sendTime)
{
    const QString peer = QString::number(20000 + serial % kPeers);
    return QJsonObject {
        { QStringLiteral("id"), serial },
        { QStringLiteral("msg_id"), QStringLiteral("m-%1").arg(serial) },
        { QStringLiteral("fromUser"),
            QJsonObject { { QStringLiteral("id"), peer },
                { QStringLiteral("displayName"), QStringLiteral("User ") + peer },
                { QStringLiteral("avatar"), QStringLiteral("https://cdn.example/a.png") } } },
        { QStringLiteral("toContactId"), kMe },
        { QStringLiteral("toUser"), peer },
        { QStringLiteral("type"), QStringLiteral("text") },
        { QStringLiteral("content"),
            QStringLiteral("message number %1 with some text").arg(serial) },
        { QStringLiteral("sendTime"), sendTime },
        { QStringLiteral("is_group"), 0 },
        { QStringLiteral("contactInfo"),
            QJsonObject { { QStringLiteral("id"), peer },
                { QStringLiteral("displayName"), QStringLiteral("User ") + peer },
                { QStringLiteral("avatar"), QStringLiteral("https://cdn.example/a.png") },
                { QStringLiteral("is_group"), 0 } } },
    };
}

QList<QByteArray> makeFrames()
{
    QList<QByteArray> frames;
    frames.reserve(kFrames);
    const qint64 t0 = 1'700'000'000'000;
    for (qint64 i = 1; i <= kFrames; ++i) {
        frames << json::encode(QJsonObject { { QStringLiteral("type"), QStringLiteral("simple") },
            { QStringLiteral("data"), messageData(i, t0 + i) } });
    }
    return frames;
}

// Sleeps in the event loop between events, as the app's loop does. (With a time limit,
// processEvents never waits: the loop spun on empty polls and took the machine's time from the
// threads it was waiting for.) The tick wakes it for conditions set on another thread.
void pumpUntil(const std::function<bool()>& done)
{
    QTimer tick;
    tick.start(5);
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// The loopback backend on a thread of its own, as a real server is: its TLS and frame
// writing never run on the client's thread, so the figure is the client's alone.
class BackendThread {
public:
    BackendThread()
    {
        m_context.moveToThread(&m_thread);
        m_thread.setObjectName(QStringLiteral("vt-backend"));
        m_thread.start();
    }
    ~BackendThread()
    {
        call([this] {
            m_backend.reset();
            m_context.moveToThread(QCoreApplication::instance()->thread());
        });
        m_thread.quit();
        m_thread.wait();
    }
    // Runs fn on the backend's thread and waits for it.
    template <typename F> void call(F fn)
    {
        QMetaObject::invokeMethod(&m_context, std::move(fn), Qt::BlockingQueuedConnection);
    }
    // Runs fn on the backend's thread without waiting.
    template <typename F> void post(F fn)
    {
        QMetaObject::invokeMethod(&m_context, std::move(fn), Qt::QueuedConnection);
    }
    bool start()
    {
        bool ok = false;
        call([this, &ok] {
            m_backend = std::make_unique<test::LoopbackBackend>();
            ok = m_backend->start();
        });
        return ok;
    }
    // Only on the backend's thread (inside call or post).
    test::LoopbackBackend& backend() { return *m_backend; }
    QList<int> connections()
    {
        QList<int> out;
        call([this, &out] { out = m_backend->connections(); });
        return out;
    }

private:
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<test::LoopbackBackend> m_backend;
};

// One signed-in client on a fresh store, connected to its own loopback backend.
struct Rig {
    QTemporaryDir dir;
    BackendThread server;
    std::unique_ptr<CredentialStore> prefs;
    std::unique_ptr<ServiceContainer> container;
    int stored = 0;

    bool start()
    {
        if (!server.start()) {
            return false;
        }
        QString host;
        QString caFile;
        server.call([&] {
            host = server.backend().host();
            caFile = server.backend().caFile();
        });
        qputenv("VANTORELL_CA_FILE", caFile.toUtf8());
        prefs = std::make_unique<CredentialStore>(CredentialStore::Options {
            dir.filePath(QStringLiteral("prefs.ini")), std::make_shared<MemoryVault>() });
        wait(prefs->open());
        container = std::make_unique<ServiceContainer>();
        registerServices(*container);
        container->provide<CredentialStore>(prefs.get());
        container->override<AppConfig>(std::make_unique<AppConfig>(host, QString()));
        container->override<AppDatabase>(std::make_unique<AppDatabase>(dir.path()));
        container->override<MessageAlerter, QuietAlerter>(std::make_unique<QuietAlerter>());
        container->override<AppForeground>(std::make_unique<AppForeground>(true));
        container->get<SessionStore>().applyLogin(
            UserInfo::fromJson(QJsonObject { { QStringLiteral("user_id"), kMe } }),
            QStringLiteral("bench-token"));

        auto& sync = container->get<ChatSyncService>();
        bool caughtUp = false;
        QObject::connect(
            &sync, &ChatSyncService::missedMessagesSynced, &sync, [&caughtUp] { caughtUp = true; });
        sync.start();
        // The service's own handler, counted: a frame is done when its row is stored and its
        // conversation counted.
        auto& ws = container->get<WsService>();
        ws.router().registerHandler(
            QStringLiteral("simple"), [this, &sync](const WsEvent& event) -> QCoro::Task<> {
                co_await sync.handleIncoming(event);
                ++stored;
            });
        ws.start();
        pumpUntil([&] { return caughtUp && !server.connections().isEmpty(); });
        return true;
    }
    ~Rig() { container.reset(); }
};

// The burst as a server writes it: frames on from `from`, a hundred each turn of the backend's
// event loop, so its socket sends between them. Pushed all in one turn, Qt's TLS socket
// encrypted the whole burst (about 7 MB) into one buffer before its first byte left, and the
// client sat idle for 40-110 ms of the backend's work.
void pushFrom(Rig& rig, const QList<QByteArray>& frames, int connection, qsizetype from)
{
    constexpr qsizetype kPerTurn = 100;
    const qsizetype to = std::min(frames.size(), from + kPerTurn);
    for (qsizetype i = from; i < to; ++i) {
        rig.server.backend().pushText(frames[i], connection);
    }
    if (to < frames.size()) {
        rig.server.post([&rig, &frames, connection, to] { pushFrom(rig, frames, connection, to); });
    }
}

void BM_PipelineIngest(benchmark::State& state)
{
    const QList<QByteArray> frames = makeFrames();
    // Info lines of every area off: the figure is the pipeline, not the terminal.
    QLoggingCategory::setFilterRules(QStringLiteral("vantorell.*.info=false"));
    double total = 0;
    double afterBurst = 0;
    ThreadTimes threads;
    for (auto _ : state) {
        state.PauseTiming();
        Rig rig;
        if (!rig.start()) {
            state.SkipWithError("loopback backend did not start");
            return;
        }
        const int connection = rig.server.connections().constLast();
        const ThreadTimes::Snapshot before = ThreadTimes::now();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        // Counted on this thread only: the client's side on the GUI thread, without the
        // backend's thread and the database worker.
        std::optional<Counted> counted(std::in_place);
        rig.server.post([&rig, &frames, connection] { pushFrom(rig, frames, connection, 0); });
        const qint64 queued = t.nsecsElapsed();
        pumpUntil([&] { return rig.stored >= kFrames; });
        const qint64 elapsed = t.nsecsElapsed();
        counted.reset();
        state.PauseTiming();
        threads.add(before, ThreadTimes::now());
        total += double(elapsed) / 1e9;
        afterBurst += double(elapsed - queued) / 1e9;
        const auto conversations
            = wait(ConversationDao(rig.container->get<AppDatabase>()).allConversations());
        qint64 unread = 0;
        for (const Conversation& c : conversations) {
            unread += c.unread();
        }
        if (conversations.size() != kPeers || unread != kFrames) {
            state.SkipWithError("the totals do not match the frames");
        }
        state.ResumeTiming();
    }
    QLoggingCategory::setFilterRules(QString());
    dumpCounted("pipeline");
    seconds()["pipeline"] = total / double(state.iterations());
    threads.print("pipeline", seconds()["pipeline"]);
    seconds()["pipeline_client"] = afterBurst / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_PipelineRawFloor(benchmark::State& state)
{
    QList<DbMessagesCompanion> rows;
    const qint64 t0 = 1'700'000'000'000;
    for (qint64 i = 1; i <= kFrames; ++i) {
        const QJsonObject data = messageData(i, t0 + i);
        rows << Message::fromServerJson(data, Message::conversationIdFor(data, kMe)).toCompanion();
    }
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        sqlite3* db = openRaw(makeSchema(dir.path()));
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        {
            const Counted counted;
            RawInserter inserter(db);
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            for (const auto& row : rows) {
                inserter.insert(row);
            }
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
        total += double(t.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    dumpCounted("raw");
    seconds()["raw"] = total / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * rows.size());
}

} // namespace

BENCHMARK(BM_PipelineRawFloor)->Unit(benchmark::kMillisecond)->Iterations(iterations(5));
BENCHMARK(BM_PipelineIngest)->Unit(benchmark::kMillisecond)->Iterations(iterations(3));

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatio("pipeline from the burst / raw floor (speed)", "raw", "pipeline", "goal >= 0.5");
    printRatio("pipeline after the burst was queued / raw floor (speed)", "raw", "pipeline_client",
        "no goal");
    return 0;
}
