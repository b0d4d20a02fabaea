/*
 * Runs the API client against a loopback server and checks what it returns or throws, what the
 * server received and which notices the user would see. The server and the settings store live for
 * the whole run, while the clock, network stack, notice bus and client are built anew for each
 * test, and all scripts, requests and settings are wiped in between. Timeouts and retries hang on
 * a clock that the tests move by hand. A call that has to be watched under way is started without
 * waiting, then the test moves the clock, the server or the store and waits for its done flag.
 */
#include "api_fixture.h"
#include "log_capture.h"
#include "prefs.h"
#include "test_main.h"

#include "await.h"
#include "core/config/app_config.h"
#include "core/i18n/locale_controller.h"
#include "core/i18n/system_locales.h"
#include "core/net/api_client.h"
#include "core/net/network_access.h"
#include "core/net/reply_verdict.h"
#include "core/notify/notice_bus.h"
#include "core/store/credential_store.h"
#include "core/store/memory_vault.h"
#include "loopback_backend.h"
#include "manual_clock.h"
#include "test_env.h"
#include "waits.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

using namespace vt;
using vt::test::LoopbackBackend;
using vt::test::ScriptedReply;

namespace {

// Builds a reply whose body goes out as given, so a test can send empty, non-JSON or oddly typed
// bodies. The delay is in milliseconds and runs in real time: the backend is not handed the manual
// clock, so advancing that clock does not bring the reply any closer.
ScriptedReply raw(int status, const QByteArray& body, qint64 delayMs = 0)
{
    ScriptedReply r;
    r.status = status;
    r.body = body;
    r.delayMs = delayMs;
    return r;
}

// The call's failure, or nullptr on success.
template <typename T> std::unique_ptr<ApiException> failureOf(QCoro::Task<T> task)
{
    // Other exception types pass through to the caller. The caught object ends with its handler,
    // so a clone is handed out; callers still read the concrete kind from it through kindName.
    try {
        vt::test::await(std::move(task));
    } catch (const ApiException& e) {
        return e.clone();
    }
    return nullptr;
}

// One notice flattened for comparison: relogin is true for a ReloginNotice and false for a
// ToastNotice.
struct SeenNotice {
    bool relogin = false;
    QString text;
};

// The system's languages as a test sets them, counting how often they are read.
class CountedLocales : public SystemLocales {
public:
    QStringList languages { QStringLiteral("fr-FR") };
    // Mutable because preferred() is const and still has to count. The count is how a test tells a
    // remembered language from one that was read again.
    mutable int reads = 0;
    [[nodiscard]] QStringList preferred() const override
    {
        ++reads;
        return languages;
    }
};

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for its
// namesake, which then runs once per row, with init and cleanup around each row.
class TestApiClient : public QObject {
    Q_OBJECT
private:
    LoopbackBackend m_backend;
    QTemporaryDir m_dir;
    std::unique_ptr<CredentialStore> m_prefs;
    // Non-owning pointer into m_prefs, set once in initTestCase and valid as long as m_prefs is.
    CredentialStore* m_store = nullptr;
    // The clock, network stack and bus are declared ahead of the client that is handed them.
    // Members are destroyed in reverse order, so the client goes first even if cleanup has not
    // reset it.
    std::unique_ptr<vt::test::ManualClock> m_clock;
    std::unique_ptr<NetworkAccess> m_net;
    std::unique_ptr<NoticeBus> m_bus;
    std::unique_ptr<ApiClient> m_api;
    QList<SeenNotice> m_notices;

    void setPrefs(std::optional<QString> token, std::optional<QString> clientId,
        std::optional<QString> cid, std::optional<QString> language)
    {
        // Each write is awaited before the next, so the store has settled when this returns and
        // the following request sees all four values. A nullopt stands for a value that is not
        // set, which is how init wipes what the previous test left behind.
        vt::test::await(m_store->setString(QStringLiteral("authToken"), token));
        vt::test::await(m_store->setString(QStringLiteral("client_id"), clientId));
        vt::test::await(m_store->setString(QStringLiteral("cid"), cid));
        vt::test::await(m_store->setString(QStringLiteral("language"), language));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The server has to be up before its host and CA file are used. A failed check in
        // initTestCase makes Qt Test skip all the tests, so none runs against a missing server.
        QVERIFY(m_backend.start());
        // The client trusts the test CA the way a development build does.
        qputenv("VANTORELL_CA_FILE", m_backend.caFile().toUtf8());
        // The environment variable above is set before any NetworkAccess or ApiClient exists,
        // since both are first made in init. The settings file sits in the temporary directory, so
        // a run leaves the user's own settings alone.
        m_prefs = vt::test::openPrefs(m_dir.filePath(QStringLiteral("prefs.ini")));
        m_store = m_prefs.get();
    }

    void init()
    {
        // Tests reuse paths such as /t/h and /t/slow and count the requests to them. Without
        // clearing both lists, a count or a scripted reply from an earlier test or row would leak
        // into the next.
        m_backend.clearScripts();
        m_backend.clearRequests();
        setPrefs(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        m_clock = std::make_unique<vt::test::ManualClock>();
        m_net = std::make_unique<NetworkAccess>();
        m_bus = std::make_unique<NoticeBus>();
        // The client gets the manual clock, so its time limits and retry delays stand still until
        // a test calls advance. It also gets the bus, whose notices are recorded below.
        m_api = std::make_unique<ApiClient>(
            AppConfig(m_backend.host(), {}), *m_store, *m_clock, m_net->manager(), m_bus.get());
        m_notices.clear();
        // The connection ends with the bus, which is new for each test, so a notice is never
        // recorded twice through an old connection. Notices of any other kind than these two are
        // ignored.
        connect(m_bus.get(), &NoticeBus::noticePosted, this, [this](const AppNotice& n) {
            if (const auto* t = std::get_if<ToastNotice>(&n)) {
                m_notices.append({ false, t->text });
            } else if (const auto* r = std::get_if<ReloginNotice>(&n)) {
                m_notices.append({ true, r->text });
            }
        });
    }

    void cleanup()
    {
        // Taken down in the reverse of the order in init, so the client goes before the bus,
        // network stack and clock it was built with. A test may already have reset m_net, and
        // resetting an empty pointer does nothing.
        m_api.reset();
        m_bus.reset();
        m_net.reset();
        m_clock.reset();
    }

    // ---- envelope and status mapping over real HTTPS ----
    void replies_data()
    {
        // The columns are the HTTP status, the raw body and the expected outcome. The code column
        // counts only for BusinessException rows; in the others 0 is a filler that is not
        // compared.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("kind"); // empty: success
        QTest::addColumn<QString>("message");
        QTest::addColumn<qint64>("code");
        QTest::newRow("code 0") << 200 << QByteArray(R"({"code":0,"data":{"a":1}})") << ""
                                << "" << 0LL;
        // The envelope's code may come as text. "0" is a success like the number 0, and in the
        // next row " 7 " with blanks around it reads as 7.
        QTest::newRow("code text 0") << 200 << QByteArray(R"({"code":"0","data":{"a":1}})") << ""
                                     << "" << 0LL;
        QTest::newRow("code text 7 blanks")
            << 200 << QByteArray(R"({"code":" 7 ","msg":"次数过多"})") << "BusinessException"
            << "次数过多" << 7LL;
        // A 200 whose body is not a JSON object has no code to read. An empty body, a list and an
        // HTML page all end as the same business failure, with code -999 and that number in its
        // message.
        QTest::newRow("empty body") << 200 << QByteArray() << "BusinessException"
                                    << "请求失败（-999）" << -999LL;
        QTest::newRow("json list") << 200 << QByteArray("[1,2]") << "BusinessException"
                                   << "请求失败（-999）" << -999LL;
        QTest::newRow("html page")
            << 200 << QByteArray("<html><body>oops</body></html>") << "BusinessException"
            << "请求失败（-999）" << -999LL;
        // A 404 does not decide the outcome by itself: the envelope is still read, so code 0 is a
        // success here and code 9 under a 403 is a business refusal carrying the server's own
        // text.
        QTest::newRow("404 with code 0") << 404 << QByteArray(R"({"code":0,"data":{"a":1}})") << ""
                                         << "" << 0LL;
        QTest::newRow("403 envelope")
            << 403 << QByteArray(R"({"code":9,"msg":"无权限"})") << "BusinessException"
            << "无权限" << 9LL;
        // Here the status wins over the body. Code 0 would be a success under 200, but 401 means
        // unauthorized and 5xx a server failure, whatever the envelope says.
        QTest::newRow("401 whatever body")
            << 401 << QByteArray(R"({"code":0,"data":{"a":1}})") << "UnauthorizedException"
            << "登录状态已过期，请重新登录" << 0LL;
        QTest::newRow("503") << 503 << QByteArray(R"({"code":0})") << "ServerException"
                             << "服务器繁忙，请稍后再试" << 0LL;
        QTest::newRow("500 html") << 500 << QByteArray("<html/>") << "ServerException"
                                  << "服务器繁忙，请稍后再试" << 0LL;
        // Code -1 is a session that has ended, not a business refusal. An empty msg falls back to
        // the default text instead of showing the user a blank message.
        QTest::newRow("code -1 empty msg")
            << 200 << QByteArray(R"({"code":-1,"msg":""})") << "SessionExpiredException"
            << "登录状态已失效，请重新登录" << 0LL;
    }
    void replies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QFETCH(qint64, code);
        m_backend.setReply(QStringLiteral("/t/reply"), raw(status, body));
        std::unique_ptr<ApiException> error;
        QJsonObject data;
        try {
            // The path has no leading slash, yet the request must arrive at /t/reply, so the
            // client has to join host and path correctly in both spellings. Other tests pass the
            // slash.
            data = vt::test::await(
                m_api->postMap(QStringLiteral("t/reply"), QJsonObject {}, { .notify = false }));
        } catch (const ApiException& e) {
            error = e.clone();
        }
        // For a success row the error text is shown if the call failed after all. The value 1
        // under "a" proves that the envelope's data object was returned, not the envelope itself.
        if (kind.isEmpty()) {
            QVERIFY2(!error, error ? qPrintable(error->toString()) : "");
            QCOMPARE(data.value(QStringLiteral("a")).toInt(), 1);
            return;
        }
        QVERIFY(error);
        QCOMPARE(error->kindName(), kind);
        QCOMPARE(error->message(), message);
        // Just a BusinessException carries a code to compare. The kind has been checked above, so
        // for those rows this cast cannot quietly skip the comparison.
        if (auto* b = dynamic_cast<BusinessException*>(error.get())) {
            QCOMPARE(b->code(), code);
        }
        // One request per failing row: a failure that came as a reply must not be sent again.
        QCOMPARE(m_backend.requestsTo(QStringLiteral("/t/reply")).size(), 1);
    }

    // ---- a finished reply's status and transport error, before its body ----
    void replyVerdicts_data()
    {
        // These rows feed judgeReply directly, without a network, so they can pair a status with a
        // transport error that would be hard to provoke for real. The error travels as an int and
        // is cast back in the test.
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("error"); // QNetworkReply::NetworkError
        QTest::addColumn<bool>("timedOut");
        QTest::addColumn<QString>("verdict"); // "read", "retry" or the failure's kind
        QTest::addColumn<QString>("message");
        // The words "read" and "retry" share the column with exception kinds and match none of
        // them, so the test can branch on the text.
        const QString read = QStringLiteral("read");
        const QString unknown = QStringLiteral("UnknownApiException");
        const QString server = QStringLiteral("ServerException");
        const QString unauthorized = QStringLiteral("UnauthorizedException");
        const QString network = QStringLiteral("NetworkUnavailableException");
        using R = QNetworkReply;
        QTest::newRow("200") << 200 << int(R::NoError) << false << read << QString();
        // Qt reports a 4xx as a network error although the server did answer. Such a reply must
        // still have its body read, because the envelope in it decides the outcome; 401 is the
        // exception.
        QTest::newRow("404 is a reply")
            << 404 << int(R::ContentNotFoundError) << false << read << QString();
        QTest::newRow("403 is a reply")
            << 403 << int(R::ContentAccessDenied) << false << read << QString();
        QTest::newRow("400 is a reply")
            << 400 << int(R::ProtocolInvalidOperationError) << false << read << QString();
        QTest::newRow("401") << 401 << int(R::AuthenticationRequiredError) << false << unauthorized
                             << UnauthorizedException::defaultMessage();
        QTest::newRow("500") << 500 << int(R::InternalServerError) << false << server
                             << ServerException::defaultMessage();
        QTest::newRow("503") << 503 << int(R::ServiceUnavailableError) << false << server
                             << ServerException::defaultMessage();
        // The server failure range has no upper end at 599: a status of 600 falls in it too.
        QTest::newRow("status above 599") << 600 << int(R::UnknownServerError) << false << server
                                          << ServerException::defaultMessage();
        // A status line that was fine, then a body the reply's own headers lie about.
        QTest::newRow("bad body after 200") << 200 << int(R::ProtocolFailure) << false << unknown
                                            << QStringLiteral("请求失败（HTTP 200）");
        QTest::newRow("bad body after 404") << 404 << int(R::ProtocolFailure) << false << unknown
                                            << QStringLiteral("请求失败（HTTP 404）");
        QTest::newRow("unknown protocol after 302")
            << 302 << int(R::ProtocolUnknownError) << false << unknown
            << QStringLiteral("请求失败（HTTP 302）");
        // With no status line the status is 0, and the message shows that 0. The same text pattern
        // gives HTTP 200 or HTTP 404 above.
        QTest::newRow("no status line") << 0 << int(R::ProtocolFailure) << false << unknown
                                        << QStringLiteral("请求失败（HTTP 0）");
        // The same transport error as in the "400 is a reply" row, with the opposite outcome. The
        // status tells them apart: 400 means there is a reply to read, 0 means there is none.
        QTest::newRow("no status, invalid operation")
            << 0 << int(R::ProtocolInvalidOperationError) << false << unknown
            << QStringLiteral("请求失败（HTTP 0）");
        // A retry is due when no connection came about, as with a refused port or an unknown host.
        // The request cannot have reached the server then, so sending it again cannot repeat its
        // effect.
        QTest::newRow("refused") << 0 << int(R::ConnectionRefusedError) << false
                                 << QStringLiteral("retry") << QString();
        QTest::newRow("host not found")
            << 0 << int(R::HostNotFoundError) << false << QStringLiteral("retry") << QString();
        // The connection closed after a 200, so the server has had the request. This is a failure
        // and not a retry, and the message is the general one without a status.
        QTest::newRow("closed mid-body after 200")
            << 200 << int(R::RemoteHostClosedError) << false << unknown
            << UnknownApiException::genericMessage();
        QTest::newRow("certificate") << 0 << int(R::SslHandshakeFailedError) << false << unknown
                                     << UnknownApiException::genericMessage();
        // Compare with the "timed out" row: status and error are the same there, and just the
        // timedOut flag turns this general failure into a timeout.
        QTest::newRow("cancelled") << 0 << int(R::OperationCanceledError) << false << unknown
                                   << UnknownApiException::genericMessage();
        QTest::newRow("no status, no error")
            << 0 << int(R::NoError) << false << unknown << UnknownApiException::genericMessage();
        // The call's own limit aborted it: whatever came before, it timed out.
        QTest::newRow("timed out") << 0 << int(R::OperationCanceledError) << true << network
                                   << NetworkUnavailableException::timeoutMessage();
        QTest::newRow("timed out after 200")
            << 200 << int(R::OperationCanceledError) << true << network
            << NetworkUnavailableException::timeoutMessage();
    }
    void replyVerdicts()
    {
        QFETCH(int, status);
        QFETCH(int, error);
        QFETCH(bool, timedOut);
        QFETCH(QString, verdict);
        QFETCH(QString, message);
        // The three arguments are all that judgeReply gets, so the verdict rests on the status,
        // the transport error and the timeout flag alone.
        const ReplyVerdict v = judgeReply(status, QNetworkReply::NetworkError(error), timedOut);
        if (verdict == u"read") {
            // The failure is set for the failed outcome and for neither of the other two, so a
            // caller must look at the outcome before it touches the failure.
            QCOMPARE(v.outcome, ReplyVerdict::Outcome::readBody);
            QVERIFY(!v.failure);
        } else if (verdict == u"retry") {
            QCOMPARE(v.outcome, ReplyVerdict::Outcome::noConnection);
            QVERIFY(!v.failure);
        } else {
            QCOMPARE(v.outcome, ReplyVerdict::Outcome::failed);
            QVERIFY(v.failure);
            QCOMPARE(v.failure->kindName(), verdict);
            QCOMPARE(v.failure->message(), message);
        }
    }

    // A server that answers without a status line: the network layer takes it for a closed
    // connection (no status, no retry), and the user reads the general failure text, never a
    // made-up status.
    void replyWithoutStatusLine()
    {
        // A bare TCP server stands in for the backend, because this test has to send bytes that
        // are not valid HTTP. The system picks a free port, which goes into the address below.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        connect(&server, &QTcpServer::newConnection, &server, [&server] {
            QTcpSocket* socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                // The request is read and thrown away. The answer has a blank line and a
                // well-formed envelope, so nothing but the missing status line can be what fails
                // the call.
                socket->readAll();
                socket->write("no status line here\r\n\r\n{\"code\":0}");
                socket->disconnectFromHost();
            });
        });
        // A full address is used as it stands instead of being joined to the API host, which lets
        // this test reach its own plain HTTP server.
        const QString url = QStringLiteral("http://127.0.0.1:%1/t/bad").arg(server.serverPort());
        auto error = failureOf(m_api->post(url, QJsonObject {}));
        QVERIFY(error);
        QCOMPARE(error->kindName(), QStringLiteral("UnknownApiException"));
        QCOMPARE(error->message(), UnknownApiException::genericMessage());
        // Notices are delivered later through the event loop, hence the waiting compare. The call
        // passes no options, so this also relies on notify being on by default.
        QTRY_COMPARE(m_notices.size(), 1);
        QCOMPARE(m_notices.constFirst().text, UnknownApiException::genericMessage());
        QVERIFY(!m_notices.constFirst().relogin);
        // A timer still active here would be a retry waiting its turn or a time limit left running
        // after the call ended.
        QCOMPARE(m_clock->activeTimers(), 0);
    }

    void droppedConnectionIsNotRetried()
    {
        ScriptedReply r;
        // The server takes the request and then closes without a reply. One recorded request at
        // the end shows that it did arrive, so this is not the case of a connection that never
        // came about.
        r.drop = true;
        m_backend.setReply(QStringLiteral("/t/drop"), r);
        auto error = failureOf(
            m_api->post(QStringLiteral("/t/drop"), QJsonObject {}, { .notify = false }));
        QVERIFY(error);
        QCOMPARE(error->kindName(), QStringLiteral("UnknownApiException"));
        QCOMPARE(error->message(), UnknownApiException::genericMessage());
        // No timer means that no retry is scheduled, so the count of one request below cannot grow
        // later.
        QCOMPARE(m_clock->activeTimers(), 0);
        QCOMPARE(m_backend.requestsTo(QStringLiteral("/t/drop")).size(), 1);
    }

    void listsAndPages()
    {
        m_backend.setReply(QStringLiteral("/t/list"),
            raw(200, R"({"code":0,"count":"42","data":[{"id":1},7,"x",{"id":2}]})"));
        // Four items go in and two are objects, so the maps are the items with id 1 and id 2; the
        // 7 and the "x" are left out without an error. postList below keeps all four.
        const auto maps = vt::test::await(m_api->postListMaps(QStringLiteral("/t/list")));
        QCOMPARE(maps.size(), 2);
        QCOMPARE(maps.at(1).value(QStringLiteral("id")).toInt(), 2);
        const auto page = vt::test::await(m_api->postPage(QStringLiteral("/t/list")));
        // The count comes from the envelope, here as the text "42", and not from the rows. It may
        // differ from the number of rows, as a page holds part of a longer list.
        QCOMPARE(page.count, 42);
        QCOMPARE(page.rows.size(), 2);
        QCOMPARE(vt::test::await(m_api->postList(QStringLiteral("/t/list"))).size(), 4);

        m_backend.setReply(
            QStringLiteral("/t/notlist"), raw(200, R"({"code":0,"count":5,"data":{"a":1}})"));
        // When data is an object instead of a list, the list calls give an empty result and do not
        // throw. The count is still read, so 5 stands beside no rows.
        const auto none = vt::test::await(m_api->postPage(QStringLiteral("/t/notlist")));
        QCOMPARE(none.count, 5);
        QVERIFY(none.rows.isEmpty());
        QVERIFY(vt::test::await(m_api->postList(QStringLiteral("/t/notlist"))).isEmpty());
        QVERIFY(vt::test::await(m_api->postListTexts(QStringLiteral("/t/notlist"))).isEmpty());

        // The same list cut into item texts without parsing the reply whole: the maps only, in
        // order. A reply the cut leaves alone (a key written with an escape) reads the same.
        m_backend.setReply(QStringLiteral("/t/escaped"),
            raw(200, "{\"code\":0,\"d\\u0061ta\":[{\"id\":1},7,\"x\",{\"id\":2}]}"));
        for (const QString& path : { QStringLiteral("/t/list"), QStringLiteral("/t/escaped") }) {
            const QList<QByteArray> texts = vt::test::await(m_api->postListTexts(path));
            QCOMPARE(texts.size(), 2);
            // The texts are parsed before comparing, because two texts for the same object may
            // differ in spacing or key order.
            QCOMPARE(QJsonDocument::fromJson(texts.at(0)).object(), maps.at(0));
            QCOMPARE(QJsonDocument::fromJson(texts.at(1)).object(), maps.at(1));
        }
        // A refusal is still a refusal.
        m_backend.setReply(
            QStringLiteral("/t/refused"), raw(200, R"({"code":1,"msg":"no","data":[{"id":1}]})"));
        // The reply has a usable item in its data, but code 1 must win: the item may not be handed
        // out as if the call had succeeded.
        auto refused = failureOf(m_api->postListTexts(QStringLiteral("/t/refused")));
        QVERIFY(refused);
        QCOMPARE(refused->kindName(), QStringLiteral("BusinessException"));
        QCOMPARE(refused->message(), QStringLiteral("no"));
    }

    // A long reply arrives in many pieces, each taken as it comes: the list reads whole, in
    // order, with nothing lost or doubled at a seam.
    void longReplyReadsWhole()
    {
        // The id and the name both carry the item's index, so a lost, doubled or damaged item
        // shows up as a mismatch at a known place.
        constexpr int kItems = 40000;
        QByteArray body = "{\"code\":0,\"data\":[";
        for (int i = 0; i < kItems; ++i) {
            const QByteArray n = QByteArray::number(i);
            body += QByteArray(i ? "," : "") + "{\"id\":" + n + ",\"name\":\"entry " + n + "\"}";
        }
        body += "]}";
        // Guards the point of the test, since a short body could arrive in one piece. With 40000
        // items the body comes to 1337799 bytes, well above the bound.
        QVERIFY(body.size() > 1000000);
        m_backend.setReply(QStringLiteral("/t/long"), raw(200, body));
        const QList<QByteArray> texts
            = vt::test::await(m_api->postListTexts(QStringLiteral("/t/long")));
        QCOMPARE(texts.size(), kItems);
        // Both ends, the second item and the middle are sampled. One item lost or doubled at a
        // seam would shift all that follow, so the last index would no longer match its id.
        for (int i : { 0, 1, kItems / 2, kItems - 1 }) {
            const QJsonObject item = QJsonDocument::fromJson(texts.at(i)).object();
            QCOMPARE(item.value(QStringLiteral("id")).toInt(), i);
            QCOMPARE(
                item.value(QStringLiteral("name")).toString(), QStringLiteral("entry %1").arg(i));
        }
        // The same reply through the call that parses the body as a whole, as a cross-check on the
        // number of items.
        const QJsonArray whole = vt::test::await(m_api->postList(QStringLiteral("/t/long")));
        QCOMPARE(whole.size(), kItems);
    }

    void bodyIsJson()
    {
        // No reply is scripted for this path, so the test relies on the backend answering success
        // by itself; postVoid would throw otherwise. The header tests do the same.
        vt::test::await(m_api->postVoid(QStringLiteral("/t/body"),
            QJsonObject {
                { QStringLiteral("page"), 2 }, { QStringLiteral("kw"), QStringLiteral("你好") } }));
        // Taking value(0) gives an empty request when none arrived, so the compares below fail
        // with a message instead of reading past the end of the list.
        const auto req = m_backend.requestsTo(QStringLiteral("/t/body")).value(0);
        QCOMPARE(req.method, QByteArray("POST"));
        QCOMPARE(req.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(req.json().value(QStringLiteral("page")).toInt(), 2);
        QCOMPARE(req.json().value(QStringLiteral("kw")).toString(), QStringLiteral("你好"));
    }

    // ---- headers ----
    void headersWithSession()
    {
        // Each setting gets its own distinct value, so a header filled from the wrong key would be
        // noticed. Note that the client_id setting travels as clientid, without the underscore.
        setPrefs(QStringLiteral("tok-123"), QStringLiteral("c77"), QStringLiteral("push-9"),
            QStringLiteral("en"));
        vt::test::await(m_api->postVoid(QStringLiteral("/t/h")));
        const auto h = m_backend.requestsTo(QStringLiteral("/t/h")).value(0).headers;
        QCOMPARE(h.value("authorization"), QByteArray("tok-123")); // no "Bearer" prefix
        QCOMPARE(h.value("clientid"), QByteArray("c77"));
        QCOMPARE(h.value("cid"), QByteArray("push-9"));
        QCOMPARE(h.value("accept-language"), QByteArray("en"));
    }

    void headersWithoutSession()
    {
        // The client id is an empty string here, not a missing value, and must be treated alike:
        // no header at all rather than one with nothing in it.
        setPrefs(std::nullopt, QString(), std::nullopt, std::nullopt);
        vt::test::await(m_api->postVoid(QStringLiteral("/t/h")));
        const auto h = m_backend.requestsTo(QStringLiteral("/t/h")).value(0).headers;
        QVERIFY(!h.contains("authorization"));
        QVERIFY(!h.contains("clientid"));
        QVERIFY(!h.contains("cid"));
        // With no language saved the header is still sent, worked out from the system. The
        // expected value is computed the same way and not written down, because it depends on the
        // machine.
        QCOMPARE(h.value("accept-language"),
            LocaleController::systemLocaleCode(SystemLocales()).toUtf8());
    }

    // The language is worked out once, yet a change of the app's language or of the system's
    // shows in the very next request.
    void languageChangeShowsInNextRequest()
    {
        CountedLocales system;
        // A second client on the same store, clock and network, given the counted languages. It is
        // declared after them, so it is destroyed before the object it points to.
        ApiClient api(AppConfig(m_backend.host(), {}), *m_store, *m_clock, m_net->manager(),
            m_bus.get(), nullptr, &system);
        // Posts once and returns the language of the newest request. The backend keeps all
        // requests to this path, so the last one is needed, not the first.
        const auto sent = [&] {
            vt::test::await(api.postVoid(QStringLiteral("/t/lang")));
            return m_backend.requestsTo(QStringLiteral("/t/lang"))
                .constLast()
                .headers.value("accept-language");
        };
        // The system's "fr-FR" is sent as "fr". The repeat must give the same, and the read count
        // of 1 after two requests shows that the second used the remembered value.
        QCOMPARE(sent(), QByteArray("fr"));
        QCOMPARE(sent(), QByteArray("fr"));
        QCOMPARE(system.reads, 1);

        // A saved language goes ahead of the system's and is sent as saved, so "zh-Hant" keeps its
        // script part.
        vt::test::await(m_store->saveLanguage(QStringLiteral("ja")));
        QCOMPARE(sent(), QByteArray("ja"));
        vt::test::await(m_store->saveLanguage(QStringLiteral("zh-Hant")));
        QCOMPARE(sent(), QByteArray("zh-Hant"));
        // Back to following the system.
        vt::test::await(m_store->saveLanguage(std::nullopt));
        QCOMPARE(sent(), QByteArray("fr"));

        system.languages = { QStringLiteral("de-AT") };
        // The new list is in place before the signal, so a client that reads at once sees it.
        // Changing the list alone tells the client nothing, and it could go on sending the
        // remembered "fr".
        Q_EMIT system.changed();
        QCOMPARE(sent(), QByteArray("de"));
        QCOMPARE(sent(), QByteArray("de"));
        // Two reads more than before, spread over five requests, so the language is not read anew
        // for each request.
        QCOMPARE(system.reads, 3);
    }

    void tokenSavedJustNowIsUsed()
    {
        vt::test::await(m_api->postVoid(QStringLiteral("/t/h")));
        // The first request has already gone out without a token. The client must not hold on to
        // that state, or a user who has just signed in would send unsigned requests.
        vt::test::await(m_store->saveAuthToken(QStringLiteral("fresh")));
        vt::test::await(m_api->postVoid(QStringLiteral("/t/h")));
        const auto reqs = m_backend.requestsTo(QStringLiteral("/t/h"));
        QCOMPARE(reqs.size(), 2);
        QVERIFY(!reqs.at(0).headers.contains("authorization"));
        QCOMPARE(reqs.at(1).headers.value("authorization"), QByteArray("fresh"));
    }

    void sessionHeadersOnlyToApiOrigin()
    {
        setPrefs(QStringLiteral("tok-123"), QStringLiteral("c77"), QStringLiteral("push-9"),
            QStringLiteral("en"));
        LoopbackBackend other; // same address, another port: another origin
        QVERIFY(other.start());
        // The full address names the second server, so the request must go there and not to the
        // API host, which is checked below.
        vt::test::await(m_api->postVoid(other.apiBase() + QStringLiteral("/t/elsewhere")));
        const auto h = other.requestsTo(QStringLiteral("/t/elsewhere")).value(0).headers;
        // Without this check an empty set of headers, as from a request that never arrived, would
        // pass the three checks that follow.
        QVERIFY(!h.isEmpty());
        QVERIFY(!h.contains("authorization"));
        QVERIFY(!h.contains("clientid"));
        QVERIFY(!h.contains("cid"));
        QVERIFY(m_backend.requestsTo(QStringLiteral("/t/elsewhere")).isEmpty());

        // A full address on the API origin itself keeps them.
        vt::test::await(m_api->postVoid(m_backend.apiBase() + QStringLiteral("/t/same")));
        QCOMPARE(
            m_backend.requestsTo(QStringLiteral("/t/same")).value(0).headers.value("authorization"),
            QByteArray("tok-123"));

        // The origin is scheme, host and port together. The same host and port over plain http is
        // a different origin, and so is the same address with another port.
        QVERIFY(m_api->isApiOrigin(QUrl(m_backend.apiBase() + QStringLiteral("/x"))));
        QVERIFY(!m_api->isApiOrigin(
            QUrl(QStringLiteral("http://") + m_backend.host() + QStringLiteral("/x"))));
        QVERIFY(!m_api->isApiOrigin(QUrl(other.apiBase())));
    }

    // ---- retry and time limits ----
    void connectionFailureRetriedOnceAfter600ms()
    {
        // The port is kept because the client was built with this host and port. The server has to
        // come back on the same one for the retry to find it.
        const quint16 port = m_backend.port();
        m_backend.stop();
        vt::test::LogCapture log;
        const QString retryLine
            = QStringLiteral("[网络] POST /t/retry 连接失败，600ms 后重试（第 1 次）");
        auto call = vt::test::startCall(
            m_api->postMap(QStringLiteral("t/retry"), QJsonObject {}, { .notify = false }));
        QTRY_COMPARE(log.count(retryLine), 1); // the retry now waits on the clock
        QVERIFY(m_backend.start(port));
        m_backend.setReply(
            QStringLiteral("/t/retry"), ScriptedReply::envelope(0, QJsonObject { { "ok", true } }));
        // The two steps of 599 and 1 enclose the delay of 600 ms: no request may arrive after the
        // first, and the retry must go out after the second.
        m_clock->advance(599);
        vt::test::negativeCheckPause(20); // proves no retry before its time
        QVERIFY(m_backend.requestsTo(QStringLiteral("/t/retry")).isEmpty());
        m_clock->advance(1);
        QTRY_VERIFY(call->done);
        QVERIFY2(!call->error, call->error ? qPrintable(call->error->toString()) : "");
        QCOMPARE(call->value->value(QStringLiteral("ok")).toBool(), true);
        // The server saw one request, the retry, because the first attempt never connected. The
        // log line still counted once shows that no second retry was announced.
        QCOMPARE(m_backend.requestsTo(QStringLiteral("/t/retry")).size(), 1);
        QCOMPARE(log.count(retryLine), 1);
    }

    void twoConnectionFailuresGiveNoNetwork()
    {
        const quint16 port = m_backend.port();
        m_backend.stop();
        vt::test::LogCapture log;
        auto call = vt::test::startCall(m_api->postMap(QStringLiteral("/t/retry")));
        // This is the start of the retry line, so seeing it means that the first attempt failed
        // and the retry waits on the clock. Advancing earlier could move the clock before the
        // timer is set.
        QTRY_COMPARE(log.count(QStringLiteral("[网络] POST /t/retry 连接失败")), 1);
        m_clock->advance(600);
        QTRY_VERIFY(call->done);
        // The server is restarted before the checks, because a failed check returns at once and
        // would leave the later tests without a server.
        QVERIFY(m_backend.start(port));
        QVERIFY(call->error);
        QCOMPARE(call->error->kindName(), QStringLiteral("NetworkUnavailableException"));
        QCOMPARE(call->error->message(), NetworkUnavailableException::noNetworkMessage());
        QCOMPARE(m_clock->activeTimers(), 0); // no third attempt scheduled
        // Still one line: the second failure ends the call and announces no further retry.
        QCOMPARE(log.count(QStringLiteral("[网络] POST /t/retry 连接失败")), 1);
        QTRY_COMPARE(m_notices.size(), 1); // notify is on by default
        QCOMPARE(m_notices.at(0).text, NetworkUnavailableException::noNetworkMessage());
    }

    void timeoutIsNotRetried()
    {
        // The server holds its answer for 3 s of real time, while the clock is moved at once. The
        // call is therefore still waiting when its time limit passes.
        m_backend.setReply(QStringLiteral("/t/slow"), raw(200, R"({"code":0})", 3000));
        auto call = vt::test::startCall(
            m_api->postMap(QStringLiteral("/t/slow"), QJsonObject {}, { .notify = false }));
        // Waiting for the request to arrive makes sure that the call is under way before the clock
        // moves.
        QTRY_COMPARE(m_backend.requestsTo(QStringLiteral("/t/slow")).size(), 1);
        m_clock->advance(ApiClient::kDefaultTimeoutMs - 1);
        vt::test::negativeCheckPause(20); // proves no timeout before its time
        QVERIFY(!call->done);
        m_clock->advance(1);
        QTRY_VERIFY(call->done);
        QVERIFY(call->error);
        QCOMPARE(call->error->kindName(), QStringLiteral("NetworkUnavailableException"));
        QCOMPARE(call->error->message(), NetworkUnavailableException::timeoutMessage());
        QCOMPARE(m_clock->activeTimers(), 0);
        vt::test::negativeCheckPause(20); // proves no retry after the timeout
        QCOMPARE(m_backend.requestsTo(QStringLiteral("/t/slow")).size(), 1);
    }

    void callTimeoutReplacesDefault()
    {
        m_backend.setReply(QStringLiteral("/t/slow"), raw(200, R"({"code":0})", 3000));
        auto call = vt::test::startCall(m_api->postMap(
            QStringLiteral("/t/slow"), QJsonObject {}, { .notify = false, .timeoutMs = 2000 }));
        QTRY_COMPARE(m_backend.requestsTo(QStringLiteral("/t/slow")).size(), 1);
        // Moving the clock by 2000 ms alone must end the call, so the limit given with the call is
        // the one in force.
        m_clock->advance(2000);
        QTRY_VERIFY(call->done);
        QVERIFY(call->error);
        QCOMPARE(call->error->message(), NetworkUnavailableException::timeoutMessage());
    }

    // ---- uploads ----
    void uploadSendsMultipart()
    {
        // The placeholder is followed by .png, and the name sent with the form ends the same way.
        // The content type image/png expected below fits both.
        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/vt-upload-XXXXXX.png"));
        QVERIFY(file.open());
        file.write(QByteArray(1000, 'p'));
        // The upload opens the file by its name, so the bytes must have left this object's buffer
        // first, or the server would get a short file.
        file.flush();
        setPrefs(QStringLiteral("tok-u"), std::nullopt, std::nullopt, std::nullopt);
        m_backend.setReply(QStringLiteral("/common/upload/uploadFile"),
            ScriptedReply::envelope(0, QJsonObject { { "url", "https://cdn/x.png" } }));
        MultipartForm form;
        // The third argument is the name sent to the server, here unlike the name on disk. It is
        // not ASCII, so the compare below also proves that it survives the trip through the part's
        // header.
        form.addField(QStringLiteral("message"), QStringLiteral(R"({"type":"image"})"))
            .addFile(QStringLiteral("file"), file.fileName(), QStringLiteral("照片.png"));
        const QJsonObject data = vt::test::await(m_api->upload(form));
        QCOMPARE(data.value(QStringLiteral("url")).toString(), QStringLiteral("https://cdn/x.png"));
        const auto req = m_backend.requestsTo(QStringLiteral("/common/upload/uploadFile")).value(0);
        // Just the start is compared, because the multipart boundary follows in the same header.
        QVERIFY(req.headers.value("content-type").startsWith("multipart/form-data"));
        QCOMPARE(req.headers.value("authorization"), QByteArray("tok-u"));
        QCOMPARE(req.part(QStringLiteral("message")).data, QByteArray(R"({"type":"image"})"));
        const auto filePart = req.part(QStringLiteral("file"));
        QCOMPARE(filePart.fileName, QStringLiteral("照片.png"));
        QCOMPARE(filePart.data, QByteArray(1000, 'p'));
        QCOMPARE(filePart.contentType, QByteArray("image/png"));
    }

    void uploadFailureAlwaysNotifies()
    {
        m_backend.setReply(QStringLiteral("/common/upload/uploadEmoji"),
            ScriptedReply::envelope(3, {}, QStringLiteral("文件过大")));
        MultipartForm form;
        form.addBytes(QStringLiteral("file"), "abc", QStringLiteral("a.gif"));
        // No option concerning notices is passed, and the refusal must still reach the user as a
        // toast with the server's own text.
        auto error
            = failureOf(m_api->uploadEnvelope(QStringLiteral("/common/upload/uploadEmoji"), form));
        QVERIFY(error);
        QTRY_COMPARE(m_notices.size(), 1);
        QCOMPARE(m_notices.at(0).text, QStringLiteral("文件过大"));
    }

    // The limit of an upload is one of inactivity: a transfer that keeps moving may take
    // longer in all than the limit.
    void uploadLimitIsInactivity()
    {
        // 8 MiB is large enough for the transfer to report progress many times; the check at the
        // end asks for at least three steps.
        const QByteArray big(8 * 1024 * 1024, 'z');
        m_backend.setReply(QStringLiteral("/t/bigupload"), ScriptedReply::envelope(0));
        MultipartForm form;
        form.addBytes(QStringLiteral("file"), big, QStringLiteral("big.bin"));
        auto call
            = vt::test::startCall(m_api->uploadEnvelope(QStringLiteral("/t/bigupload"), form));
        // The task runs up to its first wait as soon as it is made, so the reply already exists
        // here as a child of the manager. The manager is new for this test, so the one reply is
        // this upload's.
        auto replies = m_net->manager().findChildren<QNetworkReply*>();
        QCOMPARE(replies.size(), 1);
        int progress = 0;
        connect(replies.at(0), &QNetworkReply::uploadProgress, this, [&progress] { ++progress; });
        int advances = 0;
        int seen = 0;
        while (!call->done) {
            // Waits until the call ends or more progress is reported than was seen last time. The
            // 10 s are real time and stop a stuck transfer from hanging the test.
            QTRY_VERIFY_WITH_TIMEOUT(call->done || progress > seen, 10000);
            // Noted before the clock moves, so the next round needs fresh progress and two steps
            // can never rest on the same report.
            seen = progress;
            if (!call->done) {
                // Each step moves the clock 4 s; only bytes moving in between keep it alive.
                m_clock->advance(4000);
                ++advances;
            }
        }
        QVERIFY2(!call->error, call->error ? qPrintable(call->error->toString()) : "");
        // Three steps make 3 × 4000 = 12000 ms on the clock. With fewer the transfer was over too
        // soon to show anything about the limit.
        QVERIFY2(advances >= 3, qPrintable(QStringLiteral("only %1 progress steps").arg(advances)));
        QCOMPARE(m_backend.requestsTo(QStringLiteral("/t/bigupload"))
                     .value(0)
                     .part(QStringLiteral("file"))
                     .data.size(),
            big.size());
    }

    void uploadStalledTimesOut()
    {
        m_backend.setReply(QStringLiteral("/t/stall"), raw(200, R"({"code":0})", 3000));
        MultipartForm form;
        form.addBytes(QStringLiteral("file"), "abc", QStringLiteral("a.txt"));
        // The three bytes are sent at once and then the server stays silent for 3 s, so nothing
        // restarts the inactivity limit.
        auto call = vt::test::startCall(m_api->uploadEnvelope(QStringLiteral("/t/stall"), form));
        QTRY_COMPARE(m_backend.requestsTo(QStringLiteral("/t/stall")).size(), 1);
        vt::test::negativeCheckPause(20); // proves the upload has nothing left to report
        m_clock->advance(ApiClient::kDefaultTimeoutMs);
        QTRY_VERIFY(call->done);
        QVERIFY(call->error);
        QCOMPARE(call->error->message(), NetworkUnavailableException::timeoutMessage());
    }

    // The engine's network stack going while calls are under way (its manager takes its
    // replies along) fails those calls instead of leaving them waiting for ever.
    void managerGoneFailsCallsUnderWay_data()
    {
        QTest::addColumn<bool>("upload");
        QTest::newRow("json") << false;
        QTest::newRow("upload") << true;
    }
    void managerGoneFailsCallsUnderWay()
    {
        QFETCH(bool, upload);
        // The upload call chooses its own path, so the script and the request count have to use
        // that same path for this row.
        const QString path
            = upload ? QStringLiteral("/common/upload/uploadFile") : QStringLiteral("/t/slow");
        m_backend.setReply(path, raw(200, R"({"code":0,"data":{}})", 2000));
        MultipartForm form;
        form.addBytes(QStringLiteral("file"), QByteArray(1000, 'x'), QStringLiteral("a.png"));
        // Both calls yield a JSON object, so the two branches have the same pending type and the
        // checks below serve both rows.
        auto call = upload ? vt::test::startCall(m_api->upload(form))
                           : vt::test::startCall(m_api->postMap(path));
        // The request must have reached the server before the network stack goes, otherwise the
        // test would not cover a call under way.
        QTRY_COMPARE(m_backend.requestsTo(path).size(), 1);
        // Takes the manager and its replies away while the client lives on. The call must end by
        // itself: the clock is not moved, so no time limit can rescue it.
        m_net.reset();
        QTRY_VERIFY(call->done);
        QVERIFY(call->error);
        QCOMPARE(call->error->kindName(), QStringLiteral("UnknownApiException"));
    }

    // ---- notification ----
    void notification_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("notify");
        QTest::addColumn<bool>("reloginAllowed");
        QTest::addColumn<bool>("haveToken");
        QTest::addColumn<int>("expected"); // 0 nothing, 1 toast, 2 relogin
        // The rows vary one condition at a time. A relogin notice needs a session failure, the
        // call's permission and a held token; lacking one of the last two it becomes a toast, and
        // with notify off nothing is posted.
        QTest::newRow("business toast")
            << QByteArray(R"({"code":5,"msg":"不行"})") << 200 << true << true << true << 1;
        QTest::newRow("notify off")
            << QByteArray(R"({"code":5,"msg":"不行"})") << 200 << false << true << true << 0;
        QTest::newRow("code -1 relogin")
            << QByteArray(R"({"code":-1,"msg":""})") << 200 << true << true << true << 2;
        QTest::newRow("401 relogin") << QByteArray("{}") << 401 << true << true << true << 2;
        QTest::newRow("code -1 notify off")
            << QByteArray(R"({"code":-1})") << 200 << false << true << true << 0;
        // The token is held and the session failure is the same as in the relogin row. Just the
        // call's own option differs, and it turns the relogin into a toast.
        QTest::newRow("add-account sign-in")
            << QByteArray(R"({"code":-1})") << 200 << true << false << true << 1;
        QTest::newRow("no session held") << QByteArray("{}") << 401 << true << true << false << 1;
    }
    void notification()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, notify);
        QFETCH(bool, reloginAllowed);
        QFETCH(bool, haveToken);
        QFETCH(int, expected);
        // The first branch is spelled as an optional because a QString and nullopt have no common
        // type for the conditional operator.
        setPrefs(haveToken ? std::optional<QString>(QStringLiteral("tok-A")) : std::nullopt,
            std::nullopt, std::nullopt, std::nullopt);
        m_backend.setReply(QStringLiteral("/t/n"), raw(status, body));
        auto error = failureOf(m_api->post(QStringLiteral("/t/n"), QJsonObject {},
            { .notify = notify, .reloginOnSessionEnd = reloginAllowed }));
        QVERIFY(error);
        vt::test::negativeCheckPause(20); // proves no other notice follows
        // Checked after the pause, since a notice is not there at once and an immediate look would
        // find the list empty in each row.
        if (expected == 0) {
            QVERIFY(m_notices.isEmpty());
            return;
        }
        QCOMPARE(m_notices.size(), 1);
        QCOMPARE(m_notices.at(0).relogin, expected == 2);
        // The user reads the same text that the caller gets in the exception, for toasts and
        // relogin notices alike.
        QCOMPARE(m_notices.at(0).text, error->message());
    }

    // A reply for the account signed in before a switch must not sign the new one out.
    void staleSessionReplyOnlyToasts()
    {
        setPrefs(QStringLiteral("tok-old"), std::nullopt, std::nullopt, std::nullopt);
        m_backend.setReply(
            QStringLiteral("/t/stale"), raw(200, R"({"code":-1,"msg":"已失效"})", 300));
        auto call = vt::test::startCall(m_api->postMap(QStringLiteral("/t/stale")));
        // The old token must already be on its way before the new one is saved, or the request
        // would go out with the new token and not be stale.
        QTRY_COMPARE(m_backend.requestsTo(QStringLiteral("/t/stale")).size(), 1);
        vt::test::await(m_store->saveAuthToken(QStringLiteral("tok-new")));
        QTRY_VERIFY_WITH_TIMEOUT(call->done, 5000);
        QCOMPARE(call->error->kindName(), QStringLiteral("SessionExpiredException"));
        QTRY_COMPARE(m_notices.size(), 1);
        // The same code -1 asks for a new sign-in when the token is unchanged. Here the store
        // holds "tok-new" while the request carried "tok-old", so the notice stays a toast.
        QCOMPARE(m_notices.at(0).relogin, false);
        QCOMPARE(m_notices.at(0).text, QStringLiteral("已失效"));
    }

    void noticeIsDeliveredAfterThePostingCall()
    {
        // The list is still empty right after the call: the notice comes through the event loop,
        // so code that posts one is not re-entered by its listeners.
        m_api->notifyError(ServerException());
        QVERIFY(m_notices.isEmpty());
        QTRY_COMPARE(m_notices.size(), 1);
        // An exception made elsewhere (no request behind it) follows its kind.
        m_api->notifyError(SessionExpiredException());
        QTRY_COMPARE(m_notices.size(), 2);
        // init left no token in the store, and a failed request in that state gives just a toast.
        // With no request behind it, the exception's kind alone leads to the relogin notice.
        QVERIFY(m_notices.at(1).relogin);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the generated moc code has to be included
// after it or the test would not link.
VT_TEST_GUILESS_MAIN(TestApiClient)
#include "test_api_client.moc"
