/*
 * Finds the machine's country code by asking a list of JSON services in turn until one names a
 * valid code. countryCode() answers from the cache, waits for a lookup in progress, or starts
 * runLookup(), which awaits ask() for one endpoint at a time. The cache and the running flag are
 * plain members without a lock, so calls belong on the object's own thread. The service may be
 * destroyed while a request is pending, so the coroutines that wait for the network check a
 * QPointer to it before they touch members again.
 */
#include "data/geo/http_geo_ip_service.h"

#include "core/config/settings.h"
#include "core/net/network_access.h"
#include "core/net/reply_finished.h"
#include "core/util/clock.h"
#include "core/util/json.h"
#include "core/util/log.h"
#include "core/util/next_emission.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>

namespace vt {

namespace {

constexpr auto kTag = u"[地域]";

// The deployment's defaults; each one can be replaced through its setting.
#ifndef VANTORELL_GEOIP_URL_1
#define VANTORELL_GEOIP_URL_1 "https://api.country.is/"
#endif
#ifndef VANTORELL_GEOIP_URL_2
#define VANTORELL_GEOIP_URL_2 "https://ipapi.co/json/"
#endif
#ifndef VANTORELL_GEOIP_URL_3
#define VANTORELL_GEOIP_URL_3 "https://ipwho.is/"
#endif

// One JSON value of any kind from the whole body; nullopt when the body is not JSON.
std::optional<QJsonValue> decodeValue(const QByteArray& body)
{
    // Wrapped in a list so a bare scalar decodes too; "1,2" stays an error (two items).
    QJsonParseError error {};
    // An empty body becomes "[]" and fails the size check, while a bare number such as 5 becomes
    // "[5]" and passes, leaving ask() to refuse it as not an object.
    const auto doc = QJsonDocument::fromJson("[" + body + "]", &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1) {
        return std::nullopt;
    }
    return doc.array().at(0);
}

} // namespace

QList<HttpGeoIpService::Endpoint> HttpGeoIpService::configuredEndpoints()
{
    // Each key belongs to the answer format of its service, so an address replaced through a
    // setting must still answer with the same key.
    return {
        { setting("VANTORELL_GEOIP_URL_1", QStringLiteral(VANTORELL_GEOIP_URL_1)),
            QStringLiteral("country") },
        { setting("VANTORELL_GEOIP_URL_2", QStringLiteral(VANTORELL_GEOIP_URL_2)),
            QStringLiteral("country_code") },
        { setting("VANTORELL_GEOIP_URL_3", QStringLiteral(VANTORELL_GEOIP_URL_3)),
            QStringLiteral("country_code") },
    };
}

HttpGeoIpService::HttpGeoIpService(
    QList<Endpoint> endpoints, QNetworkAccessManager& network, Clock& clock, QObject* parent)
    : GeoIpService(parent)
    , m_endpoints(std::move(endpoints))
    , m_clock(clock)
    , m_network(&network)
{
    NetworkAccess::ensureTrustedCa();
}

HttpGeoIpService::~HttpGeoIpService() = default;

QCoro::Task<std::optional<QString>> HttpGeoIpService::countryCode()
{
    if (m_resolved) {
        // A copy: GCC 12 moves from a member named in co_return.
        const std::optional<QString> cached = m_cached;
        co_return cached;
    }
    if (m_running) {
        // Share the lookup that is already under way.
        const std::optional<QString> code
            = co_await nextEmission(this, &HttpGeoIpService::lookupFinished);
        // The signal carries a plain string, so a failed lookup arrives as an empty one and
        // becomes nullopt again here.
        co_return code && !code->isEmpty() ? code : std::nullopt;
    }
    // Set before the first co_await, so a call that comes while this one is suspended joins it
    // instead of sending its own requests.
    m_running = true;
    QPointer<HttpGeoIpService> self(this);
    const std::optional<QString> result = co_await runLookup();
    // Once the service is gone only locals may be used, so the result is returned without caching
    // or signalling.
    if (!self) {
        co_return result;
    }
    m_running = false;
    // Only an answer is kept for the process: after a lookup where no service answered (say,
    // offline) the next need asks again.
    if (result) {
        m_resolved = true;
        m_cached = result;
    }
    // Flag and cache are settled before the signal, so a slot that calls countryCode() again gets
    // the cached code or a fresh lookup, not a wait for an emission already past.
    Q_EMIT lookupFinished(result.value_or(QString()));
    co_return result;
}

QCoro::Task<std::optional<QString>> HttpGeoIpService::runLookup()
{
    QPointer<HttpGeoIpService> self(this);
    // The loop runs over a copy in the coroutine frame, which stays valid if the service is
    // destroyed during a wait.
    const QList<Endpoint> endpoints = m_endpoints;
    for (const Endpoint& endpoint : endpoints) {
        std::optional<QString> code;
        // An exception counts as no answer from this endpoint: it is logged, code stays empty and
        // the next one is asked.
        try {
            code = co_await ask(endpoint);
        } catch (const std::exception& e) {
            log::info(
                kTag, endpoint.url + QStringLiteral(" 查询失败"), QString::fromUtf8(e.what()));
        }
        if (!self) {
            co_return std::nullopt;
        }
        if (code) {
            co_return code;
        }
    }
    log::line(QStringLiteral("[地域] 三个归属地服务都没答出来（按「不在美国」处理）"));
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> HttpGeoIpService::ask(Endpoint endpoint)
{
    QPointer<HttpGeoIpService> self(this);
    if (!m_network) {
        co_return std::nullopt;
    }
    QNetworkRequest request { QUrl(endpoint.url) };
    QPointer<QNetworkReply> reply = m_network->get(request);

    // Aborts the request when no bytes have moved for the time limit.
    auto timer = m_clock.createTimer();
    timer->setSingleShot(true);
    auto timedOut = std::make_shared<bool>(false);
    // The flag is set before abort(), because aborting finishes the reply and the code waiting for
    // it reads the flag to tell a timeout from other failures.
    connect(timer.get(), &ClockTimer::timeout, reply.data(), [timedOut, r = reply.data()]() {
        *timedOut = true;
        r->abort();
    });
    // Each progress report restarts the full limit: with 5000 ms, data arriving at second 4 moves
    // the deadline to second 9.
    connect(reply.data(), &QNetworkReply::downloadProgress, timer.get(),
        [t = timer.get()]() { t->start(kTimeoutMs); });
    timer->start(kTimeoutMs);

    // The manager is the engine's: a lookup stops with its service.
    connect(this, &QObject::destroyed, reply.data(), &QNetworkReply::abort);

    co_await ReplyFinished(reply.data());
    // A reply is a child of its network manager, so it can be deleted with the manager during the
    // wait.
    if (!reply) {
        co_return std::nullopt;
    }
    // Comes before the check of self, so the reply is released even when the service is gone.
    reply->deleteLater();
    if (!self) {
        co_return std::nullopt;
    }
    timer->stop();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Tested before the status, since a body that stalls after its headers still reports 200.
    if (*timedOut) {
        log::info(kTag, endpoint.url + QStringLiteral(" 查询失败"), u"timeout");
        co_return std::nullopt;
    }
    if (status != 200) {
        const QString error
            = status == 0 ? reply->errorString() : QStringLiteral("HTTP %1").arg(status);
        log::info(kTag, endpoint.url + QStringLiteral(" 查询失败"), error);
        co_return std::nullopt;
    }
    // A 200 whose body was cut off.
    if (reply->error() != QNetworkReply::NoError) {
        log::info(kTag, endpoint.url + QStringLiteral(" 查询失败"), reply->errorString());
        co_return std::nullopt;
    }

    const QByteArray body = reply->readAll();
    const std::optional<QJsonValue> value = decodeValue(body);
    if (!value) {
        log::info(kTag, endpoint.url + QStringLiteral(" 查询失败"), u"not JSON");
        co_return std::nullopt;
    }
    if (!value->isObject()) {
        log::info(kTag, endpoint.url + QStringLiteral(" 返回的不是对象"), QString::fromUtf8(body));
        co_return std::nullopt;
    }
    // Trimming and upper-casing let " us " pass as "US"; "USA" or an empty text fails the pattern
    // and the next service is asked.
    const QString code = json::asText(value->toObject().value(endpoint.key)).trimmed().toUpper();
    static const QRegularExpression kCountry(QStringLiteral("^[A-Z]{2}$"));
    if (kCountry.match(code).hasMatch()) {
        co_return code;
    }
    log::line(QStringLiteral("[地域] %1 没给出国家代码（%2 = \"%3\"）")
                  .arg(endpoint.url, endpoint.key, code));
    co_return std::nullopt;
}

} // namespace vt
