/*
 * Supplies call setup with TURN servers, asking the backend only when no fresh list is held.
 * iceServers answers from the cache, then with an empty list during a backoff, and otherwise joins
 * the fetch in m_inFlight or starts one. Each fetch races its request against a timer, and both
 * end in settle, where the first to arrive wins. settle updates the cache or the backoff, marks
 * the fetch finished and wakes the waiters through done.
 */
#include "domain/call/turn_credential_service.h"

#include "core/util/clock.h"
#include "core/util/json.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/media/call_media_config.h"

#include <QCoroSignal>
#include <QRegularExpression>

namespace vt {

namespace {

// Strings, numbers and booleans become text; null, missing values, arrays and objects become an
// empty string, which the caller drops.
QString textForm(const QJsonValue& v)
{
    if (v.isString()) {
        return v.toString();
    }
    if (v.isDouble()) {
        return QString::number(v.toDouble());
    }
    if (v.isBool()) {
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    }
    return {};
}

} // namespace

QJsonArray parseTurnIceServers(const QJsonValue& reply)
{
    // The port must end the URL or be followed by a query: "turn:host:53" and
    // "turn:host:53?transport=udp" match, "turn:host:5349" does not.
    static const QRegularExpression port53(QStringLiteral(":53(\\?|$)"));
    const QJsonValue taken = reply.isObject() ? reply.toObject().value(u"iceServers") : reply;
    if (!taken.isArray()) {
        return {};
    }
    QJsonArray out;
    for (const QJsonValue& element : taken.toArray()) {
        if (!element.isObject()) {
            continue;
        }
        const QJsonObject o = element.toObject();
        const QJsonValue rawUrls = o.value(u"urls");
        // "urls" may be a single string or a list; wrapping the single form lets one loop handle
        // both.
        const QJsonArray urls = rawUrls.isArray() ? rawUrls.toArray() : QJsonArray { rawUrls };
        QStringList kept;
        for (const QJsonValue& u : urls) {
            const QString url = CallMediaConfig::normalizeIceUrl(textForm(u));
            // Repeats are compared after normalising, so two spellings of the same URL are kept
            // once.
            if (url.isEmpty() || url.contains(port53) || kept.contains(url)) {
                continue;
            }
            kept << url;
        }
        if (kept.isEmpty()) {
            continue;
        }
        QJsonObject entry { { QStringLiteral("urls"), QJsonArray::fromStringList(kept) } };
        const QString user = textForm(o.value(u"username"));
        const QString credential = textForm(o.value(u"credential"));
        if (!user.isEmpty()) {
            entry.insert(QStringLiteral("username"), user);
        }
        if (!credential.isEmpty()) {
            entry.insert(QStringLiteral("credential"), credential);
        }
        out.append(entry);
    }
    return out;
}

TurnCredentialService::TurnCredentialService(Fetch fetch, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_fetch(std::move(fetch))
    , m_clock(clock)
{
}

QCoro::Task<QJsonArray> TurnCredentialService::iceServers()
{
    const qint64 now = m_clock.nowMs();
    if (!m_cached.isEmpty() && m_expiry && now < *m_expiry) {
        // A copy: co_return would move from the member.
        co_return QJsonArray(m_cached);
    }
    if (m_backoffEnd && now < *m_backoffEnd) {
        co_return QJsonArray {};
    }
    std::shared_ptr<TurnFetch> fetch = m_inFlight;
    if (!fetch) {
        fetch = std::make_shared<TurnFetch>();
        // Stored before start, because settle clears m_inFlight only if it already holds this
        // fetch; the other order could leave a finished fetch behind for later callers to join.
        m_inFlight = fetch;
        start(fetch);
    }
    // A fetch that settled inside start has already emitted done, and waiting for that signal now
    // would never end. The local shared pointer keeps the fetch alive across the wait, after
    // settle has let go of m_inFlight.
    if (!fetch->finished) {
        co_await qCoro(fetch.get(), &TurnFetch::done);
    }
    co_return QJsonArray(fetch->servers);
}

void TurnCredentialService::start(const std::shared_ptr<TurnFetch>& fetch)
{
    // The limit runs on the engine's clock; whichever comes first settles the fetch.
    std::weak_ptr<TurnFetch> weak = fetch;
    m_clock.singleShot(kRequestTimeoutMs, this, [this, weak] {
        if (auto f = weak.lock()) {
            settle(f, nullptr, QStringLiteral("请求超时（%1 秒）").arg(kRequestTimeoutMs / 1000));
        }
    });
    spawn(request(fetch), QStringLiteral("[通话]"), QStringLiteral("取 TURN 凭据"));
}

OwnedTask<> TurnCredentialService::request(std::shared_ptr<TurnFetch> fetch)
{
    try {
        const QJsonObject reply = co_await m_fetch();
        settle(fetch, &reply, {});
    } catch (const std::exception& e) {
        settle(fetch, nullptr, QString::fromUtf8(e.what()));
    }
}

void TurnCredentialService::settle(
    const std::shared_ptr<TurnFetch>& fetch, const QJsonObject* reply, const QString& error)
{
    // The loser of the race stops here: a reply that comes after the timeout is neither cached nor
    // able to lift the backoff.
    if (fetch->finished) {
        return;
    }
    const qint64 now = m_clock.nowMs();
    if (reply) {
        const QJsonArray servers = parseTurnIceServers(*reply);
        if (!servers.isEmpty()) {
            // With expiresIn 600 the list is kept 480 s. With 35, 80 % would be 28 s, so the 30 s
            // minimum applies; with 20 that minimum is cut to 20 s. Zero or a missing value gives
            // the default of 30 minutes. A reply without usable servers sets neither cache nor
            // backoff, so the next call asks again.
            const qint64 seconds = json::asInt(reply->value(u"expiresIn"), 0);
            // 80 % of the server's lifetime, at least 30 s, but never past the lifetime itself.
            const qint64 lifetime = seconds > 0
                ? std::min(std::max(seconds * 800, kMinimumLifetimeMs), seconds * 1000)
                : kDefaultLifetimeMs;
            m_cached = servers;
            m_expiry = now + lifetime;
            m_backoffEnd.reset();
            fetch->servers = servers;
        }
    } else {
        log::line(QStringLiteral("[通话] 取 TURN 凭据失败（改用只有 STUN 的列表）：") + error);
        m_backoffEnd = now + kFailureBackoffMs;
    }
    fetch->finished = true;
    // Done before the signal, so code reached by done can begin a new fetch instead of joining
    // this finished one.
    if (m_inFlight == fetch) {
        m_inFlight.reset();
    }
    Q_EMIT fetch->done();
}

} // namespace vt
