/*
 * Answers HTTP requests and websocket frames from in-memory state by hooking into a loopback
 * server as its fallback. A request goes by path and method to the music plane, the news pages,
 * the manifest and upload answers, the scan answers or a table of exact paths that the install
 * functions fill; failures from the last two are translated into the request's language. Frames
 * bind connections to users or ask for a sign-in QR code, and the map of bindings decides who
 * counts as online and who receives a push. Both constructors share one set-up, and start() passes
 * the base address on again once the server runs.
 */
#include "demo_backend.h"

#include <QJsonObject>

#include <QFile>
#include <QJsonDocument>
#include <QUrl>

namespace vt::test {
namespace {

const qint64 qrLifetimeMs = 5 * 60 * 1000;

// The number after the leading "c": "c12" gives 12. Another prefix, a missing number or trailing
// text gives 0, which callers read as no connection.
int connectionOfClientId(const QString& clientId)
{
    if (!clientId.startsWith(u'c')) {
        return 0;
    }
    bool ok = false;
    const int n = clientId.mid(1).toInt(&ok);
    return ok ? n : 0;
}

} // namespace

ScriptedReply demoOk(const QJsonValue& data, const QString& msg)
{
    return ScriptedReply::envelope(0, data, msg);
}

namespace {

// The language of an accept-language value as the translation table names it; empty for
// Simplified Chinese (the texts as written) and for languages the table does not have.
QString tableLanguage(const QByteArray& header)
{
    // Only the first language listed counts and its weight is cut off: "zh-TW,zh;q=0.9" becomes
    // "zh-tw" and so "zh-Hant", while "en_US" becomes "en-us" and so "en".
    const QString first = QString::fromLatin1(header).section(u',', 0, 0).section(u';', 0, 0);
    const QString tag = first.trimmed().toLower().replace(u'_', u'-');
    if (tag.startsWith(u"zh")) {
        const bool traditional = tag.contains(u"hant") || tag.endsWith(u"-tw")
            || tag.endsWith(u"-hk") || tag.endsWith(u"-mo");
        return traditional ? QStringLiteral("zh-Hant") : QString();
    }
    const QString language = tag.left(2);
    static const QStringList known { QStringLiteral("en"), QStringLiteral("ja"),
        QStringLiteral("es"), QStringLiteral("fr"), QStringLiteral("de") };
    return known.contains(language) ? language : QString();
}

const QJsonObject& messageTable()
{
    // Read once, on first use. The outer key is the message as written, the inner key the
    // language. If the resource can't be opened the table is empty and messages go out
    // untranslated.
    static const QJsonObject table = [] {
        QFile file(QStringLiteral(":/vantorell-backend/demo_messages.json"));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    }();
    return table;
}

// A failure's text in the request's language, as a real server answers it.
void localize(ScriptedReply& reply, const QByteArray& acceptLanguage)
{
    const QString language = tableLanguage(acceptLanguage);
    if (language.isEmpty() || !reply.contentType.startsWith("application/json")) {
        return;
    }
    QJsonObject body = QJsonDocument::fromJson(reply.body).object();
    const QString msg = body.value(u"msg").toString();
    // Code 0 is success, whose text stays as written. A message that the table lacks also leaves
    // the body untouched.
    if (body.value(u"code").toInt() == 0 || msg.isEmpty()) {
        return;
    }
    const QString translated = messageTable().value(msg).toObject().value(language).toString();
    if (!translated.isEmpty()) {
        body.insert(QStringLiteral("msg"), translated);
        reply.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    }
}

} // namespace

// The text doubles as the key of the translation table, so a reworded message needs its entry
// there changed too, or it goes out untranslated.
ScriptedReply demoFail(const QString& msg, int code)
{
    return ScriptedReply::envelope(code, {}, msg);
}

// m_owned is declared before m_backend, so it is already built when its pointer is taken here, and
// it is destroyed after the members that use it.
DemoBackend::DemoBackend(QObject* parent)
    : QObject(parent)
    , m_owned(std::make_unique<LoopbackBackend>())
    , m_backend(m_owned.get())
{
    setUp();
}

DemoBackend::DemoBackend(LoopbackBackend* backend, QObject* parent)
    : QObject(parent)
    , m_backend(backend)
{
    setUp();
}

DemoBackend::~DemoBackend()
{
    // The fallback captures this object, and the signals lead to slots that use its maps. Both are
    // cut before the members go, so that a backend that outlives them can't call back. A wrapped
    // backend may already be gone, which the QPointer shows as null.
    if (m_backend) {
        m_backend->setFallback({});
        m_backend->disconnect(this);
    }
}

void DemoBackend::setUp()
{
    m_backend->setFallback([this](const RecordedRequest& request) { return answer(request); });
    connect(m_backend, &LoopbackBackend::frameReceived, this, &DemoBackend::onFrame);
    connect(m_backend, &LoopbackBackend::clientDisconnected, this, &DemoBackend::onDisconnected);
    installSessionRoutes(*this);
    installChatRoutes(*this);
    installContactRoutes(*this);
    installSeedMediaRoutes(*this);
    installSpeechRoutes(*this);
    installReportRoutes(*this);
    // answer() dereferences this for "/v1/" paths without a check, so it has to exist before the
    // first request is served.
    m_music = std::make_unique<DemoMusic>(*m_backend);
    m_music->loadDefaultSeed();
    m_music->serveFiles();
    m_music->setBaseUrl(m_backend->apiBase());
    m_news.setBaseUrl(m_backend->apiBase());
    installCallRoutes(*this);
    installSfuRoutes(*this);
}

bool DemoBackend::loadDefaultSeed(QString* error)
{
    return loadSeed(DemoStore::defaultSeed(), error);
}

bool DemoBackend::loadSeed(const QByteArray& json, QString* error)
{
    // On a failed load the codes and bindings stay as they were. Waiting QR codes survive even a
    // successful one, since they belong to a connection and name no user.
    if (!m_store.loadSeed(json, error)) {
        return false;
    }
    m_codes.clear();
    // Connections stay, their bindings go with the users they named.
    m_bound.clear();
    return true;
}

bool DemoBackend::loadSeedFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = file.errorString();
        }
        return false;
    }
    return loadSeed(file.readAll(), error);
}

bool DemoBackend::start(quint16 port)
{
    if (!m_backend->start(port)) {
        return false;
    }
    // setUp() may have read the base address before the server was listening, so everything that
    // builds links gets it afresh here.
    m_store.setBaseUrl(m_backend->apiBase());
    m_music->setBaseUrl(m_backend->apiBase());
    m_news.setBaseUrl(m_backend->apiBase());
    return true;
}

QList<int> DemoBackend::connectionsOf(const QString& userId) const
{
    QList<int> out;
    for (auto it = m_bound.begin(); it != m_bound.end(); ++it) {
        if (it.value() == userId) {
            out.append(it.key());
        }
    }
    // A hash has no fixed order; sorting makes the result repeatable. The list is a copy, so
    // callers may push or unbind while walking it.
    std::sort(out.begin(), out.end());
    return out;
}

QString DemoBackend::userOfConnection(int connection) const
{
    return m_bound.value(connection);
}

QStringList DemoBackend::pendingQrCodes() const
{
    QList<QrCode> codes = m_qr.values();
    // Sorted by serial number rather than time of issue, so two codes issued in the same
    // millisecond still keep their order.
    std::sort(codes.begin(), codes.end(),
        [](const QrCode& a, const QrCode& b) { return a.order < b.order; });
    QStringList out;
    for (const QrCode& c : codes) {
        out.append(c.code);
    }
    return out;
}

bool DemoBackend::confirmQr(const QString& code, const QString& user)
{
    const DemoUser* u = m_store.findUser(user);
    if (!u || code.isEmpty()) {
        return false;
    }
    for (auto it = m_qr.begin(); it != m_qr.end(); ++it) {
        if (it->code != code) {
            continue;
        }
        // The key is copied before the erase makes the iterator invalid. Erasing first also makes
        // the code good for one confirmation only. The connection is not bound to the user here;
        // that takes a later "bindUid" or bind().
        const int connection = it.key();
        m_qr.erase(it);
        const QString token = m_store.issueToken(u->id);
        m_backend->push(
            QJsonObject {
                { QStringLiteral("type"), QStringLiteral("tokenLogin") },
                { QStringLiteral("data"),
                    QJsonObject {
                        { QStringLiteral("authToken"), token },
                        { QStringLiteral("userInfo"), m_store.userInfoJson(*u) },
                    } },
            },
            connection);
        return true;
    }
    return false;
}

QString DemoBackend::issuedCode(const QString& account) const
{
    return m_codes.value(account);
}

void DemoBackend::issueCode(const QString& account, const QString& code)
{
    m_codes.insert(account, code);
}

bool DemoBackend::takeCode(const QString& account, const QString& code)
{
    // An account without a code yields an empty string, so without the first test an empty code
    // would be accepted for it. A wrong code leaves the stored one in place; a right one is used
    // up.
    if (code.isEmpty() || m_codes.value(account) != code) {
        return false;
    }
    m_codes.remove(account);
    return true;
}

void DemoBackend::route(const QString& path, Handler handler, bool needsSession)
{
    // Paths are matched whole, and a second registration of the same path replaces the first.
    m_routes.insert(path, Route { std::move(handler), needsSession });
}

void DemoBackend::pushToUser(const QString& userId, const QJsonObject& frame, int except)
{
    for (const int connection : connectionsOf(userId)) {
        if (connection != except) {
            m_backend->push(frame, connection);
        }
    }
}

void DemoBackend::bind(int connection, const QString& userId)
{
    // Closed or unknown connections are refused, as no later disconnect would clear their binding
    // and the user would stay online.
    if (!m_backend->connections().contains(connection) || userId.isEmpty()) {
        return;
    }
    const QString before = m_bound.value(connection);
    if (before == userId) {
        return;
    }
    // The former user is released first and may go offline by it. wasOnline must be read before
    // the insert, which would make it true every time; thus a user's second connection is not
    // announced again.
    unbind(connection);
    const bool wasOnline = !connectionsOf(userId).isEmpty();
    m_bound.insert(connection, userId);
    m_store.setOnline(userId, true);
    if (!wasOnline) {
        announcePresence(userId, true);
    }
    Q_EMIT userBound(userId, connection);
}

void DemoBackend::unbind(int connection)
{
    // The binding is taken out before the count, so only the remaining connections are seen: with
    // 3 and 5 bound, dropping 3 is silent and dropping 5 announces the user offline. An unbound
    // connection does nothing.
    const QString userId = m_bound.take(connection);
    if (!userId.isEmpty() && connectionsOf(userId).isEmpty()) {
        m_store.setOnline(userId, false);
        announcePresence(userId, false);
    }
}

void DemoBackend::announcePresence(const QString& userId, bool online)
{
    const QJsonObject frame {
        { QStringLiteral("type"), QStringLiteral("isOnline") },
        { QStringLiteral("data"),
            QJsonObject {
                { QStringLiteral("id"), userId },
                { QStringLiteral("is_online"), online ? 1 : 0 },
            } },
    };
    for (const DemoFriendship& f : m_store.friendsOf(userId)) {
        pushToUser(f.friendId, frame);
    }
}

// The order matters: the music and news planes take their paths whatever the method, and only POST
// requests reach the token check below. An empty result means that nothing here answers the
// request.
std::optional<ScriptedReply> DemoBackend::answer(const RecordedRequest& request)
{
    if (request.path.startsWith(u"/v1/")) {
        return m_music->answer(request);
    }
    if (request.path.startsWith(u"/news/")) {
        return m_news.answer(request);
    }
    if (request.method == "GET") {
        return answerGet(request);
    }
    if (request.method != "POST") {
        return std::nullopt;
    }
    DemoCaller caller;
    QString token = QString::fromUtf8(request.headers.value("authorization")).trimmed();
    // The prefix is seven characters long with its space. A header without it is taken as the bare
    // token.
    if (token.startsWith(u"Bearer ", Qt::CaseInsensitive)) {
        token = token.mid(7).trimmed();
    }
    caller.user = m_store.userByToken(token);
    caller.token = caller.user ? token : QString();
    caller.connection = connectionOfClientId(QString::fromUtf8(request.headers.value("clientid")));

    // Scan paths end in a code or id, so they can't be found in the table of exact paths and are
    // handled before it. They always need a session.
    if (request.path.startsWith(u"/scan/")) {
        if (!caller.user) {
            return ScriptedReply::envelope(-1);
        }
        ScriptedReply reply = answerScan(request, caller);
        localize(reply, request.headers.value("accept-language"));
        return reply;
    }
    const auto route = m_routes.constFind(request.path);
    if (route == m_routes.constEnd()) {
        return std::nullopt;
    }
    if (route->needsSession && !caller.user) {
        return ScriptedReply::envelope(-1); // the session is gone: sign in again
    }
    ScriptedReply reply = route->handler(request, caller);
    localize(reply, request.headers.value("accept-language"));
    return reply;
}

QString DemoBackend::updateVersion() const
{
    return m_updateVersion.isEmpty() ? QStringLiteral(VANTORELL_DEMO_RUNNING_VERSION)
                                     : m_updateVersion;
}

QString DemoBackend::publishUpdate(const QString& version)
{
    if (!version.isEmpty()) {
        m_updateVersion = version;
        return m_updateVersion;
    }
    // Counts from the running version, not the last one published, so repeated calls without a
    // version give the same result. The last part is raised as a number: "2.3.9" becomes "2.3.10".
    QStringList parts = QStringLiteral(VANTORELL_DEMO_RUNNING_VERSION).split(u'.');
    parts.last() = QString::number(parts.last().toInt() + 1);
    m_updateVersion = parts.join(u'.');
    return m_updateVersion;
}

std::optional<ScriptedReply> DemoBackend::answerGet(const RecordedRequest& request) const
{
    // The update web host's manifest: the announced Windows build, whose page lies on this
    // host.
    if (request.path == u"/update.json") {
        // The link is built from the host the client asked, so it leads back to the same address
        // and port.
        const QString host = QString::fromUtf8(request.headers.value("host"));
        const QJsonObject windows {
            { QStringLiteral("url"),
                QStringLiteral("https://") + host + QStringLiteral("/demo/update/") },
            { QStringLiteral("version"), updateVersion() },
            { QStringLiteral("code"), 0 },
            { QStringLiteral("note"), QStringLiteral("修复了若干问题") },
            { QStringLiteral("force"), false },
        };
        return ScriptedReply::json(QJsonObject { { QStringLiteral("windows"), windows } });
    }
    // "/uploads/<key>/<name>"
    const QStringList parts = request.path.split(u'/', Qt::SkipEmptyParts);
    if (parts.size() < 2 || parts.first() != u"uploads") {
        return std::nullopt;
    }
    // Only the key selects the upload; the name after it is not compared.
    const DemoUpload* upload = m_store.upload(parts.at(1));
    if (!upload) {
        return std::nullopt;
    }
    ScriptedReply reply;
    reply.body = upload->bytes;
    reply.contentType = upload->contentType;
    return reply;
}

ScriptedReply DemoBackend::answerScan(const RecordedRequest& request, const DemoCaller&)
{
    // Scanned codes: "/scan/qrLogin/<code>", "/scan/user/<id>", "/scan/group/<n>".
    const QStringList parts = request.path.split(u'/', Qt::SkipEmptyParts);
    // "/scan/user/u1" splits into "scan", "user" and "u1". An unknown kind, user or group ends in
    // the same failure as a wrong number of parts.
    if (parts.size() != 3) {
        return demoFail(QStringLiteral("无法识别的二维码"));
    }
    const QString& kind = parts.at(1);
    const QString& id = parts.at(2);
    if (kind == u"qrLogin") {
        // Looking a code up does not use it up; confirmQr() does that.
        if (!pendingQrCodes().contains(id)) {
            return demoFail(QStringLiteral("二维码已失效，请刷新后重试"));
        }
        return demoOk(QJsonObject {
            { QStringLiteral("action"), QStringLiteral("qrLogin") },
            { QStringLiteral("loginToken"), id },
        });
    }
    if (kind == u"user" && m_store.user(id)) {
        return demoOk(QJsonObject {
            { QStringLiteral("action"), QStringLiteral("userInfo") },
            { QStringLiteral("id"), id },
        });
    }
    if (kind == u"group") {
        if (const DemoGroup* g = m_store.group(id)) {
            QJsonObject info = m_store.groupInfoJson(*g, QString());
            info.insert(QStringLiteral("action"), QStringLiteral("groupInfo"));
            return demoOk(info);
        }
    }
    return demoFail(QStringLiteral("无法识别的二维码"));
}

void DemoBackend::onFrame(int connection, const QJsonObject& frame)
{
    const QString type = frame.value(u"type").toString();
    if (type == u"bindUid") {
        // {"type":"bindUid","user_id","token"}: the token decides who the connection is.
        const DemoUser* u = m_store.userByToken(demoText(frame.value(u"token")));
        const QString claimed = demoText(frame.value(u"user_id"));
        // A frame may leave out the user id, but one that contradicts the token is ignored without
        // an answer.
        if (u && (claimed.isEmpty() || claimed == u->id)) {
            bind(connection, u->id);
        }
    } else if (type == u"pong" && demoFlag(frame.value(u"isQrLogin"))) {
        sendQrCode(connection);
    }
}

void DemoBackend::sendQrCode(int connection)
{
    // Creates an empty entry on the connection's first request, which the test below treats like
    // an expired one. Within the lifetime the same code is sent again with its first issue time:
    // after exactly 300000 ms it still holds, one millisecond later it is replaced. The new serial
    // moves it to the end of the pending list.
    QrCode& code = m_qr[connection];
    const qint64 now = m_store.now();
    if (code.code.isEmpty() || now - code.issued > qrLifetimeMs) {
        code.code = DemoStore::randomHex(16);
        code.issued = now;
        code.order = ++m_qrSerial;
    }
    m_backend->push(
        QJsonObject {
            { QStringLiteral("type"), QStringLiteral("codeLoginQr") },
            { QStringLiteral("qrurl"),
                m_store.baseUrl() + QStringLiteral("/scan/qrLogin/") + code.code },
        },
        connection);
    Q_EMIT qrCodeIssued(connection);
}

void DemoBackend::onDisconnected(int connection)
{
    // A code whose screen has gone can no longer be confirmed.
    m_qr.remove(connection);
    unbind(connection);
}

} // namespace vt::test
