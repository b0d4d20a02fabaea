#pragma once

#include "data/media/call_media_sample.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace vt {

enum class IceCandidateKind { host, srflx, prflx, relay, unknown };

// The kind of a candidate line, from the word after "typ".
[[nodiscard]] IceCandidateKind iceCandidateKind(const QString& candidate);
[[nodiscard]] QString iceCandidateKindName(IceCandidateKind kind);

// One timeline line.
struct CallDiagnosticsEvent {
    QString text;
    QDateTime at;
};

// Counts by name, in first-use order.
using CallCounts = QList<std::pair<QString, int>>;
using CallKindCounts = QList<std::pair<IceCandidateKind, int>>;

// A published, unchanging view of one call's diagnostics.
struct CallDiagnostics {
    std::optional<QDateTime> startedAt;
    bool isVideo = false;
    bool isCaller = true;
    QString peerName;
    QList<CallDiagnosticsEvent> events;
    CallKindCounts localKinds;
    CallKindCounts remoteKinds;
    CallCounts signalsSent;
    CallCounts signalsFailed;
    std::optional<CallMediaSample> lastSample;
    std::optional<double> upKbps;
    std::optional<double> downKbps;
    std::optional<qint64> minRttMs;
    std::optional<qint64> maxRttMs;
    int sampleCount = 0;
    QStringList iceServers;
    QString hint; // the verdict
    bool connected = false;

    [[nodiscard]] int localCandidateCount() const;
    [[nodiscard]] int remoteCandidateCount() const;
    [[nodiscard]] QString toString() const;
};

// Collects what happens during a call for the diagnostics: timeline, candidates, signals,
// ICE servers, the connection and statistics samples. One per call controller.
class CallDiagnosticsRecorder {
public:
    static constexpr int kMaxEvents = 200;

    using Now = std::function<QDateTime()>;
    explicit CallDiagnosticsRecorder(Now now);

    void begin(bool isCaller, const QStringList& iceServers, const QString& peerName, bool isVideo);
    void event(const QString& text);
    void finish(qint64 durationSeconds);
    void setConnected(bool connected);
    // The connection was not secured within its deadline: the verdict says so instead of
    // guessing from the candidates.
    // `described`: both descriptions were set (else the answer or the offer never came).
    void markNotSecured(bool described = true);
    void localCandidate(const QString& candidate);
    void remoteCandidate(const QString& candidate);
    void signalSent(const QString& name);
    void signalFailed(const QString& name, const QString& error);
    void updateIceServers(const QStringList& descriptions);
    void sample(const CallMediaSample& sample);

    [[nodiscard]] bool hasRecord() const { return m_startedAt.has_value(); }
    [[nodiscard]] bool isFinished() const { return m_finished; }
    [[nodiscard]] CallDiagnostics snapshot() const;

private:
    Now m_now;
    std::optional<QDateTime> m_startedAt;
    bool m_isVideo = false;
    bool m_isCaller = true;
    QString m_peerName;
    QList<CallDiagnosticsEvent> m_events;
    CallKindCounts m_localKinds;
    CallKindCounts m_remoteKinds;
    CallCounts m_signalsSent;
    CallCounts m_signalsFailed;
    std::optional<CallMediaSample> m_lastSample;
    std::optional<QDateTime> m_lastTrafficAt;
    qint64 m_lastBytesSent = 0;
    qint64 m_lastBytesReceived = 0;
    std::optional<double> m_upKbps;
    std::optional<double> m_downKbps;
    std::optional<qint64> m_minRttMs;
    std::optional<qint64> m_maxRttMs;
    int m_sampleCount = 0;
    bool m_connected = false;
    bool m_notSecured = false;
    bool m_undescribed = false; // the deadline passed before the descriptions were set
    QStringList m_iceServers;
    bool m_finished = false;
};

// The verdict sentence for a connection state, the local candidates and the last sample.
[[nodiscard]] QString callVerdict(bool started, bool connected, const CallKindCounts& localKinds,
    const std::optional<CallMediaSample>& lastSample);

// The plain-text report of a snapshot; no user name, password, credential or SDP in it.
[[nodiscard]] QString buildCallSummary(const CallDiagnostics& d);

} // namespace vt
