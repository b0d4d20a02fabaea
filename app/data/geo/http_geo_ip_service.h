#pragma once

#include "data/geo/geo_ip_service.h"

#include <QList>
#include <QPointer>

class QNetworkAccessManager;

namespace vt {

class Clock;

// Asks the public country-lookup services one after the other over HTTPS with plain GETs
// on the engine's network manager (no session headers: this is not the backend) and keeps the first
// answer for the life of the process. A lookup where no service answered is not kept: the next
// need asks again. Needs that come while a lookup runs share it, whatever its outcome.
class HttpGeoIpService final : public GeoIpService {
    Q_OBJECT
public:
    struct Endpoint {
        QString url;
        QString key; // the answer's key that names the country
    };

    // The three services in their fixed order with their keys; the addresses are the
    // settings VANTORELL_GEOIP_URL_1 .. _3.
    [[nodiscard]] static QList<Endpoint> configuredEndpoints();

    HttpGeoIpService(QList<Endpoint> endpoints, QNetworkAccessManager& network, Clock& clock,
        QObject* parent = nullptr);
    ~HttpGeoIpService() override;

    QCoro::Task<std::optional<QString>> countryCode() override;

    // Connect and receive limit of one request: no bytes moving for this long aborts it.
    static constexpr qint64 kTimeoutMs = 5000;

Q_SIGNALS:
    // The running lookup ended; an empty code means that no service answered.
    void lookupFinished(const QString& code);

private:
    QCoro::Task<std::optional<QString>> runLookup();
    QCoro::Task<std::optional<QString>> ask(Endpoint endpoint);

    QList<Endpoint> m_endpoints;
    Clock& m_clock;
    QPointer<QNetworkAccessManager> m_network;
    std::optional<QString> m_cached;
    bool m_resolved = false;
    bool m_running = false;
};

} // namespace vt
