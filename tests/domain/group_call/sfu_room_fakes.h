/*
 * Lets a test drive a room without network or devices, through public fields it sets beforehand
 * and reads afterwards. The API fake sends its calls through one private step that logs, waits at
 * a gate and throws a queued failure, in that order; only then is a reply picked or made up from
 * the arguments. The peer connections write into one shared log, which shows the order of steps
 * across connections. The local media fake keeps flags and a list of listeners.
 */
#pragma once

// Stand-ins for the room's control plane, connections and local media: each records what the
// room asked and answers as the test says. Steps may be held at a gate until the test opens it.
#include "core/util/clock.h"
#include "core/util/pending.h"
#include "data/api/sfu_api.h"
#include "data/sfu/sfu_local_media.h"
#include "domain/group_call/sfu_room.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>

namespace vt::test {

// A step that waits until the test opens it.
class Gate {
public:
    // Const, and usable through any copy: step() waits on a copy of the gate the test opens, so
    // copies have to share one Pending.
    void open() const { m_pending.resolve(true); }
    [[nodiscard]] QCoro::Task<> wait() const
    {
        // The copy lives in the coroutine, so the wait does not depend on the Gate object still
        // being there.
        const Pending<bool> pending = m_pending;
        co_await pending;
    }

private:
    Pending<bool> m_pending;
};

class FakeSfuApi final : public SfuApi {
public:
    // One logged request. For leave(), heartbeat(), setMuted() and roomState() the sessionId field
    // carries the room id, and leave() puts its closing flag in force.
    struct Call {
        QString operation;
        QString sessionId;
        QStringList items; // tracks ("name@mid", "session/name"), mids or session ids
        bool force = false;
        bool hasOffer = false;
        qint64 atMs = 0;
    };

    explicit FakeSfuApi(Clock& clock)
        : m_clock(clock)
    {
    }

    QList<Call> calls;
    SfuRoomState state; // what roomState answers
    qint64 heartbeatEpoch = -1; // -1: the state's epoch
    SfuLeaveResult leaveReply;
    // Failures thrown by the next calls of an operation, in order.
    QHash<QString, std::deque<SfuFailure>> failures;
    // Replies of the next subscribe calls; none: an offer and a mid per track.
    std::deque<SfuExchangeResult> subscribeReplies;
    std::deque<SfuExchangeResult> publishReplies;
    std::deque<QString> sessionIds; // none: "pub-N" / "rec-N"
    QHash<QString, Gate> gates; // an operation waits here while its gate is set
    qint64 roomStateTakesMs = 0; // on the injected clock
    // Starts well above the mids that FakePeerConnection hands out from 0, so the two kinds are
    // easy to tell apart in a log.
    int nextMid = 100;

    // Includes calls that are still held at a gate or that failed, since logging comes first.
    [[nodiscard]] QList<Call> callsOf(const QString& operation) const
    {
        QList<Call> out;
        for (const Call& c : calls) {
            if (c.operation == operation) {
                out << c;
            }
        }
        return out;
    }
    [[nodiscard]] QStringList operations() const
    {
        QStringList out;
        for (const Call& c : calls) {
            out << c.operation;
        }
        return out;
    }

    QCoro::Task<QString> createSession(QString roomId, QString purpose) override
    {
        // The purpose stands where a session id stands in the other calls.
        const Call c { {}, purpose, { roomId } };
        co_await step(QStringLiteral("session"), c);
        if (!sessionIds.empty()) {
            QString id = sessionIds.front();
            sessionIds.pop_front();
            co_return id;
        }
        // Numbered per purpose, so the first publish session is pub-1 even if a receive session
        // was made before. Ids taken from sessionIds do not advance the number.
        const int n = ++m_sessions[purpose];
        co_return (purpose == u"publish" ? QStringLiteral("pub-") : QStringLiteral("rec-"))
            + QString::number(n);
    }

    QCoro::Task<SfuExchangeResult> publish(
        QString sessionId, QString sdpOffer, QList<PublishTrack> tracks) override
    {
        Call c { {}, sessionId, {} };
        for (const PublishTrack& t : tracks) {
            c.items << t.trackName + QLatin1Char('@') + t.mid;
        }
        c.hasOffer = !sdpOffer.isEmpty();
        co_await step(QStringLiteral("publish"), c);
        if (!publishReplies.empty()) {
            SfuExchangeResult r = publishReplies.front();
            publishReplies.pop_front();
            co_return r;
        }
        SfuExchangeResult r;
        r.answerSdp = QStringLiteral("answer-sdp");
        for (const PublishTrack& t : tracks) {
            r.tracks.append({ t.trackName, t.mid, {}, {} });
        }
        co_return r;
    }

    QCoro::Task<SfuExchangeResult> subscribe(
        QString sessionId, QList<SubscribeTrack> tracks) override
    {
        Call c { {}, sessionId, {} };
        for (const SubscribeTrack& t : tracks) {
            c.items << t.sessionId + QLatin1Char('/') + t.trackName;
        }
        co_await step(QStringLiteral("subscribe"), c);
        if (!subscribeReplies.empty()) {
            SfuExchangeResult r = subscribeReplies.front();
            subscribeReplies.pop_front();
            co_return r;
        }
        // By default each track gets a fresh mid: two tracks take 100 and 101, and the next call
        // starts at 102. The offer is there for the room to answer through renegotiate().
        SfuExchangeResult r;
        r.offerSdp = QStringLiteral("sfu-offer");
        for (const SubscribeTrack& t : tracks) {
            r.tracks.append({ t.trackName, QString::number(nextMid++), {}, {} });
        }
        co_return r;
    }

    QCoro::Task<> renegotiate(QString sessionId, QString sdpAnswer) override
    {
        const Call c { {}, sessionId, { sdpAnswer } };
        co_await step(QStringLiteral("renegotiate"), c);
    }

    QCoro::Task<SfuExchangeResult> closeTracks(
        QString sessionId, QStringList mids, std::optional<QString> sdpOffer, bool force) override
    {
        // Here an offer counts as present even if its text is empty, unlike in publish(), which
        // looks at the text.
        const Call c { {}, sessionId, mids, force, sdpOffer.has_value() };
        co_await step(QStringLiteral("close"), c);
        SfuExchangeResult r;
        if (sdpOffer) {
            r.answerSdp = QStringLiteral("close-answer");
        }
        co_return r;
    }

    QCoro::Task<SfuLeaveResult> leave(QString roomId, QStringList sessionIds, bool closing) override
    {
        const Call c { {}, roomId, sessionIds, closing };
        co_await step(QStringLiteral("leave"), c);
        co_return leaveReply;
    }

    QCoro::Task<SfuHeartbeat> heartbeat(QString roomId) override
    {
        const Call c { {}, roomId, {} };
        co_await step(QStringLiteral("heartbeat"), c);
        SfuHeartbeat beat;
        // Worked out after the gate, so a state changed while the heartbeat is held is the one
        // reported.
        beat.epoch = heartbeatEpoch < 0 ? state.epoch : heartbeatEpoch;
        co_return beat;
    }

    QCoro::Task<> setMuted(QString roomId, bool muted) override
    {
        const Call c { {}, roomId,
            { muted ? QStringLiteral("muted") : QStringLiteral("unmuted") } };
        co_await step(QStringLiteral("mute"), c);
    }

    QCoro::Task<SfuRoomState> roomState(QString roomId) override
    {
        const Call c { {}, roomId, {} };
        co_await step(QStringLiteral("roomState"), c);
        if (roomStateTakesMs > 0) {
            co_await m_clock.sleep(roomStateTakesMs);
        }
        // Copied after the gate and the simulated delay: a change made while the call is under way
        // shows up in its answer.
        const SfuRoomState s = state;
        co_return s;
    }

private:
    // Both arguments come by value because the coroutine may suspend and must not refer to the
    // caller's objects.
    QCoro::Task<> step(QString operation, Call call)
    {
        call.operation = operation;
        call.atMs = m_clock.nowMs();
        calls << call;
        if (gates.contains(operation)) {
            // Copied out of the hash, so the test may change gates while this call waits.
            const Gate gate = gates.value(operation);
            co_await gate.wait();
        }
        // Looked up after the wait: a failure can be queued while the call is held, and no
        // iterator is kept across the suspension. Each failure is used once, and with none left
        // the operation works again.
        auto it = failures.find(operation);
        if (it != failures.end() && !it->empty()) {
            const SfuFailure failure = it->front();
            it->pop_front();
            throw failure;
        }
    }

    Clock& m_clock;
    QHash<QString, int> m_sessions;
};

class FakePeerConnection final : public SfuPeerConnection {
    Q_OBJECT
public:
    // Settings and records common to the connections that are given the same object. Held by
    // shared pointer, so the log can still be read after a connection is gone.
    struct Shared {
        QStringList log; // "<n>:<step> <detail>" for every connection made
        bool connects = true;
        std::optional<Gate> connectGate;
        bool closeHasTransceivers = true;
        bool replaceWorks = true;
        QHash<QString, double> levels;
        QHash<QString, qint64> counters;
        // Owns nothing, and the constructor does not add to it; whoever creates a connection has
        // to.
        QList<FakePeerConnection*> made;
    };

    FakePeerConnection(std::shared_ptr<Shared> shared, int index)
        : m_shared(std::move(shared))
        , m_index(index)
    {
    }

    // The connection stops reaching the server.
    void fail() { Q_EMIT connectionFailed(); }

    QCoro::Task<SfuPreparedSdp> preparePublish(QList<SfuLocalTrack> tracks) override
    {
        SfuPreparedSdp prepared;
        prepared.sdp = QStringLiteral("offer");
        QStringList names;
        for (const SfuLocalTrack& t : tracks) {
            // A track name keeps its mid for the life of the connection: mic gets 0 and screen 1,
            // and a second prepare with both gives the same numbers.
            if (!m_mids.contains(t.name)) {
                m_mids.insert(t.name, QString::number(m_mids.size()));
            }
            prepared.trackMids.append({ t.name, m_mids.value(t.name) });
            names << t.name;
        }
        note(QStringLiteral("prepare ") + names.join(QLatin1Char('+')));
        co_return prepared;
    }
    QCoro::Task<> applyAnswer(QString sdp) override
    {
        note(QStringLiteral("answer ") + sdp);
        co_return;
    }
    QCoro::Task<QString> answerSfuOffer(QString sdp) override
    {
        note(QStringLiteral("offer ") + sdp);
        co_return QStringLiteral("local-answer");
    }
    QCoro::Task<bool> waitConnected(qint64) override
    {
        note(QStringLiteral("wait"));
        if (m_shared->connectGate) {
            const Gate gate = *m_shared->connectGate;
            co_await gate.wait();
        }
        // Read after the gate, so the outcome can still be changed while the room waits.
        co_return m_shared->connects;
    }
    QCoro::Task<std::optional<SfuPreparedSdp>> prepareClose(QStringList mids) override
    {
        note(QStringLiteral("prepareClose ") + mids.join(QLatin1Char(',')));
        if (!m_shared->closeHasTransceivers) {
            co_return std::nullopt;
        }
        SfuPreparedSdp offer;
        offer.sdp = QStringLiteral("close-offer");
        co_return offer;
    }
    QCoro::Task<bool> replaceTrackByName(QString name) override
    {
        note(QStringLiteral("replace ") + name);
        co_return m_shared->replaceWorks;
    }
    QCoro::Task<QHash<QString, double>> audioLevels() override { co_return m_shared->levels; }
    QCoro::Task<QHash<QString, qint64>> inboundVideoCounters() override
    {
        co_return m_shared->counters;
    }
    QCoro::Task<> close() override
    {
        note(QStringLiteral("close"));
        co_return;
    }

    void setVideoSink(const QString& mid, QObject* sink) override
    {
        // A null sink detaches the mid, so a key in sinks means a picture is still attached. The
        // pointers are not owned.
        if (sink) {
            sinks.insert(mid, sink);
        } else {
            sinks.remove(mid);
        }
    }
    QHash<QString, QObject*> sinks; // the pictures' sinks by mid, as handed over
    void requestKeyFrame(const QString& mid) override { note(QStringLiteral("keyframe ") + mid); }

    void deliver(const QString& mid, const QString& kind)
    {
        Q_EMIT incomingTrack({ mid, kind, QStringLiteral("stream-") + mid });
    }

private:
    void note(const QString& step)
    {
        m_shared->log << QString::number(m_index) + QLatin1Char(':') + step;
    }

    std::shared_ptr<Shared> m_shared;
    int m_index;
    QHash<QString, QString> m_mids;
};

class FakeLocalMedia final : public SfuLocalMedia {
    Q_OBJECT
public:
    std::optional<QString> micFailure;
    bool screenFails = false;
    bool micEnabled = true;
    bool screenOn = false;
    bool screenAudio = false;
    int disposed = 0;
    QList<QPair<int, std::function<void()>>> listeners;

    QCoro::Task<> startMicrophone() override
    {
        if (micFailure) {
            throw std::runtime_error(micFailure->toStdString());
        }
        m_mic = true;
        co_return;
    }
    [[nodiscard]] QList<SfuLocalTrack> publishableTracks() const override
    {
        // The microphone is listed first whether or not it was started or is enabled, so muting
        // does not change the set. Screen sound appears only along with the screen.
        QList<SfuLocalTrack> tracks { { QStringLiteral("mic"), QStringLiteral("audio") } };
        if (screenOn) {
            tracks.append({ QStringLiteral("screen"), QStringLiteral("video") });
            if (screenAudio) {
                tracks.append({ QStringLiteral("screen-audio"), QStringLiteral("audio") });
            }
        }
        return tracks;
    }
    [[nodiscard]] std::shared_ptr<SfuLiveTrack> trackOf(const QString&) const override
    {
        return {};
    }
    QCoro::Task<> setMicrophoneEnabled(bool enabled) override
    {
        micEnabled = enabled;
        co_return;
    }
    QCoro::Task<> setSpeakerEnabled(bool) override { co_return; }
    QCoro::Task<bool> requestScreenSharePermission() override { co_return true; }
    QCoro::Task<> startScreen(QString, bool withAudio) override
    {
        // Checked before the flags change, so a failed start leaves them as they were.
        if (screenFails) {
            throw std::runtime_error("没有可共享的屏幕");
        }
        screenOn = true;
        screenAudio = withAudio;
        co_return;
    }
    QCoro::Task<> stopScreen() override
    {
        screenOn = false;
        screenAudio = false;
        co_return;
    }
    [[nodiscard]] bool screenAudioSharing() const override { return screenOn && screenAudio; }
    int addScreenTrackReplacedListener(std::function<void()> listener) override
    {
        // Ids count up from 1 and are not reused, so a stale id cannot remove a later listener.
        listeners.append({ ++m_next, std::move(listener) });
        return m_next;
    }
    void removeScreenTrackReplacedListener(int id) override
    {
        listeners.removeIf([id](const auto& l) { return l.first == id; });
    }
    QCoro::Task<> dispose() override
    {
        // Counted and not just flagged, so a test can tell a repeated dispose from a single one.
        ++disposed;
        screenOn = false;
        m_mic = false;
        co_return;
    }
    // The capture was rebuilt (or could not be): every listener is told.
    void replaced()
    {
        // Iterates over a copy because a listener may add or remove listeners while it runs; one
        // removed during the round is still called.
        const auto copy = listeners;
        for (const auto& [id, fn] : copy) {
            fn();
        }
    }

private:
    bool m_mic = false;
    int m_next = 0;
};

} // namespace vt::test
