// Frames per second from the loopback server's socket through parsing and routing to a
// no-op handler, beside the rate at which a socket of the same kind delivers the same frames
// undecoded. Both run in one program so the ratio compares like with like.
#include "core/net/network_access.h"
#include "core/util/clock.h"
#include "core/ws/ws_client.h"
#include "core/ws/ws_router.h"
#include "loopback_backend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWebSocket>

#include <benchmark/benchmark.h>

using namespace vt;

namespace {

// Frames pushed in each timed phase. One benchmark iteration sends two batches, 4000 frames in
// all.
constexpr int kBatch = 2000;

const QByteArray& chatFrame()
{
    static const QByteArray frame
        = R"({"type":"chat","data":{"id":"91234567","msg_id":"3f2b8c1e-4d5a-4b6c-8e7f-9a0b1c2d3e4f","from_id":"10023","to_id":"10045","is_group":0,"type":"text","content":"晚上七点在老地方见，记得带上资料","time":1700000123,"extra":{"fileName":"","size":0}}})";
    return frame;
}

// `counter` is a reference because the slots that raise it run inside processEvents, on this same
// thread. WaitForMoreEvents sleeps until something arrives instead of spinning. There is no time
// limit: the call returns only once the target is reached.
void pumpUntil(const int& counter, int target)
{
    while (counter < target) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

struct Rig {
    test::LoopbackBackend backend;
    SystemClock clock;
    std::unique_ptr<QWebSocket> raw;
    std::unique_ptr<WsClient> client;
    WsRouter router;
    int rawConn = -1;
    int clientConn = -1;
    int rawFrames = 0;
    int routed = 0;

    // Connects the undecoded socket first and the client second. That order decides which entry of
    // the backend's connection list belongs to which.
    bool start()
    {
        backend.sendInitOnConnect = false;
        backend.answerPings = false;
        if (!backend.start()) {
            return false;
        }
        qputenv("VANTORELL_CA_FILE", backend.caFile().toUtf8());
        NetworkAccess::ensureTrustedCa(); // before any socket takes its TLS settings

        raw = std::make_unique<QWebSocket>();
        QObject::connect(raw.get(), &QWebSocket::textMessageReceived, raw.get(),
            [this](const QString&) { ++rawFrames; });
        int connected = 0;
        QObject::connect(&backend, &test::LoopbackBackend::clientConnected, &backend,
            [&connected](int) { ++connected; });
        raw->open(QUrl(backend.wssUrl()));
        pumpUntil(connected, 1);
        // The plain socket is the only connection so far, so entry 0 is its own.
        rawConn = backend.connections().value(0);

        client = std::make_unique<WsClient>(backend.wssUrl(), clock);
        router.registerSync(QStringLiteral("chat"), [this](const WsEvent&) { ++routed; });
        QObject::connect(client.get(), &WsClient::eventReceived, &router,
            [this](const WsEvent& e) { auto task = router.dispatch(e); });
        auto task = client->connect();
        // The counter already stands at 1 from the plain socket, so the client's arrival makes it
        // 2.
        pumpUntil(connected, 2);
        clientConn = backend.connections().value(1);
        // The server seeing the connection does not mean the client has finished its own side, so
        // its status is awaited separately.
        while (client->status() != WsStatus::connected) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return true;
    }
};

} // namespace

static void BM_WsDispatch(benchmark::State& state)
{
    // Built once and kept for the whole process. The benchmark library may call this function
    // several times while it settles the iteration count, and the connection setup stays outside
    // the timed loop.
    static Rig* rig = [] {
        auto* r = new Rig;
        if (!r->start()) {
            delete r;
            return static_cast<Rig*>(nullptr);
        }
        return r;
    }();
    if (!rig) {
        state.SkipWithError("loopback backend did not start");
        return;
    }
    qint64 rawNs = 0;
    qint64 dispatchNs = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        // The count must start from zero for every batch, or pumpUntil would return before this
        // batch has arrived.
        rig->rawFrames = 0;
        t.start();
        for (int i = 0; i < kBatch; ++i) {
            rig->backend.pushText(chatFrame(), rig->rawConn);
        }
        // The clock covers both pushing and delivery: it is read after the 2000th frame has been
        // counted.
        pumpUntil(rig->rawFrames, kBatch);
        rawNs += t.nsecsElapsed();

        rig->routed = 0;
        t.start();
        for (int i = 0; i < kBatch; ++i) {
            rig->backend.pushText(chatFrame(), rig->clientConn);
        }
        pumpUntil(rig->routed, kBatch);
        dispatchNs += t.nsecsElapsed();
    }
    // With 10 iterations there are 20000 frames per path. If the raw phase took 0.1 s and the
    // dispatch phase 0.16 s in total, the rates are 200000 and 125000, and the ratio is 0.625.
    const double frames = double(state.iterations()) * kBatch;
    const double rawRate = frames / (double(rawNs) / 1e9);
    const double dispatchRate = frames / (double(dispatchNs) / 1e9);
    state.counters["raw_frames_per_s"] = rawRate;
    state.counters["dispatched_frames_per_s"] = dispatchRate;
    state.counters["dispatch_to_raw_ratio"] = dispatchRate / rawRate;
}
BENCHMARK(BM_WsDispatch)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The sockets and pumpUntil need an application object, so it exists before any benchmark
    // runs.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize has already taken its own flags out of argv, so whatever is left over is unknown
    // and ends the run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
