/*
 * Fetches the update manifest over https and tells whether an address lies on the same web host.
 * The constructor tidies the host text once; hostUrl() parses and checks it on each call, and both
 * isOnUpdateHost() and fetchManifest() build on its result.
 */
#include "data/api/update_api.h"

#include "core/config/settings.h"
#include "core/net/limited_reply.h"
#include "core/net/network_access.h"
#include "core/util/clock.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace vt {

namespace {

int portOf(const QUrl& url)
{
    return url.port(url.scheme() == u"https" ? 443 : 80);
}

} // namespace

UpdateApi::UpdateApi(QString host, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_host(host.trimmed())
    , m_clock(clock)
    , m_manager(std::make_unique<QNetworkAccessManager>())
{
    while (m_host.endsWith(u'/')) {
        m_host.chop(1);
    }
    NetworkAccess::ensureTrustedCa();
}

UpdateApi::~UpdateApi() = default;

QString UpdateApi::configuredHost()
{
    // No built-in address: without the setting a check fails at once and reaches nobody.
    return setting("VANTORELL_UPDATE_HOST").trimmed();
}

QUrl UpdateApi::hostUrl() const
{
    const QUrl url(m_host, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty()) {
        return {};
    }
    return url;
}

bool UpdateApi::isOnUpdateHost(const QString& address) const
{
    const QUrl host = hostUrl();
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!host.isValid() || !url.isValid() || url.scheme().toLower() != u"https") {
        return false;
    }
    return url.host().compare(host.host(), Qt::CaseInsensitive) == 0 && portOf(url) == portOf(host)
        && url.userInfo().isEmpty();
}

QCoro::Task<QJsonObject> UpdateApi::fetchManifest()
{
    const QUrl host = hostUrl();
    // An empty host also fails the validity test below; testing it first gives it a message of its
    // own.
    if (m_host.isEmpty()) {
        throw UpdateCheckError("未配置更新地址");
    }
    if (!host.isValid()) {
        throw UpdateCheckError("更新地址不是 https 地址：" + m_host.toStdString());
    }
    QUrl address = host;
    address.setPath(QStringLiteral("/update.json"));
    QNetworkRequest request(address);
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    LimitedReply limited(m_manager->get(request), m_clock);
    // Ten seconds to the first answer, then fifteen without bytes moving.
    limited.limit(kConnectTimeoutMs);
    limited.restartOn(&QNetworkReply::downloadProgress, kReceiveTimeoutMs);

    // This object may be destroyed while the coroutine is suspended; self is null then, and the
    // code after the wait touches no member.
    QPointer<UpdateApi> self(this);
    const bool finished = co_await limited.finished();
    QNetworkReply* reply = limited.reply();
    if (!self || !finished || !reply) {
        throw UpdateCheckError("更新检查已取消");
    }
    if (limited.timedOut()) {
        throw UpdateCheckError("更新清单超时");
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A 404 sets error() as well, but its status is not 0, so it falls through and is reported as
    // HTTP 404. The transport text serves only when no HTTP status arrived.
    if (reply->error() != QNetworkReply::NoError && status == 0) {
        throw UpdateCheckError(reply->errorString().toStdString());
    }
    if (status < 200 || status > 299) {
        throw UpdateCheckError("更新清单 HTTP " + std::to_string(status));
    }
    const QByteArray body = reply->readAll();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        throw UpdateCheckError("更新清单不是合法 JSON：" + error.errorString().toStdString());
    }
    if (!document.isObject()) {
        throw UpdateCheckError("更新清单不是 JSON 对象");
    }
    co_return document.object();
}

} // namespace vt
