#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QTimer;

namespace vt::test {

class DemoBackend;
class DemoSfu;

// Seed users in a group's call, played by the backend: each joins through the SFU control
// plane as that user, publishes "mic" and keeps its place with heartbeats. With a Janus
// gateway set, "mic" carries a tone of the bot's own pitch and loudness (GStreamer test
// sources on the calls' WebRTC module), and the bots of a room fall silent in turn so the
// loudest voice moves among them; without one they are members with a track and no media.
// Every bot's pipeline ends when the bots go with the backend.
class DemoSfuBots : public QObject {
    Q_OBJECT
public:
    // How long each turn of silence lasts.
    static constexpr int kTurnMs = 4000;
    static constexpr int kHeartbeatMs = 20'000;

    DemoSfuBots(DemoBackend& demo, DemoSfu& sfu);
    ~DemoSfuBots() override;

    [[nodiscard]] static DemoSfuBots* of(DemoBackend& demo);

    // Seed users (ids or accounts) join the call of a group ("group-1" or "1"). The answer
    // for the command pipe: "joining <n>", or what was wrong (nobody joins then).
    QString join(const QStringList& users, const QString& group);
    // That user's bot leaves its call; false when it is in none.
    bool leave(const QString& user);
    // That user's bot, in the call of that group, shares a screen: `launch` (a GStreamer
    // source description), else moving colour bars, published as "screen". The answer for
    // the command pipe: "sharing", or what was wrong.
    QString share(const QString& user, const QString& group, const QString& launch = {});
    // That user's shared screen stands still (one last picture, then none) or moves again;
    // false when it shares none.
    bool holdScreen(const QString& user, bool still);
    void leaveAll();

    // The users played in a room, in joining order.
    [[nodiscard]] QStringList botsIn(const QString& roomId) const;
    // Bots whose tone goes out through the gateway (answered and connected).
    [[nodiscard]] int sending() const;

private:
    struct Bot;

    void start(Bot& bot);
    void offer(const QString& userId);
    void offerScreen(const QString& userId);
    void publish(
        const QString& userId, const QString& sdp, const QString& trackName, const QString& mid);
    void takeTurn();
    [[nodiscard]] QJsonObject call(const QString& operation, const QString& userId,
        const QJsonObject& body, QString* error) const;

    DemoBackend& m_demo;
    QPointer<DemoSfu> m_sfu;
    QHash<QString, std::shared_ptr<Bot>> m_bots; // by user id
    QStringList m_order; // user ids in joining order
    QTimer* m_heartbeat;
    QTimer* m_turns;
    int m_turn = 0;
};

} // namespace vt::test
