#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTimer;

namespace vt::test {

class DemoBackend;
class JanusClient;
struct DemoCaller;
struct RecordedRequest;
struct ScriptedReply;

// The group-call control plane of the demo backend ("/enterprise/sfu/*"): rooms with their
// epoch and member list, publish and receive sessions, expiry of a member that stops sending
// heartbeats (its sessions answer 4002 from then on), and the "sfuRoom" websocket event to
// the group's members when a room starts, changes and ends. The media go through Janus
// (VideoRoom) when a Janus address is set: a publish session is a VideoRoom publisher, a
// receive session a multistream subscriber. Without Janus the plane keeps the state and
// answers without descriptions.
class DemoSfu : public QObject {
    Q_OBJECT
public:
    // A member whose last heartbeat (or join) is older than this is dropped.
    static constexpr qint64 kDefaultTtlMs = 60'000;

    explicit DemoSfu(DemoBackend& demo);
    ~DemoSfu() override;

    [[nodiscard]] static DemoSfu* of(DemoBackend& demo);

    // "http://127.0.0.1:<port>/janus"; empty: no media plane.
    void setJanusUrl(const QString& url);
    [[nodiscard]] bool hasJanus() const { return m_janus != nullptr; }
    // The clock of heartbeats and expiry (milliseconds); the system clock by default.
    void setClock(std::function<qint64()> now) { m_now = std::move(now); }
    void setSessionTtlMs(qint64 ms) { m_ttlMs = ms; }
    // Drops every member whose heartbeat is overdue; also runs before every request.
    void expireIdle();

    [[nodiscard]] qint64 epochOf(const QString& roomId) const;
    [[nodiscard]] QStringList memberIdsOf(const QString& roomId) const;

    [[nodiscard]] ScriptedReply answer(
        const QString& operation, const RecordedRequest& request, const DemoCaller& caller);

private:
    struct Track {
        QString name;
        QString mid; // the client's mid
        QString janusMid; // the mid Janus knows it by (publisher side)
    };
    struct Subscription {
        QString publisherSession;
        QString trackName;
        QString mid; // on the subscriber's connection
    };
    struct Session {
        QString id;
        QString roomId;
        QString userId;
        QString purpose; // "publish" or "receive"
        QList<Track> tracks; // publish
        QList<Subscription> subscriptions; // receive
        qint64 janusSession = 0;
        qint64 janusHandle = 0;
        qint64 feedId = 0; // the publisher's id in the VideoRoom
        bool joined = false; // joined the VideoRoom (publisher) or subscribed once (receive)
        QString lastOffer; // the gateway's latest offer to a receive session
        // The gateway offered a receive session on its own, or hung up its media: it waits
        // for what this plane cannot give, so the session has to be replaced.
        bool lost = false;
        QDeadlineTimer feedComing; // a new publisher's feed may still be coming up in Janus
    };
    struct Member {
        QString userId;
        bool muted = false;
        qint64 lastSeen = 0;
    };
    struct Room {
        QString id;
        qint64 epoch = 0;
        QList<Member> members; // join order
        QString callId;
        qint64 startedAt = 0;
        QSet<QString> participants;
        bool janusRoom = false;
    };

    ScriptedReply createSession(const QJsonObject& body, const DemoCaller& caller);
    ScriptedReply publish(const QJsonObject& body, const DemoCaller& caller);
    ScriptedReply subscribe(const QJsonObject& body, const DemoCaller& caller);
    ScriptedReply renegotiate(const QJsonObject& body, const DemoCaller& caller);
    ScriptedReply close(const QJsonObject& body, const DemoCaller& caller);
    ScriptedReply leave(const QJsonObject& body, const DemoCaller& caller);
    ScriptedReply heartbeat(const QJsonObject& body, const DemoCaller& caller);
    ScriptedReply mute(const QJsonObject& body, const DemoCaller& caller);
    ScriptedReply room(const QJsonObject& body, const DemoCaller& caller);

    // The caller's session, or the failure to answer (4002 gone, 4004 not the caller's).
    Session* sessionOf(const QJsonObject& body, const DemoCaller& caller, ScriptedReply& failure);
    [[nodiscard]] bool inGroup(const QString& roomId, const QString& userId) const;
    Member* member(Room& room, const QString& userId);
    void touch(Room& room, const QString& userId);
    void dropSession(const QString& sessionId);
    void dropMember(Room& room, const QString& userId);
    // Epoch up and the "sfuRoom" event to the group; a room without members ends.
    void changed(Room& room, bool started = false);
    void announce(const Room& room, bool live, bool started);
    [[nodiscard]] QJsonObject snapshot(const Room& room) const;
    [[nodiscard]] qint64 now() const;

    bool ensureJanusRoom(Room& room, QString* error);
    // Reads what the gateway said on its own about a receive session since we last asked.
    void absorbEvents(Session& session);
    bool ensurePublisher(Session& session, QString* error);
    [[nodiscard]] qint64 janusRoomId(const QString& roomId) const;

    DemoBackend& m_demo;
    std::unique_ptr<JanusClient> m_janus;
    std::function<qint64()> m_now;
    qint64 m_ttlMs = kDefaultTtlMs;
    QHash<QString, Room> m_rooms;
    QHash<QString, Session> m_sessions;
    QTimer* m_sweep = nullptr;
    qint64 m_serial = 0;
};

void installSfuRoutes(DemoBackend& demo);

} // namespace vt::test
