// The other side of the group-call benchmark, in a process of its own so that its encoders
// never count as the client's: the demo backend with a Janus gateway of its own, and five
// members of group 1 (bob, carol, dave, fern and gina) each publishing a 640 × 480 VP8
// picture at 30 fps ("screen") and an Opus tone ("mic") from plain webrtcbin pipelines.
// It also plays the control plane of the benchmark's plain subscriber, which has no REST
// client. Talks one line at a time:
//   out "listening <host> <ca file>"    the backend is up
//   out "sending <n>"                   n publishers are connected to the gateway
//   in  "plain"  -> out "offer <session> <base64 SDP>"   a receive session on every track
//   in  "answer <session> <base64 SDP>" -> out "started" (or "failed <why>")
//   in  "leave <session>" -> out "left"
//   in  "quit" (or stdin closed) ends the program.
#include "demo_backend.h"
#include "demo_sfu.h"
#include "demo_sfu_janus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTimer>

#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <cstdio>
#include <memory>
#include <vector>

#include <unistd.h>

using namespace vt::test;

namespace {

// Serves both as the room_id of the plane's calls and as the id main looks the group up by, so
// members are added to the same room the publishers join.
const QString kRoom = QStringLiteral("1");
const QString kAlice = QStringLiteral("10001");
// One deadline for all the publishers together, counted from the end of the Peers constructor and
// checked on each tick of advance().
constexpr int kConnectWaitMs = 60'000;

// Stdout carries protocol lines alone; diagnostics go to stderr. Into a pipe stdout is
// block-buffered, so without the flush the reader would wait for a line that still sits in this
// process.
void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// The plane's envelope answered for `user`: its "data", or empty with `error` set.
QJsonObject callSfu(DemoBackend& demo, const QString& operation, const QString& user,
    const QJsonObject& body, QString* error)
{
    // Calls the plane's answer() directly, with no socket between, and returns once it has
    // answered. `error` is written on failure only: a caller that tests it afterwards must pass it
    // in empty.
    RecordedRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/enterprise/sfu/") + operation;
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    DemoCaller caller;
    caller.user = demo.store().findUser(user);
    const ScriptedReply reply = DemoSfu::of(demo)->answer(operation, request, caller);
    const QJsonObject envelope = QJsonDocument::fromJson(reply.body).object();
    // A missing code reads as -1, so a body that is no JSON object counts as a failure too.
    if (envelope.value(u"code").toInt(-1) != 0) {
        *error = envelope.value(u"msg").toString();
        return {};
    }
    return envelope.value(u"data").toObject();
}

// The mid of the first m-line of that kind in a description.
QString midOf(const QString& sdp, const QString& kind)
{
    // Every m-line switches the flag on or off, so an a=mid of another section is passed over: for
    // "video", a leading m=audio section is skipped with its mid. "a=mid:" is six characters, so
    // "a=mid:video0" gives "video0". Without such a section the result is empty.
    bool inKind = false;
    for (const QString& line : sdp.split(QStringLiteral("\r\n"))) {
        if (line.startsWith(u"m=")) {
            inKind = line.startsWith(QStringLiteral("m=") + kind);
        } else if (inKind && line.startsWith(u"a=mid:")) {
            return line.mid(6).trimmed();
        }
    }
    return {};
}

QString textOf(const GstWebRTCSessionDescription* description)
{
    // The text is a fresh allocation, copied into the QString and then released with g_free.
    gchar* text = gst_sdp_message_as_text(description->sdp);
    const QString out = QString::fromUtf8(text);
    g_free(text);
    return out;
}

// The description takes over the message, so the caller frees only the result, with
// gst_webrtc_session_description_free.
GstWebRTCSessionDescription* descriptionOf(GstWebRTCSDPType type, const QString& sdp)
{
    GstSDPMessage* message = nullptr;
    gst_sdp_message_new_from_text(sdp.toUtf8().constData(), &message);
    return gst_webrtc_session_description_new(type, message);
}

// Waits for a promise the element resolves and answers its reply's field, if any.
GstWebRTCSessionDescription* askDescription(GstElement* webrtc, const char* what, const char* field)
{
    // Blocks the calling thread until the reply is in. That does not deadlock, because webrtcbin
    // does its work on a thread of its own.
    GstPromise* promise = gst_promise_new();
    g_signal_emit_by_name(webrtc, what, nullptr, promise);
    gst_promise_wait(promise);
    GstWebRTCSessionDescription* description = nullptr;
    if (const GstStructure* reply = gst_promise_get_reply(promise)) {
        // Copies the description out, so it outlives the promise and belongs to the caller.
        // Without the field, as in an error reply, it stays null.
        gst_structure_get(reply, field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr);
    }
    gst_promise_unref(promise);
    return description;
}

// Sets a description; the element's complaint, or "".
QString applyDescription(GstElement* webrtc, const char* what, GstWebRTCSessionDescription* d)
{
    // Blocks like askDescription. The description stays the caller's, who frees it after the call.
    GstPromise* promise = gst_promise_new();
    g_signal_emit_by_name(webrtc, what, d, promise);
    gst_promise_wait(promise);
    QString complaint;
    // The reply belongs to the promise and has to be read before the unref below. Success shows as
    // no reply or one without an "error" field.
    const GstStructure* reply = gst_promise_get_reply(promise);
    if (reply && gst_structure_has_field(reply, "error")) {
        GError* error = nullptr;
        gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
        complaint = QString::fromUtf8(error ? error->message : "refused");
        g_clear_error(&error);
    }
    gst_promise_unref(promise);
    return complaint;
}

// One member's publisher: a moving picture and a tone, each of its own pitch.
struct Publisher {
    QString user;
    // Empty until publish() has joined the room; Peers::command names this member's tracks to the
    // subscriber by it.
    QString sessionId;
    GstElement* pipeline = nullptr;
    // Borrowed from the pipeline and valid as long as it. It stays null when the pipeline could
    // not be built, which is what advance() tests.
    GstElement* webrtc = nullptr;
    // The two flags let advance() take each step once: offer() when neither is set, publish() when
    // only this one is.
    bool offering = false; // the local offer is set
    bool offered = false; // and went to the gateway

    Publisher(QString userId, int index)
        : user(std::move(userId))
    {
        // The index tells the members apart: index 0 scrolls at 2 with a 330 Hz tone, index 4 at 6
        // with 770 Hz. At 30 fps, keyframe-max-dist=60 means a key frame at least every two
        // seconds, which bounds how long a late subscriber waits for a picture. The payload
        // numbers in the caps must equal the payloaders' pt. The (string) cast keeps
        // encoding-params from being read as an integer.
        const QString line = QStringLiteral(
            "webrtcbin name=w bundle-policy=max-bundle "
            "videotestsrc is-live=true pattern=smpte horizontal-speed=%1 "
            "! video/x-raw,width=640,height=480,framerate=30/1 ! videoconvert "
            "! vp8enc deadline=1 target-bitrate=800000 keyframe-max-dist=60 cpu-used=8 "
            "error-resilient=default ! rtpvp8pay pt=96 "
            "! application/x-rtp,media=video,encoding-name=VP8,clock-rate=90000,payload=96 "
            "! w. "
            "audiotestsrc is-live=true wave=sine freq=%2 volume=0.3 ! audioconvert "
            "! audioresample ! opusenc ! rtpopuspay pt=111 "
            "! application/x-rtp,media=audio,encoding-name=OPUS,clock-rate=48000,"
            "encoding-params=(string)2,payload=111 ! w.")
                                 .arg(2 + index)
                                 .arg(330 + 110 * index);
        GError* error = nullptr;
        pipeline = gst_parse_launch(line.toUtf8().constData(), &error);
        if (!pipeline) {
            g_clear_error(&error);
            return;
        }
        webrtc = gst_bin_get_by_name(GST_BIN(pipeline), "w");
        gst_object_unref(webrtc); // the pipeline holds it
        // Starts the encoders at once; the caps that encoding() looks for appear some time later,
        // on the streaming threads.
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
    }
    ~Publisher()
    {
        if (pipeline) {
            // An element must be in the NULL state before its last reference goes; the change also
            // stops the streaming threads.
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
        }
    }
    Publisher(const Publisher&) = delete;
    Publisher& operator=(const Publisher&) = delete;

    // Both encoders have sent their first caps: the offer names each stream's SSRC, by which
    // the gateway tells the bundled streams apart.
    [[nodiscard]] bool encoding() const
    {
        // Counts the sink pads whose current caps carry an ssrc. The pipeline links two, one for
        // video and one for audio, so 2 means both are ready.
        int ready = 0;
        GstIterator* pads = gst_element_iterate_sink_pads(webrtc);
        GValue item = G_VALUE_INIT;
        // Anything but OK ends the walk, also a resync because the pads changed meanwhile. The
        // count then falls short and the next tick asks again.
        while (gst_iterator_next(pads, &item) == GST_ITERATOR_OK) {
            GstPad* pad = GST_PAD(g_value_get_object(&item));
            if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
                ready += gst_structure_has_field(gst_caps_get_structure(caps, 0), "ssrc") ? 1 : 0;
                gst_caps_unref(caps);
            }
            // Drops the reference to the pad before the value is used for the next one.
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(pads);
        return ready == 2;
    }
    void offer()
    {
        // Set before the work, so a failed offer is not tried again on each tick; such a publisher
        // shows up as missing when the deadline passes.
        offering = true;
        GstWebRTCSessionDescription* offer = askDescription(webrtc, "create-offer", "offer");
        if (offer) {
            // Setting the local description is what starts ICE gathering, whose end gathered()
            // looks for.
            applyDescription(webrtc, "set-local-description", offer);
            gst_webrtc_session_description_free(offer);
        }
    }
    // The SDP goes to the gateway once and no candidates follow it, so it must not leave before
    // gathering is complete.
    [[nodiscard]] bool gathered() const
    {
        GstWebRTCICEGatheringState state = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
        g_object_get(webrtc, "ice-gathering-state", &state, nullptr);
        return state == GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE;
    }
    [[nodiscard]] bool connected() const
    {
        GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
        g_object_get(webrtc, "connection-state", &state, nullptr);
        return state == GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED;
    }

    // Joins the room and publishes both tracks with the gathered offer; false with `error`.
    bool publish(DemoBackend& demo, QString* error)
    {
        // Set first, so there is one attempt only; advance() ends the program when it fails.
        offered = true;
        sessionId = callSfu(demo, QStringLiteral("session"), user,
            { { QStringLiteral("room_id"), kRoom },
                { QStringLiteral("purpose"), QStringLiteral("publish") } },
            error)
                        .value(u"session_id")
                        .toString();
        if (sessionId.isEmpty()) {
            return false;
        }
        GstWebRTCSessionDescription* local = nullptr;
        // Read anew instead of keeping the one from offer(), because webrtcbin has since added the
        // gathered candidates to it. The property hands out a copy, freed once its text is taken.
        g_object_get(webrtc, "local-description", &local, nullptr);
        if (!local) {
            *error = QStringLiteral("no local description");
            return false;
        }
        const QString sdp = textOf(local);
        gst_webrtc_session_description_free(local);
        // The mids come from the same SDP that is sent, and tie each track name to its m-line.
        // Subscribers ask for the tracks by these names, so they must match the ones in
        // Peers::command.
        const QJsonObject data = callSfu(demo, QStringLiteral("publish"), user,
            { { QStringLiteral("session_id"), sessionId }, { QStringLiteral("sdp_offer"), sdp },
                { QStringLiteral("tracks"),
                    QJsonArray {
                        QJsonObject { { QStringLiteral("track_name"), QStringLiteral("screen") },
                            { QStringLiteral("mid"), midOf(sdp, QStringLiteral("video")) } },
                        QJsonObject { { QStringLiteral("track_name"), QStringLiteral("mic") },
                            { QStringLiteral("mid"), midOf(sdp, QStringLiteral("audio")) } } } } },
            error);
        const QString answer = data.value(u"sdp").toObject().value(u"answer").toString();
        if (answer.isEmpty()) {
            // The call can succeed and still bring no answer; the reason is then given here, so
            // that the failure line is not blank.
            if (error->isEmpty()) {
                *error = QStringLiteral("no answer");
            }
            return false;
        }
        GstWebRTCSessionDescription* remote = descriptionOf(GST_WEBRTC_SDP_TYPE_ANSWER, answer);
        *error = applyDescription(webrtc, "set-remote-description", remote);
        gst_webrtc_session_description_free(remote);
        return error->isEmpty();
    }
};

// Drives the publishers and serves the subscriber's commands. Timers and commands all run on the
// event loop's thread, so the state needs no lock, but a blocking call in one holds up the others.
class Peers : public QObject {
public:
    explicit Peers(DemoBackend& demo)
        : m_demo(demo)
    {
        // The position in this list is the index that picks each publisher's speed and pitch. Main
        // must have added gina to the store before, as the users found are used unchecked.
        const QStringList users { QStringLiteral("10002"), QStringLiteral("10003"),
            QStringLiteral("10004"), QStringLiteral("10005"), QStringLiteral("gina") };
        for (int i = 0; i < users.size(); ++i) {
            const DemoUser* user = m_demo.store().findUser(users.at(i));
            // Building a publisher already starts its pipeline. Publisher can be neither copied
            // nor moved, hence the pointers.
            m_publishers.push_back(std::make_unique<Publisher>(user->id, i));
        }
        // Polling keeps each step on this thread, whereas webrtcbin would notify from its own.
        m_progress.start(50);
        connect(&m_progress, &QTimer::timeout, this, &Peers::advance);
        m_heartbeat.start(20'000);
        connect(&m_heartbeat, &QTimer::timeout, this, [this] {
            QString error;
            // Beats for each member from the start, published or not, and ignores the outcome.
            // Alice is included only while a plain session is held.
            for (const auto& p : m_publishers) {
                callSfu(m_demo, QStringLiteral("heartbeat"), p->user,
                    { { QStringLiteral("room_id"), kRoom } }, &error);
            }
            if (!m_plainSession.isEmpty()) {
                callSfu(m_demo, QStringLiteral("heartbeat"), kAlice,
                    { { QStringLiteral("room_id"), kRoom } }, &error);
            }
        });
        // Started last, so the time spent building the pipelines does not count against the wait.
        m_started.start();
    }

    // Takes one line already split at spaces. Each command except "quit" is answered with exactly
    // one line, which lets the other side pair replies with commands.
    void command(const QStringList& words)
    {
        QString error;
        if (words.value(0) == u"plain") {
            const QString session = callSfu(m_demo, QStringLiteral("session"), kAlice,
                { { QStringLiteral("room_id"), kRoom },
                    { QStringLiteral("purpose"), QStringLiteral("receive") } },
                &error)
                                        .value(u"session_id")
                                        .toString();
            QJsonArray tracks;
            // The session ids are filled in by publish(), so "plain" belongs after the "sending"
            // line. Five publishers with two names each give ten tracks.
            for (const auto& p : m_publishers) {
                for (const char* name : { "screen", "mic" }) {
                    tracks.append(QJsonObject { { QStringLiteral("session_id"), p->sessionId },
                        { QStringLiteral("track_name"), QString::fromLatin1(name) } });
                }
            }
            // Without a session the subscribe is skipped, and `error` still holds the reason from
            // the first call.
            const QJsonObject data = session.isEmpty()
                ? QJsonObject()
                : callSfu(m_demo, QStringLiteral("subscribe"), kAlice,
                    { { QStringLiteral("session_id"), session },
                        { QStringLiteral("tracks"), tracks } },
                    &error);
            const QString offer = data.value(u"sdp").toObject().value(u"offer").toString();
            if (offer.isEmpty()) {
                say(QStringLiteral("failed ") + error);
                return;
            }
            // Kept only once there is an offer to hand out; from here on the heartbeat covers
            // Alice too.
            m_plainSession = session;
            // Base64 turns the many-lined SDP into one word without spaces or line breaks, which
            // the line protocol needs.
            say(QStringLiteral("offer %1 %2")
                    .arg(session, QString::fromLatin1(offer.toUtf8().toBase64())));
        } else if (words.value(0) == u"answer" && words.size() == 3) {
            const QString answer
                = QString::fromUtf8(QByteArray::fromBase64(words.at(2).toLatin1()));
            const QJsonObject data = callSfu(m_demo, QStringLiteral("renegotiate"), kAlice,
                { { QStringLiteral("session_id"), words.at(1) },
                    { QStringLiteral("sdp_answer"), answer } },
                &error);
            say(error.isEmpty() ? QStringLiteral("started") : QStringLiteral("failed ") + error);
        } else if (words.value(0) == u"leave" && words.size() == 2) {
            // The reply is "left" whatever the plane says, and Alice's heartbeats stop in either
            // case.
            callSfu(m_demo, QStringLiteral("leave"), kAlice,
                { { QStringLiteral("room_id"), kRoom },
                    { QStringLiteral("session_ids"), QJsonArray { words.at(1) } },
                    { QStringLiteral("closing"), true } },
                &error);
            m_plainSession.clear();
            say(QStringLiteral("left"));
        } else if (words.value(0) == u"quit") {
            QCoreApplication::quit();
        } else {
            say(QStringLiteral("unknown command"));
        }
    }

private:
    // Publishes each member once its candidates are gathered, and tells when all send.
    void advance()
    {
        // Counted afresh on each tick, so a publisher that has lost its connection again is not
        // included.
        int sending = 0;
        for (const auto& p : m_publishers) {
            if (!p->webrtc) {
                say(QStringLiteral("failed no pipeline for ") + p->user);
                QCoreApplication::exit(1);
                return;
            }
            // A publisher goes through its steps independently of the others, so a slow one does
            // not delay the rest.
            if (!p->offering && p->encoding()) {
                p->offer();
            }
            if (p->offering && !p->offered && p->gathered()) {
                QString error;
                if (!p->publish(m_demo, &error)) {
                    say(QStringLiteral("failed ") + p->user + QStringLiteral(": ") + error);
                    QCoreApplication::exit(1);
                    return;
                }
            }
            sending += p->offered && p->connected() ? 1 : 0;
        }
        // Stopping the timer makes this line come once; later changes of connection are not
        // reported.
        if (sending == int(m_publishers.size())) {
            m_progress.stop();
            say(QStringLiteral("sending %1").arg(sending));
        } else if (m_started.hasExpired(kConnectWaitMs)) {
            // Unlike a failed publish, the deadline leaves the program running and taking commands
            // until it is told to quit or stdin closes.
            m_progress.stop();
            say(QStringLiteral("failed only %1 publishers connected").arg(sending));
        }
    }

    // Not owned; main declares the backend before the peers, so it outlives them.
    DemoBackend& m_demo;
    std::vector<std::unique_ptr<Publisher>> m_publishers;
    QTimer m_progress;
    QTimer m_heartbeat;
    QElapsedTimer m_started;
    // The receive session handed out by "plain", empty when there is none.
    QString m_plainSession;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Has to come before any other GStreamer call, the first of which is made while Peers is
    // built.
    gst_init(nullptr, nullptr);
    if (!JanusProcess::installed()) {
        std::fprintf(stderr, "group_call_peers: janus is not installed\n");
        // The customary exit status for a skipped test, distinct from the 1 of a real failure.
        return 77;
    }
    DemoBackend demo;
    QString error;
    if (!demo.loadDefaultSeed(&error)) {
        std::fprintf(stderr, "group_call_peers: bad seed: %s\n", qPrintable(error));
        return 1;
    }
    // Group 1 with six members: alice, bob and carol of the seed, dave, fern and gina.
    DemoUser& gina = demo.store().addUser(
        QStringLiteral("gina"), QStringLiteral("吴佳"), QStringLiteral("gina-demo-6"));
    DemoGroup* group = demo.store().group(kRoom);
    for (const QString& id : { QStringLiteral("10004"), QStringLiteral("10005"), gina.id }) {
        // Added only when absent, so a seed that already lists one of them yields no duplicate
        // member.
        if (!group->member(id)) {
            group->members.append({ id, 3, 0, 0 });
        }
    }
    if (!demo.start()) {
        std::fprintf(stderr, "group_call_peers: the backend does not start\n");
        return 1;
    }
    // Alice's websocket is bound as soon as it opens, as her sign-in would bind it.
    QObject::connect(&demo.loopback(), &LoopbackBackend::clientConnected, &demo,
        [&demo](int connection) { demo.bind(connection, kAlice); });
    JanusProcess janus;
    if (!janus.start(&error)) {
        std::fprintf(stderr, "group_call_peers: Janus does not start: %s\n", qPrintable(error));
        return 1;
    }
    // The gateway's address is set before the peers exist and before "listening" is said, so
    // neither a publisher nor the client can ask for a session too early.
    DemoSfu::of(demo)->setJanusUrl(janus.url());
    say(QStringLiteral("listening %1 %2").arg(demo.loopback().host(), demo.loopback().caFile()));

    // Declared after the backend and the gateway and so destroyed before them: the pipelines stop
    // while both are still there.
    Peers peers(demo);
    auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
    // Holds an unfinished line between reads, since a long base64 answer can arrive in pieces.
    QByteArray pending;
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier, &pending, &peers] {
        char buffer[65536];
        // One read for each activation is enough: the notifier fires again while bytes are left.
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            // A closed stdin stays readable, so the notifier would fire without end until the loop
            // quits.
            notifier->setEnabled(false);
            QCoreApplication::quit(); // the benchmark went
            return;
        }
        pending.append(buffer, got);
        qsizetype end = 0;
        // One read can bring several lines or part of one: "plain\nans" runs "plain" and keeps
        // "ans" for the next read.
        while ((end = pending.indexOf('\n')) >= 0) {
            const QStringList words
                = QString::fromUtf8(pending.left(end)).split(u' ', Qt::SkipEmptyParts);
            pending.remove(0, end + 1);
            if (!words.isEmpty()) {
                peers.command(words);
            }
        }
    });
    return QCoreApplication::exec();
}
