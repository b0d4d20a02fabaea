#pragma once

#include "core/net/api_exception.h"
#include "core/net/api_response.h"
#include "core/net/multipart_form.h"

#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkRequest;

namespace vt {

class AppConfig;
class Clock;
class CredentialStore;
class NoticeBus;
class SystemLocales;

// Per-call options. Designated initialisers read well at the call site:
//   co_await api.postMap(u"/enterprise/im/getInfo"_s, body, {.notify = false});
struct ApiCallOptions {
    // Show the failure to the user (a toast, or a new sign-in when the session has ended).
    bool notify = true;
    // Replaces the 10 s connect/send/receive limits of this call.
    std::optional<qint64> timeoutMs;
    // False: a session-ending failure only shows its toast and keeps the current session
    // (signing in to another account while one is signed in).
    bool reloginOnSessionEnd = true;
    // False: a connection error fails at once instead of being tried again, for posts that
    // must reach the server at most once (call signals).
    bool retryConnection = true;
};

// The one channel to the backend's REST interface. Every call is a POST of JSON (or a
// multipart form) to the API origin plus a path; every reply is the envelope of ApiResponse.
// Failures are thrown as the ApiException family, after notifying when asked.
class ApiClient : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultTimeoutMs = 10'000;
    static constexpr qint64 kRetryDelayMs = 600;

    // Reads AppConfig, Clock, NetworkAccess and NoticeBus from the container; the credential
    // store is the process-wide one (throws std::logic_error when it is not initialised).
    // `locales` null: the client reads the platform's languages itself.
    ApiClient(const AppConfig& config, CredentialStore& store, Clock& clock,
        QNetworkAccessManager& manager, NoticeBus* bus, QObject* parent = nullptr,
        SystemLocales* locales = nullptr);
    ~ApiClient() override;

    // The successful envelope (code 0); failures are thrown and never notified.
    QCoro::Task<ApiResponse> send(
        QString path, QJsonValue body = QJsonObject {}, std::optional<qint64> timeoutMs = {});

    // The successful envelope (code 0); any failure is thrown after notifying per options.
    QCoro::Task<ApiResponse> post(
        QString path, QJsonValue body = QJsonObject {}, ApiCallOptions options = {});

    // post, then convert the envelope's data. An exception of the converter passes through
    // without notification.
    template <typename T>
    QCoro::Task<T> post(QString path, QJsonValue body, ApiCallOptions options,
        std::function<T(const QJsonValue&)> convert)
    {
        const ApiResponse r = co_await post(std::move(path), std::move(body), options);
        co_return convert(r.data);
    }

    QCoro::Task<> postVoid(
        QString path, QJsonValue body = QJsonObject {}, ApiCallOptions options = {});
    // `data` as a map (empty when it is not one).
    QCoro::Task<QJsonObject> postMap(
        QString path, QJsonValue body = QJsonObject {}, ApiCallOptions options = {});
    // `data` as a list (empty when it is not one). Always notifies.
    QCoro::Task<QJsonArray> postList(QString path, QJsonValue body = QJsonObject {});
    // The map items of the `data` list; other items dropped. Always notifies.
    QCoro::Task<QList<QJsonObject>> postListMaps(QString path, QJsonValue body = QJsonObject {});
    // The text of each map item of the `data` list, cut from the reply without building the
    // parsed reply whole, so a long list can be read one item at a time. Always notifies.
    QCoro::Task<QList<QByteArray>> postListTexts(QString path, QJsonValue body = QJsonObject {});
    // The envelope's count and the map items of its data list. Always notifies.
    QCoro::Task<ApiPage> postPage(QString path, QJsonValue body = QJsonObject {});

    // A multipart upload: the successful envelope. Always notifies. The time limit is one of
    // inactivity (no bytes moving), so large files on slow links still go.
    QCoro::Task<ApiResponse> uploadEnvelope(QString path, MultipartForm form);
    // `data` of the reply to "/common/upload/uploadFile" as a map. Always notifies.
    QCoro::Task<QJsonObject> upload(MultipartForm form);

    // Posts the failure on the notice bus: a re-login notice when it ends the session the
    // app holds now, else a toast with its message.
    void notifyError(const ApiException& error);

    // A full "http(s)://" address unchanged; any other path gets a leading "/".
    [[nodiscard]] static QString normalizePath(const QString& path);
    // The address a path is sent to.
    [[nodiscard]] QUrl urlFor(const QString& path) const;
    // True when `url` has the scheme, host and port of the API origin (session headers go
    // only there).
    [[nodiscard]] bool isApiOrigin(const QUrl& url) const;
    // The headers of the next request to the API origin, names as sent. Session headers and
    // the token are left out when absent. "Content-Type" is not included.
    [[nodiscard]] QList<QPair<QByteArray, QByteArray>> buildHeaders() const;

    // The system's UI language code among the supported ones, "en" when none maps.
    [[nodiscard]] QString systemLanguageCode() const;

private:
    struct Request;
    QCoro::Task<ApiResponse> execute(Request request);
    QCoro::Task<ApiResponse> attempt(const Request& request);
    QCoro::Task<ApiResponse> checked(Request request, bool notify);
    void applyHeaders(
        QNetworkRequest& req, const QUrl& url, std::optional<QString>& sentToken) const;

    QString m_apiBase;
    QUrl m_apiOrigin;
    CredentialStore& m_store;
    Clock& m_clock;
    QPointer<QNetworkAccessManager> m_manager;
    QPointer<NoticeBus> m_bus;
    std::unique_ptr<SystemLocales> m_ownLocales;
    SystemLocales* m_locales;
    // The "accept-language" value, worked out on the first request and again only after the
    // app's language or the system's languages change: reading the system locale on every
    // request cost more than the rest of the headers together.
    mutable std::optional<QByteArray> m_acceptLanguage;
};

} // namespace vt
