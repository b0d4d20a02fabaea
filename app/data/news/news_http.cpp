#include "data/news/news_http.h"

#include "core/net/network_access.h"
#include "core/net/reply_finished.h"
#include "core/util/clock.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QUrl>

namespace vt {

namespace {

QString charsetOf(const QByteArray& body, const QByteArray& contentType)
{
    static const QRegularExpression inType(
        QStringLiteral(R"(charset\s*=\s*["']?([A-Za-z0-9._:-]+))"),
        QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch m = inType.match(QString::fromLatin1(contentType));
    if (m.hasMatch()) {
        return m.captured(1);
    }
    // Declarations sit at the top of a document.
    const QString head = QString::fromLatin1(body.left(1024));
    static const QRegularExpression declared(
        QStringLiteral(R"((?:encoding|charset)\s*=\s*["']?([A-Za-z0-9._:-]+))"),
        QRegularExpression::CaseInsensitiveOption);
    m = declared.match(head);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

NewsHttp::NewsHttp(QNetworkAccessManager& manager, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_manager(&manager)
    , m_clock(clock)
{
    NetworkAccess::ensureTrustedCa();
}

NewsHttp::~NewsHttp() = default;

QString NewsHttp::decode(const QByteArray& body, const QByteArray& contentType)
{
    if (body.startsWith("\xEF\xBB\xBF")) {
        return QString::fromUtf8(body.mid(3));
    }
    const QString charset = charsetOf(body, contentType);
    if (!charset.isEmpty() && charset.compare(u"utf-8", Qt::CaseInsensitive) != 0) {
        QStringDecoder decoder(charset.toLatin1().constData());
        if (decoder.isValid()) {
            return decoder.decode(body);
        }
    }
    return QString::fromUtf8(body);
}

QCoro::Task<NewsHttp::Answer> NewsHttp::get(QString url)
{
    const QUrl address(url.trimmed(), QUrl::StrictMode);
    if (!address.isValid() || address.host().isEmpty()
        || (address.scheme() != u"https" && address.scheme() != u"http")) {
        throw NewsHttpError(QStringLiteral("badUrl"));
    }
    if (!m_manager) {
        throw NewsHttpError(QStringLiteral("unknown"));
    }
    QNetworkRequest request(address);
    request.setRawHeader("Accept",
        "application/rss+xml, application/atom+xml, application/xml, text/xml;q=0.9, */*;q=0.8");
    request.setRawHeader("User-Agent", "VantorellIM/1.0 (+news)");
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QPointer<QNetworkReply> reply = m_manager->get(request);
    const auto release = qScopeGuard([&reply] {
        if (reply) {
            reply->deleteLater();
        }
    });

    // 12 seconds to the first bytes, then 12 seconds without bytes while receiving.
    bool timedOut = false;
    bool receiving = false;
    bool capped = false;
    QByteArray body;
    std::unique_ptr<ClockTimer> limit = m_clock.createTimer();
    limit->setSingleShot(true);
    QNetworkReply* r = reply.data();
    QObject::connect(limit.get(), &ClockTimer::timeout, r, [&timedOut, r] {
        timedOut = true;
        r->abort();
    });
    QObject::connect(
        r, &QNetworkReply::metaDataChanged, limit.get(), [&receiving, t = limit.get()] {
            receiving = true;
            t->start(kTimeoutMs);
        });
    QObject::connect(r, &QIODevice::readyRead, limit.get(), [&, t = limit.get()] {
        receiving = true;
        t->start(kTimeoutMs);
        body += r->read(kMaxBody - body.size());
        if (body.size() >= kMaxBody && !capped) {
            capped = true;
            r->abort();
        }
    });
    limit->start(kTimeoutMs);

    QPointer<NewsHttp> self(this);
    const bool finished = co_await ReplyFinished(r);
    limit.reset();
    if (!self || !finished || !reply) {
        throw NewsHttpError(QStringLiteral("unknown"));
    }
    if (timedOut) {
        throw NewsHttpError(
            receiving ? QStringLiteral("receiveTimeout") : QStringLiteral("connectionTimeout"));
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Below 200 the exchange itself broke (connection, TLS, proxy), also after the status
    // line: a body cut short is no answer. From 200 up the server answered with a status.
    const QNetworkReply::NetworkError error = reply->error();
    const bool broken = error != QNetworkReply::NoError && int(error) < 200;
    if (!capped && (broken || (error != QNetworkReply::NoError && status <= 0))) {
        switch (error) {
        case QNetworkReply::SslHandshakeFailedError:
            throw NewsHttpError(QStringLiteral("badCertificate"));
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::UnknownNetworkError:
            throw NewsHttpError(QStringLiteral("connectionError"));
        default:
            throw NewsHttpError(QStringLiteral("unknown"));
        }
    }
    if (status <= 0 || status > 599) {
        throw NewsHttpError(QStringLiteral("unknown"));
    }
    if (!capped) {
        body += reply->read(kMaxBody - body.size());
    }
    co_return Answer { status,
        decode(body, reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()) };
}

} // namespace vt
