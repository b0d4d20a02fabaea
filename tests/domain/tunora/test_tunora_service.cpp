/*
 * Tests a music service client layer by layer against a demo backend on loopback: first the client
 * that turns HTTP replies into values or typed exceptions, then the operations built on it, then
 * the repository that adds the session, lyrics and a cache. A test usually scripts a reply or a
 * named failure for one path, awaits a coroutine, and checks both its result and how many requests
 * reached the backend. The client measures its timeout on a manual clock, so waiting calls fail
 * when a test advances that clock. The backend is started once for the whole run and reset before
 * each test, while the client side is built anew from an empty preference file.
 */
#include "../../core/net/api_fixture.h"
#include "test_main.h"

#include "await.h"
#include "core/net/api_exception.h"
#include "core/net/network_access.h"
#include "data/repo/tunora_repository.h"
#include "data/tunora/tunora_api.h"
#include "data/tunora/tunora_client.h"
#include "data/tunora/tunora_store.h"
#include "demo_backend.h"
#include "log_capture.h"
#include "manual_clock.h"
#include "prefs.h"
#include "waits.h"

#include <QCoroTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace vt;
using vt::test::DemoBackend;
using vt::test::DemoMusic;
using vt::test::ScriptedReply;

namespace {

// Builds a reply by hand where a test needs an exact status and body, such as a 404 that carries a
// good envelope. The type defaults to JSON, so the HTML and plain text rows have to name theirs.
ScriptedReply raw(int status, const QByteArray& body, const QByteArray& type = "application/json")
{
    ScriptedReply r;
    r.status = status;
    r.body = body;
    r.contentType = type;
    return r;
}

// The failure of a task as "Kind(message)", or "" when it succeeded.
template <typename T> QString tunoraFailureOf(QCoro::Task<T> task)
{
    // Only ApiException is turned into text; an exception of another type passes through to the
    // caller. The task is moved on because a QCoro::Task cannot be copied.
    try {
        vt::test::await(std::move(task));
    } catch (const ApiException& e) {
        return e.toString();
    }
    // Empty text means the task ended without an ApiException, so a comparison with an expected
    // message also catches a call that wrongly succeeded.
    return {};
}

// Wraps the value in a list because a QJsonDocument has an object or a list at its root, while the
// data may be a bare value. The number 5 is written as [5] and null as [null].
QString jsonText(const QJsonValue& v)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray { v }).toJson(QJsonDocument::Compact));
}

// Sample path of the client tests. In the repository tests its request count shows whether a song
// call was sent, held back or tried again.
const QString kDetail = QStringLiteral("/v1/music/detail");
const QString kTunoraLogin = QStringLiteral("/v1/account/anonymous/login");
const QString kLyric = QStringLiteral("/v1/music/lyric");

// A keychain whose writes take a while, as one that asks to be unlocked does.
class SlowVault final : public SecretVault {
public:
    // Raised when a write begins and not lowered again, so a test can poll it and know that the
    // caller is suspended inside the write.
    bool writing = false;

    QCoro::Task<Loaded> load(QStringList keys) override { return m_inner.load(std::move(keys)); }
    QCoro::Task<bool> write(QString key, QString value) override
    {
        // Set before the first suspension, so it is visible while the value has not yet reached
        // the inner vault.
        writing = true;
        // Real time from the event loop, not from the manual clock. These 300 ms are the gap in
        // which a test can destroy the objects that started the write.
        co_await QCoro::sleepFor(std::chrono::milliseconds(300));
        // Key and value were taken by value, so they live in the coroutine frame and are still
        // valid after the sleep.
        co_return co_await m_inner.write(std::move(key), std::move(value));
    }
    QCoro::Task<bool> remove(QString key) override { return m_inner.remove(std::move(key)); }

private:
    // Keeps the values in the end; loading and removing go straight to it without a delay.
    MemoryVault m_inner;
};

} // namespace

// The music client, its operations and the repository against the music plane of the demo
// backend, over real HTTPS on loopback.
class TestTunoraService : public QObject {
    Q_OBJECT
private:
    // Lives as long as the test object. The server is started once in initTestCase(), and init()
    // puts its data, scripts and request log back to a known state.
    DemoBackend m_demo;
    QTemporaryDir m_dir;
    // The members from here to the repository are declared in the order in which they build on
    // each other: the client takes the network manager and the clock, the store takes the
    // preferences and the clock, and the repository takes operations, client and store.
    std::unique_ptr<CredentialStore> m_prefs;
    std::unique_ptr<vt::test::ManualClock> m_clock;
    std::unique_ptr<NetworkAccess> m_net;
    std::unique_ptr<TunoraClient> m_client;
    std::unique_ptr<TunoraApi> m_api;
    std::unique_ptr<TunoraStore> m_store;
    std::unique_ptr<TunoraRepository> m_repo;

    vt::test::LoopbackBackend& backend() { return m_demo.loopback(); }
    // Counts what the backend has logged for the path since the log was last cleared. Tests that
    // call it several times therefore compare running totals, not fresh counts.
    int requests(const QString& path) { return int(backend().requestsTo(path).size()); }
    // Reads the song from the plane's own data without going through the client, so it adds
    // nothing to the request counts.
    TunoraSong song(qint64 id) { return TunoraSong::fromJson(m_demo.music().songJson(id)); }

private Q_SLOTS:
    void initTestCase()
    {
        // A failed check in initTestCase() makes Qt Test skip the test functions, so none of them
        // runs without a directory or a server.
        QVERIFY(m_dir.isValid());
        QVERIFY(m_demo.start());
        // Comes after the start, as the file belongs to the running backend, and before init()
        // creates the first NetworkAccess.
        qputenv("VANTORELL_CA_FILE", backend().caFile().toUtf8());
    }

    // Qt Test calls this before each row of a data-driven test too, so rows share no session,
    // cache or request count.
    void init()
    {
        QVERIFY(m_demo.music().loadDefaultSeed());
        backend().clearScripts();
        // Follows clearScripts(), so that nothing set up here is wiped by the clearing.
        m_demo.music().serveFiles();
        backend().clearRequests();
        // The old file has to go before the preferences are opened, or values left by the test
        // before would be read back.
        QFile::remove(m_dir.filePath(QStringLiteral("prefs.ini")));
        m_prefs = vt::test::openPrefs(m_dir.filePath(QStringLiteral("prefs.ini")));
        m_clock = std::make_unique<vt::test::ManualClock>();
        m_net = std::make_unique<NetworkAccess>();
        // Because the client gets the manual clock, its timeout does not run down during a slow
        // test; it moves when the test calls advance().
        m_client = std::make_unique<TunoraClient>(backend().apiBase(), m_net->manager(), *m_clock);
        m_api = std::make_unique<TunoraApi>(*m_client);
        m_store = std::make_unique<TunoraStore>(*m_prefs, *m_clock);
        m_repo = std::make_unique<TunoraRepository>(*m_api, *m_client, *m_store);
    }

    // Takes the objects down in the reverse of the order in init(), so that none outlives
    // something it was constructed from. Resetting a pointer that is already empty does nothing,
    // and the tests that close their window early depend on that.
    void cleanup()
    {
        m_repo.reset();
        m_store.reset();
        m_api.reset();
        m_client.reset();
        m_net.reset();
        m_clock.reset();
        m_prefs.reset();
    }

    // ---- the client ----

    void envelopeAndErrors_data()
    {
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<QString>("result"); // the data as JSON, or the failure
        // Shared by the rows whose body holds no envelope: an empty object, nothing at all, a list
        // at the root and an HTML page.
        const QString unreadable
            = QStringLiteral("UnknownApiException(Tunora返回了无法解析的内容)");
        const QString expired = QStringLiteral("UnauthorizedException(Tunora登录状态已失效)");
        using F = DemoMusic::Failure;
        QTest::newRow("success") << raw(200, R"({"success":true,"data":{"a":1}})")
                                 << R"([{"a":1}])";
        QTest::newRow("success without data") << raw(200, R"({"success":true})") << "[null]";
        // The flag is read leniently: the text "true" here and the number 1 in the next row count
        // as success, just as the boolean does.
        QTest::newRow("success as text") << raw(200, R"({"success":"true","data":5})") << "[5]";
        QTest::newRow("success as number") << raw(200, R"({"success":1,"data":"t"})") << R"(["t"])";
        // An error status does not by itself make a failure. With a readable envelope that reports
        // success, the data of a 404 is returned like that of a 200.
        QTest::newRow("404 with an envelope")
            << raw(404, R"({"success":true,"data":[1]})") << "[[1]]";
        QTest::newRow("{}") << DemoMusic::failure(F::emptyObject) << unreadable;
        QTest::newRow("empty body") << raw(200, "") << unreadable;
        QTest::newRow("a list") << raw(200, "[]") << unreadable;
        QTest::newRow("an HTML page") << raw(200, "<html></html>", "text/html") << unreadable;
        QTest::newRow("HTTP 401") << DemoMusic::failure(F::http401) << expired;
        // Here the status wins over the body: a 401 means a lost session even when the envelope
        // reports success.
        QTest::newRow("HTTP 401 with a good body")
            << raw(401, R"({"success":true,"data":1})") << expired;
        QTest::newRow("HTTP 503") << DemoMusic::failure(F::http503)
                                  << "ServerException(服务器繁忙，请稍后再试)";
        QTest::newRow("errorCode \"401\"")
            << DemoMusic::failure(F::code401) << "UnauthorizedException(会话已过期)";
        // The code is recognised as a number as well as the text of the row above. Without an
        // errorMessage the general request failure text takes its place.
        QTest::newRow("errorCode 401, no message") << raw(200,
            R"({"success":false,"errorCode":401})") << "UnauthorizedException(Tunora请求失败)";
        QTest::newRow("login hint")
            << DemoMusic::failure(F::loginHint) << "UnauthorizedException(请先登录后再试)";
        // The code "x" is the same as in the "text code" row below, so the wording of the message
        // alone makes this an UnauthorizedException and not a BusinessException.
        QTest::newRow("certification hint")
            << raw(200, R"({"success":false,"errorCode":"x","errorMessage":"需要认证"})")
            << "UnauthorizedException(需要认证)";
        QTest::newRow("business code")
            << DemoMusic::failure(F::business) << "BusinessException(1002, 歌曲已下架)";
        // A code that is no number becomes -1 while the message is kept; a numeric one, such as
        // 1002 in the row above, is passed on.
        QTest::newRow("text code")
            << raw(200, R"({"success":false,"errorCode":"x","errorMessage":"歌曲已下架"})")
            << "BusinessException(-1, 歌曲已下架)";
        // The -1 also stands for a missing code. The general text is used both for a missing
        // message and, in the next row, for an empty one.
        QTest::newRow("bare failure")
            << raw(200, R"({"success":false})") << "BusinessException(-1, Tunora请求失败)";
        QTest::newRow("empty message") << raw(200, R"({"success":false,"errorMessage":""})")
                                       << "BusinessException(-1, Tunora请求失败)";
        // No envelope arrives in this case, so the failure comes from the transport and has its
        // own kind and message.
        QTest::newRow("connection lost") << DemoMusic::failure(
            F::dropped) << "NetworkUnavailableException(当前网络不可用，请检查网络设置)";
    }
    // Fetches the scripted reply through the client and reduces either outcome to one string, so a
    // single comparison catches a wrong value, a wrong exception and a failure that should have
    // been a success.
    void envelopeAndErrors()
    {
        QFETCH(ScriptedReply, reply);
        QFETCH(QString, result);
        backend().queueReply(kDetail, reply);
        QString got;
        try {
            got = jsonText(vt::test::await(m_client->get(kDetail)));
        } catch (const ApiException& e) {
            got = e.toString();
        }
        QCOMPARE(got, result);
        // The client does not repeat a failed call by itself, not even after a 401. Trying again
        // with a new session is left to the repository.
        QCOMPARE(requests(kDetail), 1);
    }

    void requestsAreBuiltAsTheServiceReadsThem()
    {
        // The same request carries a query value full of characters with a meaning in URLs and a
        // JSON body, and the checks look at what the backend received.
        const QJsonObject body { { QStringLiteral("k"), QStringLiteral("v") } };
        vt::test::await(m_client->post(QStringLiteral("/v1/music/play_time"),
            { { QStringLiteral("q"), QStringLiteral("a+b &c=d") } }, body));
        const auto seen = backend().requestsTo(QStringLiteral("/v1/music/play_time")).first();
        QCOMPARE(seen.method, QByteArray("POST"));
        // Decoded, the value must equal the original. If the & were sent unescaped, q would end
        // after "a+b " and a second parameter c with the value d would appear.
        QCOMPARE(seen.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded),
            QStringLiteral("a+b &c=d"));
        QCOMPARE(seen.json(), body);
        QCOMPARE(seen.headers.value("content-type"), QByteArray("application/json"));
        // Nothing has logged in during this test, so there is no token to send along.
        QVERIFY(!seen.headers.contains("authorization"));
    }

    void timeoutAfterTwelveSeconds()
    {
        m_demo.music().failNext(kDetail, DemoMusic::Failure::timeout);
        auto call = vt::test::startCall(m_client->get(kDetail));
        // Waits until the request has arrived, so that the clock is not moved before the call is
        // under way.
        QTRY_COMPARE(requests(kDetail), 1);
        // Stops one millisecond short of the limit. Together with the step of 1 below this pins
        // the timeout to exactly kTimeoutMs: no answer before it, a failure on reaching it.
        m_clock->advance(TunoraClient::kTimeoutMs - 1);
        vt::test::negativeCheckPause(20); // a wrong early answer gets its chance to show
        QVERIFY(!call->done);
        m_clock->advance(1);
        QTRY_VERIFY(call->done);
        QVERIFY(call->error);
        // A timeout has the same kind as a lost connection, so callers can treat both alike, but
        // its message tells them apart.
        QCOMPARE(call->error->toString(),
            QStringLiteral("NetworkUnavailableException(请求超时，请检查网络后重试)"));
        // The ended call must leave no timer behind on the clock.
        QCOMPARE(m_clock->activeTimers(), 0);
    }

    void unreachableAndUnconfigured()
    {
        // Lets the system choose a free port and closes the listener again. That gives a
        // well-formed address with nobody listening behind it.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        TunoraClient closed(
            QStringLiteral("https://127.0.0.1:%1/").arg(port), m_net->manager(), *m_clock);
        // Being configured is a matter of the address's form, not of whether a server answers
        // there.
        QVERIFY(closed.isConfigured());
        QCOMPARE(tunoraFailureOf(closed.get(kDetail)),
            QStringLiteral("NetworkUnavailableException(当前网络不可用，请检查网络设置)"));

        const int before = int(backend().requests().size());
        // An empty base, a plain http address and text that is no address each leave the client
        // unconfigured. Its calls then end in the general failure, not in the network one, as no
        // connection was tried.
        for (const QString& base :
            { QString(), QStringLiteral("http://127.0.0.1:1"), QStringLiteral("not an address") }) {
            TunoraClient none(base, m_net->manager(), *m_clock);
            QVERIFY(!none.isConfigured());
            QCOMPARE(tunoraFailureOf(none.get(kDetail)),
                QStringLiteral("UnknownApiException(请求失败，请稍后再试)"));
        }
        // Compares the whole log, not one path, so a request sent anywhere on the backend by these
        // clients would show.
        QCOMPARE(int(backend().requests().size()), before);
    }

    void plainText_data()
    {
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<QString>("text");
        QTest::newRow("a lyric file") << raw(200, "[00:01]灯塔", "text/plain") << "[00:01]灯塔";
        // Unlike get(), a text download does not throw on an error status. It gives empty text, so
        // the words of an error page cannot be taken for a lyric.
        QTest::newRow("404 page is no lyric") << raw(404, "Not Found", "text/plain") << "";
        QTest::newRow("500 page is no lyric") << raw(500, "oops", "text/plain") << "";
        QTest::newRow("empty") << raw(200, "", "text/plain") << "";
    }
    void plainText()
    {
        QFETCH(ScriptedReply, reply);
        QFETCH(QString, text);
        const QString path = QStringLiteral("/music/lyric/x.lrc");
        backend().queueReply(path, reply);
        // getPlainText() takes a complete address and not a path, so the base is put in front
        // here.
        QCOMPARE(vt::test::await(m_client->getPlainText(backend().apiBase() + path)), text);
    }

    void plainTextOnlyOverHttp()
    {
        // An address with another scheme is refused with the general failure and its content is
        // not returned. The second half of the test shows that a lost connection does throw, in
        // contrast to an error status.
        QCOMPARE(tunoraFailureOf(m_client->getPlainText(QStringLiteral("file:///etc/passwd"))),
            QStringLiteral("UnknownApiException(请求失败，请稍后再试)"));
        const QString path = QStringLiteral("/music/lyric/x.lrc");
        m_demo.music().failNext(path, DemoMusic::Failure::dropped);
        QCOMPARE(tunoraFailureOf(m_client->getPlainText(backend().apiBase() + path)),
            QStringLiteral("NetworkUnavailableException(当前网络不可用，请检查网络设置)"));
    }

    // ---- the operations ----

    void loginAndReports()
    {
        const QString token = vt::test::await(m_api->anonymousLogin("anon-1", "anon-1"));
        // Two dots mean three parts; memberIdOfToken() reads the member from the middle one.
        QCOMPARE(token.count(u'.'), 2);
        const QJsonObject login = backend().requestsTo(kTunoraLogin).first().json();
        QCOMPARE(login.value(u"anonymousId").toString(), QStringLiteral("anon-1"));
        QCOMPARE(login.value(u"deviceType").toString(), QStringLiteral("android"));
        QCOMPARE(login.value(u"appVersion").toString(), QStringLiteral("1.0.0"));
        // The fallback of -1 tells a loginType sent as 0 from one that is missing; plain toInt()
        // would give 0 for both.
        QCOMPARE(login.value(u"loginType").toInt(-1), 0);
        QCOMPARE(login.value(u"loginStatus").toInt(), 1);

        vt::test::await(m_api->reportPlay(song(1001), QStringLiteral("anon-1")));
        vt::test::await(m_api->reportPlay(song(1002), QString()));
        vt::test::await(m_api->reportPlayTime(QString(), 30, song(1003)));
        const auto plays = backend().requestsTo(QStringLiteral("/v1/music/play"));
        QCOMPARE(plays.at(0).query.queryItemValue(QStringLiteral("anonymousId")),
            QStringLiteral("anon-1"));
        // An empty id leaves the parameter out altogether instead of sending it without a value.
        QVERIFY(!plays.at(1).query.hasQueryItem(QStringLiteral("anonymousId")));
        QVERIFY(plays.at(1).body.isEmpty());
        const QJsonObject time
            = backend().requestsTo(QStringLiteral("/v1/music/play_time")).first().json();
        // Compares the whole object, so the empty id passed as the first argument must not add a
        // key to it.
        QCOMPARE(time, (QJsonObject { { "songId", 1003 }, { "time", 30 } }));
        // Plays and play times end up in one list on the plane: two plays and then the time
        // report, which is why the seconds are found at index 2.
        QCOMPARE(m_demo.music().plays().size(), 3);
        QCOMPARE(m_demo.music().plays().at(2).seconds, 30);
    }

    void dailyFallbacks_data()
    {
        QTest::addColumn<QString>("daily"); // "seed", "empty" or "fail" for each request
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("absolute");
        // False when homeDaily() returns no value, which is different from an answer with no songs
        // in it.
        QTest::addColumn<bool>("answered");
        // This and firstIds are compared only when there is an answer, so their values in the two
        // "no answer" rows have no effect.
        QTest::addColumn<bool>("fromTop");
        QTest::addColumn<QList<qint64>>("firstIds");
        // Requests to both top lists together: 0 when the daily list has songs, 1 when the new
        // list suffices, 2 when the absolute list is asked as well.
        QTest::addColumn<int>("topRequests");
        QTest::newRow("daily songs")
            << "seed"
            << "seed"
            << "seed" << true << false << QList<qint64> { 1001, 1005 } << 0;
        QTest::newRow("empty daily: new list")
            << "empty"
            << "seed"
            << "seed" << true << true << QList<qint64> { 1028, 1030 } << 1;
        // A failed daily list leads the same way as an empty one, on to the new songs.
        QTest::newRow("failed daily: new list")
            << "fail"
            << "seed"
            << "seed" << true << true << QList<qint64> { 1028, 1030 } << 1;
        QTest::newRow("new empty: absolute list")
            << "empty"
            << "empty"
            << "seed" << true << true << QList<qint64> { 1001, 1008 } << 2;
        // Each list has answered, though with nothing, so the result is an answer without songs.
        QTest::newRow("all empty") << "empty"
                                   << "empty"
                                   << "empty" << true << true << QList<qint64> {} << 2;
        QTest::newRow("all failed: no answer") << "fail"
                                               << "fail"
                                               << "fail" << false << true << QList<qint64> {} << 2;
        // The last list decides whether there is an answer: two empty replies before it do not
        // make up for its failure.
        QTest::newRow("last one failed: no answer")
            << "empty"
            << "empty"
            << "fail" << false << true << QList<qint64> {} << 2;
    }
    void dailyFallbacks()
    {
        QFETCH(QString, daily);
        QFETCH(QString, fresh);
        QFETCH(QString, absolute);
        QFETCH(bool, answered);
        QFETCH(bool, fromTop);
        QFETCH(QList<qint64>, firstIds);
        QFETCH(int, topRequests);
        // A word other than "empty" and "fail", here "seed", queues nothing, so the plane answers
        // from its own data.
        const auto script = [this](const QString& path, const QString& how) {
            if (how == u"empty") {
                backend().queueReply(path, raw(200, R"({"success":true,"data":[]})"));
            } else if (how == u"fail") {
                m_demo.music().failNext(path, DemoMusic::Failure::http503);
            }
        };
        const QString newTop = QStringLiteral("/v1/homepage/top/new/song");
        const QString absoluteTop = QStringLiteral("/v1/homepage/top/absolute/song");
        script(QStringLiteral("/v1/homepage/daily/songs"), daily);
        script(newTop, fresh);
        script(absoluteTop, absolute);
        const std::optional<TunoraDaily> got = vt::test::await(m_api->homeDaily());
        QCOMPARE(got.has_value(), answered);
        if (got) {
            QCOMPARE(got->fromTop, fromTop);
            QList<qint64> ids;
            // mid() returns what there is when the list holds fewer than two songs, so the row
            // with an empty answer gives no ids and needs no special case.
            for (const TunoraSong& s : got->songs.mid(0, 2)) {
                ids.append(s.songId);
            }
            QCOMPARE(ids, firstIds);
        }
        QCOMPARE(requests(newTop) + requests(absoluteTop), topRequests);
        if (topRequests > 0) {
            // The new list is the first one tried after the daily list, so it is in the log
            // whenever a top list was asked, and first() has an entry to return.
            const auto top = backend().requestsTo(newTop).first().query;
            QCOMPARE(top.queryItemValue(QStringLiteral("pageSize")), QStringLiteral("30"));
            QCOMPARE(top.queryItemValue(QStringLiteral("userId")), QStringLiteral("0"));
        }
    }

    // The music window closes while the daily list is on its way: its reply fails with the
    // client, and no top list is asked of the operations that went with it.
    void dailyOutlivesItsWindow()
    {
        const QString daily = QStringLiteral("/v1/homepage/daily/songs");
        // An empty daily list would normally send homeDaily() on to the top lists. That is what
        // gives the check for no such request its meaning.
        ScriptedReply held = raw(200, R"({"success":true,"data":[]})");
        // Keeps the reply back long enough for the objects to be destroyed while the call is still
        // waiting.
        held.delayMs = 1500;
        backend().queueReply(daily, held);
        // A QCoro task starts running when it is created, so the request goes out although nothing
        // awaits the task yet.
        QCoro::Task<std::optional<TunoraDaily>> pending = m_api->homeDaily();
        QTRY_COMPARE(requests(daily), 1);
        // Closes the window in the order cleanup() uses. The network access, the clock and the
        // store stay.
        m_repo.reset();
        m_api.reset();
        m_client.reset();
        // Awaited after its objects are gone: the coroutine has to finish by itself, without a
        // value and without an exception.
        QVERIFY(!vt::test::await(std::move(pending)).has_value());
        QCOMPARE(requests(QStringLiteral("/v1/homepage/top/new/song")), 0);
    }

    // The window closes while the new session's token is written to the keychain: the write
    // ends in the preferences, which stay, and the song is not asked of what went.
    void sessionOutlivesItsWindow()
    {
        // Shared, so the test can watch the writing flag while the preferences use the same vault.
        auto vault = std::make_shared<SlowVault>();
        // Repository and store were built on the old preferences, so they go before m_prefs is
        // replaced and are then made again on the new one.
        m_repo.reset();
        m_store.reset();
        m_prefs = vt::test::openPrefs(m_dir.filePath(QStringLiteral("prefs.ini")), vault);
        m_store = std::make_unique<TunoraStore>(*m_prefs, *m_clock);
        m_repo = std::make_unique<TunoraRepository>(*m_api, *m_client, *m_store);
        // The store has no session yet, so songDetail() has to log in first, and saving the new
        // token takes it into the slow write.
        QCoro::Task<TunoraSong> pending = m_repo->songDetail(1001);
        QTRY_VERIFY(vault->writing);
        m_repo.reset();
        m_store.reset();
        m_api.reset();
        m_client.reset();
        // The caller gets the general failure and not a song, since the client that would have
        // fetched it no longer exists.
        QCOMPARE(tunoraFailureOf(std::move(pending)),
            UnknownApiException(UnknownApiException::genericMessage()).toString());
        QCOMPARE(requests(kDetail), 0);
        // The token is there all the same, because the preferences outlived the window and the
        // write could run to its end.
        QVERIFY(!m_prefs->getString(TunoraStore::kToken).value_or(QString()).isEmpty());
    }

    // A failed home list is no answer; an empty one is.
    void homeListsTellFailureFromEmpty()
    {
        QVERIFY(vt::test::await(m_api->homeBanners())->size() == 3);
        QCOMPARE(vt::test::await(m_api->homeSheets())->size(), 6);
        QCOMPARE(vt::test::await(m_api->homeSingers())->first().singerName, QStringLiteral("苏沐"));
        m_demo.music().failNext(
            QStringLiteral("/v1/homepage/hot/songs"), DemoMusic::Failure::timeout);
        auto failed = vt::test::startCall(m_api->homeHot());
        QTRY_COMPARE(requests(QStringLiteral("/v1/homepage/hot/songs")), 1);
        m_clock->advance(TunoraClient::kTimeoutMs);
        QTRY_VERIFY(failed->done);
        // The timed-out call ends without an exception; the failure shows as an optional with no
        // value, which the next line checks.
        QVERIFY(!failed->error);
        QVERIFY(!failed->value->has_value());
        backend().queueReply(
            QStringLiteral("/v1/homepage/hot/songs"), raw(200, R"({"success":true,"data":[]})"));
        const auto empty = vt::test::await(m_api->homeHot());
        QVERIFY(empty.has_value());
        QVERIFY(empty->isEmpty());
    }

    void searchesAndSuggestions()
    {
        // Contains a space, a plus and an ampersand, which would change the query if they were
        // sent unescaped.
        const QString keyword = QStringLiteral("Glass Harbor+&");
        backend().clearRequests();
        TunoraSearchResult songs = vt::test::await(m_api->searchSongs(QStringLiteral("灯塔")));
        QCOMPARE(songs.songs.first().songName, QStringLiteral("灯塔"));
        QCOMPARE(songs.keyword, QStringLiteral("灯塔"));
        const auto seen = backend().requestsTo(QStringLiteral("/v1/search/music")).first().query;
        QCOMPARE(seen.queryItemValue(QStringLiteral("pageNum")), QStringLiteral("1"));
        QCOMPARE(seen.queryItemValue(QStringLiteral("pageSize")), QStringLiteral("30"));
        const auto odd = vt::test::await(m_api->searchSheets(keyword));
        QCOMPARE(odd.keyword, keyword); // sent and read back unchanged
        QCOMPARE(vt::test::await(m_api->searchSingers(QStringLiteral("白"))).singers.size(), 1);

        m_demo.music().failNext(QStringLiteral("/v1/search/singer"), DemoMusic::Failure::dropped);
        const auto failed = vt::test::await(m_api->searchSingers(QStringLiteral("白")));
        // A failed search ends in a default result instead of an exception, so the caller cannot
        // tell the two apart by catching.
        QCOMPARE(failed, TunoraSearchResult {});

        backend().queueReply(QStringLiteral("/v1/search/associate"),
            raw(200, R"({"success":true,"data":["灯塔",5]})"));
        // An entry that is no text is converted, not dropped: the number 5 becomes "5".
        QCOMPARE(vt::test::await(m_api->suggest(QStringLiteral("灯"))),
            (QStringList { QStringLiteral("灯塔"), QStringLiteral("5") }));
        backend().queueReply(
            QStringLiteral("/v1/search/associate"), raw(200, R"({"success":true,"data":{"a":1}})"));
        // An object where a list is expected gives no suggestions, and it is not treated as a
        // failure.
        QVERIFY(vt::test::await(m_api->suggest(QStringLiteral("灯"))).isEmpty());
        // Suggestions pass their failure on.
        m_demo.music().failNext(
            QStringLiteral("/v1/search/associate"), DemoMusic::Failure::http503);
        QCOMPARE(tunoraFailureOf(m_api->suggest(QStringLiteral("灯"))),
            QStringLiteral("ServerException(服务器繁忙，请稍后再试)"));
    }

    void detailsFromTheCatalogue()
    {
        const TunoraSongSheet sheet = vt::test::await(m_api->sheetDetail(302));
        QCOMPARE(sheet.songSheetName, QStringLiteral("雨天窗边"));
        QVERIFY(sheet.songList.isEmpty()); // this sheet needs its song list request
        QCOMPARE(sheet.songCount, 6);
        QCOMPARE(sheet.playCount, 8800); // read from the second key
        QCOMPARE(vt::test::await(m_api->sheetSongs(302)).size(), 6);
        QCOMPARE(backend()
                     .requestsTo(QStringLiteral("/v1/song-sheet/songList"))
                     .first()
                     .query.queryItemValue(QStringLiteral("pageSize")),
            QStringLiteral("50"));
        const TunoraSinger singer = vt::test::await(m_api->singerDetail(104));
        QCOMPARE(singer.singerName, QStringLiteral("陈一舟"));
        // Compares two separate answers, the count in the singer's details and the length of the
        // song list, so the seed has to keep them in step.
        QCOMPARE(vt::test::await(m_api->singerSongs(104)).size(), singer.musicNum);
        QCOMPARE(vt::test::await(m_api->singerAlbums(104)).size(), 2);
        const TunoraAlbum album = vt::test::await(m_api->albumDetail(201));
        // Album has a capital A in this path. URL paths are case-sensitive, so the spelling has to
        // stay as it is.
        QCOMPARE(requests(QStringLiteral("/v1/Album/detail")), 1);
        QCOMPARE(album.songList.size(), 3);
        QCOMPARE(album.songList.at(2).songName, QStringLiteral("海边的风Live"));
        const TunoraSong detail = vt::test::await(m_api->songDetail(1031));
        QCOMPARE(detail.songName, QStringLiteral("终点以前"));
        // A song may have details and still not be playable. songDetail() succeeds for it, so a
        // caller has to ask playable() separately.
        QVERIFY(!detail.playable());
        // The service's refusal of an unknown id comes through with its own code and message, not
        // as an empty song.
        QCOMPARE(tunoraFailureOf(m_api->songDetail(9)),
            QStringLiteral("BusinessException(1001, 歌曲不存在)"));
        // The song's audio is a real file on the plane.
        const QUrl audio(song(1001).audioLink);
        QVERIFY(audio.path().endsWith(u".ogg"));
        QVERIFY(m_demo.music().audioFiles().contains(audio.fileName()));
    }

    // ---- the repository: session ----

    void memberIdOfToken_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<qint64>("member");
        // Encodes the middle part in the URL form of Base64 with the padding left off, so the
        // reader has to cope with both. The outer parts are fillers that the id does not depend
        // on.
        const auto payload = [](const QByteArray& json) {
            return QStringLiteral("h.%1.s").arg(QString::fromLatin1(
                json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)));
        };
        // The result 0 means that no member could be read; a malformed token is not reported as an
        // error.
        QTest::newRow("no dot") << "abc" << 0LL;
        QTest::newRow("number id") << payload(R"({"id":42})") << 42LL;
        // The id may be a number or text made of digits. The text must be a number as a whole:
        // "7a" below gives 0 and not 7.
        QTest::newRow("text id") << payload(R"({"id":"77"})") << 77LL;
        QTest::newRow("no id") << payload(R"({"sub":"x"})") << 0LL;
        QTest::newRow("id not a number") << payload(R"({"id":"7a"})") << 0LL;
        QTest::newRow("not JSON") << payload("nope") << 0LL;
        QTest::newRow("not an object") << payload("[1]") << 0LL;
        QTest::newRow("bad base64") << "h.@@@.s" << 0LL;
    }
    void memberIdOfToken()
    {
        QFETCH(QString, token);
        QFETCH(qint64, member);
        QCOMPARE(TunoraRepository::memberIdOfToken(token), member);
    }

    void sessionIsMadeOnce()
    {
        vt::test::await(m_repo->ensureSession());
        QCOMPARE(m_demo.music().logins(), 1);
        const QString anonymousId = m_store->anonymousId();
        // The id sent as deviceId is the one the store keeps, so the login and later reports refer
        // to the same anonymous user.
        QCOMPARE(backend().requestsTo(kTunoraLogin).first().json().value(u"deviceId").toString(),
            anonymousId);
        QVERIFY(m_store->hasSession());
        QCOMPARE(m_prefs->getString(TunoraStore::kMemberId),
            QString::number(TunoraRepository::memberIdOfToken(*m_store->token())));
        // Needed beside the comparison above: memberIdOfToken() gives 0 for a token it cannot
        // read, and two zeros would match as well.
        QVERIFY(m_prefs->getString(TunoraStore::kMemberId) != QStringLiteral("0"));
        vt::test::await(m_repo->songDetail(1001));
        vt::test::await(m_repo->songDetail(1002));
        // Both calls used the stored session, so the count still shows just the login made by
        // ensureSession().
        QCOMPARE(m_demo.music().logins(), 1);
        // "tunora.token" is a protected key: never in the preference file.
        QVERIFY(!m_prefs->keys().contains(TunoraStore::kToken));
        QFile ini(m_dir.filePath(QStringLiteral("prefs.ini")));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        // Searches the raw bytes of the file, so the token would be noticed under whatever key it
        // had been written.
        QVERIFY(!ini.readAll().contains(m_store->token()->toUtf8()));
    }

    void emptyTokenFailsTheLogin()
    {
        // The envelope reports success but the token is empty text, so the client sees no failure
        // and the repository has to notice it.
        backend().queueReply(kTunoraLogin, raw(200, R"({"success":true,"data":""})"));
        // songDetail() logs in before it sends its own request, so the failed login becomes the
        // result of the call.
        QCOMPARE(tunoraFailureOf(m_repo->songDetail(1001)),
            QStringLiteral("UnknownApiException(Tunora登录失败)"));
        QCOMPARE(requests(kDetail), 0); // the call never ran
        QVERIFY(!m_store->hasSession());
    }

    // Each way the service refuses a session: one forced login, one more try.
    void refusedSessionIsRetriedOnce_data()
    {
        QTest::addColumn<int>("failure");
        // The failure travels as an int, a type Qt's test data already knows, and is cast back in
        // the test.
        QTest::newRow("HTTP 401") << int(DemoMusic::Failure::http401);
        QTest::newRow("errorCode 401") << int(DemoMusic::Failure::code401);
        QTest::newRow("login hint") << int(DemoMusic::Failure::loginHint);
    }
    void refusedSessionIsRetriedOnce()
    {
        QFETCH(int, failure);
        // Logs in beforehand, so that the refusal meets a session already in use and the login
        // count starts from one.
        vt::test::await(m_repo->ensureSession());
        const QString before = *m_store->token();
        // Covers a single request: the first try is refused, the second gets the plane's normal
        // answer.
        m_demo.music().failNext(kDetail, DemoMusic::Failure(failure));
        vt::test::LogCapture log;
        const TunoraSong got = vt::test::await(m_repo->songDetail(1004));
        QCOMPARE(got.songName, QStringLiteral("向北"));
        QCOMPARE(m_demo.music().logins(), 2); // exactly one forced login
        QCOMPARE(requests(kDetail), 2);
        // The forced login must replace the stored token, or the following calls would start with
        // the refused one again.
        QVERIFY(*m_store->token() != before);
        QCOMPARE(log.count(QStringLiteral("[Tunora] 会话失效，重新匿名登录后重试")), 1);
    }

    void serviceThatKeepsRefusing()
    {
        vt::test::await(m_repo->ensureSession());
        // Unlike failNext(), this stays in force until it is switched off, so the session from the
        // forced login is refused as well.
        m_demo.music().refuseSessions(true);
        QCOMPARE(tunoraFailureOf(m_repo->songDetail(1004)),
            QStringLiteral("UnauthorizedException(匿名会话已失效)"));
        // The logins are the first one plus one forced; the requests are the first try plus one
        // retry. The second refusal goes to the caller, so a service that keeps refusing cannot
        // cause an endless round of logins.
        QCOMPARE(m_demo.music().logins(), 2);
        QCOMPARE(requests(kDetail), 2);
        // Other failures are not retried.
        m_demo.music().failNext(QStringLiteral("/v1/Album/detail"), DemoMusic::Failure::business);
        m_demo.music().refuseSessions(false);
        // The argument forces a login although a token is stored. The count is taken after it, so
        // the comparison below covers the guarded call alone.
        vt::test::await(m_repo->ensureSession(true));
        const int logins = m_demo.music().logins();
        QCOMPARE(tunoraFailureOf(
                     m_repo->guarded<TunoraAlbum>([this] { return m_api->albumDetail(201); })),
            QStringLiteral("BusinessException(1002, 歌曲已下架)"));
        QCOMPARE(m_demo.music().logins(), logins);
    }

    void reportsNeverFail()
    {
        vt::test::await(m_repo->reportPlayTime(song(1001), 0));
        QCOMPARE(requests(kTunoraLogin), 0); // nothing sent, not even a login
        vt::test::await(m_repo->reportPlay(song(1001)));
        vt::test::await(m_repo->reportPlayTime(song(1001), 12));
        QCOMPARE(m_demo.music().plays().size(), 2);
        // The repository adds the anonymous id itself; the caller passes only the song.
        QCOMPARE(m_demo.music().plays().at(0).anonymousId, m_store->anonymousId());
        vt::test::LogCapture log;
        m_demo.music().failNext(QStringLiteral("/v1/music/play"), DemoMusic::Failure::http503);
        m_demo.music().failNext(
            QStringLiteral("/v1/music/play_time"), DemoMusic::Failure::business);
        // Both awaits end normally although the service fails. The failures show up in the log,
        // each with a text of its own.
        vt::test::await(m_repo->reportPlay(song(1001)));
        vt::test::await(m_repo->reportPlayTime(song(1001), 5));
        QVERIFY(log.has(QStringLiteral("[Tunora] 播放上报失败：服务器繁忙，请稍后再试")));
        QVERIFY(log.has(QStringLiteral("[Tunora] 播放时长上报失败：歌曲已下架")));
    }

    // ---- the repository: lyrics ----

    void quickThenTimedLyric()
    {
        const TunoraSong bailu = song(1022); // no lyric of its own; the service has a timed one
        QVERIFY(bailu.lyric.isEmpty());
        // quickLyric() works from the song's own field and from what is already remembered. It
        // does not ask the lyric service, as the single request counted below confirms.
        QVERIFY(vt::test::await(m_repo->quickLyric(bailu)).isEmpty());
        const TunoraLyric timed = vt::test::await(m_repo->timelineLyric(bailu));
        QCOMPARE(timed.lines.size(), 4);
        QCOMPARE(timed.lines.first(), (LyricLine { 500, QStringLiteral("白鹭飞过河面") }));
        QCOMPARE(vt::test::await(m_repo->quickLyric(bailu)), timed); // from memory
        QCOMPARE(vt::test::await(m_repo->timelineLyric(bailu)), timed);
        // Four lookups but one request: the timed lyric is remembered and serves both methods.
        QCOMPARE(requests(kLyric), 1);

        const TunoraSong zhifeiji = song(1007); // plain of its own, timed from the service
        const TunoraLyric plain = vt::test::await(m_repo->quickLyric(zhifeiji));
        // Untimed words are kept as text with no lines, which is how a caller tells them from a
        // timed lyric.
        QVERIFY(plain.lines.isEmpty());
        QVERIFY(plain.text.startsWith(QStringLiteral("退潮以后\n")));
        const TunoraLyric words = vt::test::await(m_repo->timelineLyric(zhifeiji));
        // Time tags inside a line stay in its text, so whoever uses the line has to handle them.
        QCOMPARE(words.lines.at(2).text, QStringLiteral("<00:03.50>飞<00:03.90>过<00:04.20>操场"));
    }

    void untimedServiceLyricIsNotRemembered()
    {
        const TunoraSong song1008 = song(1008); // the service answers a plain lyric
        // Plain words from the service do not count as a timed lyric, so the result is empty. The
        // finding itself is kept, which is why the second look sends no request.
        QVERIFY(vt::test::await(m_repo->timelineLyric(song1008)).isEmpty());
        QVERIFY(vt::test::await(m_repo->timelineLyric(song1008)).isEmpty());
        QCOMPARE(requests(kLyric), 1); // asked once
        // The song's own plain lyric still comes from its field.
        QVERIFY(vt::test::await(m_repo->quickLyric(song1008)).text.startsWith(u"旧校服"));
    }

    void lyricFileOfTheSongField()
    {
        const TunoraSong dengta = song(1001);
        // The field may hold a link instead of the words. quickLyric() then downloads the file and
        // parses what it gets.
        QVERIFY(TunoraLyricSource::parse(dengta.lyric).isUrl);
        const TunoraLyric lyric = vt::test::await(m_repo->quickLyric(dengta));
        // A line with two time tags gives an entry for each time, so it counts twice among the
        // five.
        QCOMPARE(lyric.lines.size(), 5); // two tags on the last line
        QCOMPARE(lyric.lineAt(6000), QStringLiteral("等你回家"));
        const TunoraLyric bom = vt::test::await(m_repo->quickLyric(song(1004)));
        QCOMPARE(bom.lines.first().text, QStringLiteral("风从北方吹来"));
    }

    // A lyric file that answers an error page is no lyric; a download that fails is asked
    // again later.
    void lyricDownloadFailures()
    {
        const TunoraSong glass = song(1011);
        const QString file = QUrl(glass.lyric).path();
        // getPlainText() turns the 404 into empty text without an exception. The repository
        // therefore takes it as settled that there is no lyric, and the second look sends nothing.
        backend().queueReply(file, raw(404, "Not Found", "text/plain"));
        QVERIFY(vt::test::await(m_repo->quickLyric(glass)).isEmpty());
        QVERIFY(vt::test::await(m_repo->quickLyric(glass)).isEmpty()); // remembered
        QCOMPARE(int(backend().requestsTo(file).size()), 1);

        const TunoraSong chanming = song(1026);
        const QString other = QUrl(chanming.lyric).path();
        // A lost connection throws, so the empty result is logged but not remembered. The next
        // look downloads the file again and gets its three lines, which makes two requests.
        m_demo.music().failNext(other, DemoMusic::Failure::dropped);
        vt::test::LogCapture log;
        QVERIFY(vt::test::await(m_repo->quickLyric(chanming)).isEmpty());
        QCOMPARE(log.count(QStringLiteral("[Tunora] 歌词下载失败：")), 1);
        QCOMPARE(vt::test::await(m_repo->quickLyric(chanming)).lines.size(), 3);
        QCOMPARE(int(backend().requestsTo(other).size()), 2);
    }

    void timedLyricAskedAgainOnlyAfterTransportFailure()
    {
        const TunoraSong bailu = song(1022);
        // A transport failure says nothing about whether a lyric exists, so nothing is remembered
        // and the second look sends a second request.
        m_demo.music().failNext(kLyric, DemoMusic::Failure::dropped);
        QVERIFY(vt::test::await(m_repo->timelineLyric(bailu)).isEmpty());
        QCOMPARE(vt::test::await(m_repo->timelineLyric(bailu)).lines.size(), 4);
        QCOMPARE(requests(kLyric), 2);

        const TunoraSong yizhou = song(1014);
        m_demo.music().failNext(kLyric, DemoMusic::Failure::business);
        QVERIFY(vt::test::await(m_repo->timelineLyric(yizhou)).isEmpty());
        QVERIFY(vt::test::await(m_repo->timelineLyric(yizhou)).isEmpty());
        // Two requests came from the song before and one from this song; its second look was
        // answered without asking.
        QCOMPARE(requests(kLyric), 3); // a refusal is final

        // A second look while the first is on its way answers at once.
        const TunoraSong northern = song(1019);
        m_demo.music().failNext(kLyric, DemoMusic::Failure::timeout);
        auto first = vt::test::startCall(m_repo->timelineLyric(northern));
        QTRY_COMPARE(requests(kLyric), 4);
        // Does not wait for the running request and does not send another. Waiting would not end
        // here, as the clock stands still until the next line.
        QVERIFY(vt::test::await(m_repo->timelineLyric(northern)).isEmpty());
        m_clock->advance(TunoraClient::kTimeoutMs);
        QTRY_VERIFY(first->done);
        QVERIFY(first->value->isEmpty());
        // The timeout counts as a transport failure, and the ended request no longer blocks new
        // ones, so this look asks the service again.
        QCOMPARE(vt::test::await(m_repo->timelineLyric(northern)).lines.size(), 3);
    }

    // ---- the repository: cache ----

    void cacheKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // The keys are compared as literal text because saved entries are found by them. After a
        // change, entries stored under the old key would no longer be read.
        QTest::newRow("home") << TunoraRepository::homeCacheKey() << "home";
        QTest::newRow("sheet") << TunoraRepository::sheetCacheKey(301) << "sheet.301";
        QTest::newRow("singer") << TunoraRepository::singerCacheKey(7) << "singer.7";
        QTest::newRow("singer songs")
            << TunoraRepository::singerSongsCacheKey(7) << "singer.7.songs";
        QTest::newRow("singer albums")
            << TunoraRepository::singerAlbumsCacheKey(7) << "singer.7.albums";
        // A negative id is written with its sign, without a check of its range.
        QTest::newRow("album") << TunoraRepository::albumCacheKey(-3) << "album.-3";
    }
    void cacheKeys()
    {
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(key, expected);
    }

    void cacheRoundTripsAndSkips()
    {
        const TunoraSongSheet sheet = vt::test::await(m_api->sheetDetail(301));
        vt::test::await(m_repo->saveSheet(sheet));
        QCOMPARE(m_repo->cachedSheet(301), sheet);
        QVERIFY(!m_store->cacheRead(QStringLiteral("sheet.301")).isNull());
        // The singer is kept under the id asked for; empty records are not written.
        TunoraSinger singer = vt::test::await(m_api->singerDetail(101));
        // Saves under an id other than the one asked of the service, which shows that the key
        // comes from the argument and not from the record.
        vt::test::await(m_repo->saveSinger(9101, singer));
        QCOMPARE(m_repo->cachedSinger(9101), singer);
        vt::test::await(m_repo->saveSinger(9102, TunoraSinger {}));
        QVERIFY(m_store->cacheRead(QStringLiteral("singer.9102")).isNull());
        vt::test::await(m_repo->saveSingerSongs(101, {}));
        QVERIFY(m_store->cacheRead(QStringLiteral("singer.101.songs")).isNull());
        const QList<TunoraSong> songs = vt::test::await(m_api->singerSongs(101));
        vt::test::await(m_repo->saveSingerSongs(101, songs));
        QCOMPARE(m_repo->cachedSingerSongs(101), songs);
        const QList<TunoraAlbum> albums = vt::test::await(m_api->singerAlbums(101));
        vt::test::await(m_repo->saveSingerAlbums(101, albums));
        QCOMPARE(m_repo->cachedSingerAlbums(101), albums);
        const TunoraAlbum album = vt::test::await(m_api->albumDetail(204));
        vt::test::await(m_repo->saveAlbum(album));
        QCOMPARE(m_repo->cachedAlbum(204), album);
        vt::test::await(m_repo->saveAlbum(TunoraAlbum {}));
        // This is the key that an album with the id 0 would have been given.
        QVERIFY(m_store->cacheRead(QStringLiteral("album.0")).isNull());
        // A cached value that is not a record, or an empty record, is no record.
        vt::test::await(m_store->cacheWrite(QStringLiteral("album.5"), QJsonArray { 1 }));
        vt::test::await(m_store->cacheWrite(QStringLiteral("sheet.6"), QJsonObject { { "x", 1 } }));
        QCOMPARE(m_repo->cachedAlbum(5), std::nullopt);
        QCOMPARE(m_repo->cachedSheet(6), std::nullopt);
        // A list has no separate "not cached" state. An empty one is enough, because
        // saveSingerSongs() does not write empty lists.
        QVERIFY(m_repo->cachedSingerSongs(5).isEmpty());
    }

    // A failed home request never writes over the cached home; an empty home is no home.
    void homeCache()
    {
        QCOMPARE(m_repo->cachedHome(), std::nullopt);
        vt::test::await(m_repo->saveHome(TunoraHome {}));
        QCOMPARE(m_repo->cachedHome(), std::nullopt);

        TunoraHomeAnswers answers;
        // Only two sections are asked for here; the ones without an answer are left as they are in
        // the home given to appliedTo().
        answers.banners = vt::test::await(m_api->homeBanners());
        answers.hot = vt::test::await(m_api->homeHot());
        vt::test::await(m_repo->saveHome(answers.appliedTo(TunoraHome {})));
        const TunoraHome cached = *m_repo->cachedHome();
        QCOMPARE(cached.hot.size(), 8);

        m_demo.music().failNext(
            QStringLiteral("/v1/homepage/hot/songs"), DemoMusic::Failure::http503);
        backend().queueReply(
            QStringLiteral("/v1/music/banner"), raw(200, R"({"success":true,"data":[]})"));
        TunoraHomeAnswers next;
        next.hot = vt::test::await(m_api->homeHot());
        next.banners = vt::test::await(m_api->homeBanners());
        QVERIFY(!next.hot.has_value());
        // Lays the new answers over the cached home. The hot songs have no answer, so the 8 cached
        // ones stay; the banners have an answer with no entries, so they become empty.
        vt::test::await(m_repo->saveHome(next.appliedTo(cached)));
        const TunoraHome after = *m_repo->cachedHome();
        QCOMPARE(after.hot, cached.hot); // the failed section is kept
        QVERIFY(after.banners.isEmpty()); // the empty answer is taken
    }
};

VT_TEST_GUILESS_MAIN(TestTunoraService)
#include "test_tunora_service.moc"
