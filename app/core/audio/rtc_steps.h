#pragma once

#include "core/audio/rtc_backend.h"

#include <QCoroTask>
#include <QJsonArray>

#include <exception>
#include <functional>
#include <memory>

// What one-to-one and group calls do alike with a connection of the call media module.
namespace vt::av {

// The steps, awaited. Each hands its request to the connection before it first suspends and
// never touches the connection after that: the completion always comes (see rtc_backend.h),
// "closed" when the connection went meanwhile, so the caller checks its own state after each.

// An offer or an answer as webrtcbin made it, or the error text.
struct RtcDescription {
    QString sdp;
    QString error;
};
[[nodiscard]] QCoro::Task<RtcDescription> awaitDescription(RtcConnection& connection, bool offer);
// Sets a local or remote description (`type` "offer" or "answer"); the error text, empty once
// it is set.
[[nodiscard]] QCoro::Task<QString> awaitSetDescription(
    RtcConnection& connection, bool local, QString type, QString sdp);
[[nodiscard]] QCoro::Task<QList<RtcStatsReport>> awaitStats(RtcConnection& connection);
// Any other request that answers once with an error text (empty: success).
[[nodiscard]] QCoro::Task<QString> awaitDone(std::function<void(RtcConnection::Done)> request);

// A connection made for a call, probed: none with the error text when it could not be made,
// or when it refused its ICE servers (then it cannot list its transceivers, and
// `refusedServers` says so).
template <typename Connection> struct MadeConnection {
    std::unique_ptr<Connection> connection;
    QString error;
    bool refusedServers = false;
};

// `make(config, error)` is the backend's maker of either kind of connection.
template <typename Connection, typename Make>
[[nodiscard]] MadeConnection<Connection> makeConnection(const Make& make, const RtcConfig& config)
{
    MadeConnection<Connection> out;
    try {
        out.connection = make(config, out.error);
    } catch (const std::exception& e) {
        out.error = QString::fromUtf8(e.what());
    }
    if (!out.connection) {
        return out;
    }
    QString listed;
    out.connection->transceivers(&listed);
    if (!listed.isEmpty()) {
        out.connection.reset();
        out.error = listed;
        out.refusedServers = true;
    }
    return out;
}

// The configured ICE servers, then the TURN servers `turn` reads (when there is a reader); the
// configured alone when TURN fails, after `failed` heard why.
[[nodiscard]] QCoro::Task<QJsonArray> iceServersWithTurn(QJsonArray configured,
    std::function<QCoro::Task<QJsonArray>()> turn,
    std::function<void(const std::exception&)> failed);

} // namespace vt::av
