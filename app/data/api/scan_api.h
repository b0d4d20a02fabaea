#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <optional>

namespace vt {

class ApiClient;

// Verification of an internal code scanned from the API host.
class ScanApi {
public:
    explicit ScanApi(ApiClient& client);

    // Posts {"realToken": token} to `path` on the API origin, quietly, and answers the
    // reply's data map (empty when not an object), the input of the scan verdict.
    // `path` comes from a scanned code, so it is outside input: anything but a plain path on
    // the API origin is refused with UnknownApiException before any request.
    QCoro::Task<QJsonObject> verify(QString path, QString token);

    // The encoded path to request when `scanned` is a plain path on `origin` (scheme, host
    // and port): a relative path beginning with one "/", or a full address of that origin;
    // no user info, "." or ".." segments, empty segments ("//"), encoded slashes or
    // backslashes, control characters, query or fragment. Parsed, never cut as a string.
    [[nodiscard]] static std::optional<QString> plainPath(
        const QString& scanned, const QUrl& origin);

    [[nodiscard]] static QString refusedMessage();

private:
    ApiClient& m_client;
};

} // namespace vt
