#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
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

    // True for the verification paths the backend defines, and only those:
    // "/scan/<kind>/<token>" with a kind of kVerificationKinds and one plain token segment
    // (no encoded dot). The scanned code never chooses another path to post to.
    static inline const QStringList kVerificationKinds
        = { QStringLiteral("group"), QStringLiteral("qrLogin"), QStringLiteral("user") };
    [[nodiscard]] static bool isVerificationPath(const QString& encodedPath);

    [[nodiscard]] static QString refusedMessage();

private:
    ApiClient& m_client;
};

} // namespace vt
