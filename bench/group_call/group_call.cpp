// A group call of six on the real SFU: five members (another process, group_call_peers: the
// demo backend, its Janus and five plain webrtcbin publishers, each a 640 × 480 VP8 picture at
// 30 fps and an Opus tone) and, in this process, first a plain GStreamer subscriber to the same
// ten tracks that decodes them, then alice's client engine composed as the app composes it,
// which joins through its group-call host. Reports the CPU seconds per second of each over
// the call (VT_BENCH_CALL_SECONDS, 30 s) and their ratio, the time from "join" to the first
// decoded picture of the fifth member, and the client's resident memory over the call (growth
// after its first 5 s). ICE needs a non-loopback interface: runs inside scripts/with-call-netns.
// The client counts as the app draws: every member's picture is watched until it first
// arrives, then only the screen the stage shows has a video sink.

// The database's row helpers look qHash up where they are defined: before the model headers.
#include "composition/services/services.h"

#include "../common/call_bench.h"

#include "await.h"
#include "composition/composition.h"
#include "core/audio/message_alerter.h"
#include "core/channel/messenger.h"
#include "core/config/app_config.h"
#include "core/platform/app_foreground.h"
#include "core/store/credential_store.h"
#include "core/store/memory_vault.h"
#include "core/util/service_container.h"
#include "core/ws/ws_service.h"
#include "data/db/app_database.h"
#include "data/model/user_info.h"
#include "data/store/session_store.h"
#include "domain/chat_sync/chat_sync_service.h"
#include "domain/group_call/group_call_session_host.h"
#include "domain/group_call/sfu_room.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>

#include <unistd.h>

using namespace vt;

namespace {

// Must match the number of publishers the peers process starts: it is the count of pictures waited
// for, and alice's session is checked against kMembers + 1, six people including her.
constexpr int kMembers = 5;
// The limit for each single wait, not for the whole run: every expect() and every long spinUntil()
// gets a fresh 60 s.
constexpr int kWaitMs = 60'000;
constexpr int kSettleMs = 5000; // memory after this counts as the call's steady state
const QString kAlice = QStringLiteral("10001");
const QString kGroup = QStringLiteral("group-1");

using vt::bench::callSeconds;
using vt::bench::processCpuSeconds;

// Resident memory of the process, in MiB.
double residentMb()
{
    // The first two numbers in statm are the total and the resident size, both in pages. With
    // 4096-byte pages, 51,200 resident pages give 200 MiB. If the file can't be read, the result
    // is 0.
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Runs the event loop until `done` or the time is up. It sleeps between events, as the app's
// loop does (with a time limit, processEvents never waits: a loop of it spins a core, which
// would count in both figures); the tick wakes it for conditions set on other threads.
bool spinUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    QTimer tick;
    // Wakes the loop about every 20 ms, so both `done` and the time limit are looked at even when
    // no other event arrives. Waits that poll are therefore accurate to roughly that interval.
    tick.start(20);
    // `done` is tested before the clock on every pass, so a condition that already holds returns
    // true without running any events, and one met just at the limit still counts as success.
    while (!done()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The peers' process, spoken to a line at a time.
class PeersProcess {
public:
    PeersProcess()
    {
        m_process.setProgram(QStringLiteral(VT_GROUP_CALL_PEERS));
        // The peers' error output goes straight to the terminal, which leaves their standard
        // output to the line protocol that expect() reads.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted()) {
            throw std::runtime_error("the peers do not start");
        }
    }
    // Also runs while an exception unwinds, so a failed benchmark still ends the peers. They get
    // 15 s to shut down after "quit" and are killed after that.
    ~PeersProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            send("quit");
            if (!m_process.waitForFinished(15'000)) {
                m_process.kill();
                m_process.waitForFinished();
            }
        }
    }
    PeersProcess(const PeersProcess&) = delete;
    PeersProcess& operator=(const PeersProcess&) = delete;

    void send(const QString& line)
    {
        m_process.write((line + u'\n').toUtf8());
        // Pushes the line out at once: the caller usually goes straight into expect(), which
        // blocks without running the event loop that would otherwise flush the write.
        m_process.waitForBytesWritten();
    }
    // The next line, split in words; throws when none comes in time or it says "failed".
    QStringList expect(const char* first)
    {
        QElapsedTimer timer;
        timer.start();
        while (!m_process.canReadLine()) {
            // The limit covers the whole wait, not each read: if partial output has already used
            // up 20 s, the next waitForReadyRead gets the remaining 40 s.
            if (m_process.state() == QProcess::NotRunning || timer.elapsed() > kWaitMs
                || !m_process.waitForReadyRead(int(kWaitMs - timer.elapsed()))) {
                // Looks at the buffer once more before giving up, because a process that has
                // exited or a wait that has ended may still have left a complete line to read.
                if (!m_process.canReadLine()) {
                    throw std::runtime_error(std::string("the peers never said ") + first);
                }
            }
        }
        const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
        const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        // The protocol is strictly in step: any other first word, "failed" included, ends the run
        // with the whole line as the error. value(0) keeps a blank line from indexing an empty
        // list.
        if (words.value(0) != QLatin1String(first)) {
            throw std::runtime_error("the peers said: " + line.toStdString());
        }
        return words;
    }

private:
    QProcess m_process;
};

// One side's results. measureCall() fills in the CPU and memory figures; the caller adds
// joinToFifthMs, since joining is over before the measuring starts.
struct Figures {
    double cpuPerSecond = 0;
    double joinToFifthMs = 0;
    double rssSettledMb = 0;
    double rssEndMb = 0;
};

// Counts CPU over the call and samples the resident memory once it has settled.
Figures measureCall(int seconds, const std::function<void()>& check)
{
    Figures f;
    QElapsedTimer timer;
    timer.start();
    const double cpu = processCpuSeconds();
    bool settled = false;
    // The sampling rides on the polled condition, so the wait both times the call and takes the
    // settled memory figure once. The call has to last at least kSettleMs for that sample to be
    // taken.
    spinUntil(
        [&] {
            if (!settled && timer.elapsed() >= kSettleMs) {
                settled = true;
                f.rssSettledMb = residentMb();
            }
            return timer.elapsed() >= seconds * 1000;
        },
        seconds * 1000 + 1000);
    // Divides by the time that really passed rather than by `seconds`, since the loop ends a
    // little late. With 4.5 CPU seconds over 30,000 ms, the figure is 0.15.
    f.cpuPerSecond = (processCpuSeconds() - cpu) / double(timer.elapsed()) * 1000.0;
    f.rssEndMb = residentMb();
    // Runs after both end figures are taken, so its own cost is not in them. It throws when the
    // call was not a real one, and the figures are then dropped.
    check();
    return f;
}

// ---- the plain subscriber: webrtcbin and a decoder per track, nothing else ----

struct PlainSubscriber {
    GstElement* pipeline = nullptr;
    GstElement* webrtc = nullptr;
    // Guards the shape of `frames`, which onPad() extends from GStreamer's side while the main
    // thread walks it. The counts themselves are atomic, so the probes add to them without the
    // lock.
    std::mutex mutex;
    // A std::map never moves its entries, so the counter address handed to a pad's probe stays
    // valid when later pads add theirs. A container that relocates its elements would break that.
    std::map<std::string, std::atomic<qint64>> frames; // by pad name: decoded pictures
    std::atomic<int> videoStreams { 0 };

    ~PlainSubscriber()
    {
        // Going to NULL stops the streaming threads while the counters they write to still exist,
        // as members are destroyed only after this body. The pipeline owns webrtcbin, so one unref
        // releases both.
        if (pipeline) {
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
        }
    }

    [[nodiscard]] int streamsWithPictures()
    {
        std::lock_guard lock(mutex);
        int n = 0;
        for (const auto& [pad, count] : frames) {
            n += count > 0 ? 1 : 0;
        }
        return n;
    }
    [[nodiscard]] qint64 fewestPictures()
    {
        std::lock_guard lock(mutex);
        // Starts from the largest value so that the first count replaces it: 900, 870 and 910 give
        // 870. With no video pad yet the answer is 0, not that maximum.
        qint64 fewest = frames.empty() ? 0 : std::numeric_limits<qint64>::max();
        for (const auto& [pad, count] : frames) {
            fewest = std::min<qint64>(fewest, count);
        }
        return fewest;
    }

    static GstPadProbeReturn onPicture(GstPad*, GstPadProbeInfo*, gpointer data)
    {
        // Called for each decoded buffer on a streaming thread, so it does no more than one atomic
        // increment.
        ++*static_cast<std::atomic<qint64>*>(data);
        return GST_PAD_PROBE_OK;
    }

    static void onPad(GstElement*, GstPad* pad, gpointer data)
    {
        auto* self = static_cast<PlainSubscriber*>(data);
        if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) {
            return;
        }
        // A new pad may not have fixed its caps yet; the query then tells what it can carry, which
        // is enough to tell video from audio.
        GstCaps* caps = gst_pad_get_current_caps(pad);
        if (!caps) {
            caps = gst_pad_query_caps(pad, nullptr);
        }
        const gchar* media
            = caps ? gst_structure_get_string(gst_caps_get_structure(caps, 0), "media") : nullptr;
        // `media` points into the caps, so the comparison has to be made before they are released
        // below.
        const bool video = media && std::strcmp(media, "video") == 0;

        if (caps) {
            gst_caps_unref(caps);
        }
        // TRUE exposes the queue's unlinked input as a ghost pad called "sink", which is what gets
        // linked further down. sync=false keeps the sinks from holding buffers back to the clock,
        // so pictures count as soon as they are decoded.
        GstElement* bin = gst_parse_bin_from_description(video
                ? "queue ! rtpvp8depay ! vp8dec ! fakesink name=out sync=false async=false"
                : "queue ! rtpopusdepay ! opusdec ! audioconvert ! audioresample "
                  "! fakesink sync=false async=false",
            TRUE, nullptr);
        if (video) {
            std::atomic<qint64>* counter = nullptr;
            {
                std::lock_guard lock(self->mutex);
                gchar* name = gst_pad_get_name(pad);
                counter = &self->frames[name];
                g_free(name);
            }
            GstElement* out = gst_bin_get_by_name(GST_BIN(bin), "out");
            GstPad* in = gst_element_get_static_pad(out, "sink");
            // The probe sits on the fakesink's input, after vp8dec, so it counts decoded pictures
            // and not RTP packets. It stays on the pad after the references taken here are given
            // back.
            gst_pad_add_probe(in, GST_PAD_PROBE_TYPE_BUFFER, &onPicture, counter, nullptr);
            gst_object_unref(in);
            gst_object_unref(out);
        }
        gst_bin_add(GST_BIN(self->pipeline), bin);
        // The pipeline is already playing but a newly added bin is not. It is brought up to the
        // same state before linking, so that the first packets do not meet an inactive pad.
        gst_element_sync_state_with_parent(bin);
        GstPad* in = gst_element_get_static_pad(bin, "sink");
        gst_pad_link(pad, in);
        gst_object_unref(in);
    }

    // Takes the gateway's offer and answers it once the candidates are gathered.
    QString answer(const QString& offer)
    {
        pipeline = gst_pipeline_new(nullptr);
        webrtc = gst_element_factory_make("webrtcbin", nullptr);
        if (!pipeline || !webrtc) {
            throw std::runtime_error("webrtcbin is not installed");
        }
        gst_util_set_object_arg(G_OBJECT(webrtc), "bundle-policy", "max-bundle");
        gst_bin_add(GST_BIN(pipeline), webrtc);
        // Connected before any description is set, so no incoming track can appear without its
        // decoder.
        g_signal_connect(webrtc, "pad-added", G_CALLBACK(&PlainSubscriber::onPad), this);
        // webrtcbin accepts no descriptions while it is in the NULL state, so the pipeline has to
        // run before the negotiation below.
        gst_element_set_state(pipeline, GST_STATE_PLAYING);

        GstSDPMessage* message = nullptr;
        gst_sdp_message_new_from_text(offer.toUtf8().constData(), &message);
        // The description takes ownership of `message`; freeing the description frees both.
        GstWebRTCSessionDescription* remote
            = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_OFFER, message);
        wait(webrtc, "set-remote-description", remote);
        gst_webrtc_session_description_free(remote);

        GstPromise* promise = gst_promise_new();
        g_signal_emit_by_name(webrtc, "create-answer", nullptr, promise);
        // Blocks the main thread, which is fine here because webrtcbin replies from a thread of
        // its own and does not need the Qt loop.
        gst_promise_wait(promise);
        GstWebRTCSessionDescription* local = nullptr;
        if (const GstStructure* reply = gst_promise_get_reply(promise)) {
            // Hands out a copy of the answer, so `local` outlives the promise whose reply it was
            // read from and has to be freed separately.
            gst_structure_get(
                reply, "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &local, nullptr);
        }
        gst_promise_unref(promise);
        if (!local) {
            throw std::runtime_error("the plain subscriber made no answer");
        }
        // Setting the local description is what starts the candidate gathering that the next wait
        // polls for.
        wait(webrtc, "set-local-description", local);
        gst_webrtc_session_description_free(local);
        if (!spinUntil(
                [this] {
                    GstWebRTCICEGatheringState s = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
                    g_object_get(webrtc, "ice-gathering-state", &s, nullptr);
                    return s == GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE;
                },
                kWaitMs)) {
            throw std::runtime_error("the plain subscriber gathered no candidates");
        }
        GstWebRTCSessionDescription* gathered = nullptr;
        // Read back from webrtcbin because this version holds the gathered candidates, while
        // `local` was made before there were any. The peers therefore need no separate candidate
        // messages.
        g_object_get(webrtc, "local-description", &gathered, nullptr);
        gchar* text = gst_sdp_message_as_text(gathered->sdp);
        const QString sdp = QString::fromUtf8(text);
        g_free(text);
        gst_webrtc_session_description_free(gathered);
        return sdp;
    }

    static void wait(GstElement* webrtc, const char* what, GstWebRTCSessionDescription* d)
    {
        GstPromise* promise = gst_promise_new();
        g_signal_emit_by_name(webrtc, what, d, promise);
        gst_promise_wait(promise);
        gst_promise_unref(promise);
    }
};

// The exchange with the peers is "plain", "offer", "answer", "started", and at the end "leave",
// "left"; each reply is awaited before the next step. The subscriber is torn down on return, so it
// costs nothing during the client's measurement in the same process.
Figures runPlain(PeersProcess& peers, int seconds)
{
    PlainSubscriber plain;
    QElapsedTimer join;
    join.start();
    peers.send(QStringLiteral("plain"));
    const QStringList offer = peers.expect("offer");
    const QString session = offer.value(1);
    // The SDP travels as base64 because it contains spaces and line breaks, which would break a
    // protocol of single lines split into words.
    const QString answer
        = plain.answer(QString::fromUtf8(QByteArray::fromBase64(offer.value(2).toLatin1())));
    peers.send(QStringLiteral("answer %1 %2")
                   .arg(session, QString::fromLatin1(answer.toUtf8().toBase64())));
    peers.expect("started");
    // Only video pads have an entry in `frames`, so the audio tracks cannot make up the count.
    if (!spinUntil([&] { return plain.streamsWithPictures() >= kMembers; }, kWaitMs)) {
        throw std::runtime_error("the plain subscriber never saw five pictures");
    }
    const double joined = double(join.elapsed());
    const qint64 before = plain.fewestPictures();
    Figures f = measureCall(seconds, [&] {
        // A floor of 10 pictures a second for the slowest member: over 30 s at least 300 of the
        // roughly 900 sent. Without it, a subscriber that decodes little would pass for a cheap
        // one and distort the ratio.
        if (plain.fewestPictures() - before < qint64(seconds) * 10) {
            throw std::runtime_error("the plain subscriber dropped most pictures");
        }
    });
    f.joinToFifthMs = joined;
    peers.send(QStringLiteral("leave ") + session);
    peers.expect("left");
    return f;
}

// ---- alice's client ----

class QuietAlerter final : public MessageAlerter {
public:
    // Finishes at once and plays nothing, so no alert sound adds to the measured CPU.
    QCoro::Task<> alert(bool, bool) override { co_return; }
    void dispose() override { }
    [[nodiscard]] bool isPlaying() const override { return false; }
};

// Alice's engine as the app composes the main window, signed in against the peers' backend.
struct Client {
    // Declared first so that it is destroyed last: the preferences and the database both keep
    // their files in it.
    QTemporaryDir dir;
    std::unique_ptr<CredentialStore> prefs;
    std::unique_ptr<ServiceContainer> container;

    Client(const QString& host)
    {
        // The secrets go to a vault in memory and the settings to the temporary directory, so each
        // run starts from an empty state.
        prefs = std::make_unique<CredentialStore>(CredentialStore::Options {
            dir.filePath(QStringLiteral("prefs.ini")), std::make_shared<MemoryVault>() });
        vt::test::await(prefs->open());
        container = std::make_unique<ServiceContainer>();
        registerServices(*container);
        container->provide<CredentialStore>(prefs.get());
        // These replacements come after registerServices(), whose registrations they override, and
        // before composeMainWindow(), which builds on them.
        container->override<AppConfig>(std::make_unique<AppConfig>(host, QString()));
        container->override<AppDatabase>(std::make_unique<AppDatabase>(dir.path()));
        container->override<MessageAlerter, QuietAlerter>(std::make_unique<QuietAlerter>());
        container->override<AppForeground>(std::make_unique<AppForeground>(true));
        container->provide<MessengerEnd>((new Messenger(container.get()))->app());
        composeMainWindow(*container);

        auto& session = container->get<SessionStore>();
        session.applyLogin(UserInfo::fromJson(QJsonObject { { QStringLiteral("user_id"), kAlice },
                               { QStringLiteral("account"), QStringLiteral("alice") } }),
            QStringLiteral("demo-token-alice"));
        auto& sync = container->get<ChatSyncService>();
        bool caughtUp = false;
        QObject::connect(
            &sync, &ChatSyncService::missedMessagesSynced, &sync, [&caughtUp] { caughtUp = true; });
        sync.start();
        container->get<WsService>().start();
        if (!spinUntil([&] { return caughtUp; }, kWaitMs)) {
            throw std::runtime_error("the client never caught up");
        }
        // Only reached once the missed messages are in, so runClient() joins the call from a
        // client that has finished its start-up sync.
        session.markReady();
    }
    // The container goes first because it was given a plain pointer to `prefs`, which this struct
    // owns.
    ~Client() { container.reset(); }

    [[nodiscard]] GroupCallSessionHost& host() const
    {
        return container->get<GroupCallSessionHost>();
    }
};

// Every member's picture watched until it first arrives: when, since the join.
struct FirstPictures {
    QElapsedTimer join;
    // Keyed by user and not by mid, so a member who sends two videos still counts once towards the
    // five.
    QMap<QString, qint64> firstMs; // by user
    std::map<QString, std::unique_ptr<QVideoSink>> sinks; // by mid
    // Becomes null when the room is destroyed, which turns keepOnly() and release() into no-ops
    // instead of calls on a dead room.
    QPointer<SfuRoom> room;

    void watch(SfuRoom& r)
    {
        room = &r;
        QObject::connect(&r, &SfuRoom::incomingMedia, &r, [this](const SfuIncomingMedia& m) {
            // A track announced again under the same mid keeps its first sink.
            if (m.kind != u"video" || sinks.count(m.mid)) {
                return;
            }
            auto sink = std::make_unique<QVideoSink>();
            QObject::connect(sink.get(), &QVideoSink::videoFrameChanged, sink.get(),
                [this, user = m.userId](const QVideoFrame& frame) {
                    if (frame.isValid() && !firstMs.contains(user)) {
                        firstMs.insert(user, join.elapsed());
                    }
                });
            // The handler is connected before the room gets the sink, so the very first frame is
            // timed. Moving the unique_ptr into the map afterwards does not change the address the
            // room was given.
            room->setVideoSink(m.mid, sink.get());
            sinks.emplace(m.mid, std::move(sink));
        });
    }
    // Only the picture the stage shows keeps its sink, as on the page.
    void keepOnly(const QString& shownMid)
    {
        // Sinks are detached but not destroyed, so pointers into `sinks` stay valid. An empty
        // `shownMid` matches no track and detaches them all.
        for (const auto& [mid, sink] : sinks) {
            if (mid != shownMid && room) {
                room->setVideoSink(mid, nullptr);
            }
        }
    }
    void release()
    {
        if (room) {
            for (const auto& [mid, sink] : sinks) {
                room->setVideoSink(mid, nullptr);
            }
        }
    }
};

Figures runClient(const QString& host, int seconds)
{
    Client client(host);
    GroupCallSessionHost& calls = client.host();
    FirstPictures pictures;
    // Connected before join() is called, so the room is watched from the moment the session exists
    // and the media it announces while joining is not missed.
    QObject::connect(&calls, &GroupCallSessionHost::busyChanged, &calls, [&](bool busy) {
        if (busy && calls.session()) {
            pictures.watch(calls.session()->controller().room());
        }
    });
    pictures.join.start();
    GroupCallSession* session = vt::test::await(calls.join(kGroup, QStringLiteral("产品小组")));
    if (!session) {
        throw std::runtime_error("the client did not join");
    }
    if (!spinUntil(
            [&] { return pictures.firstMs.size() >= kMembers || session->failed(); }, kWaitMs)
        || session->failed()) {
        throw std::runtime_error("the client never saw five pictures");
    }
    double latest = 0;
    // The slowest member decides: first pictures at 400, 650, 900, 700 and 820 ms give 900.
    for (const qint64 ms : std::as_const(pictures.firstMs)) {
        latest = std::max(latest, double(ms));
    }
    const std::optional<SfuIncomingMedia> shown = session->view().screenMedia;
    pictures.keepOnly(shown ? shown->mid : QString());
    qint64 shownPictures = 0;
    // Null when the stage shows no screen or its track has no sink; the picture check after the
    // call is then left out.
    QVideoSink* shownSink
        = shown && pictures.sinks.count(shown->mid) ? pictures.sinks.at(shown->mid).get() : nullptr;
    if (shownSink) {
        // A second handler on the same sink, counting from here on, so pictures that arrived
        // during the join are not included.
        QObject::connect(shownSink, &QVideoSink::videoFrameChanged, shownSink,
            [&shownPictures] { ++shownPictures; });
    }
    Figures f = measureCall(seconds, [&] {
        // The count includes alice, so six must still be there at the end: a call that lost a
        // member would have been cheaper to decode.
        if (session->failed() || session->memberCount() != kMembers + 1) {
            throw std::runtime_error("the client's call did not last");
        }
        if (shownSink && shownPictures < qint64(seconds) * 10) {
            throw std::runtime_error("the shown screen dropped most pictures");
        }
    });
    f.joinToFifthMs = latest;
    // The sinks belong to `pictures`, so the room lets go of them before the call is ended and
    // before they are destroyed.
    pictures.release();
    vt::test::await(calls.end());
    return f;
}

void BM_GroupCall(benchmark::State& state)
{
    const int seconds = callSeconds();
    for (auto _ : state) {
        try {
            PeersProcess peers;
            const QStringList listening = peers.expect("listening");
            // The peers' "listening" line carries the host as its second word and the certificate
            // file as its third. The variable is set before runClient() builds the client that
            // connects to that host.
            qputenv("VANTORELL_CA_FILE", listening.value(2).toUtf8());
            peers.expect("sending");
            // The two runs follow one another and never overlap: CPU is counted for the whole
            // process, so running them together would mix their costs.
            const Figures plain = runPlain(peers, seconds);
            const Figures ours = runClient(listening.value(1), seconds);
            state.counters["plain_cpu_s_per_s"] = plain.cpuPerSecond;
            state.counters["ours_cpu_s_per_s"] = ours.cpuPerSecond;
            // 0.30 CPU seconds per second for the client against 0.25 for the plain subscriber
            // gives 1.2.
            state.counters["ratio"] = ours.cpuPerSecond / plain.cpuPerSecond;
            state.counters["plain_join_to_fifth_ms"] = plain.joinToFifthMs;
            state.counters["ours_join_to_fifth_ms"] = ours.joinToFifthMs;
            state.counters["ours_rss_settled_mb"] = ours.rssSettledMb;
            // A difference, so it can be negative: 210 MiB settled and 212.5 at the end give 2.5.
            state.counters["ours_rss_growth_after_5s_mb"] = ours.rssEndMb - ours.rssSettledMb;
            std::printf("RATIO group call CPU, client / plain subscriber: %.3f (goal <= 1.3); "
                        "join to the fifth member's first picture %.0f ms (plain %.0f ms); "
                        "client memory %.1f MB at 5 s, %+.1f MB over the next %d s (goal: flat)\n",
                ours.cpuPerSecond / plain.cpuPerSecond, ours.joinToFifthMs, plain.joinToFifthMs,
                ours.rssSettledMb, ours.rssEndMb - ours.rssSettledMb, seconds - kSettleMs / 1000);
            std::fflush(stdout);
        } catch (const std::exception& e) {
            // Every failure in the helpers arrives here as an exception. The run is then reported
            // as an error without figures, and unwinding has already shut the peers down.
            state.SkipWithError(e.what());
        }
    }
}
// One iteration is already two complete calls, so the library must not repeat it to steady its
// timing; the results are in the counters.
BENCHMARK(BM_GroupCall)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    // Set before QGuiApplication is constructed, since that is when Qt picks its platform plugin;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The client's microphone is a test tone; what it hears goes nowhere.
    qputenv("VANTORELL_AUDIO_SOURCE", "audiotestsrc");
    qputenv("VANTORELL_AUDIO_SINK", "fakesink");
    qputenv("VANTORELL_UNDER_TEST", "true");
    QGuiApplication app(argc, argv);
    // Sends Qt's standard locations to test directories, so the client does not touch the user's
    // own data.
    QStandardPaths::setTestModeEnabled(true);
    // Has to come before the benchmarks, which create GStreamer elements directly.
    gst_init(nullptr, nullptr);
    // Info lines of every area off: the figure is the call, not the terminal.
    QLoggingCategory::setFilterRules(QStringLiteral("vantorell.*.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
