#pragma once

#include "core/util/owned_task.h"
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vt {

class Clock;

// The TURN servers of a backend reply: {"iceServers": [...]} or the list itself; URLs
// normalised, port 53 and repeats dropped, entries without a URL skipped.
[[nodiscard]] QJsonArray parseTurnIceServers(const QJsonValue& reply);

// One fetch shared by everyone who asks while it runs.
class TurnFetch : public QObject {
    Q_OBJECT
public:
    bool finished = false;
    QJsonArray servers;
Q_SIGNALS:
    void done();
};

// Short-lived TURN servers from the backend, cached for 80 % of their lifetime and backed
// off for five minutes after a failure. One request at a time; never fails.
class TurnCredentialService : public QObject {
    Q_OBJECT
public:
    using Fetch = std::function<QCoro::Task<QJsonObject>()>;

    static constexpr qint64 kRequestTimeoutMs = 4'000;
    static constexpr qint64 kDefaultLifetimeMs = 1'800'000;
    static constexpr qint64 kFailureBackoffMs = 300'000;
    static constexpr qint64 kMinimumLifetimeMs = 30'000;

    TurnCredentialService(Fetch fetch, Clock& clock, QObject* parent = nullptr);

    QCoro::Task<QJsonArray> iceServers();

private:
    void start(const std::shared_ptr<TurnFetch>& fetch);
    OwnedTask<> request(std::shared_ptr<TurnFetch> fetch);
    void settle(
        const std::shared_ptr<TurnFetch>& fetch, const QJsonObject* reply, const QString& error);

    Fetch m_fetch;
    Clock& m_clock;
    QJsonArray m_cached;
    std::optional<qint64> m_expiry;
    std::shared_ptr<TurnFetch> m_inFlight;
    std::optional<qint64> m_backoffEnd;
};

} // namespace vt
