#pragma once

#include "core/media/video_sink_table.h"
#include "data/api/sfu_failure.h"
#include "data/api/sfu_models.h"
#include "data/sfu/sfu_peer_connection.h"
#include "domain/group_call/sfu_flight.h"
#include "domain/group_call/sfu_retry_ladder.h"
#include "domain/group_call/sfu_room_clockwork.h"
#include "domain/group_call/sfu_room_diagnostics.h"
#include "domain/group_call/sfu_room_view.h"
#include "domain/group_call/sfu_speaker_tracker.h"
#include "domain/group_call/sfu_stream_watch.h"
#include "domain/group_call/sfu_subscription_table.h"
#include "domain/group_call/sfu_trace.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <QCoroTask>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

namespace vt {

class Clock;
class ClockTimer;
class SfuApi;
class SfuLocalMedia;

// What a room is made with; the composition builds it.
struct SfuRoomDeps {
    SfuApi& api;
    SfuConnectionFactory connections; // one new connection per server session
    SfuLocalMedia& localMedia; // the process's, released by the room when it leaves
    Clock& clock;
    QString selfId; // the signed-in user, "" when none
    // Told once when the backend stops accepting the sign-in during the call (the room has
    // failed by then); the composition asks the user to sign in again.
    std::function<void(const SfuFailure&)> signInExpired;
};

// The client side of one group-call room on the SFU: a publish session that sends this
// user's microphone (and a shared screen), and a receive session subscribed to exactly the
// other members' tracks. Everything runs on the thread that made it.
//
// Use: connect to viewChanged / incomingMedia / droppedMedia, co_await join(); later
// setMicrophoneEnabled, startScreenShare / stopScreenShare, refreshRoomState when the room
// is said to have changed; finally co_await dispose() and then delete the room (dispose waits
// for the room's own background work, so nothing resumes into a deleted room). The caller
// keeps the room alive while one of its own calls (join, ...) is still running.
class SfuRoom : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kConnectWaitMs = 10'000;
    static constexpr qint64 kLevelPollMs = 700;
    static constexpr qint64 kHeartbeatMs = 20'000;
    static constexpr qint64 kPollBaseMs = 5000;
    static constexpr qint64 kSlowPollMs = 2000;
    static constexpr qint64 kSettleWindowMs = 20'000;
    static constexpr qint64 kScreenHealthMs = 2000;
    static constexpr double kPollGrowth = 1.5;
    static constexpr qint64 kPollCapMs = 30'000;
    static constexpr qint64 kSnapshotFreshMs = 1000;

    // `roomId`: the group's conversation id without its "group-" prefix.
    SfuRoom(SfuRoomDeps deps, QString roomId, QObject* parent = nullptr);
    ~SfuRoom() override;

    [[nodiscard]] const SfuRoomView& view() const { return m_view; }
    [[nodiscard]] const QString& roomId() const { return m_roomId; }
    [[nodiscard]] const QString& selfId() const { return m_deps.selfId; }
    [[nodiscard]] SfuLocalMedia& localMedia() const { return m_deps.localMedia; }
    [[nodiscard]] SfuTrace& trace() const { return *m_trace; }
    // The leave reply that decides who writes the call record, or none.
    [[nodiscard]] const std::optional<SfuLeaveResult>& lastLeave() const { return m_lastLeave; }
    [[nodiscard]] bool isDisposed() const { return m_disposed; }

    // Joins and publishes the microphone; ends when the microphone is published, or fails
    // with the reason (the view then shows failed). May be called again after a failure.
    QCoro::Task<> join();
    // Switches the local microphone and tells the server; a failed report is sent again
    // with the next heartbeat.
    QCoro::Task<> setMicrophoneEnabled(bool enabled);
    // `sourceId` empty: the platform chooses what to capture.
    QCoro::Task<> startScreenShare(QString sourceId, bool withAudio);
    QCoro::Task<> stopScreenShare();
    // Leaves the room and releases sessions, connections and the local media; never fails
    // because of the server.
    QCoro::Task<> leave();
    // Leaves (if not done) and releases everything; the room publishes nothing after it.
    QCoro::Task<> dispose();

    // Fetches the room's state and reconciles the subscriptions with it. `epoch` equal to
    // the last snapshot's: nothing to do. `quiet`: trace the snapshot only when it changed.
    QCoro::Task<> refreshRoomState(std::optional<qint64> epoch = std::nullopt, bool quiet = false);

    // Where the pictures of the remote video on `mid` go: a QVideoSink (as a QObject), or
    // none. Kept for a receive side made anew.
    void setVideoSink(const QString& mid, QObject* sink);

    [[nodiscard]] SfuRoomDiagnostics diagnostics() const;
    [[nodiscard]] bool inSettleWindow() const;
    // One pass of the level poll and of the screen-health poll (run by their timers).
    QCoro::Task<> pollAudioLevels();
    QCoro::Task<> pollScreenHealth();

Q_SIGNALS:
    void viewChanged(const vt::SfuRoomView& view);
    // Remote media as it arrives, and again when a frozen screen share moves again.
    void incomingMedia(const vt::SfuIncomingMedia& media);
    // A remote screen share whose picture froze.
    void droppedMedia(const vt::SfuIncomingMedia& media);

private:
    struct Side;
    using SidePtr = std::shared_ptr<Side>;
    using Subscription = SfuSubscription;
    using Desired = SfuWantedTrack;
    using Wanted = SfuWanted;
    using SideAction = std::function<QCoro::Task<>(SidePtr)>;
    class Busy;
    struct IdleWaiter;

    // Sides and exchanges.
    void publishView(SfuRoomView view);
    void traceLine(const QString& text, bool failure = false) { m_trace->record(text, failure); }
    QCoro::Task<SidePtr> ensurePublish();
    QCoro::Task<SidePtr> createSide(QString purpose);
    // Left or leaving (or disposed): leaving closes the sessions, and what that fails is not
    // the room's to rebuild.
    [[nodiscard]] bool roomLeft() const
    {
        return m_disposed || m_view.phase == SfuRoomPhase::leaving
            || m_view.phase == SfuRoomPhase::idle;
    }
    void watchPoison(const SidePtr& side);
    QCoro::Task<> publishMutation(QString label, SideAction action);
    QCoro::Task<> publishAllTracks(SidePtr side);
    QCoro::Task<> publishTracks(SidePtr side, SfuPreparedSdp prepared);
    QCoro::Task<> finishExchange(SidePtr side, SfuExchangeResult reply, QString label);
    QCoro::Task<> refreshBestEffort();
    QCoro::Task<> announceMute(bool muted);
    QCoro::Task<> discardSide(SidePtr side);
    // Awaits a control call; a failure that ends the sign-in fails the room once.
    template <typename T> QCoro::Task<T> guarded(QCoro::Task<T> call);
    void noteFailure(const SfuFailure& failure);
    void spawnBackground(QCoro::Task<> task, QString what);

    // Subscriptions and rebuilds.
    QCoro::Task<> doRefresh(std::optional<qint64> epoch, bool quiet);
    [[nodiscard]] QList<SfuParticipant> participantsOf(const SfuRoomState& state) const;
    [[nodiscard]] QString describeMembers(const SfuRoomState& state) const;
    QCoro::Task<> applyDiff(SidePtr side, Wanted wanted);
    QCoro::Task<> closeSubscriptions(SidePtr side, QStringList keys);
    QCoro::Task<> addSubscriptions(SidePtr side, QStringList keys, Wanted wanted);
    QStringList recordSubscriptions(
        const QStringList& keys, const Wanted& wanted, const QList<SfuTrackResult>& results);
    QCoro::Task<> receiveMutation(SideAction action);
    QCoro::Task<SidePtr> ensureReceive();
    QCoro::Task<SidePtr> openReceive();
    void prewarmReceive();
    void onIncomingTrack(const QString& purpose, const SfuIncomingTrack& track);
    // A side's connection stopped reaching the server: that side is rebuilt.
    void onConnectionFailed(const Side* side);
    void reconcileAfterPublishChange();
    void scheduleReconcileRetry();
    void resetReconcileRetry();
    void reconcileRetryTick();
    QCoro::Task<> startPublishRebuild();
    QCoro::Task<> startReceiveRebuild();
    QCoro::Task<> rebuildPublish();
    QCoro::Task<> rebuildReceive();

    // Timers (kept by m_clockwork), speaker and frozen screens.
    // The heartbeat, the room-state poll and the level poll of a joined room.
    void startClockwork();
    // No more heartbeats or polls (the screen-health poll goes with the screens).
    void stopClockwork();
    QCoro::Task<> heartbeatTick();
    QCoro::Task<> pollTick();
    void syncScreenHealth();
    void stopScreenHealth();
    void dropStalledScreen(const QString& mid);
    void reviveStalledScreen(const QString& mid);

    // Screen sharing.
    [[nodiscard]] QList<SfuLocalTrack> shareTracks() const;
    QCoro::Task<> publishScreen(SidePtr side);
    QCoro::Task<> closeScreenTracks(QStringList names);
    QCoro::Task<> closePublished(SidePtr side, QStringList mids);
    QCoro::Task<> swapTrack(SidePtr side, QString name);
    [[nodiscard]] bool screenCaptureRunning() const;
    QCoro::Task<> swapScreenTracks();
    void addShareListener();
    void removeShareListener();

    [[nodiscard]] QString publishedMid(const QString& name) const;

    SfuRoomDeps m_deps;
    SfuApi& m_api;
    SfuLocalMedia& m_media;
    Clock& m_clock;
    QString m_roomId;
    SfuTrace* m_trace;
    SfuRoomView m_view;

    SidePtr m_publish;
    SidePtr m_receive;
    SfuSubscriptionTable m_subscriptions;
    QList<QPair<QString, QString>> m_published; // local track name -> mid
    QHash<QString, SfuIncomingMedia> m_delivered; // by mid
    VideoSinkTable m_videoSinks;
    SfuRoomState m_state;
    std::optional<qint64> m_stateAtMs;
    QString m_lastTracedSnapshot;
    bool m_micPublished = false;
    bool m_micPublishPending = false;
    std::optional<bool> m_muted; // last asked for
    bool m_muteOwed = false;
    bool m_disposed = false;
    bool m_signInLost = false;
    std::optional<SfuLeaveResult> m_lastLeave;

    bool m_refreshing = false;
    bool m_refreshAgain = false;
    std::optional<sfu_detail::Flight<SidePtr>> m_openingReceive;
    std::optional<sfu_detail::Flight<bool>> m_publishRebuild;
    std::optional<sfu_detail::Flight<bool>> m_receiveRebuild;
    std::unique_ptr<ClockTimer> m_retryTimer;
    SfuRetryLadder m_retryLadder;

    SfuRoomClockwork m_clockwork;
    bool m_heartbeatInFlight = false;
    bool m_screenWatchActive = false;
    QList<QPair<QString, qint64>> m_stalled; // mid -> count when withdrawn (-1: none)
    SfuSpeakerTracker m_speaker;
    SfuStreamWatch m_streams;
    std::optional<int> m_shareListener;

    int m_busy = 0; // the room's own coroutines still running
    std::coroutine_handle<> m_idleWaiter;
};

} // namespace vt
