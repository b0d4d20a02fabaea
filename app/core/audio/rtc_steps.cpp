/*
 * Wraps the connection's callback requests as coroutines and puts together the ICE server list of
 * a call. Each wrapper copies one Pending into the completion, hands that to the connection and
 * awaits the same Pending. Errors of the connection come back as values, not as exceptions.
 */
#include "core/audio/rtc_steps.h"

#include "core/util/pending.h"

namespace vt::av {

// The completions are made before the co_await that waits for them: GCC 12 destroys a
// closure built inside a co_await expression twice.

QCoro::Task<RtcDescription> awaitDescription(RtcConnection& connection, bool offer)
{
    const Pending<RtcDescription> made;
    const RtcConnection::SdpDone done = [made](const QString& sdp, const QString& error) {
        made.resolve({ sdp, error });
    };
    if (offer) {
        connection.createOffer(done);
    } else {
        connection.createAnswer(done);
    }
    co_return co_await made;
}

// `type` and `sdp` are taken by value, so the coroutine frame owns them whatever the caller does
// with its strings.
QCoro::Task<QString> awaitSetDescription(
    RtcConnection& connection, bool local, QString type, QString sdp)
{
    const Pending<QString> set;
    const RtcConnection::Done done = [set](const QString& error) { set.resolve(error); };
    if (local) {
        connection.setLocalDescription(type, sdp, done);
    } else {
        connection.setRemoteDescription(type, sdp, done);
    }
    co_return co_await set;
}

QCoro::Task<QList<RtcStatsReport>> awaitStats(RtcConnection& connection)
{
    const Pending<QList<RtcStatsReport>> read;
    const RtcConnection::StatsDone done
        = [read](const QList<RtcStatsReport>& reports) { read.resolve(reports); };
    connection.stats(done);
    co_return co_await read;
}

QCoro::Task<QString> awaitDone(std::function<void(RtcConnection::Done)> request)
{
    const Pending<QString> finished;
    const RtcConnection::Done done = [finished](const QString& error) { finished.resolve(error); };
    request(done);
    co_return co_await finished;
}

QCoro::Task<QJsonArray> iceServersWithTurn(QJsonArray configured,
    std::function<QCoro::Task<QJsonArray>()> turn,
    std::function<void(const std::exception&)> failed)
{
    if (!turn) {
        co_return configured;
    }
    QJsonArray relays;
    try {
        // `configured` stays untouched until this await succeeds, so the error path can return it
        // as it came. Exceptions not derived from std::exception pass on to the caller.
        relays = co_await turn();
    } catch (const std::exception& e) {
        if (failed) {
            failed(e);
        }
        co_return configured;
    }
    // Relays go last: two configured servers and one relay give three, the relay third.
    for (const QJsonValue& server : std::as_const(relays)) {
        configured.append(server);
    }
    co_return configured;
}

} // namespace vt::av
