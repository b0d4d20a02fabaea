#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace vt::test {

class DemoBackend;
struct DemoCaller;
struct ScriptedReply;

// One-to-one call signals on the demo backend: "/enterprise/im/sendToMsg" relays each
// signal to its receiver (and echoes it to the sender's other connections) as a "webrtc"
// event; a "calling" is stored as the call's record in the chat. A user without a connection
// is played by the script: it answers an offer, offers after its "acceptRtc", and the
// command pipe calls, answers, refuses and hangs up for it. With VANTORELL_DEMO_CALL_MEDIA
// set, the scripted peer sends and receives real media (a test picture and a tone) through
// the calls' WebRTC module; without it, or when the module is missing, its descriptions
// carry no media.
class DemoCalls : public QObject {
    Q_OBJECT
public:
    explicit DemoCalls(DemoBackend& demo);

    // The calls of one backend.
    [[nodiscard]] static DemoCalls* of(DemoBackend& demo);

    // A seed user (id or account) calls another; false when either is unknown.
    bool call(const QString& from, const QString& to, int type = 0);
    // That user's side of its newest call: answers or refuses a ringing call, hangs up any.
    bool answer(const QString& user);
    bool refuse(const QString& user);
    bool hangup(const QString& user);
    // Whether that user's newest call is still under way.
    [[nodiscard]] bool inCall(const QString& user);
    // Pictures the scripted user's newest call has decoded from its peer (0 without media).
    [[nodiscard]] qint64 framesDecodedBy(const QString& user);

    // The relay of one posted signal.
    [[nodiscard]] ScriptedReply relay(const QJsonObject& body, const DemoCaller& caller);

private:
    struct Call {
        QString id;
        QString msgId;
        QString caller;
        QString callee;
        int type = 0;
        bool answered = false;
        bool over = false;
        qint64 answeredAt = 0;
    };
    Call* newest(const QString& userId, bool ringingOnly);
    [[nodiscard]] bool scripted(const QString& userId) const;
    void push(const Call& call, const QString& from, const QJsonObject& extends, int except);
    // The call's record in the store: its text now, and its text once the call is over.
    QString recordOf(const Call& call);
    void finishRecord(const Call& call, const QString& text);
    void send(Call& call, const QString& from, const QString& event, int code);
    void react(const QString& callId, const QString& receiver, const QString& event,
        const QJsonObject& body);
    Call* find(const QString& callId);
    // The scripted peer's media: answer an offer, offer after "acceptRtc", take candidates.
    bool answerWithMedia(const Call& call, const QString& peer, const QString& offer);
    bool offerWithMedia(const Call& call, const QString& peer);
    void remoteAnswer(const QString& callId, const QString& answer);
    void remoteCandidate(const QString& callId, const QJsonValue& candidate);
    struct Media;
    std::shared_ptr<Media> startMedia(const Call& call, const QString& peer);
    void sendDescription(
        const QString& callId, const QString& from, const QString& event, const QString& sdp);

    DemoBackend& m_demo;
    QList<Call> m_calls; // oldest first
    QHash<QString, std::shared_ptr<Media>> m_media; // by call id
};

} // namespace vt::test
