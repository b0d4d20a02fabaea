/*
 * Builds the JSON body of each group-call control step and decodes the reply into the matching
 * result type. All steps go through call(), which sets the shared request options and turns API
 * errors into SfuFailure. A publisher or subscriber first gets a session id from createSession and
 * passes it to the later track steps, while leave, heartbeat, mute and room state are addressed by
 * room id. The object remembers neither rooms nor sessions, so the caller keeps those ids.
 */
#include "data/api/sfu_api.h"

#include "core/net/api_client.h"
#include "core/util/json.h"
#include "data/api/sfu_failure.h"

#include <QJsonArray>

namespace vt {

SfuApi::SfuApi(ApiClient& client)
    : m_client(&client)
{
}

// Uses m_client unchecked. A subclass built with the protected default constructor has a null
// client, so it must override every operation that is called on it.
QCoro::Task<QJsonObject> SfuApi::call(QString operation, QJsonObject body)
{
    const QString path = QStringLiteral("/enterprise/sfu/") + operation;
    ApiCallOptions options;
    options.notify = false;
    options.timeoutMs = kTimeoutMs;
    options.retryConnection = false;
    try {
        // Awaited inside the try because a task rethrows its error on resumption; returning the
        // task directly would let the exception pass the handler below. Exceptions that are not an
        // ApiException leave unchanged.
        QJsonObject data = co_await m_client->postMap(path, body, options);
        co_return data;
    } catch (const ApiException& error) {
        throw SfuFailure::fromApiException(error, operation);
    }
}

QCoro::Task<QString> SfuApi::createSession(QString roomId, QString purpose)
{
    QJsonObject body {
        { QStringLiteral("room_id"), roomId },
        { QStringLiteral("purpose"), purpose },
    };
    const QJsonObject data = co_await call(QStringLiteral("session"), std::move(body));
    // The snake_case key wins when both spellings are present.
    co_return json::asText(json::firstPresent(data, { u"session_id", u"sessionId" }));
}

// A normal return means the request succeeded, not that each track did; failedTracks() on the
// result lists the refused ones.
QCoro::Task<SfuExchangeResult> SfuApi::publish(
    QString sessionId, QString sdpOffer, QList<PublishTrack> tracks)
{
    QJsonArray list;
    for (const PublishTrack& t : tracks) {
        list.append(QJsonObject {
            { QStringLiteral("track_name"), t.trackName },
            { QStringLiteral("mid"), t.mid },
        });
    }
    QJsonObject body {
        { QStringLiteral("session_id"), sessionId },
        { QStringLiteral("sdp_offer"), sdpOffer },
        { QStringLiteral("tracks"), list },
    };
    const QJsonObject data = co_await call(QStringLiteral("publish"), std::move(body));
    co_return SfuExchangeResult::fromJson(data);
}

// Sends no SDP of its own. If the reply carries an offer it appears as offerSdp, and the answer to
// it goes back through renegotiate.
QCoro::Task<SfuExchangeResult> SfuApi::subscribe(QString sessionId, QList<SubscribeTrack> tracks)
{
    QJsonArray list;
    for (const SubscribeTrack& t : tracks) {
        list.append(QJsonObject {
            { QStringLiteral("session_id"), t.sessionId },
            { QStringLiteral("track_name"), t.trackName },
        });
    }
    QJsonObject body {
        { QStringLiteral("session_id"), sessionId },
        { QStringLiteral("tracks"), list },
    };
    const QJsonObject data = co_await call(QStringLiteral("subscribe"), std::move(body));
    co_return SfuExchangeResult::fromJson(data);
}

// The reply's data is dropped, but the await is still needed for a failure to reach the caller.
QCoro::Task<> SfuApi::renegotiate(QString sessionId, QString sdpAnswer)
{
    QJsonObject body {
        { QStringLiteral("session_id"), sessionId },
        { QStringLiteral("sdp_answer"), sdpAnswer },
    };
    co_await call(QStringLiteral("renegotiate"), std::move(body));
}

QCoro::Task<SfuExchangeResult> SfuApi::closeTracks(
    QString sessionId, QStringList mids, std::optional<QString> sdpOffer, bool force)
{
    QJsonObject body {
        { QStringLiteral("session_id"), sessionId },
        { QStringLiteral("mids"), QJsonArray::fromStringList(mids) },
    };
    // Without an offer the key is left out altogether; an offer that is present but empty is still
    // sent as "".
    if (sdpOffer) {
        body.insert(QStringLiteral("sdp_offer"), *sdpOffer);
    }
    body.insert(QStringLiteral("force"), force);
    const QJsonObject data = co_await call(QStringLiteral("close"), std::move(body));
    co_return SfuExchangeResult::fromJson(data);
}

// One request can cover several sessions of the room; `closing` is always sent, false included.
QCoro::Task<SfuLeaveResult> SfuApi::leave(QString roomId, QStringList sessionIds, bool closing)
{
    QJsonObject body {
        { QStringLiteral("room_id"), roomId },
        { QStringLiteral("session_ids"), QJsonArray::fromStringList(sessionIds) },
        { QStringLiteral("closing"), closing },
    };
    const QJsonObject data = co_await call(QStringLiteral("leave"), std::move(body));
    co_return SfuLeaveResult::fromJson(data);
}

// Returns just the epoch, the same field that roomState delivers together with the members.
QCoro::Task<SfuHeartbeat> SfuApi::heartbeat(QString roomId)
{
    QJsonObject body { { QStringLiteral("room_id"), roomId } };
    const QJsonObject data = co_await call(QStringLiteral("heartbeat"), std::move(body));
    co_return SfuHeartbeat::fromJson(data);
}

QCoro::Task<> SfuApi::setMuted(QString roomId, bool muted)
{
    QJsonObject body {
        { QStringLiteral("room_id"), roomId },
        { QStringLiteral("muted"), muted },
    };
    co_await call(QStringLiteral("mute"), std::move(body));
}

QCoro::Task<SfuRoomState> SfuApi::roomState(QString roomId)
{
    QJsonObject body { { QStringLiteral("room_id"), roomId } };
    const QJsonObject data = co_await call(QStringLiteral("room"), std::move(body));
    co_return SfuRoomState::fromJson(data);
}

} // namespace vt
