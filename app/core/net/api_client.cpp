/*
 * Sends calls to the backend as POST requests and turns each reply into a successful envelope or a
 * thrown exception. The public calls fill a Request and hand it to checked, which notifies the
 * user of a failure; checked runs execute, which may try a lost connection once more, and execute
 * runs attempt, which makes one round trip. Each attempt records a digest of the token it sent,
 * and notifyError compares it with the stored token to tell whether the current session has ended.
 * The client can be destroyed while a call is suspended, so the coroutines test a QPointer to it
 * after such waits.
 */
#include "core/net/api_client.h"

#include "core/config/app_config.h"
#include "core/i18n/locale_controller.h"
#include "core/i18n/system_locales.h"
#include "core/net/limited_reply.h"
#include "core/net/network_access.h"
#include "core/net/reply_verdict.h"
#include "core/notify/notice_bus.h"
#include "core/store/credential_store.h"
#include "core/util/clock.h"
#include "core/util/json.h"
#include "core/util/json_array_split.h"
#include "core/util/log.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <utility>

namespace vt {

namespace {

// Moves what the reply holds onto the end of `body`, which is sized once for the announced
// length (within reason: the header comes from the other side).
void appendAvailable(QByteArray& body, QNetworkReply& reply)
{
    const qint64 available = reply.bytesAvailable();
    if (available <= 0) {
        return;
    }
    if (body.isEmpty()) {
        constexpr qint64 kMaxReserve = 64LL * 1024 * 1024;
        const qint64 announced = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong();
        // With no announced length the header reads as 0 and nothing is reserved. When the whole
        // body is already here, the resize below allocates enough by itself.
        if (announced > available && announced <= kMaxReserve) {
            body.reserve(qsizetype(announced));
        }
    }
    const qsizetype at = body.size();
    body.resize(at + qsizetype(available));
    const qint64 got = reply.read(body.data() + at, available);
    // read may deliver fewer bytes than asked, or -1 on an error. Cutting back to what arrived
    // keeps the unfilled tail of the resize out of the body; -1 counts as 0 bytes.
    body.resize(at + qsizetype(std::max<qint64>(got, 0)));
}

// Lets a failure say which token its request carried without holding the token itself. attempt
// makes the digest and notifyError compares it.
QByteArray tokenDigest(const QString& token)
{
    return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256);
}

// An empty object is sent as "{}", while null, a string, a number or a bool gives an empty body.
QByteArray encodeBody(const QJsonValue& body)
{
    if (body.isObject()) {
        return QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    }
    if (body.isArray()) {
        return QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    }
    return {};
}

// Folds a stored empty string into "none", so that buildHeaders leaves the header out and an empty
// language falls back to the system's.
std::optional<QString> nonEmpty(std::optional<QString> v)
{
    if (v && v->isEmpty()) {
        return std::nullopt;
    }
    return v;
}

// Builds the form anew for each attempt; files are streamed from disk.
QHttpMultiPart* buildMultipart(const MultipartForm& form)
{
    auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto& field : form.fields) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
            QStringLiteral("form-data; name=\"%1\"").arg(field.name));
        part.setBody(field.value);
        multi->append(part);
    }
    static const QMimeDatabase mimes;
    for (const auto& file : form.files) {
        const QString fileName
            = !file.fileName.isEmpty() ? file.fileName : QFileInfo(file.path).fileName();
        QString type = file.contentType;
        if (type.isEmpty()) {
            // Goes by the name's extension alone, so the file's content is not read to find its
            // type.
            type = mimes.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension).name();
        }
        QHttpPart part;
        // Quotes and line breaks in outside file names would break the header.
        QString safeName = fileName;
        safeName.replace(u'"', u'_').replace(u'\r', u'_').replace(u'\n', u'_');
        // Both values go into one arg call, which fills the two places at once: a "%2" inside the
        // first value is not taken for a place to fill.
        part.setRawHeader("Content-Disposition",
            QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"")
                .arg(file.name, safeName)
                .toUtf8());
        part.setHeader(QNetworkRequest::ContentTypeHeader, type);
        // No path means that the content is held in memory.
        if (file.path.isEmpty()) {
            part.setBody(file.bytes);
        } else {
            // The part does not own its device. As a child of the form the file stays open while
            // the upload reads it and is closed when the form goes.
            auto* device = new QFile(file.path, multi);
            if (!device->open(QIODevice::ReadOnly)) {
                // The text is copied first because deleting the form deletes the device too. No
                // reply owns the form yet, so it has to be deleted here before the throw.
                const QString error = device->errorString();
                delete multi;
                throw std::runtime_error(
                    QStringLiteral("无法读取文件 %1：%2").arg(fileName, error).toStdString());
            }
            part.setBodyDevice(device);
        }
        multi->append(part);
    }
    return multi;
}

// Thrown by one attempt when no connection was made; becomes NetworkUnavailableException
// unless the one retry succeeds.
struct ConnectionFailure {
    // Handed on to the exception that execute throws when it gives up.
    ApiException::RequestSession session;
};

} // namespace

// What one call needs for each of its attempts. The calls below fill it by position, so a field
// that is moved or inserted changes their meaning: the sixth value in postListTexts is splitData.
struct ApiClient::Request {
    QString path; // normalised
    QJsonValue body;
    // When set, the call is a multipart upload and `body` is not sent.
    std::optional<MultipartForm> form;
    qint64 timeoutMs = kDefaultTimeoutMs;
    bool reloginOnSessionEnd = true;
    bool splitData = false; // cut the data list into item texts (ApiResponse::dataItems)
    bool retryConnection = true;
};

// m_locales may point at the object m_ownLocales holds, so m_ownLocales has to stay declared
// before it in the class.
ApiClient::ApiClient(const AppConfig& config, CredentialStore& store, Clock& clock,
    QNetworkAccessManager& manager, NoticeBus* bus, QObject* parent, SystemLocales* locales)
    : QObject(parent)
    , m_apiBase(config.apiBase())
    , m_apiOrigin(QUrl(config.apiBase()))
    , m_store(store)
    , m_clock(clock)
    , m_manager(&manager)
    , m_bus(bus)
    , m_ownLocales(locales ? nullptr : std::make_unique<SystemLocales>())
    , m_locales(locales ? locales : m_ownLocales.get())
{
    NetworkAccess::ensureTrustedCa();
    // Only drops the value; buildHeaders works it out again for the next request, so several
    // changes in a row cost one reading.
    const auto forget = [this] { m_acceptLanguage.reset(); };
    connect(&m_store, &CredentialStore::valueChanged, this, [forget](const QString& key) {
        if (key == QLatin1String("language")) {
            forget();
        }
    });
    connect(&m_store, &CredentialStore::openEnded, this, forget);
    connect(m_locales, &SystemLocales::changed, this, forget);
}

// Defined here because the header only declares SystemLocales, and destroying m_ownLocales needs
// the full type.
ApiClient::~ApiClient() = default;

// Applying it twice changes nothing, so urlFor may be given a path that is already normalised:
// "a/b" becomes "/a/b" and then stays so.
QString ApiClient::normalizePath(const QString& path)
{
    if (path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://"))) {
        return path;
    }
    return path.startsWith(u'/') ? path : QLatin1Char('/') + path;
}

QUrl ApiClient::urlFor(const QString& path) const
{
    const QString normalised = normalizePath(path);
    if (normalised.startsWith(u'/')) {
        return QUrl(m_apiBase + normalised);
    }
    return QUrl(normalised);
}

bool ApiClient::isApiOrigin(const QUrl& url) const
{
    return url.isValid() && url.scheme().compare(m_apiOrigin.scheme(), Qt::CaseInsensitive) == 0
        && url.host().compare(m_apiOrigin.host(), Qt::CaseInsensitive) == 0
        && url.port(443) == m_apiOrigin.port(443);
}

QString ApiClient::systemLanguageCode() const
{
    return LocaleController::systemLocaleCode(*m_locales);
}

// Reads the token and ids from the store on every call, so a retry after a change of account
// carries the new ones. The language alone is cached.
QList<QPair<QByteArray, QByteArray>> ApiClient::buildHeaders() const
{
    QList<QPair<QByteArray, QByteArray>> headers;
    if (const auto token = nonEmpty(m_store.authToken())) {
        headers.append({ "Authorization", token->toUtf8() });
    }
    if (const auto id = nonEmpty(m_store.clientId())) {
        headers.append({ "clientId", id->toUtf8() });
    }
    if (const auto cid = nonEmpty(m_store.cid())) {
        headers.append({ "cid", cid->toUtf8() });
    }
    if (!m_acceptLanguage) {
        const auto language = nonEmpty(m_store.language());
        m_acceptLanguage = (language ? *language : systemLanguageCode()).toUtf8();
    }
    headers.append({ "accept-language", *m_acceptLanguage });
    return headers;
}

// `sentToken` is set only when the token really goes out. A request to another origin therefore
// counts as having carried none, and its failure cannot ask for a new sign-in.
void ApiClient::applyHeaders(
    QNetworkRequest& req, const QUrl& url, std::optional<QString>& sentToken) const
{
    const bool sameOrigin = isApiOrigin(url);
    for (const auto& [name, value] : buildHeaders()) {
        if (!sameOrigin && name != "accept-language") {
            continue; // session headers go only to the API origin
        }
        req.setRawHeader(name, value);
        if (name == "Authorization") {
            sentToken = QString::fromUtf8(value);
        }
    }
}

// One round trip, with address, headers and form built anew. `request` is a reference and must
// outlive the coroutine; execute keeps it in its own frame. Throws ConnectionFailure when no
// connection was made and an ApiException for other failed replies; the error for an unreadable
// upload file is neither, so it passes through execute and checked without a notice.
QCoro::Task<ApiResponse> ApiClient::attempt(const Request& request)
{
    const QUrl url = urlFor(request.path);
    QNetworkRequest req(url);
    std::optional<QString> sentToken;
    applyHeaders(req, url, sentToken);

    ApiException::RequestSession session;
    if (sentToken) {
        session.tokenDigest = tokenDigest(*sentToken);
    }
    session.reloginAllowed = request.reloginOnSessionEnd;
    // Throws in every case; the return type only lets it stand in a co_return. Taking the
    // exception by value as its own type means that the concrete kind is what gets thrown.
    auto fail = [&session](auto exception) -> ApiResponse {
        exception.setRequestSession(session);
        throw exception;
    };

    // The manager is not owned and may be gone before the client.
    if (!m_manager) {
        co_return fail(UnknownApiException());
    }

    QNetworkReply* sent = nullptr;
    if (request.form) {
        QHttpMultiPart* multi = buildMultipart(*request.form);
        sent = m_manager->post(req, multi);
        // The form must live as long as the reply that reads from it, and is deleted with it.
        multi->setParent(sent);
    } else {
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        sent = m_manager->post(req, encodeBody(request.body));
    }
    // The body the reply fills goes after the reply's handlers, which end with the wait.
    QByteArray received;
    LimitedReply limited(sent, m_clock);

    // JSON calls have a deadline; uploads an inactivity limit that restarts whenever bytes
    // move in either direction.
    limited.limit(request.timeoutMs);
    if (request.form) {
        limited.restartOn(&QNetworkReply::uploadProgress, request.timeoutMs);
        limited.restartOn(&QNetworkReply::downloadProgress, request.timeoutMs);
    }
    // The body is taken as it arrives: left in the reply, a long list would sit there in
    // pieces until the end and be copied whole once more by readAll.
    limited.whileWaiting(
        &QIODevice::readyRead, [&received, sent] { appendAvailable(received, *sent); });

    // Has to be taken before the wait: afterwards `this` may already be gone and could not be
    // asked.
    QPointer<ApiClient> self(this);
    co_await limited.finished();
    QNetworkReply* reply = limited.reply();
    if (!self || !reply) {
        co_return fail(UnknownApiException());
    }
    const bool timedOut = limited.timedOut();

    // Reads as 0 when no HTTP status arrived.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    ReplyVerdict verdict = judgeReply(status, reply->error(), timedOut);
    if (verdict.outcome == ReplyVerdict::Outcome::noConnection) {
        // The one outcome execute may try again; the failures below are raised at once.
        throw ConnectionFailure { session };
    }
    if (verdict.failure) {
        verdict.failure->setRequestSession(session);
        verdict.failure->raise();
    }
    ApiResponse response;
    {
        // Fetches what came in since the last readyRead, so it must run before the body is taken
        // out. The block frees the raw text before the envelope is returned.
        appendAvailable(received, *reply);
        // Taken out, not shared: trimmed() shares an untrimmed text, and the cut below must
        // own the only copy to give its memory back.
        QByteArray body = std::exchange(received, QByteArray()).trimmed();
        std::optional<json::ArraySplit> split;
        if (request.splitData) {
            split = json::takeArrayMember(body, "data");
        }
        // Without a cut list, either not asked for or not obtained, the body is parsed whole.
        if (split) {
            response = ApiResponse::fromJson(asStringKeyedMap(split->rest));
            response.dataItems = std::move(split->items);
            // Tells postListTexts that an empty dataItems is an empty list and not a reason to
            // look in `data`.
            response.dataSplit = true;
        } else {
            response = ApiResponse::fromJson(asStringKeyedMap(body));
        }
    }
    // A good HTTP status is not enough: the envelope's own code can still report a failure.
    if (auto failure = response.toException()) {
        failure->setRequestSession(session);
        failure->raise();
    }
    co_return response;
}

// Makes at most two attempts. If both fail to connect, the caller gets NetworkUnavailableException
// after the second, with a 600 ms pause between them. `request` is taken by value so that it is
// still there for the second.
QCoro::Task<ApiResponse> ApiClient::execute(Request request)
{
    QPointer<ApiClient> self(this);
    for (int attemptNo = 1;; ++attemptNo) {
        bool retry = false;
        try {
            co_return co_await attempt(request);
        } catch (const ConnectionFailure& e) {
            if (attemptNo > 1 || !request.retryConnection) {
                NetworkUnavailableException failure;
                failure.setRequestSession(e.session);
                throw failure;
            }
            // The pause cannot be awaited inside the handler, since C++ forbids co_await there;
            // the flag carries the decision out.
            retry = true;
        }
        if (retry) {
            log::line(QStringLiteral("[网络] POST %1 连接失败，%2ms 后重试（第 1 次）")
                          .arg(request.path)
                          .arg(kRetryDelayMs));
            co_await m_clock.sleep(kRetryDelayMs);
            // The client may have been destroyed during the pause, and another attempt would use
            // its members.
            if (!self) {
                throw UnknownApiException();
            }
        }
    }
}

QCoro::Task<ApiResponse> ApiClient::checked(Request request, bool notify)
{
    std::unique_ptr<ApiException> failure;
    QPointer<ApiClient> self(this);
    try {
        co_return co_await execute(std::move(request));
    } catch (const ApiException& e) {
        // The clone keeps the concrete kind and the session beyond the handler, so raise below
        // throws the same kind again.
        failure = e.clone();
    }
    // With the client gone there is no notice, but the caller still gets the exception.
    if (notify && self) {
        notifyError(*failure);
    }
    failure->raise();
}

void ApiClient::notifyError(const ApiException& error)
{
    if (!m_bus) {
        return;
    }
    // A failure without a request session, one that did not come from attempt, is judged by its
    // kind alone.
    bool relogin = error.endsSession();
    if (relogin && error.requestSession()) {
        // Only the session the app holds now can end: a late reply from before an account
        // switch, or a sign-in to another account, only shows its message.
        const auto& session = *error.requestSession();
        const auto current = nonEmpty(m_store.authToken());
        // Fails as well when the request carried no token or the user has signed out since. With
        // token A sent and B stored now, the digests differ and only the toast appears.
        relogin = session.reloginAllowed && session.tokenDigest && current
            && *session.tokenDigest == tokenDigest(*current);
    }
    if (relogin) {
        m_bus->requireRelogin(error.message());
    } else {
        m_bus->toast(error.message());
    }
}

// The thrown failure still carries its session, so a caller can pass it to notifyError later.
QCoro::Task<ApiResponse> ApiClient::send(
    QString path, QJsonValue body, std::optional<qint64> timeoutMs)
{
    Request r { normalizePath(path), std::move(body), std::nullopt,
        timeoutMs.value_or(kDefaultTimeoutMs), true };
    co_return co_await checked(std::move(r), false);
}

QCoro::Task<ApiResponse> ApiClient::post(QString path, QJsonValue body, ApiCallOptions options)
{
    Request r { normalizePath(path), std::move(body), std::nullopt,
        options.timeoutMs.value_or(kDefaultTimeoutMs), options.reloginOnSessionEnd };
    r.retryConnection = options.retryConnection;
    co_return co_await checked(std::move(r), options.notify);
}

QCoro::Task<> ApiClient::postVoid(QString path, QJsonValue body, ApiCallOptions options)
{
    co_await post(std::move(path), std::move(body), options);
}

QCoro::Task<QJsonObject> ApiClient::postMap(QString path, QJsonValue body, ApiCallOptions options)
{
    const ApiResponse r = co_await post(std::move(path), std::move(body), options);
    co_return r.dataAsMap();
}

QCoro::Task<QJsonArray> ApiClient::postList(QString path, QJsonValue body)
{
    const ApiResponse r = co_await post(std::move(path), std::move(body), {});
    co_return r.data.isArray() ? r.data.toArray() : QJsonArray {};
}

QCoro::Task<QList<QJsonObject>> ApiClient::postListMaps(QString path, QJsonValue body)
{
    // The result keeps the list's order; postList has already notified of a failure.
    const QJsonArray list = co_await postList(std::move(path), std::move(body));
    QList<QJsonObject> maps;
    for (const auto& item : list) {
        if (item.isObject()) {
            maps.append(item.toObject());
        }
    }
    co_return maps;
}

QCoro::Task<QList<QByteArray>> ApiClient::postListTexts(QString path, QJsonValue body)
{
    Request r { normalizePath(path), std::move(body), std::nullopt, kDefaultTimeoutMs, true, true };
    const ApiResponse response = co_await checked(std::move(r), true);
    QList<QByteArray> texts;
    if (response.dataSplit) {
        for (const QByteArray& item : response.dataItems) {
            // A cut item is taken for a map by its first character, without parsing it.
            if (item.startsWith('{')) {
                texts.append(item);
            }
        }
    } else if (response.data.isArray()) {
        for (const auto& item : response.data.toArray()) {
            if (item.isObject()) {
                // Here the reply was parsed whole, so the text is encoded anew and may differ from
                // the server's in spacing or key order.
                texts.append(json::encode(item.toObject()));
            }
        }
    }
    co_return texts;
}

QCoro::Task<ApiPage> ApiClient::postPage(QString path, QJsonValue body)
{
    const ApiResponse r = co_await post(std::move(path), std::move(body), {});
    ApiPage page;
    // Taken from the envelope as it stands; it need not equal the number of rows, which leave out
    // items that are not maps.
    page.count = r.count;
    if (r.data.isArray()) {
        for (const auto& item : r.data.toArray()) {
            if (item.isObject()) {
                page.rows.append(item.toObject());
            }
        }
    }
    co_return page;
}

QCoro::Task<ApiResponse> ApiClient::uploadEnvelope(QString path, MultipartForm form)
{
    // The 10 s act as an inactivity limit here: an upload may take minutes as long as no gap
    // reaches 10 s. The form is kept for a retry, which opens its files again, so they must stay
    // in place until the call ends.
    Request r { normalizePath(path), {}, std::move(form), kDefaultTimeoutMs, true };
    co_return co_await checked(std::move(r), true);
}

QCoro::Task<QJsonObject> ApiClient::upload(MultipartForm form)
{
    const ApiResponse r
        = co_await uploadEnvelope(QStringLiteral("/common/upload/uploadFile"), std::move(form));
    co_return r.dataAsMap();
}

} // namespace vt
