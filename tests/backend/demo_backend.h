#pragma once

#include "demo_music.h"
#include "demo_news.h"
#include "demo_store.h"
#include "loopback_backend.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vt::test {

// Who sent a request: the signed-in user of its token (none on public paths) and the websocket
// connection named by its "clientId" header (0 when none).
struct DemoCaller {
    const DemoUser* user = nullptr;
    QString token;
    int connection = 0;

    [[nodiscard]] QString id() const { return user ? user->id : QString(); }
};

// The loopback backend with real in-memory state: users, friends, groups, conversations,
// messages, uploads and sign-in, spoken as the client speaks it. Scripts that a test sets on
// loopback() still win over the state for their path.
class DemoBackend : public QObject {
    Q_OBJECT
public:
    explicit DemoBackend(QObject* parent = nullptr); // owns its loopback backend
    explicit DemoBackend(LoopbackBackend* backend, QObject* parent = nullptr); // wraps one
    ~DemoBackend() override;

    [[nodiscard]] LoopbackBackend& loopback() { return *m_backend; }
    [[nodiscard]] DemoStore& store() { return m_store; }
    // The music service's plane ("/v1/"), seeded with its own catalogue.
    [[nodiscard]] DemoMusic& music() { return *m_music; }
    // The news feeds and article pages ("/news/").
    [[nodiscard]] DemoNews& news() { return m_news; }

    // The built-in seed, a seed text or a seed file; the state is replaced.
    bool loadDefaultSeed(QString* error = nullptr);
    bool loadSeed(const QByteArray& json, QString* error = nullptr);
    bool loadSeedFile(const QString& path, QString* error = nullptr);

    bool start(quint16 port = 0);

    // Websocket connections bound to a user with "bindUid" (or by a sign-in's client id).
    [[nodiscard]] QList<int> connectionsOf(const QString& userId) const;
    [[nodiscard]] QString userOfConnection(int connection) const;

    // QR sign-in: the codes shown on waiting QR connections, oldest first.
    [[nodiscard]] QStringList pendingQrCodes() const;
    // A phone of that user (id or account) confirms the code: the QR connection gets
    // "tokenLogin" with a new token. False for an unknown code or user.
    bool confirmQr(const QString& code, const QString& user);
    // A text message from a seed user (id or account) to a user or "group-<id>", stored and
    // pushed as if that user had sent it. False when it was refused.
    bool sendAs(const QString& user, const QString& to, const QString& text);
    // A music card ("tunora") of a song of the music plane, sent the same way.
    bool sendMusicAs(const QString& user, const QString& to, qint64 songId);
    // A seed user (id or account) answers the pending friend request of `requester`; on
    // agreement both become friends and both sides get "appendContact". False when there is
    // no such request.
    bool answerRequestAs(const QString& user, const QString& requester, bool agree);
    // The code that a sign-in or registration with that account will accept ("" when none
    // was requested).
    [[nodiscard]] QString issuedCode(const QString& account) const;
    // The version the update manifest announces: the running build's until a newer one is
    // published (the "update" command), so a first sign-in meets no update dialog.
    [[nodiscard]] QString updateVersion() const;
    // Publishes `version`, or the running version with its last number raised when empty;
    // the version now announced.
    QString publishUpdate(const QString& version = {});

    // What the speech-to-text stand-in answers, and the key it wants.
    static inline const QString kSpeechKey = QStringLiteral("demo-stt-key");
    [[nodiscard]] const QString& transcript() const { return m_transcript; }
    void setTranscript(const QString& text) { m_transcript = text; }

    // How the history list answers: truthfully, or as a broken server might. `replayNewest`
    // answers every request with the newest page of the conversation asked, whatever its
    // "last_id" and "page"; `otherChat` answers with the newest page of another conversation
    // of the caller (`other`, else the one of the caller's latest message elsewhere).
    enum class HistoryLie { none, replayNewest, otherChat };
    void setHistoryLie(HistoryLie lie, const QString& other = {})
    {
        m_historyLie = lie;
        m_lieOther = other;
    }
    [[nodiscard]] HistoryLie historyLie() const { return m_historyLie; }
    [[nodiscard]] const QString& lieOther() const { return m_lieOther; }

    // For the route tables.
    using Handler = std::function<ScriptedReply(const RecordedRequest&, const DemoCaller&)>;
    void route(const QString& path, Handler handler, bool needsSession = true);
    // Every connection of the user except one (0: none excepted).
    void pushToUser(const QString& userId, const QJsonObject& frame, int except = 0);
    void bind(int connection, const QString& userId);
    void unbind(int connection);
    // Remembers a verification code for an account.
    void issueCode(const QString& account, const QString& code);
    bool takeCode(const QString& account, const QString& code);

Q_SIGNALS:
    void userBound(const QString& userId, int connection);
    void qrCodeIssued(int connection);
    void messageStored(qint64 serverId);

private:
    void setUp();
    [[nodiscard]] std::optional<ScriptedReply> answer(const RecordedRequest& request);
    [[nodiscard]] std::optional<ScriptedReply> answerGet(const RecordedRequest& request) const;
    [[nodiscard]] ScriptedReply answerScan(const RecordedRequest& request, const DemoCaller& c);
    void onFrame(int connection, const QJsonObject& frame);
    void onDisconnected(int connection);
    void sendQrCode(int connection);
    void announcePresence(const QString& userId, bool online);

    struct Route {
        Handler handler;
        bool needsSession = true;
    };
    struct QrCode {
        QString code;
        qint64 issued = 0;
        qint64 order = 0;
    };

    std::unique_ptr<LoopbackBackend> m_owned;
    QPointer<LoopbackBackend> m_backend; // a wrapped one may go first
    DemoStore m_store;
    std::unique_ptr<DemoMusic> m_music;
    DemoNews m_news;
    QHash<QString, Route> m_routes;
    QHash<int, QString> m_bound; // connection -> user id
    QHash<int, QrCode> m_qr; // QR connection -> its code
    QHash<QString, QString> m_codes; // account -> verification code
    QString m_updateVersion; // empty: the running build's
    qint64 m_qrSerial = 0;
    QString m_transcript = QStringLiteral("今天下午三点开会");
    HistoryLie m_historyLie = HistoryLie::none;
    QString m_lieOther;
};

// Envelopes of the demo's answers.
[[nodiscard]] ScriptedReply demoOk(const QJsonValue& data = {}, const QString& msg = {});
[[nodiscard]] ScriptedReply demoFail(const QString& msg, int code = 400);

// The route tables, one per family of paths.
void installSessionRoutes(DemoBackend& demo);
void installChatRoutes(DemoBackend& demo);
void installContactRoutes(DemoBackend& demo);
void installGroupRoutes(DemoBackend& demo);
void installSeedMediaRoutes(DemoBackend& demo);
// The group-call control plane (demo_sfu.h).
void installSfuRoutes(DemoBackend& demo);
// The bytes of one of the demo's media files ("photo.jpg", "clip.webm", ...).
[[nodiscard]] QByteArray demoMediaFile(const QString& name);
void installSpeechRoutes(DemoBackend& demo);
void installReportRoutes(DemoBackend& demo);
// Call signals and the scripted call peer (demo_calls.h).
void installCallRoutes(DemoBackend& demo);

// Answers a pending friend request as its target; `except` is the answering connection.
void answerFriendRequest(DemoBackend& demo, DemoFriendRequest& request, bool agree, int except);

} // namespace vt::test
