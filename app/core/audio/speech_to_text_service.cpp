/*
 * Uploads an audio file as a multipart POST and returns the text from the JSON reply. transcribe()
 * checks the file and the settings, sends the request, waits under a timer and then sorts the
 * outcome in a fixed order: cancelled, timed out, transport failure, other status, bad JSON, text.
 * These failures leave as SpeechToTextException; a file that cannot be opened gives
 * std::runtime_error instead.
 */
#include "core/audio/speech_to_text_service.h"

#include "core/config/settings.h"
#include "core/net/network_access.h"
#include "core/net/reply_finished.h"
#include "core/util/clock.h"
#include "core/util/log_excerpt.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>

#include <stdexcept>

namespace vt {

namespace {

constexpr qsizetype kCutLength = 300;

} // namespace

// toString() reads m_reason and m_status while m_what is built, so the class must declare both
// before m_what: the declaration order counts, not this list.
SpeechToTextException::SpeechToTextException(
    QString reason, std::optional<int> status, std::optional<QString> body)
    : m_reason(std::move(reason))
    , m_status(status)
    , m_body(std::move(body))
    , m_what(toString().toUtf8())
{
}

// Reason "missing text field" with status 200 gives "SpeechToTextException: missing text field
// (HTTP 200)". The body is left out.
QString SpeechToTextException::toString() const
{
    QString text = QStringLiteral("SpeechToTextException: ") + m_reason;
    if (m_status) {
        text += QStringLiteral(" (HTTP %1)").arg(*m_status);
    }
    return text;
}

SpeechToTextService::SpeechToTextService(
    QString serviceUrl, QString apiKey, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_url(serviceUrl.trimmed())
    , m_key(apiKey.trimmed())
    , m_clock(clock)
    , m_network(new QNetworkAccessManager(this))
{
    NetworkAccess::ensureTrustedCa();
    // A POST is never sent on to another address with the key.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

// Only https passes, because the key travels in a request header. A key of blanks was trimmed to
// nothing and counts as missing.
bool SpeechToTextService::isConfigured() const
{
    const QUrl url(m_url, QUrl::StrictMode);
    return url.isValid() && url.scheme() == u"https" && !url.host().isEmpty() && !m_key.isEmpty();
}

QString SpeechToTextService::contentTypeFor(const QString& path)
{
    // Four characters cover the dot and three letters. A longer suffix such as ".flac" leaves
    // "flac", matches nothing and goes out as audio/mp4.
    const QString tail = path.right(4).toLower();
    if (tail == u".wav") {
        return QStringLiteral("audio/wav");
    }
    if (tail == u".mp3") {
        return QStringLiteral("audio/mpeg");
    }
    if (tail == u".aac") {
        return QStringLiteral("audio/aac");
    }
    if (tail == u".amr") {
        return QStringLiteral("audio/amr");
    }
    return QStringLiteral("audio/mp4");
}

QString SpeechToTextService::fileNameOf(const QString& path)
{
    // Both separators count: "a/b\c.mp3" has them at 1 and 3, so the name starts at 4. Without one
    // both searches give -1 and the path is the name.
    const auto cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return cut < 0 ? path : path.mid(cut + 1);
}

QString SpeechToTextService::truncated(const QString& text)
{
    return log::clip(text, kCutLength);
}

QCoro::Task<QString> SpeechToTextService::transcribe(QString path)
{
    if (!QFileInfo(path).isFile()) {
        throw SpeechToTextException(QStringLiteral("audio file missing"));
    }
    if (!isConfigured()) {
        throw SpeechToTextException(QStringLiteral("speech-to-text not configured"));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error(
            QStringLiteral("cannot read %1: %2").arg(path, file.errorString()).toStdString());
    }
    const QByteArray bytes = file.readAll();

    auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart audio;
    QString name = fileNameOf(path);
    // A quote would end the quoted filename in the header early.
    name.replace(u'"', u'_');
    audio.setHeader(QNetworkRequest::ContentDispositionHeader,
        QStringLiteral("form-data; name=\"audio\"; filename=\"%1\"").arg(name).toUtf8());
    audio.setHeader(QNetworkRequest::ContentTypeHeader, contentTypeFor(path));
    audio.setBody(bytes);
    form->append(audio);

    QNetworkRequest request { QUrl(m_url) };
    request.setRawHeader("x-api-key", m_key.toUtf8());
    QNetworkReply* reply = m_network->post(request, form);
    // The form must outlive the upload, so it is freed with the reply.
    form->setParent(reply);
    // Our manager deletes the reply itself when this service goes first.
    const auto releaseReply = qScopeGuard([owned = QPointer<QNetworkReply>(reply)] {
        if (owned) {
            owned->disconnect();
            owned->abort();
            owned->deleteLater();
        }
    });

    // Connect limit until the first bytes move, then an inactivity limit for sending and
    // receiving; both on the engine's clock.
    bool timedOut = false;
    // Declared after `timedOut`, so the timer is destroyed first and its slot never writes to a
    // dead flag.
    auto limit = m_clock.createTimer();
    limit->setSingleShot(true);
    connect(limit.get(), &ClockTimer::timeout, reply, [reply, &timedOut]() {
        // The flag is set before abort(), which finishes the reply at once.
        timedOut = true;
        reply->abort();
    });
    const auto progressed = [timer = limit.get()](qint64 done, qint64) {
        // Reports of zero bytes leave the connect limit running; each later one restarts the timer
        // with the transfer limit.
        if (done > 0) {
            timer->start(kTransferLimitMs);
        }
    };
    connect(reply, &QNetworkReply::uploadProgress, limit.get(), progressed);
    connect(reply, &QNetworkReply::downloadProgress, limit.get(), progressed);
    limit->start(kConnectLimitMs);

    // On false the exit touches neither the reply nor this service, as both may be gone.
    const bool finished = co_await ReplyFinished(reply);
    if (!finished) {
        throw SpeechToTextException(QStringLiteral("network error: request cancelled"));
    }
    limit->stop();

    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttr.isValid() ? statusAttr.toInt() : 0;
    // An aborted reply is closed, and reading it would only give a warning.
    const QString body = reply->isOpen() ? QString::fromUtf8(reply->readAll()) : QString();

    // Checked before the status: an aborted request often has none and would otherwise be reported
    // as a network error.
    if (timedOut || reply->error() == QNetworkReply::TimeoutError) {
        throw SpeechToTextException(QStringLiteral("request timed out"));
    }
    // Replies up to 499 are answers; 500 and above, or no status at all, are transport
    // failures.
    if (status == 0 || status >= 500) {
        const QString message = reply->errorString().isEmpty()
            ? QStringLiteral("HTTP %1").arg(status)
            : reply->errorString();
        // A 503 carries its status and shortened body; status 0 means no HTTP answer, so both stay
        // unset.
        throw SpeechToTextException(QStringLiteral("network error: ") + truncated(message),
            status > 0 ? std::optional<int>(status) : std::nullopt,
            status > 0 ? std::optional<QString>(truncated(body)) : std::nullopt);
    }
    // Other 2xx codes fail too, and so does a 302, since redirects are not followed.
    if (status != 200) {
        throw SpeechToTextException(QStringLiteral("HTTP %1").arg(status), status, truncated(body));
    }
    QJsonParseError parseError {};
    const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        throw SpeechToTextException(
            QStringLiteral("unexpected response shape"), status, truncated(body));
    }
    const QJsonValue text = doc.object().value(QStringLiteral("text"));
    // An empty string is a valid answer and is returned as such; null, a number or no field at all
    // is an error.
    if (!text.isString()) {
        throw SpeechToTextException(QStringLiteral("missing text field"), status, truncated(body));
    }
    co_return text.toString().trimmed();
}

} // namespace vt
