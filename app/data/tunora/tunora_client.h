#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <optional>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;

namespace vt {

class ApiException;
class Clock;

// Query parameters in the order they are sent.
using TunoraQuery = QList<std::pair<QString, QString>>;

// The one HTTP client of the music service: plain JSON requests to its base address, its
// reply envelope {"success", "data", "errorCode", "errorMessage"} unwrapped, every failure
// turned into one of the ApiException kinds. It is not the messenger's REST client: its own
// address, its own time limits, no session headers (the anonymous session is never sent).
class TunoraClient : public QObject {
    Q_OBJECT
public:
    // No bytes moving for this long ends a request (connecting, sending or receiving).
    static constexpr qint64 kTimeoutMs = 12'000;

    // `baseUrl`: scheme and host of the service, no trailing path; empty when not configured.
    TunoraClient(
        QString baseUrl, QNetworkAccessManager& manager, Clock& clock, QObject* parent = nullptr);
    ~TunoraClient() override;

    // The setting `tunoraBaseUrl`: VANTORELL_TUNORA_URL, else the build's value (none built
    // in), trailing slashes dropped.
    [[nodiscard]] static QString configuredBaseUrl();
    // True when the base address is an https address with a host.
    [[nodiscard]] bool isConfigured() const;
    [[nodiscard]] const QString& baseUrl() const { return m_base; }

    // The envelope's data (null when it has none), or an ApiException.
    QCoro::Task<QJsonValue> get(QString path, TunoraQuery query = {});
    QCoro::Task<QJsonValue> post(
        QString path, TunoraQuery query = {}, std::optional<QJsonObject> data = {});
    // The body of an http(s) address as text (a lyric file). A reply that is not a success
    // (2xx) gives "": an error page is no lyric. Transport failures are thrown.
    QCoro::Task<QString> getPlainText(QString url);

    // The envelope rules: the data of a successful reply, else the failure it stands for.
    [[nodiscard]] static QJsonValue parse(const QByteArray& body, int status);

private:
    struct Reply {
        QByteArray body;
        int status = 0;
    };
    QCoro::Task<Reply> exchange(QUrl url, QByteArray method, std::optional<QByteArray> body);
    QCoro::Task<QJsonValue> send(
        QString path, QByteArray method, TunoraQuery query, std::optional<QJsonObject> data);
    [[nodiscard]] QUrl urlFor(const QString& path, const TunoraQuery& query) const;

    QString m_base;
    QPointer<QNetworkAccessManager> m_manager;
    Clock& m_clock;
};

} // namespace vt
