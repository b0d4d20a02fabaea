#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <memory>
#include <stdexcept>

class QNetworkAccessManager;

namespace vt {

class Clock;

// Why a manifest could not be had: the connection, a time-out, an HTTP status or a body that
// is not a JSON object. The text is the diagnostic, not for the user.
class UpdateCheckError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The update manifest client: GET "/update.json" on the update web host with an HTTP client
// of its own (none of the backend's headers go there).
class UpdateApi : public QObject {
public:
    static constexpr qint64 kConnectTimeoutMs = 10'000;
    static constexpr qint64 kReceiveTimeoutMs = 15'000;

    // `host`: the update web host, "https://host[:port]"; anything else is refused at fetch.
    UpdateApi(QString host, Clock& clock, QObject* parent = nullptr);
    ~UpdateApi() override;

    // VANTORELL_UPDATE_HOST; empty when it is not set.
    [[nodiscard]] static QString configuredHost();

    // The host as an address: valid only for https with a host name.
    [[nodiscard]] QUrl hostUrl() const;
    // True when `address` is https on the update web host (same host and port).
    [[nodiscard]] bool isOnUpdateHost(const QString& address) const;

    // The manifest object. UpdateCheckError on every failure.
    QCoro::Task<QJsonObject> fetchManifest();

private:
    QString m_host;
    Clock& m_clock;
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

} // namespace vt
