/*
 * Answers the demo backend's SFU routes, with rooms, members and sessions held in memory and, if a
 * Janus address is set, mirrored on its VideoRoom plugin. Every route passes through one
 * dispatcher, which first removes members that went quiet. A client opens a session, which also
 * puts it in the room, then publishes with an offer, or subscribes and answers the gateway's offer
 * by renegotiating; closing ends tracks and leaving ends membership. Changes to a room raise its
 * epoch and are pushed to the whole group. Without Janus the same bookkeeping runs and no
 * descriptions are exchanged.
 */
#include "demo_backend.h"
#include "demo_sfu.h"
#include "demo_sfu_bots.h"
#include "demo_sfu_janus.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QUuid>

namespace vt::test {

namespace {

// Result codes for the client: the session or membership no longer exists, the session is of the
// wrong kind or state, the caller has no right to it, or the gateway failed and the effect of the
// request is not known.
constexpr int kSessionGone = 4002;
constexpr int kConflict = 4003;
constexpr int kForbidden = 4004;
constexpr int kUnknownOutcome = 4005;
// Milliseconds after a publish during which subscribe() takes a feed missing on Janus as still
// coming up, not as gone.
constexpr int kFeedWaitMs = 5000;

// Ids may come as strings or as numbers: " 42 " and 42 both give "42". Other types give an empty
// text, which callers treat as missing.
QString textOf(const QJsonValue& v)
{
    if (v.isString()) {
        return v.toString().trimmed();
    }
    if (v.isDouble()) {
        return QString::number(v.toInteger());
    }
    return {};
}

// A value that is not an array gives an empty list, and unusable items are dropped, so the result
// can be shorter than the input.
QStringList textsOf(const QJsonValue& v)
{
    QStringList out;
    for (const QJsonValue& item : v.toArray()) {
        const QString text = textOf(item);
        if (!text.isEmpty()) {
            out.append(text);
        }
    }
    return out;
}

// The first 12 characters of a UUID hold 8 hex digits, a dash and 3 more digits, as in
// "pub-1b4e28ba-2fa".
QString newId(const char* prefix)
{
    return QString::fromLatin1(prefix)
        + QUuid::createUuid().toString(QUuid::WithoutBraces).left(12);
}

// Whether the m-line of `mid` in the description is accepted (port not 0).
bool acceptsMid(const QString& sdp, const QString& mid)
{
    // Splitting at "\r\nm=" leaves the session part first, then sections that begin with the media
    // type, such as "audio 9 UDP/TLS/RTP/SAVPF 111".
    const QStringList sections = sdp.split(QStringLiteral("\r\nm="));
    for (const QString& section : sections) {
        // The line end is part of the match, so mid "1" does not match "a=mid:10". The split
        // removes the line break before the next "m=", so a mid line that closes its section is
        // caught by endsWith().
        if (section.contains(QStringLiteral("\r\na=mid:") + mid + QStringLiteral("\r\n"))
            || section.endsWith(QStringLiteral("\r\na=mid:") + mid)) {
            // Field 1 is the port: "audio 9 ..." gives "9" and is accepted, "video 0 ..." gives
            // "0" and is rejected.
            const QString port = section.section(QLatin1Char(' '), 1, 1);
            return port != u"0";
        }
    }
    return false;
}

// An offer made to answer another offer over the same transports: its DTLS role fixed.
QString asAnswer(const QString& offer, const char* role)
{
    // An offer says "actpass" to leave the DTLS role open; an answer has to settle on "active" or
    // "passive". The rest of the description stays as it is.
    QString answer = offer;
    answer.replace(
        QStringLiteral("a=setup:actpass"), QStringLiteral("a=setup:") + QString::fromLatin1(role));
    return answer;
}

QString jsepSdp(const QJsonObject& event)
{
    // Empty when the event is empty or has no description, so callers can test the text alone for
    // both cases.
    return event.value(u"jsep").toObject().value(u"sdp").toString();
}

// A subscriber's change that Janus put off: it still waits for the answer to its last offer.
bool updating(const QJsonObject& event)
{
    return event.value(u"plugindata")
               .toObject()
               .value(u"data")
               .toObject()
               .value(u"videoroom")
               .toString()
        == u"updating";
}

} // namespace

// The object is a child of the backend: it is destroyed with it, and of() can find it there. Time
// is read through m_now, so the idle rules depend on that function only.
DemoSfu::DemoSfu(DemoBackend& demo)
    : QObject(&demo)
    , m_demo(demo)
    , m_now([] { return QDateTime::currentMSecsSinceEpoch(); })
    , m_sweep(new QTimer(this))
{
    // Rooms whose members went quiet end even when nobody asks.
    m_sweep->setInterval(5000);
    connect(m_sweep, &QTimer::timeout, this, &DemoSfu::expireIdle);
    m_sweep->start();
}

DemoSfu::~DemoSfu()
{
    // The sessions on the gateway are closed while the client still exists; each one is a blocking
    // request.
    if (m_janus) {
        for (const Session& s : std::as_const(m_sessions)) {
            m_janus->destroySession(s.janusSession);
        }
    }
}

DemoSfu* DemoSfu::of(DemoBackend& demo)
{
    // Null when installSfuRoutes() has not run for this backend.
    return demo.findChild<DemoSfu*>(QString(), Qt::FindDirectChildrenOnly);
}

void DemoSfu::setJanusUrl(const QString& url)
{
    // An empty address selects bookkeeping without a gateway. Existing sessions are left alone,
    // and only createSession() assigns a Janus handle, so the address belongs before the first
    // session.
    m_janus = url.isEmpty() ? nullptr : std::make_unique<JanusClient>(url);
}

qint64 DemoSfu::now() const
{
    return m_now();
}

qint64 DemoSfu::epochOf(const QString& roomId) const
{
    // value() returns a default room for an unknown id, so asking does not create one.
    return m_rooms.value(roomId).epoch;
}

QStringList DemoSfu::memberIdsOf(const QString& roomId) const
{
    QStringList ids;
    for (const Member& m : m_rooms.value(roomId).members) {
        ids.append(m.userId);
    }
    return ids;
}

// The result must be the same on every call: creating the room, joining as publisher and joining
// as subscriber each compute it anew.
qint64 DemoSfu::janusRoomId(const QString& roomId) const
{
    bool ok = false;
    // Room "42" becomes 7000042. An id that is not a number is hashed into 7000000 to 7999999.
    const qint64 number = roomId.toLongLong(&ok);
    // Rooms of their own, apart from any a person made by hand on the same gateway.
    return 7'000'000 + (ok ? number : static_cast<qint64>(qHash(roomId) % 1'000'000));
}

bool DemoSfu::inGroup(const QString& roomId, const QString& userId) const
{
    // A room has the id of its group, so group membership decides who may open or look at a call.
    const DemoGroup* group = m_demo.store().group(roomId);
    return group && group->member(userId);
}

// The pointer leads into the room's member list and holds only until that list changes.
DemoSfu::Member* DemoSfu::member(Room& room, const QString& userId)
{
    for (Member& m : room.members) {
        if (m.userId == userId) {
            return &m;
        }
    }
    return nullptr;
}

void DemoSfu::touch(Room& room, const QString& userId)
{
    // Someone who is not a member is ignored: a sign of life does not join a room.
    if (Member* m = member(room, userId)) {
        m->lastSeen = now();
    }
}

// Runs on the timer and before every request. Someone last seen exactly m_ttlMs ago stays; one
// millisecond more and they are dropped.
void DemoSfu::expireIdle()
{
    const qint64 limit = now() - m_ttlMs;
    const QStringList ids = m_rooms.keys();
    for (const QString& id : ids) {
        auto it = m_rooms.find(id);
        if (it == m_rooms.end()) {
            continue;
        }
        // Names are collected first because dropMember() edits the list this loop walks through.
        QStringList overdue;
        for (const Member& m : it->members) {
            if (m.lastSeen < limit) {
                overdue.append(m.userId);
            }
        }
        if (overdue.isEmpty()) {
            continue;
        }
        for (const QString& user : overdue) {
            dropMember(*it, user);
        }
        // One call for each room, so three members expiring together raise the epoch by one and
        // cause one push.
        changed(*it);
    }
}

void DemoSfu::dropSession(const QString& sessionId)
{
    // The session leaves the table before the gateway is asked, so it is gone here whatever Janus
    // answers.
    const Session session = m_sessions.take(sessionId);
    if (m_janus && session.janusSession) {
        m_janus->destroySession(session.janusSession);
    }
}

void DemoSfu::dropMember(Room& room, const QString& userId)
{
    // The loop runs over a copy because dropSession() removes entries from m_sessions. The epoch
    // is not raised here; callers do that through changed() when they are done.
    const QList<Session> all = m_sessions.values();
    for (const Session& s : all) {
        if (s.roomId == room.id && s.userId == userId) {
            dropSession(s.id);
        }
    }
    room.members.removeIf([&](const Member& m) { return m.userId == userId; });
}

QJsonObject DemoSfu::snapshot(const Room& room) const
{
    QJsonArray members;
    for (const Member& m : room.members) {
        QString publishSession;
        QJsonArray tracks;
        for (const Session& s : m_sessions) {
            // A member who has published nothing is listed with an empty session_id and no tracks.
            // Receive sessions do not show up at all.
            if (s.roomId == room.id && s.userId == m.userId && s.purpose == u"publish"
                && !s.tracks.isEmpty()) {
                publishSession = s.id;
                for (const Track& t : s.tracks) {
                    tracks.append(t.name);
                }
            }
        }
        members.append(QJsonObject {
            { QStringLiteral("user_id"), m.userId },
            { QStringLiteral("session_id"), publishSession },
            { QStringLiteral("tracks"), tracks },
            { QStringLiteral("muted"), m.muted },
        });
    }
    return { { QStringLiteral("room_id"), room.id }, { QStringLiteral("epoch"), room.epoch },
        { QStringLiteral("members"), members } };
}

// Call this after the edit is complete: the push is built from the members, call id and epoch as
// they are at that moment.
void DemoSfu::changed(Room& room, bool started)
{
    // The epoch keeps growing across the calls of one room.
    ++room.epoch;
    announce(room, !room.members.isEmpty(), started);
}

void DemoSfu::announce(const Room& room, bool live, bool started)
{
    const DemoGroup* group = m_demo.store().group(room.id);
    if (!group) {
        return;
    }
    // Members are kept in joining order, so the name is that of the earliest one still present,
    // and empty once the room is.
    const QString starter = room.members.isEmpty()
        ? QString()
        : m_demo.store().displayName(room.members.first().userId);
    const QJsonObject frame {
        { QStringLiteral("type"), QStringLiteral("sfuRoom") },
        { QStringLiteral("data"),
            QJsonObject {
                { QStringLiteral("room_id"), room.id },
                { QStringLiteral("live"), live },
                { QStringLiteral("call_id"), room.callId },
                { QStringLiteral("started"), started },
                { QStringLiteral("name"), group->name },
                { QStringLiteral("starter"), starter },
                { QStringLiteral("members"), room.members.size() },
                { QStringLiteral("epoch"), room.epoch },
            } },
    };
    // The frame goes to the whole group, not only to those in the call, so that the others learn
    // of it too.
    for (const QString& user : group->memberIds()) {
        m_demo.pushToUser(user, frame);
    }
}

// Common entry check of the session routes. `failure` is filled only when the result is null. The
// pointer leads into m_sessions, so do not add or drop sessions while using it.
DemoSfu::Session* DemoSfu::sessionOf(
    const QJsonObject& body, const DemoCaller& caller, ScriptedReply& failure)
{
    auto it = m_sessions.find(textOf(body.value(u"session_id")));
    if (it == m_sessions.end()) {
        failure = demoFail(QStringLiteral("会话不存在或已过期"), kSessionGone);
        return nullptr;
    }
    if (it->userId != caller.id()) {
        failure = demoFail(QStringLiteral("不是你的会话"), kForbidden);
        return nullptr;
    }
    auto room = m_rooms.find(it->roomId);
    if (room != m_rooms.end()) {
        // Using a session counts as a sign of life, like a heartbeat.
        touch(*room, caller.id());
    }
    return &*it;
}

bool DemoSfu::ensureJanusRoom(Room& room, QString* error)
{
    // Remembered for the room, so the gateway is asked only until it succeeds once.
    if (room.janusRoom) {
        return true;
    }
    // A handle of its own asks for the room, then goes.
    const qint64 session = m_janus->createSession(error);
    // If either step fails the handle is 0. The cleanup below then also covers a session that was
    // created but could not attach.
    const qint64 handle = session ? m_janus->attach(session, error) : 0;
    if (!handle) {
        m_janus->destroySession(session);
        return false;
    }
    const qint64 janusRoom = janusRoomId(room.id);
    const QJsonObject exists = m_janus->request(session, handle,
        { { QStringLiteral("request"), QStringLiteral("exists") },
            { QStringLiteral("room"), janusRoom } },
        error);
    bool ok = exists.value(u"exists").toBool();
    // An empty reply means the request itself failed, with the error set already. Only a real
    // "does not exist" leads to creating the room.
    if (!ok && !exists.isEmpty()) {
        const QJsonObject created = m_janus->request(session, handle,
            { { QStringLiteral("request"), QStringLiteral("create") },
                { QStringLiteral("room"), janusRoom }, { QStringLiteral("publishers"), 32 },
                { QStringLiteral("audiocodec"), QStringLiteral("opus") },
                { QStringLiteral("videocodec"), QStringLiteral("vp8") },
                { QStringLiteral("audiolevel_ext"), true } },
            error);
        ok = !created.isEmpty();
    }
    // The room stays on the gateway after the session that created it is gone.
    m_janus->destroySession(session);
    room.janusRoom = ok;
    return ok;
}

// Joins once for each session, at the first publish, and makes sure of the room first because a
// join to a missing room is refused.
bool DemoSfu::ensurePublisher(Session& session, QString* error)
{
    if (session.joined) {
        return true;
    }
    Room& room = m_rooms[session.roomId];
    if (!ensureJanusRoom(room, error)) {
        return false;
    }
    const QJsonObject joined = m_janus->message(session.janusSession, session.janusHandle,
        { { QStringLiteral("request"), QStringLiteral("join") },
            { QStringLiteral("ptype"), QStringLiteral("publisher") },
            { QStringLiteral("room"), janusRoomId(session.roomId) },
            { QStringLiteral("display"), session.userId } },
        std::nullopt, error);
    // The id Janus gives this publisher. Subscribers name it as "feed", so subscribe() reads it
    // from the publisher's session.
    session.feedId
        = joined.value(u"plugindata").toObject().value(u"data").toObject().value(u"id").toInteger();
    // A failed join leaves an empty event and thus id 0, and the next publish tries again.
    session.joined = session.feedId != 0;
    return session.joined;
}

// Goes through what Janus sent without being asked while this client waited for other replies.
// Call it before judging `lost`, which is otherwise out of date.
void DemoSfu::absorbEvents(Session& session)
{
    for (const QJsonObject& event : m_janus->takeEvents(session.janusSession)) {
        // Only events of this session's own handle say something about its connection.
        if (event.value(u"sender").toInteger() != session.janusHandle) {
            continue;
        }
        const QString kind = event.value(u"janus").toString();
        const QJsonObject jsep = event.value(u"jsep").toObject();
        if (kind == u"event" && jsep.value(u"type").toString() == u"offer") {
            // Janus renegotiated by itself; only a reply can carry an offer to the client, and
            // the gateway answers nothing else until it has its answer.
            session.lastOffer = jsep.value(u"sdp").toString();
            session.lost = true;
        } else if (kind == u"hangup") {
            // The gateway has ended the peer connection. Nothing here sets `lost` back to false,
            // so the client has to open a new session.
            session.lost = true;
        }
    }
}

// Opening a session is also how a user joins the call; there is no separate join route. The caller
// must be in the group.
ScriptedReply DemoSfu::createSession(const QJsonObject& body, const DemoCaller& caller)
{
    const QString roomId = textOf(body.value(u"room_id"));
    const QString purpose = textOf(body.value(u"purpose"));
    if (roomId.isEmpty() || (purpose != u"publish" && purpose != u"receive")) {
        return demoFail(QStringLiteral("参数不对"));
    }
    if (!inGroup(roomId, caller.id())) {
        return demoFail(QStringLiteral("不在这个群里"), kForbidden);
    }
    Session session;
    session.id = newId(purpose == u"publish" ? "pub-" : "sub-");
    session.roomId = roomId;
    session.userId = caller.id();
    session.purpose = purpose;
    if (m_janus) {
        QString error;
        session.janusSession = m_janus->createSession(&error);
        // Each session has its own Janus session and handle, so dropping one leaves the user's
        // others alone.
        session.janusHandle
            = session.janusSession ? m_janus->attach(session.janusSession, &error) : 0;
        if (!session.janusHandle) {
            m_janus->destroySession(session.janusSession);
            return demoFail(QStringLiteral("SFU 不可用：") + error, kUnknownOutcome);
        }
    }
    // Stored only after Janus has agreed, so a failure above leaves neither a session nor a member
    // behind.
    m_sessions.insert(session.id, session);

    Room& room = m_rooms[roomId];
    room.id = roomId;
    // True for a new room and for one whose last call has ended. The call id, start time and
    // participants begin anew, while the epoch goes on counting.
    const bool starts = room.members.isEmpty();
    if (starts) {
        room.callId = newId("call-");
        room.startedAt = now();
        room.participants.clear();
    }
    // A set of everyone who joined during this call, including those who have left; leave()
    // reports its size.
    room.participants.insert(caller.id());
    // A user's second session, such as "sub-" after "pub-", only refreshes lastSeen: the member
    // list is the same, so no epoch step and no push.
    if (!member(room, caller.id())) {
        room.members.append({ caller.id(), false, now() });
        changed(room, starts);
    } else {
        touch(room, caller.id());
    }
    return demoOk(QJsonObject { { QStringLiteral("session_id"), session.id } });
}

// Sends the client's offer to the gateway, then judges each requested track by the answer. The
// request as a whole can succeed while single tracks are rejected.
ScriptedReply DemoSfu::publish(const QJsonObject& body, const DemoCaller& caller)
{
    ScriptedReply failure;
    Session* session = sessionOf(body, caller, failure);
    if (!session) {
        return failure;
    }
    if (session->purpose != u"publish") {
        return demoFail(QStringLiteral("这是接收会话"), kConflict);
    }
    const QString offer = body.value(u"sdp_offer").toString();
    const QJsonArray wanted = body.value(u"tracks").toArray();
    QString answer;
    if (m_janus) {
        if (offer.isEmpty()) {
            return demoFail(QStringLiteral("缺少 sdp_offer"));
        }
        QString error;
        if (!ensurePublisher(*session, &error)) {
            return demoFail(QStringLiteral("SFU 不可用：") + error, kUnknownOutcome);
        }
        // Labels each m-line of the offer with its track name on the gateway.
        QJsonArray descriptions;
        for (const QJsonValue& t : wanted) {
            descriptions.append(QJsonObject {
                { QStringLiteral("mid"), textOf(t.toObject().value(u"mid")) },
                { QStringLiteral("description"), textOf(t.toObject().value(u"track_name")) },
            });
        }
        // The first offer starts publishing; once the session has tracks, another offer changes
        // the running connection and goes out as "configure".
        const QJsonObject event = m_janus->message(session->janusSession, session->janusHandle,
            { { QStringLiteral("request"),
                  session->tracks.isEmpty() ? QStringLiteral("publish")
                                            : QStringLiteral("configure") },
                { QStringLiteral("descriptions"), descriptions } },
            QPair<QString, QString>(QStringLiteral("offer"), offer), &error);
        answer = jsepSdp(event);
        // An empty answer covers a refusal, a timeout and an event without a description.
        if (answer.isEmpty()) {
            return demoFail(QStringLiteral("SFU 没有回答：") + error, kUnknownOutcome);
        }
        // Starts the time in which subscribe() waits for this feed, since Janus lists it only when
        // its media is up.
        session->feedComing = QDeadlineTimer(kFeedWaitMs);
    }
    QJsonArray results;
    for (const QJsonValue& t : wanted) {
        const QString name = textOf(t.toObject().value(u"track_name"));
        const QString mid = textOf(t.toObject().value(u"mid"));
        QJsonObject result { { QStringLiteral("track_name"), name },
            { QStringLiteral("mid"), mid } };
        // If the answer says "m=audio 9" for mid 0 and "m=video 0" for mid 1, the first track is
        // stored and the second is returned as rejected. Without Janus only the name and mid must
        // be present.
        if (name.isEmpty() || mid.isEmpty() || (m_janus && !acceptsMid(answer, mid))) {
            result.insert(QStringLiteral("error_code"), QStringLiteral("rejected"));
            result.insert(
                QStringLiteral("error_description"), QStringLiteral("SFU 没有接受这条轨道"));
        } else {
            // A name published again replaces its older entry, so subscribers are sent to the
            // newer mid.
            session->tracks.removeIf([&](const Track& old) { return old.name == name; });
            // The answer keeps the offer's mids, so one value serves the client's side and the
            // gateway's.
            session->tracks.append({ name, mid, mid });
            result.insert(QStringLiteral("status"), QStringLiteral("ok"));
        }
        results.append(result);
    }
    changed(m_rooms[session->roomId]);
    QJsonObject data { { QStringLiteral("tracks"), results },
        { QStringLiteral("requires_renegotiation"), false } };
    if (!answer.isEmpty()) {
        data.insert(QStringLiteral("sdp"), QJsonObject { { QStringLiteral("answer"), answer } });
    }
    return demoOk(data);
}

// Works in three steps: resolve each requested track to a feed and mid, ask Janus for those that
// exist, then report on each track in the order asked. One missing track does not fail the others.
ScriptedReply DemoSfu::subscribe(const QJsonObject& body, const DemoCaller& caller)
{
    ScriptedReply failure;
    Session* session = sessionOf(body, caller, failure);
    if (!session) {
        return failure;
    }
    if (session->purpose != u"receive") {
        return demoFail(QStringLiteral("这是发布会话"), kConflict);
    }
    // One requested track. An empty `error` means it is still to be subscribed; once set,
    // streamsOf() leaves the track out and its result carries the text.
    struct Wanted {
        QString publisherSession;
        QString trackName;
        qint64 feed = 0;
        QString feedMid;
        QString error;
    };
    QList<Wanted> wanted;
    for (const QJsonValue& v : body.value(u"tracks").toArray()) {
        Wanted w { textOf(v.toObject().value(u"session_id")),
            textOf(v.toObject().value(u"track_name")), 0, {}, {} };
        const auto publisher = m_sessions.constFind(w.publisherSession);
        // A session of another room is answered as if it did not exist.
        if (publisher == m_sessions.constEnd() || publisher->roomId != session->roomId) {
            w.error = QStringLiteral("发布会话不存在");
        } else {
            for (const Track& t : publisher->tracks) {
                if (t.name == w.trackName) {
                    w.feed = publisher->feedId;
                    w.feedMid = t.janusMid;
                }
            }
            // feedMid is filled only by a track of that name, so an empty one means the publisher
            // has none.
            if (w.feedMid.isEmpty()) {
                w.error = QStringLiteral("没有这条轨道");
            }
        }
        wanted.append(w);
    }
    // Built anew after each track that is ruled out, so the next request asks only for the rest.
    const auto streamsOf = [&wanted] {
        QJsonArray streams;
        for (const Wanted& w : std::as_const(wanted)) {
            if (w.error.isEmpty()) {
                streams.append(QJsonObject {
                    { QStringLiteral("feed"), w.feed }, { QStringLiteral("mid"), w.feedMid } });
            }
        }
        return streams;
    };
    QString offer;
    QJsonArray janusStreams;
    if (m_janus) {
        // Janus may have hung up or made an offer since the last request; either makes this
        // connection unusable, so look before asking for more.
        absorbEvents(*session);
        if (session->lost) {
            return demoFail(
                QStringLiteral("SFU 这条接收连接已不可用，请换新会话"), kUnknownOutcome);
        }
    }
    // Stays empty without Janus or when every track has failed already, and then nothing is sent.
    QJsonArray streams = m_janus ? streamsOf() : QJsonArray {};
    if (!streams.isEmpty()) {
        QString error;
        // Janus refuses a whole request for one feed it does not have ("No such feed (id)",
        // "No such mid 'm' in feed (id)"). A feed published a moment ago may still be coming
        // up (Janus lists it once its media is up; a cloud SFU takes the subscription at
        // once), so wait for that one; any other is gone: leave it out, take the rest.
        static const QRegularExpression missing(
            QStringLiteral(R"(No such (?:mid '([^']*)' in )?feed \((\d+)\))"));
        QJsonObject event;
        // Each round ends in one of three ways: the loop stops on an event or an unrelated error,
        // waits and repeats for a feed still coming up, or leaves a track out and repeats with
        // fewer.
        while (!streams.isEmpty()) {
            // The first subscription joins the room and creates the connection; later ones add
            // streams to it.
            const QJsonObject request = session->joined
                ? QJsonObject { { QStringLiteral("request"), QStringLiteral("subscribe") },
                      { QStringLiteral("streams"), streams } }
                : QJsonObject { { QStringLiteral("request"), QStringLiteral("join") },
                      { QStringLiteral("ptype"), QStringLiteral("subscriber") },
                      { QStringLiteral("room"), janusRoomId(session->roomId) },
                      // This plane carries every offer to the client in a reply: Janus must
                      // not offer on its own when a publisher goes (it would wait for an
                      // answer nobody sends); the next request renegotiates instead.
                      { QStringLiteral("autoupdate"), false },
                      { QStringLiteral("streams"), streams } };
            // Otherwise the refusal of the previous round could match again after a new one.
            error.clear();
            event = m_janus->message(
                session->janusSession, session->janusHandle, request, std::nullopt, &error);
            const QRegularExpressionMatch gone = missing.match(error);
            if (!event.isEmpty() || !gone.hasMatch()) {
                break;
            }
            // "No such mid '1' in feed (77)" gives feed 77 and mid "1". "No such feed (77)" gives
            // feed 77 and an empty mid.
            const qint64 feed = gone.captured(2).toLongLong();
            const QString mid = gone.captured(1);
            bool coming = false;
            for (const Session& p : std::as_const(m_sessions)) {
                // The feed belongs to a publish session here whose waiting time is still running.
                if (p.feedId == feed && p.purpose == u"publish" && !p.feedComing.hasExpired()) {
                    coming = true;
                }
            }
            if (coming) {
                QThread::msleep(100);
                // Repeats the same request. feedComing ends this: at 100 ms a round, 5000 ms allow
                // at most about 50 repeats.
                continue;
            }
            bool left = false;
            for (Wanted& w : wanted) {
                // With an empty mid the whole feed is missing, so all tracks wanted from it are
                // marked; otherwise only the one with that mid.
                if (w.error.isEmpty() && w.feed == feed && (mid.isEmpty() || w.feedMid == mid)) {
                    w.error = QStringLiteral("SFU 上已经没有这路流");
                    left = true;
                }
            }
            if (!left) {
                break; // a feed we did not ask for: nothing to leave out
            }
            streams = streamsOf();
        }
        // When the loop ruled out every track there is nothing to report from Janus, and each
        // result below carries its own error. A failure with streams left fails the whole request.
        if (!streams.isEmpty()) {
            if (event.isEmpty()) {
                return demoFail(QStringLiteral("SFU 订阅失败：") + error, kUnknownOutcome);
            }
            const QJsonObject data
                = event.value(u"plugindata").toObject().value(u"data").toObject();
            offer = jsepSdp(event);
            if (offer.isEmpty() && updating(event)) {
                // Janus still waits for the answer to an earlier offer of its own.
                session->lost = true;
                return demoFail(
                    QStringLiteral("SFU 还在等上一个 offer 的回答，请换新会话"), kUnknownOutcome);
            }
            // Kept because close() may need it later as the answer to an offer of the client.
            if (!offer.isEmpty()) {
                session->lastOffer = offer;
            }
            // Set only after Janus took the request, so a failed join is sent as a join again next
            // time.
            session->joined = true;
            janusStreams = data.value(u"streams").toArray();
        }
    }
    QJsonArray results;
    for (Wanted& w : wanted) {
        QJsonObject result { { QStringLiteral("track_name"), w.trackName },
            { QStringLiteral("session_id"), w.publisherSession } };
        QString mid;
        // Finds where Janus placed the track. `feed_mid` is the mid on the publisher's side, `mid`
        // the one in this subscriber's connection; they can differ, for instance "1" there and "3"
        // here.
        for (const QJsonValue& s : janusStreams) {
            const QJsonObject stream = s.toObject();
            if (stream.value(u"feed_id").toInteger() == w.feed
                && stream.value(u"feed_mid").toString() == w.feedMid) {
                mid = stream.value(u"mid").toString();
            }
        }
        if (!m_janus && w.error.isEmpty()) {
            mid = QString::number(session->subscriptions.size());
        }
        if (!w.error.isEmpty() || mid.isEmpty()) {
            result.insert(QStringLiteral("error_code"), QStringLiteral("not_found"));
            result.insert(QStringLiteral("error_description"),
                w.error.isEmpty() ? QStringLiteral("SFU 没有给出这条轨道") : w.error);
        } else {
            result.insert(QStringLiteral("mid"), mid);
            // Each mid stands for one subscription: when Janus gives a freed m-line to another
            // track, the old entry goes.
            session->subscriptions.removeIf([&](const Subscription& s) { return s.mid == mid; });
            session->subscriptions.append({ w.publisherSession, w.trackName, mid });
        }
        results.append(result);
    }
    QJsonObject data { { QStringLiteral("tracks"), results } };
    // Sent only if Janus made an offer; the client then has to answer it through renegotiate().
    if (!offer.isEmpty()) {
        data.insert(QStringLiteral("sdp"), QJsonObject { { QStringLiteral("offer"), offer } });
    }
    return demoOk(data);
}

// Second half of subscribing: carries the client's answer to the gateway's last offer. Without
// Janus, any answer that is not empty is accepted.
ScriptedReply DemoSfu::renegotiate(const QJsonObject& body, const DemoCaller& caller)
{
    ScriptedReply failure;
    Session* session = sessionOf(body, caller, failure);
    if (!session) {
        return failure;
    }
    const QString answer = body.value(u"sdp_answer").toString();
    if (answer.isEmpty()) {
        return demoFail(QStringLiteral("缺少 sdp_answer"));
    }
    if (m_janus) {
        // Only a receive session that has joined gets offers from the gateway; a publisher is the
        // offering side itself.
        if (session->purpose != u"receive" || !session->joined) {
            return demoFail(QStringLiteral("这条会话没有待回答的 offer"), kConflict);
        }
        QString error;
        // "start" is the VideoRoom request that takes a subscriber's answer and lets the media
        // flow.
        const QJsonObject event = m_janus->message(session->janusSession, session->janusHandle,
            { { QStringLiteral("request"), QStringLiteral("start") } },
            QPair<QString, QString>(QStringLiteral("answer"), answer), &error);
        if (event.isEmpty()) {
            return demoFail(QStringLiteral("SFU 不接受这个 answer：") + error, kUnknownOutcome);
        }
    }
    return demoOk();
}

// Ends single tracks and keeps the session. On a publish session the mids are those of its own
// offer, on a receive session those that subscribe() returned.
ScriptedReply DemoSfu::close(const QJsonObject& body, const DemoCaller& caller)
{
    ScriptedReply failure;
    Session* session = sessionOf(body, caller, failure);
    if (!session) {
        return failure;
    }
    const QStringList mids = textsOf(body.value(u"mids"));
    const bool hasOffer = body.contains(u"sdp_offer");
    const QString offer = body.value(u"sdp_offer").toString();
    QJsonObject data { { QStringLiteral("tracks"), QJsonArray {} } };
    QString error;
    if (session->purpose == u"publish") {
        session->tracks.removeIf([&](const Track& t) { return mids.contains(t.mid); });
        if (m_janus && hasOffer && session->joined) {
            // The stopped m-lines of the new offer end those streams in the room.
            const QJsonObject event = m_janus->message(session->janusSession, session->janusHandle,
                { { QStringLiteral("request"), QStringLiteral("configure") } },
                QPair<QString, QString>(QStringLiteral("offer"), offer), &error);
            const QString answer = jsepSdp(event);
            if (answer.isEmpty()) {
                return demoFail(QStringLiteral("SFU 没有回答：") + error, kUnknownOutcome);
            }
            // The client needs this answer to complete the offer it sent along.
            data.insert(
                QStringLiteral("sdp"), QJsonObject { { QStringLiteral("answer"), answer } });
        }
    } else {
        if (m_janus && session->joined) {
            // Read the pending events first: on a connection that is lost, an unsubscribe would
            // not be answered with a usable offer.
            absorbEvents(*session);
            if (session->lost) {
                return demoFail(
                    QStringLiteral("SFU 这条接收连接已不可用，请换新会话"), kUnknownOutcome);
            }
        }
        // Collected before the entries are removed below. Mids this session is not subscribed to
        // are skipped, and if none is left Janus is not asked.
        QJsonArray streams;
        for (const Subscription& s : std::as_const(session->subscriptions)) {
            if (mids.contains(s.mid)) {
                streams.append(QJsonObject { { QStringLiteral("sub_mid"), s.mid } });
            }
        }
        session->subscriptions.removeIf(
            [&](const Subscription& s) { return mids.contains(s.mid); });
        if (m_janus && !streams.isEmpty() && session->joined) {
            // A VideoRoom subscriber takes no offer of the client: the gateway makes the new
            // offer itself after "unsubscribe".
            const QJsonObject event = m_janus->message(session->janusSession, session->janusHandle,
                { { QStringLiteral("request"), QStringLiteral("unsubscribe") },
                    { QStringLiteral("streams"), streams } },
                std::nullopt, &error);
            if (event.isEmpty()) {
                return demoFail(QStringLiteral("SFU 退订失败：") + error, kUnknownOutcome);
            }
            const QString janusOffer = jsepSdp(event);
            absorbEvents(*session);
            // No offer in the event, together with a stray offer, a hangup or "updating", means
            // the gateway is stuck on an earlier negotiation. The session is marked lost so that
            // later calls fail early.
            if (janusOffer.isEmpty() && (session->lost || updating(event))) {
                session->lost = true;
                return demoFail(
                    QStringLiteral("SFU 还在等上一个 offer 的回答，请换新会话"), kUnknownOutcome);
            }
            if (!janusOffer.isEmpty()) {
                session->lastOffer = janusOffer;
            }
            // The plain case: the client gets the gateway's offer and answers it through
            // renegotiate().
            if (!hasOffer) {
                if (!janusOffer.isEmpty()) {
                    data.insert(QStringLiteral("sdp"),
                        QJsonObject { { QStringLiteral("offer"), janusOffer } });
                }
            } else {
                // The client offered instead. Both offers describe the same m-lines, ICE and
                // DTLS transports: each side's offer, with its DTLS role fixed, answers the
                // other's, so both negotiations complete and the media stay on the gateway.
                const QString forClient = asAnswer(session->lastOffer, "passive");
                // Janus waits for an answer only if it made a new offer. It is told that the
                // client is "active", and the client that the gateway is "passive", so both sides
                // agree on who opens the DTLS handshake.
                if (!janusOffer.isEmpty()) {
                    const QJsonObject started
                        = m_janus->message(session->janusSession, session->janusHandle,
                            { { QStringLiteral("request"), QStringLiteral("start") } },
                            QPair<QString, QString>(
                                QStringLiteral("answer"), asAnswer(offer, "active")),
                            &error);
                    if (started.isEmpty()) {
                        return demoFail(
                            QStringLiteral("SFU 不接受这个 answer：") + error, kUnknownOutcome);
                    }
                }
                // Without a new offer this is the last one Janus made; it is empty only if there
                // has been none.
                if (!forClient.isEmpty()) {
                    data.insert(QStringLiteral("sdp"),
                        QJsonObject { { QStringLiteral("answer"), forClient } });
                }
            }
        }
    }
    changed(m_rooms[session->roomId]);
    return demoOk(data);
}

// Leaves in part or fully. Without `closing`, a user who names only the "pub-" session and still
// has a "sub-" one stays a member.
ScriptedReply DemoSfu::leave(const QJsonObject& body, const DemoCaller& caller)
{
    const QString roomId = textOf(body.value(u"room_id"));
    const bool closing = body.value(u"closing").toBool();
    auto it = m_rooms.find(roomId);
    // Leaving twice, or after having expired, succeeds with zeros, so a client can repeat the
    // request without causing a second record.
    if (it == m_rooms.end() || !member(*it, caller.id())) {
        return demoOk(QJsonObject { { QStringLiteral("announce"), false },
            { QStringLiteral("closed"), false }, { QStringLiteral("duration"), 0 },
            { QStringLiteral("participants"), 0 } });
    }
    Room& room = *it;
    // Whole seconds, rounded down: 65400 ms give 65.
    const qint64 duration = (now() - room.startedAt) / 1000;
    const qint64 participants = room.participants.size();
    const QStringList ids = textsOf(body.value(u"session_ids"));
    for (const QString& id : ids) {
        const auto s = m_sessions.constFind(id);
        // Ids of other users, other rooms or sessions already gone are passed over without an
        // error.
        if (s != m_sessions.constEnd() && s->userId == caller.id() && s->roomId == roomId) {
            dropSession(id);
        }
    }
    bool left = closing;
    if (!left) {
        left = std::none_of(m_sessions.cbegin(), m_sessions.cend(),
            [&](const Session& s) { return s.roomId == roomId && s.userId == caller.id(); });
    }
    if (left) {
        // Also drops the sessions the caller did not name.
        dropMember(room, caller.id());
    }
    const bool closed = room.members.isEmpty();
    // Raises the epoch even if the caller stays, since a dropped session may have carried tracks.
    changed(room);
    // The last one out writes the record of a call that more than one person joined.
    return demoOk(QJsonObject { { QStringLiteral("announce"), closed && participants > 1 },
        { QStringLiteral("closed"), closed }, { QStringLiteral("duration"), duration },
        { QStringLiteral("participants"), participants } });
}

// Keeps the member from expiring. A client that remembers the epoch can see from the reply that
// the room changed and fetch it again.
ScriptedReply DemoSfu::heartbeat(const QJsonObject& body, const DemoCaller& caller)
{
    const QString roomId = textOf(body.value(u"room_id"));
    auto it = m_rooms.find(roomId);
    // After expiry a heartbeat does not bring the member back; only createSession() does.
    if (it == m_rooms.end() || !member(*it, caller.id())) {
        return demoFail(QStringLiteral("不在通话里（会话已过期）"), kSessionGone);
    }
    touch(*it, caller.id());
    return demoOk(QJsonObject { { QStringLiteral("epoch"), it->epoch },
        { QStringLiteral("member_count"), it->members.size() } });
}

// Only records the state and tells the others; nothing is sent to the gateway, so the media itself
// is untouched.
ScriptedReply DemoSfu::mute(const QJsonObject& body, const DemoCaller& caller)
{
    const QString roomId = textOf(body.value(u"room_id"));
    auto it = m_rooms.find(roomId);
    Member* m = it == m_rooms.end() ? nullptr : member(*it, caller.id());
    if (!m) {
        return demoFail(QStringLiteral("不在通话里（会话已过期）"), kSessionGone);
    }
    const bool muted = body.value(u"muted").toBool();
    m->lastSeen = now();
    // Repeating the same state refreshes lastSeen but causes no epoch step and no push.
    if (m->muted != muted) {
        m->muted = muted;
        changed(*it);
    }
    return demoOk();
}

// Any group member may look, in the call or not. Looking does not count as a sign of life.
ScriptedReply DemoSfu::room(const QJsonObject& body, const DemoCaller& caller)
{
    const QString roomId = textOf(body.value(u"room_id"));
    if (!inGroup(roomId, caller.id())) {
        return demoFail(QStringLiteral("不在这个群里"), kForbidden);
    }
    const auto it = m_rooms.constFind(roomId);
    // A room that never had a call is answered like an empty one with epoch 0, without creating an
    // entry.
    if (it == m_rooms.constEnd()) {
        return demoOk(QJsonObject { { QStringLiteral("room_id"), roomId },
            { QStringLiteral("epoch"), 0 }, { QStringLiteral("members"), QJsonArray {} } });
    }
    return demoOk(snapshot(*it));
}

ScriptedReply DemoSfu::answer(
    const QString& operation, const RecordedRequest& request, const DemoCaller& caller)
{
    // Done first so that no reply shows overdue members. It applies to the caller too: a heartbeat
    // that comes too late finds the membership gone and gets kSessionGone.
    expireIdle();
    const QJsonObject body = request.json();
    if (operation == u"session") {
        return createSession(body, caller);
    }
    if (operation == u"publish") {
        return publish(body, caller);
    }
    if (operation == u"subscribe") {
        return subscribe(body, caller);
    }
    if (operation == u"renegotiate") {
        return renegotiate(body, caller);
    }
    if (operation == u"close") {
        return close(body, caller);
    }
    if (operation == u"leave") {
        return leave(body, caller);
    }
    if (operation == u"heartbeat") {
        return heartbeat(body, caller);
    }
    if (operation == u"mute") {
        return mute(body, caller);
    }
    // The last case has no test of its own, so a name registered without a branch above would be
    // answered as "room".
    return room(body, caller);
}

void installSfuRoutes(DemoBackend& demo)
{
    // Owned by the backend through its QObject parent, so the pointer the route handlers capture
    // needs no delete.
    auto* sfu = new DemoSfu(demo);
    new DemoSfuBots(demo, *sfu);
    // These names are both the ends of the paths and the operations answer() compares, so a new
    // one has to be added in both places.
    for (const char* operation : { "session", "publish", "subscribe", "renegotiate", "close",
             "leave", "heartbeat", "mute", "room" }) {
        const QString name = QString::fromLatin1(operation);
        demo.route(QStringLiteral("/enterprise/sfu/") + name,
            [sfu, name](const RecordedRequest& request, const DemoCaller& caller) {
                return sfu->answer(name, request, caller);
            });
    }
}

} // namespace vt::test
