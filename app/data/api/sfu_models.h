#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The replies of the group-call control plane. Every reader is lenient: a missing or mistyped
// value takes its default and never fails.
namespace vt {

// One track of an exchange reply.
struct SfuTrackResult {
    QString trackName;
    std::optional<QString> mid;
    QString errorCode;
    QString errorDescription;

    [[nodiscard]] bool failed() const
    {
        return !errorCode.isEmpty() || !errorDescription.isEmpty();
    }
    [[nodiscard]] static SfuTrackResult fromJson(const QJsonObject& map);
};

// The reply of publish, subscribe and close.
struct SfuExchangeResult {
    std::optional<QString> answerSdp;
    std::optional<QString> offerSdp;
    QList<SfuTrackResult> tracks;

    // The track results with an error code or description, in reply order.
    [[nodiscard]] QList<SfuTrackResult> failedTracks() const;
    [[nodiscard]] static SfuExchangeResult fromJson(const QJsonObject& map);
};

struct SfuRoomMember {
    QString userId;
    QString sessionId; // the member's publish session; empty while it publishes nothing
    QStringList trackNames;
    bool muted = false;

    [[nodiscard]] static SfuRoomMember fromJson(const QJsonObject& map);
};

struct SfuRoomState {
    QList<SfuRoomMember> members;
    qint64 epoch = 0;

    // The members with a session, in snapshot order.
    [[nodiscard]] QList<SfuRoomMember> publishers() const;
    [[nodiscard]] static SfuRoomState fromJson(const QJsonObject& map);
};

struct SfuHeartbeat {
    qint64 epoch = 0;
    [[nodiscard]] static SfuHeartbeat fromJson(const QJsonObject& map);
};

struct SfuLeaveResult {
    bool announce = false; // the caller writes the group-call record
    qint64 duration = 0;
    qint64 participants = 0;
    [[nodiscard]] static SfuLeaveResult fromJson(const QJsonObject& map);
};

} // namespace vt
