#pragma once

#include "data/api/sfu_models.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>

namespace vt {

class ApiClient;

// The group-call control plane under "/enterprise/sfu/". Every call is quiet (no toast, no
// new sign-in), bounded by 30 s and never sent twice: a control post that reached the server
// once must not open a second session or publish a track twice. Every REST failure arrives
// as an SfuFailure naming the operation.
class SfuApi {
public:
    static constexpr qint64 kTimeoutMs = 30'000;

    // A track offered for publishing and the mid it has in the offer.
    struct PublishTrack {
        QString trackName;
        QString mid;
    };
    // A remote track to subscribe to: the publisher's session and the track's name.
    struct SubscribeTrack {
        QString sessionId;
        QString trackName;
    };

    explicit SfuApi(ApiClient& client);
    virtual ~SfuApi() = default;
    SfuApi(const SfuApi&) = delete;
    SfuApi& operator=(const SfuApi&) = delete;

    // `purpose` is "publish" or "receive"; the new session id ("" when the reply has none).
    virtual QCoro::Task<QString> createSession(QString roomId, QString purpose);
    virtual QCoro::Task<SfuExchangeResult> publish(
        QString sessionId, QString sdpOffer, QList<PublishTrack> tracks);
    virtual QCoro::Task<SfuExchangeResult> subscribe(
        QString sessionId, QList<SubscribeTrack> tracks);
    virtual QCoro::Task<> renegotiate(QString sessionId, QString sdpAnswer);
    virtual QCoro::Task<SfuExchangeResult> closeTracks(
        QString sessionId, QStringList mids, std::optional<QString> sdpOffer, bool force);
    virtual QCoro::Task<SfuLeaveResult> leave(
        QString roomId, QStringList sessionIds, bool closing = false);
    virtual QCoro::Task<SfuHeartbeat> heartbeat(QString roomId);
    virtual QCoro::Task<> setMuted(QString roomId, bool muted);
    virtual QCoro::Task<SfuRoomState> roomState(QString roomId);

protected:
    // For a stand-in of the control plane that answers without a backend (room tests).
    SfuApi() = default;

private:
    // Posts the body and returns the reply's data map; REST failures become SfuFailure.
    QCoro::Task<QJsonObject> call(QString operation, QJsonObject body);

    ApiClient* m_client = nullptr;
};

} // namespace vt
