/*
 * Plays users in group calls from inside the backend process, sending their control requests
 * straight to the SFU plane's answer() instead of over HTTP. Joining opens a publish session,
 * builds a WebRTC connection where a Janus gateway and the module are available, and publishes the
 * offer once candidates are gathered; the answer then lets the tone flow. Two timers serve the
 * joined bots, one for heartbeats and one for pausing voices in turn. The map of bots and the
 * ordered list of user ids must hold the same users, since several loops look up one from the
 * other without a check. Asynchronous callbacks hold weak references, so a bot may leave while its
 * negotiation is still running.
 */
#include "demo_sfu_bots.h"

#include "core/audio/sfu_rtc_backend.h"
#include "demo_backend.h"
#include "demo_sfu.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLibrary>
#include <QTimer>

namespace vt::test {

namespace {

// The bots' voices: a pitch and a loudness each, in joining order.
struct Voice {
    int frequency;
    double volume;
};
constexpr Voice kVoices[]
    = { { 440, 0.6 }, { 660, 0.25 }, { 330, 0.4 }, { 550, 0.15 }, { 880, 0.5 } };
// Longest wait for candidates, counted from the moment the local offer is set.
constexpr int kGatherMs = 5000;
const QString kScreenPicture
    = QStringLiteral("videotestsrc is-live=true pattern=smpte horizontal-speed=2");
// One picture an hour: a screen that stands still.
const QString kStillPicture
    = QStringLiteral("videotestsrc is-live=true pattern=smpte ! video/x-raw,framerate=1/3600");

// The group calls' side of the calls' WebRTC module beside the program, or where the build
// put it; none when it does not load.
av::SfuRtcBackend* sfuModule()
{
    // The static initialiser runs once per process, so a failed load is remembered too: the
    // warning appears once and later bots get null without another search.
    static av::SfuRtcBackend* const backend = []() -> av::SfuRtcBackend* {
        for (const QString& dir :
            { QCoreApplication::applicationDirPath(), QStringLiteral(VT_RTC_MODULE_DIR) }) {
            // Letting this QLibrary go out of scope does not unload the module, so the entry point
            // and the backend it returns stay usable. A library that loads but lacks the symbol
            // sends the search on to the next directory.
            QLibrary library(dir + u'/' + QLatin1StringView(av::kRtcModule));
            if (!library.load()) {
                continue;
            }
            using Entry = av::SfuRtcBackend* (*)();
            if (auto entry = reinterpret_cast<Entry>(library.resolve(av::kSfuEntry))) {
                return entry();
            }
        }
        qWarning("demo bots: the WebRTC module does not load; members without media");
        return nullptr;
    }();
    return backend;
}

// Both spellings lead to the same room: "group-12" and "12" give "12".
QString roomOfGroup(const QString& group)
{
    const QString id = group.trimmed();
    return id.startsWith(u"group-") ? id.mid(6) : id;
}

} // namespace

// The map holds the owning shared pointer and callbacks take weak ones. With media, the flags
// advance in order: `offered` when the request is about to go out, `answered` when the remote
// description is applied, `sending` while the connection also stands.
struct DemoSfuBots::Bot {
    QString userId;
    QString roomId;
    QString sessionId;
    QString trackId;
    QString screenTrackId; // "" until the bot shares
    // Kept so that holdScreen() can bring the moving picture back after a still one.
    QString screenLaunch;
    int voice = 0;
    std::unique_ptr<av::SfuRtcConnection> pc;
    bool offered = false; // the offer went to the SFU
    bool answered = false; // the SFU's answer is set
    bool sending = false; // answered and connected
};

// Being a child of the backend is what lets of() find this object. The timers are only configured
// here; join() starts them.
DemoSfuBots::DemoSfuBots(DemoBackend& demo, DemoSfu& sfu)
    : QObject(&demo)
    , m_demo(demo)
    , m_sfu(&sfu)
    , m_heartbeat(new QTimer(this))
    , m_turns(new QTimer(this))
{
    m_heartbeat->setInterval(kHeartbeatMs);
    connect(m_heartbeat, &QTimer::timeout, this, [this] {
        // Beats go out every 20 s against a default expiry of 60 s, so one lost beat does not cost
        // a member its place. Failures are dropped, as the next beat tries again.
        for (const QString& user : std::as_const(m_order)) {
            QString error;
            [[maybe_unused]] const QJsonObject beat = call(QStringLiteral("heartbeat"), user,
                { { QStringLiteral("room_id"), m_bots.value(user)->roomId } }, &error);
        }
    });
    m_turns->setInterval(kTurnMs);
    connect(m_turns, &QTimer::timeout, this, &DemoSfuBots::takeTurn);
}

DemoSfuBots::~DemoSfuBots()
{
    // The backend's own state is gone by now (its children go last): the pipelines end
    // here, the gateway's sessions with the SFU plane.
    m_order.clear();
    // Unlike leave(), this sends no request to the SFU plane. Callbacks still pending find their
    // weak pointers empty and return.
    m_bots.clear();
}

DemoSfuBots* DemoSfuBots::of(DemoBackend& demo)
{
    return demo.findChild<DemoSfuBots*>(QString(), Qt::FindDirectChildrenOnly);
}

// Runs one SFU operation synchronously as the given user and returns the "data" object of the
// reply. `error` must not be null; it is written on failure only, so callers start with an empty
// string.
QJsonObject DemoSfuBots::call(
    const QString& operation, const QString& userId, const QJsonObject& body, QString* error) const
{
    // The plane is held through a QPointer, which turns null once that object is destroyed.
    if (!m_sfu) {
        *error = QStringLiteral("no SFU");
        return {};
    }
    RecordedRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/enterprise/sfu/") + operation;
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    DemoCaller caller;
    caller.user = m_demo.store().findUser(userId);
    const ScriptedReply reply = m_sfu->answer(operation, request, caller);
    const QJsonObject envelope = QJsonDocument::fromJson(reply.body).object();
    // A body that is not JSON or has no numeric code counts as a failure, because toInt falls back
    // to -1.
    if (envelope.value(u"code").toInt(-1) != 0) {
        *error = envelope.value(u"msg").toString();
        return {};
    }
    return envelope.value(u"data").toObject();
}

// Works in two passes: the first checks the names and collects ids, the second starts bots. A bad
// name therefore returns before anything has changed.
QString DemoSfuBots::join(const QStringList& users, const QString& group)
{
    const QString roomId = roomOfGroup(group);
    const DemoGroup* found = m_demo.store().group(roomId);
    if (!found) {
        return QStringLiteral("no such group: ") + group;
    }
    QStringList ids;
    for (const QString& name : users) {
        const DemoUser* user = m_demo.store().findUser(name);
        if (!user) {
            return QStringLiteral("no such user: ") + name;
        }
        if (!found->member(user->id)) {
            return name + QStringLiteral(" is not in ") + group;
        }
        // Bots are keyed by user id alone, so a user can be played in one call at a time, whatever
        // the group.
        if (m_bots.contains(user->id)) {
            return name + QStringLiteral(" is in a call already");
        }
        // An id and an account of the same user, or a repeated name, count as one bot.
        if (!ids.contains(user->id)) {
            ids.append(user->id);
        }
    }
    for (const QString& id : std::as_const(ids)) {
        auto bot = std::make_shared<Bot>();
        bot->userId = id;
        bot->roomId = roomId;
        // The list's size before the append picks the voice: the first bot gets index 0 (440 Hz),
        // and with five already joined the sixth gets 5 % 5 = 0, the same voice again.
        bot->voice = int(m_order.size() % std::size(kVoices));
        // Has to precede start(), which reaches publish() and the weak pointer through a lookup in
        // this map.
        m_bots.insert(id, bot);
        m_order.append(id);
        start(*bot);
    }
    if (!m_order.isEmpty()) {
        m_heartbeat->start();
        m_turns->start();
    }
    // Counts the users accepted. Negotiation continues afterwards, and its problems show up as
    // warnings rather than in this answer.
    return QStringLiteral("joining %1").arg(ids.size());
}

// Opens the publish session, then either publishes at once without a description or begins the
// chain of addSendOnly, createOffer, setLocalDescription, gathering and offer(). A bot that stops
// partway stays in the map and keeps getting heartbeats, but sends nothing.
void DemoSfuBots::start(Bot& bot)
{
    QString error;
    bot.sessionId = call(QStringLiteral("session"), bot.userId,
        { { QStringLiteral("room_id"), bot.roomId },
            { QStringLiteral("purpose"), QStringLiteral("publish") } },
        &error)
                        .value(u"session_id")
                        .toString();
    if (bot.sessionId.isEmpty()) {
        qWarning("demo bots: %s cannot join: %s", qPrintable(bot.userId), qPrintable(error));
        return;
    }
    // The module is not even looked for without a gateway, since there would be nobody to answer
    // an offer.
    av::SfuRtcBackend* module = m_sfu && m_sfu->hasJanus() ? sfuModule() : nullptr;
    if (!module) {
        publish(bot.userId, QString(), QStringLiteral("mic"), QStringLiteral("0"));
        return;
    }
    av::RtcConfig config; // host candidates only: the gateway runs beside us
    bot.pc = module->createSfuConnection(config, error);
    if (!bot.pc) {
        qWarning("demo bots: no connection for %s: %s", qPrintable(bot.userId), qPrintable(error));
        return;
    }
    const QPointer<DemoSfuBots> self(this);
    const QString user = bot.userId;
    av::SfuRtcConnection::Listener listener;
    // The listener is handed to the bot's own connection, so it carries the user id and looks the
    // bot up; a shared pointer here could keep the bot alive through itself.
    listener.gathering = [self, user](bool complete) {
        if (self && complete) {
            self->offer(user);
        }
    };
    // The gateway forwards a feed once its connection stands.
    listener.state = [self, user](av::SfuRtcConnection::State state) {
        const std::shared_ptr<Bot> b = self ? self->m_bots.value(user) : nullptr;
        // Changes before the answer are ignored here; publish() reads the current state once the
        // answer applies, so an early Connected is not lost.
        if (b && b->answered) {
            const bool was = b->sending;
            b->sending = state == av::SfuRtcConnection::State::Connected;
            // A bot that drops out takes no turns: the others stop pausing for it.
            if (was && !b->sending) {
                qWarning("demo bots: %s lost the gateway (state %d)", qPrintable(user), int(state));
            }
        }
    };
    bot.pc->setListener(std::move(listener));
    const Voice voice = kVoices[bot.voice];
    // Set before the track is added because offer() finds the microphone's mid by comparing sender
    // track ids with this one.
    bot.trackId = QStringLiteral("bot-mic-") + user;
    const av::SfuSource tone { bot.trackId, QStringLiteral("audio"),
        QStringLiteral("audiotestsrc is-live=true wave=sine freq=%1 volume=%2")
            .arg(voice.frequency)
            .arg(voice.volume),
        true };
    if (bot.pc->addSendOnly(tone, &error) < 0) {
        qWarning("demo bots: no tone for %s: %s", qPrintable(user), qPrintable(error));
        return;
    }
    std::weak_ptr<Bot> weak = m_bots.value(user);
    bot.pc->createOffer([self, weak](const QString& sdp, const QString& error) {
        auto b = weak.lock();
        if (!self || !b || !b->pc || !error.isEmpty()) {
            return;
        }
        b->pc->setLocalDescription(
            QStringLiteral("offer"), sdp, [self, weak](const QString& error) {
                auto b = weak.lock();
                if (!self || !b || !error.isEmpty()) {
                    return;
                }
                // Candidates ride in the offer; a gathering that never ends sends what it has.
                QTimer::singleShot(
                    kGatherMs, self, [self, user = b->userId] { self->offer(user); });
            });
    });
}

// Reached from the gathering callback and from the timer, whichever comes first. The description
// is read from the connection at this point, not taken from createOffer, so that it includes the
// candidates found so far.
void DemoSfuBots::offer(const QString& userId)
{
    const std::shared_ptr<Bot> bot = m_bots.value(userId);
    if (!bot || !bot->pc || bot->offered) {
        return;
    }
    const QString sdp = bot->pc->localDescription();
    if (sdp.isEmpty()) {
        return; // the description is not set yet; the timer comes back
    }
    QString error;
    QString mid;
    for (const av::RtcTransceiver& t : bot->pc->transceivers(&error)) {
        if (t.senderTrackId == bot->trackId) {
            mid = t.mid;
        }
    }
    // Set before publishing, so a second trigger cannot send the offer again.
    bot->offered = true;
    publish(userId, sdp, QStringLiteral("mic"), mid.isEmpty() ? QStringLiteral("0") : mid);
}

// Adds a video track to the bot's existing connection and renegotiates it. "sharing" means the
// track was added; the new offer and its answer follow asynchronously.
QString DemoSfuBots::share(const QString& user, const QString& group, const QString& launch)
{
    const DemoUser* found = m_demo.store().findUser(user);
    const std::shared_ptr<Bot> bot = found ? m_bots.value(found->id) : nullptr;
    if (!bot || bot->roomId != roomOfGroup(group)) {
        return user + QStringLiteral(" is not in the call of ") + group;
    }
    // The first exchange has to be complete before another offer can start on the same connection.
    if (!bot->pc || !bot->answered) {
        return user + QStringLiteral(" sends no media");
    }
    if (!bot->screenTrackId.isEmpty()) {
        return user + QStringLiteral(" shares already");
    }
    QString error;
    const QString trackId = QStringLiteral("bot-screen-") + bot->userId;
    const av::SfuSource picture { trackId, QStringLiteral("video"),
        launch.isEmpty() ? kScreenPicture : launch, true };
    if (bot->pc->addSendOnly(picture, &error) < 0) {
        return QStringLiteral("no picture: ") + error;
    }
    // Recorded after the track was accepted, so a launch text that fails leaves the bot free to
    // try another.
    bot->screenTrackId = trackId;
    bot->screenLaunch = picture.launch;
    // The connection stands: the new offer goes as soon as it is set, with the candidates of
    // the bundle it already has.
    const QPointer<DemoSfuBots> self(this);
    std::weak_ptr<Bot> weak = bot;
    bot->pc->createOffer([self, weak](const QString& sdp, const QString& error) {
        auto b = weak.lock();
        if (!self || !b || !b->pc || !error.isEmpty()) {
            return;
        }
        b->pc->setLocalDescription(QStringLiteral("offer"), sdp, [self, weak](const QString& e) {
            auto b = weak.lock();
            if (self && b && e.isEmpty()) {
                self->offerScreen(b->userId);
            }
        });
    });
    return QStringLiteral("sharing");
}

// Swaps the source behind the existing track and keeps its mid, so no new offer goes to the SFU.
bool DemoSfuBots::holdScreen(const QString& user, bool still)
{
    const DemoUser* found = m_demo.store().findUser(user);
    const std::shared_ptr<Bot> bot = found ? m_bots.value(found->id) : nullptr;
    if (!bot || !bot->pc || bot->screenTrackId.isEmpty()) {
        return false;
    }
    QString error;
    for (const av::RtcTransceiver& t : bot->pc->transceivers(&error)) {
        if (t.senderTrackId == bot->screenTrackId && !t.mid.isEmpty()) {
            const av::SfuSource picture { bot->screenTrackId, QStringLiteral("video"),
                still ? kStillPicture : bot->screenLaunch, true };
            // replaceSource returns an error text; an empty one means success.
            return bot->pc->replaceSource(t.mid, picture).isEmpty();
        }
    }
    return false;
}

void DemoSfuBots::offerScreen(const QString& userId)
{
    const std::shared_ptr<Bot> bot = m_bots.value(userId);
    if (!bot || !bot->pc) {
        return;
    }
    QString error;
    QString mid;
    for (const av::RtcTransceiver& t : bot->pc->transceivers(&error)) {
        if (t.senderTrackId == bot->screenTrackId) {
            mid = t.mid;
        }
    }
    const QString sdp = bot->pc->localDescription();
    // There is no fallback to "0" as there is for the microphone: on this shared connection that
    // mid could name the audio track.
    if (mid.isEmpty() || sdp.isEmpty()) {
        qWarning("demo bots: %s's screen has no place in the offer", qPrintable(userId));
        return;
    }
    publish(userId, sdp, QStringLiteral("screen"), mid);
}

// Last step for both tracks: sends the publish request and applies the gateway's answer. The
// request lists just the track being added, so sharing a screen does not name "mic" again.
void DemoSfuBots::publish(
    const QString& userId, const QString& sdp, const QString& trackName, const QString& mid)
{
    const std::shared_ptr<Bot> bot = m_bots.value(userId);
    if (!bot) {
        return;
    }
    QJsonObject body { { QStringLiteral("session_id"), bot->sessionId },
        { QStringLiteral("tracks"),
            QJsonArray { QJsonObject {
                { QStringLiteral("track_name"), trackName }, { QStringLiteral("mid"), mid } } } } };
    // Without a media connection the key is left out, and the track exists in the room's state
    // alone.
    if (!sdp.isEmpty()) {
        body.insert(QStringLiteral("sdp_offer"), sdp);
    }
    QString error;
    const QJsonObject data = call(QStringLiteral("publish"), userId, body, &error);
    const QString answer = data.value(u"sdp").toObject().value(u"answer").toString();
    if (data.isEmpty()) {
        qWarning("demo bots: %s cannot publish: %s", qPrintable(userId), qPrintable(error));
        return;
    }
    // With no answer to apply, `answered` keeps its value; a bot without media thus takes no turns
    // and cannot share.
    if (!bot->pc || answer.isEmpty()) {
        return;
    }
    std::weak_ptr<Bot> weak = bot;
    bot->pc->setRemoteDescription(QStringLiteral("answer"), answer, [weak](const QString& error) {
        if (auto b = weak.lock(); b && error.isEmpty()) {
            b->answered = true;
            // The connection may have come up before the answer was marked as applied, and the
            // listener skipped that event, so the state is read here.
            b->sending = b->pc->state() == av::SfuRtcConnection::State::Connected;
        } else if (!error.isEmpty()) {
            qWarning("demo bots: the answer does not apply: %s", qPrintable(error));
        }
    });
}

// One counter serves the rooms together, and the remainder picks who pauses: at turn 4 with three
// senders, 4 % 3 = 1 silences the second. Bots that are not connected are left out, so no turn is
// spent on them.
void DemoSfuBots::takeTurn()
{
    ++m_turn;
    QHash<QString, QStringList> byRoom;
    for (const QString& user : std::as_const(m_order)) {
        const std::shared_ptr<Bot>& bot = m_bots[user];
        if (bot->pc && bot->sending) {
            byRoom[bot->roomId].append(user);
        }
    }
    // With two or more in a room, one of them pauses in turn.
    for (const QStringList& users : std::as_const(byRoom)) {
        for (qsizetype i = 0; i < users.size(); ++i) {
            const Bot& bot = *m_bots[users.at(i)];
            const bool quiet = users.size() > 1 && i == m_turn % users.size();
            // Set for each sender on each turn, which also wakes the one that paused before,
            // including a bot now left alone in its room.
            bot.pc->setSourceEnabled(bot.trackId, !quiet);
        }
    }
}

bool DemoSfuBots::leave(const QString& user)
{
    const DemoUser* found = m_demo.store().findUser(user);
    // Taking the bot out of the map first makes later lookups by user id miss it, while this local
    // pointer keeps it alive until the function ends.
    const std::shared_ptr<Bot> bot = found ? m_bots.take(found->id) : nullptr;
    if (!bot) {
        return false;
    }
    m_order.removeAll(bot->userId);
    if (!bot->sessionId.isEmpty()) {
        QString error;
        // The result is ignored: the bot is removed here even if the plane refuses the request.
        [[maybe_unused]] const QJsonObject left = call(QStringLiteral("leave"), bot->userId,
            { { QStringLiteral("room_id"), bot->roomId },
                { QStringLiteral("session_ids"), QJsonArray { bot->sessionId } },
                { QStringLiteral("closing"), true } },
            &error);
    }
    bot->pc.reset(); // the pipeline ends here
    if (m_order.isEmpty()) {
        m_heartbeat->stop();
        m_turns->stop();
    }
    return true;
}

void DemoSfuBots::leaveAll()
{
    // A copy, because leave() removes entries from m_order during the loop.
    const QStringList users = m_order;
    for (const QString& user : users) {
        leave(user);
    }
}

QStringList DemoSfuBots::botsIn(const QString& roomId) const
{
    QStringList users;
    // Walks the list rather than the map, since a QHash has no dependable order.
    for (const QString& user : m_order) {
        if (m_bots.value(user)->roomId == roomId) {
            users.append(user);
        }
    }
    return users;
}

// A bot pausing for its turn still counts, because takeTurn() disables the source and leaves
// `sending` alone.
int DemoSfuBots::sending() const
{
    int n = 0;
    for (const auto& bot : m_bots) {
        n += bot->sending ? 1 : 0;
    }
    return n;
}

} // namespace vt::test
