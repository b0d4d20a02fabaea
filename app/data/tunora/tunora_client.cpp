/*
 * Sends JSON requests to one configured base address and turns the outcome into either the
 * envelope's data or an ApiException. get and post both run through send, which checks the
 * address, builds the URL, lets exchange do the network part and gives body and status to parse.
 * exchange throws for failures of the connection or the protocol, while an ordinary HTTP refusal
 * comes back with its status for the caller to judge. getPlainText shares exchange but skips the
 * envelope and the base address.
 */
#include "data/tunora/tunora_client.h"

#include "core/config/settings.h"
#include "core/net/api_exception.h"
#include "core/net/limited_reply.h"
#include "core/net/network_access.h"
#include "core/util/clock.h"
#include "core/util/json.h"
#include "core/util/log.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace vt {

namespace {

QString expiredMessage()
{
    return QStringLiteral("Tunora登录状态已失效");
}

QString busyMessage()
{
    return QStringLiteral("服务器繁忙，请稍后再试");
}

bool isConnectionError(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
        return true;
    default:
        return false;
    }
}

// A failure of the exchange itself, as opposed to an HTTP reply that says no.
bool isTransportFailure(QNetworkReply::NetworkError e)
{
    // Qt numbers connection and proxy errors below ContentAccessDenied (201) and HTTP refusals
    // from there on. TimeoutError (4) therefore counts as a transport failure, while a 404
    // (ContentNotFoundError, 203) does not and its body is still read.
    return (e != QNetworkReply::NoError && e < QNetworkReply::ContentAccessDenied)
        || e == QNetworkReply::ProtocolFailure || e == QNetworkReply::ProtocolUnknownError;
}

// The status is looked at before the error code, because headers may have arrived before the
// connection broke: a 503 cut off halfway is reported as a busy server, not as a missing network.
// Without headers the status is 0 and the error code decides.
[[noreturn]] void throwTransportFailure(QNetworkReply::NetworkError error, int status)
{
    if (status == 401) {
        throw UnauthorizedException(expiredMessage());
    }
    if (status > 499) {
        throw ServerException(busyMessage());
    }
    if (error == QNetworkReply::TimeoutError) {
        throw NetworkUnavailableException(NetworkUnavailableException::timeoutMessage());
    }
    if (error == QNetworkReply::ProtocolFailure || error == QNetworkReply::ProtocolUnknownError) {
        throw UnknownApiException(UnknownApiException::badReplyMessage(std::max(status, 0)));
    }
    if (isConnectionError(error)) {
        throw NetworkUnavailableException(NetworkUnavailableException::noNetworkMessage());
    }
    // A refused certificate, a cancelled request, anything else.
    throw UnknownApiException(UnknownApiException::genericMessage());
}

} // namespace

TunoraClient::TunoraClient(
    QString baseUrl, QNetworkAccessManager& manager, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_base(baseUrl.trimmed())
    , m_manager(&manager)
    , m_clock(clock)
{
    // Blanks are trimmed before this, or one at the end would hide a slash. urlFor puts the single
    // slash back between base and path.
    while (m_base.endsWith(u'/')) {
        m_base.chop(1);
    }
    NetworkAccess::ensureTrustedCa();
}

TunoraClient::~TunoraClient() = default;

QString TunoraClient::configuredBaseUrl()
{
    // Removes blanks only; trailing slashes go in the constructor.
    return setting("VANTORELL_TUNORA_URL", QStringLiteral(VANTORELL_TUNORA_URL)).trimmed();
}

// An empty base has no scheme and so counts as not configured, as does a plain http one; send then
// refuses to go out.
bool TunoraClient::isConfigured() const
{
    const QUrl url(m_base, QUrl::StrictMode);
    return url.isValid() && url.scheme() == u"https" && !url.host().isEmpty();
}

// Keeps the parameters in their given order and adds a leading slash to a path that lacks one. The
// keyword "a+b&c" becomes keyword=a%2Bb%26c, so its "&" cannot start a new parameter.
QUrl TunoraClient::urlFor(const QString& path, const TunoraQuery& query) const
{
    QString address = m_base + (path.startsWith(u'/') ? path : QLatin1Char('/') + path);
    QStringList pairs;
    for (const auto& [key, value] : query) {
        // Encoded here: QUrlQuery leaves "+" as it is, which a server reads as a blank.
        pairs.append(QString::fromLatin1(
            QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value)));
    }
    if (!pairs.isEmpty()) {
        address += QLatin1Char('?') + pairs.join(u'&');
    }
    return QUrl(address, QUrl::StrictMode);
}

QCoro::Task<TunoraClient::Reply> TunoraClient::exchange(
    QUrl url, QByteArray method, std::optional<QByteArray> body)
{
    if (!m_manager) {
        throw UnknownApiException(UnknownApiException::genericMessage());
    }
    QNetworkRequest request(url);
    QNetworkReply* sent = nullptr;
    if (method == "GET") {
        sent = m_manager->get(request);
    } else {
        request.setHeader(
            QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        sent = m_manager->sendCustomRequest(request, method, body.value_or(QByteArray()));
    }
    LimitedReply limited(sent, m_clock);
    // The limit restarts whenever bytes move, so it covers connecting, sending and
    // receiving alike.
    limited.limit(kTimeoutMs);
    limited.restartOn(&QNetworkReply::uploadProgress, kTimeoutMs);
    limited.restartOn(&QNetworkReply::downloadProgress, kTimeoutMs);

    // The client can be destroyed while the request is under way. self reveals that, and past the
    // check below nothing of this object is used.
    QPointer<TunoraClient> self(this);
    const bool finished = co_await limited.finished();
    QNetworkReply* reply = limited.reply();
    if (!self || !finished || !reply) {
        throw UnknownApiException(UnknownApiException::genericMessage());
    }
    // Asked before the reply's own error, so running out of time is reported as a timeout whatever
    // error code the reply carries.
    if (limited.timedOut()) {
        throw NetworkUnavailableException(NetworkUnavailableException::timeoutMessage());
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    if (isTransportFailure(error)) {
        throwTransportFailure(error, status);
    }
    if (status <= 0) {
        throw UnknownApiException(UnknownApiException::badReplyMessage(0));
    }
    if (status > 599) {
        throw ServerException(busyMessage());
    }
    // Statuses such as 404 get this far: parse looks for an envelope in the body, getPlainText
    // answers "".
    co_return Reply { reply->readAll(), status };
}

QJsonValue TunoraClient::parse(const QByteArray& body, int status)
{
    if (status == 401) {
        throw UnauthorizedException(expiredMessage());
    }
    if (status > 499) {
        throw ServerException(busyMessage());
    }
    QJsonObject envelope;
    if (!body.isEmpty()) {
        envelope = json::decodeObject(body).value_or(QJsonObject());
    }
    // An empty body, text that is not a JSON object and a bare {} all end here.
    if (envelope.isEmpty()) {
        throw UnknownApiException(QStringLiteral("Tunora返回了无法解析的内容"));
    }
    if (json::asBool(envelope.value(u"success"))) {
        // A missing "data" becomes a JSON null, so callers never receive an undefined value.
        const QJsonValue data = envelope.value(u"data");
        return data.isUndefined() ? QJsonValue(QJsonValue::Null) : data;
    }
    const QString message
        = json::asText(envelope.value(u"errorMessage"), QStringLiteral("Tunora请求失败"));
    const QJsonValue code = envelope.value(u"errorCode");
    // An expired login can show in the code or just in the wording: a message containing 登录
    // (login) or 认证 (authentication) counts as one even when the code is not 401.
    if (json::asText(code) == u"401" || message.contains(u"认证") || message.contains(u"登录")) {
        throw UnauthorizedException(message);
    }
    throw BusinessException(json::asInt(code, -1), message);
}

QCoro::Task<QJsonValue> TunoraClient::send(
    QString path, QByteArray method, TunoraQuery query, std::optional<QJsonObject> data)
{
    // Stops before anything is sent. As this is a coroutine, the caller meets the exception when
    // it awaits the task.
    if (!isConfigured()) {
        log::line(QStringLiteral("[Tunora] 没配置音乐服务地址，请求不发：") + path);
        throw UnknownApiException(UnknownApiException::genericMessage());
    }
    std::optional<QByteArray> body;
    if (data) {
        body = json::encode(*data);
    }
    const QUrl url = urlFor(path, query);
    const Reply reply = co_await exchange(url, std::move(method), std::move(body));
    co_return parse(reply.body, reply.status);
}

QCoro::Task<QJsonValue> TunoraClient::get(QString path, TunoraQuery query)
{
    return send(std::move(path), QByteArrayLiteral("GET"), std::move(query), std::nullopt);
}

QCoro::Task<QJsonValue> TunoraClient::post(
    QString path, TunoraQuery query, std::optional<QJsonObject> data)
{
    return send(std::move(path), QByteArrayLiteral("POST"), std::move(query), std::move(data));
}

QCoro::Task<QString> TunoraClient::getPlainText(QString url)
{
    // Plain http is accepted here, unlike for the base address, and the service need not be
    // configured.
    const QUrl address(url.trimmed(), QUrl::StrictMode);
    const QString scheme = address.scheme();
    if (!address.isValid() || (scheme != u"http" && scheme != u"https")
        || address.host().isEmpty()) {
        throw UnknownApiException(UnknownApiException::genericMessage());
    }
    const Reply reply = co_await exchange(address, QByteArrayLiteral("GET"), std::nullopt);
    if (reply.status < 200 || reply.status > 299) {
        co_return QString();
    }
    co_return QString::fromUtf8(reply.body);
}

} // namespace vt
