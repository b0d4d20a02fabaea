// The group-call control client against the loopback backend: request bodies and reply
// readers as tables, the error vocabulary, the session queue's poisoning, and the demo
// backend's SFU plane (rooms, epochs, expiry, "sfuRoom" events) without media.
#include "await.h"
#include "core/config/app_config.h"
#include "core/net/api_client.h"
#include "core/net/api_exception.h"
#include "core/net/network_access.h"
#include "core/notify/notice_bus.h"
#include "core/util/clock.h"
#include "data/api/sfu_api.h"
#include "data/api/sfu_failure.h"
#include "data/api/sfu_session_queue.h"
#include "demo_backend.h"
#include "demo_sfu.h"
#include "log_capture.h"
#include "manual_clock.h"
#include "prefs.h"
#include "test_main.h"
#include "test_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>
#include <QtTest>

#include <QCoroSignal>
#include <QCoroTimer>

#include <functional>
#include <memory>

using namespace vt;
using vt::test::DemoBackend;
using vt::test::DemoSfu;
using vt::test::ScriptedReply;

namespace {

using vt::test::s;

using vt::test::obj;

// One signed-in client of the backend: its own preferences (token), clock and REST client.
struct Client {
    // Members are destroyed in reverse order: sfu and api go first, then the bus, network, clock
    // and preferences whose references or pointers were handed to the ApiClient. Keep the owners
    // above their users when adding a member.
    std::unique_ptr<CredentialStore> prefs;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<NetworkAccess> network;
    std::unique_ptr<NoticeBus> bus;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<SfuApi> sfu;
    // Bumped by a lambda that captured this Client's address, so a Client must stay where it was
    // built. The tests hold each one through a unique_ptr for that reason.
    int notices = 0;

    // The token is part of the preferences file name, so several clients can share one directory
    // without overwriting each other's token. The clock is passed in because the timeout test
    // needs one it can advance by hand.
    Client(const QString& dir, const QString& host, const QString& token,
        std::unique_ptr<Clock> ownClock)
    {
        prefs
            = vt::test::openPrefs(dir + QStringLiteral("/prefs-") + token + QStringLiteral(".ini"));
        // Saving is awaited to the end before the ApiClient is built on these preferences, so no
        // request can start while the token is still being written.
        vt::test::await(prefs->saveAuthToken(token));
        clock = std::move(ownClock);
        network = std::make_unique<NetworkAccess>();
        bus = std::make_unique<NoticeBus>();
        // The bus is also the context object, so the connection ends with the bus, which is a
        // member and cannot outlive the captured Client.
        QObject::connect(bus.get(), &NoticeBus::noticePosted, bus.get(), [this] { ++notices; });
        api = std::make_unique<ApiClient>(
            AppConfig(host, {}), *prefs, *clock, network->manager(), bus.get());
        sfu = std::make_unique<SfuApi>(*api);
    }
};

// What a failing step threw.
template <typename T> std::optional<SfuFailure> sfuFailureOf(QCoro::Task<T> task)
{
    // Runs the task to its end and drops its value: nullopt means it succeeded. Only SfuFailure is
    // caught, so an exception of another type leaves this helper instead of passing for the
    // expected failure.
    try {
        vt::test::await(std::move(task));
    } catch (const SfuFailure& f) {
        return f;
    }
    return std::nullopt;
}

using SfuCall = std::function<QCoro::Task<>(SfuApi&)>;

// The screen track carries a null mid on purpose: the "publish" row expects it on the wire as an
// empty string, with the key still present.
QList<SfuApi::PublishTrack> micAndScreen()
{
    return { { s("mic"), s("0") }, { s("screen"), QString() } };
}

QList<SfuApi::SubscribeTrack> micOf(const QString& session)
{
    return { { session, s("mic") } };
}

} // namespace

// QtTest keeps column values in QVariant, so these types must be declared as metatypes before the
// first addColumn or QFETCH that names them.
Q_DECLARE_METATYPE(SfuCall)
Q_DECLARE_METATYPE(vt::test::ScriptedReply)

class TestSfuApi : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Shared by all test functions: the room plane keeps its state from one function to the next,
    // so the demo tests that enter a room also leave it before they return.
    std::unique_ptr<DemoBackend> m_demo;
    std::unique_ptr<Client> m_alice; // scripted paths, manual clock
    // Not owned: it points into the clock held by m_alice and is valid only as long as that client
    // exists.
    vt::test::ManualClock* m_clock = nullptr;

    vt::test::LoopbackBackend& backend() { return m_demo->loopback(); }

    // Gives a client with a fresh token and the real clock. The demo tests use it without setting
    // scripts, so their calls are answered by the room plane itself, while m_alice serves the
    // scripted tests.
    std::unique_ptr<Client> signIn(const QString& userId)
    {
        const QString token = m_demo->store().issueToken(userId);
        return std::make_unique<Client>(
            m_dir.path(), backend().host(), token, std::make_unique<SystemClock>());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Redirects the standard paths to Qt's test locations, which keeps the run away from the
        // user's real settings and data.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        m_demo = std::make_unique<DemoBackend>();
        QVERIFY(m_demo->loadDefaultSeed());
        QVERIFY(m_demo->start());
        // Exported after the backend has started and before the first Client is built, so the
        // variable is in place by the time any client sets up its network.
        qputenv("VANTORELL_CA_FILE", backend().caFile().toUtf8());
        auto clock = std::make_unique<vt::test::ManualClock>();
        // The raw pointer has to be taken before the move below, because the local unique_ptr is
        // null afterwards.
        m_clock = clock.get();
        m_alice = std::make_unique<Client>(m_dir.path(), backend().host(),
            m_demo->store().issueToken(QStringLiteral("10001")), std::move(clock));
    }

    void cleanupTestCase()
    {
        // The client goes before the backend it talks to, so it never outlives its server.
        m_alice.reset();
        m_demo.reset();
    }

    void init()
    {
        // QtTest calls init before each data row as well as each plain function. Clearing both
        // lists here is what lets the tests expect exactly one request, and it keeps a scripted
        // reply from reaching the demo tests.
        backend().clearScripts();
        backend().clearRequests();
    }

    // Every operation: its path and the exact body it sends.
    void bodies_data()
    {
        // The call column holds a function rather than a task, because a task would already have
        // started while the table was being built, before bodies() had scripted its reply.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<SfuCall>("call");
        // clang-format off
        QTest::newRow("session") << s("/enterprise/sfu/session")
            << obj(R"({"room_id":"1","purpose":"publish"})")
            << SfuCall([](SfuApi& a) -> QCoro::Task<> { co_await a.createSession(s("1"), s("publish")); });
        QTest::newRow("publish") << s("/enterprise/sfu/publish")
            << obj(R"({"session_id":"p1","sdp_offer":"v=0","tracks":[{"track_name":"mic","mid":"0"},{"track_name":"screen","mid":""}]})")
            << SfuCall([](SfuApi& a) -> QCoro::Task<> {
                   co_await a.publish(s("p1"), s("v=0"), micAndScreen()); });
        QTest::newRow("subscribe") << s("/enterprise/sfu/subscribe")
            << obj(R"({"session_id":"r1","tracks":[{"session_id":"p9","track_name":"mic"}]})")
            << SfuCall([](SfuApi& a) -> QCoro::Task<> {
                   co_await a.subscribe(s("r1"), micOf(s("p9"))); });
        QTest::newRow("renegotiate") << s("/enterprise/sfu/renegotiate")
            << obj(R"({"session_id":"r1","sdp_answer":"v=0 answer"})")
            << SfuCall([](SfuApi& a) -> QCoro::Task<> { co_await a.renegotiate(s("r1"), s("v=0 answer")); });
        // The offer is optional: here it is given and sent as "sdp_offer", while the next row
        // passes nullopt and expects the key to be missing rather than null or empty.
        QTest::newRow("close with offer") << s("/enterprise/sfu/close")
            << obj(R"({"session_id":"p1","mids":["0","1"],"sdp_offer":"v=0 o","force":false})")
            << SfuCall([](SfuApi& a) -> QCoro::Task<> {
                   const QStringList mids { s("0"), s("1") };
                   co_await a.closeTracks(s("p1"), mids, s("v=0 o"), false); });
        QTest::newRow("close without offer") << s("/enterprise/sfu/close")
            << obj(R"({"session_id":"r1","mids":["2"],"force":true})")
            << SfuCall([](SfuApi& a) -> QCoro::Task<> {
                   const QStringList mids { s("2") };
                   co_await a.closeTracks(s("r1"), mids, std::nullopt, true); });
        // The third argument is left out, so this row also fixes the default: "closing" is sent
        // explicitly as false.
        QTest::newRow("leave") << s("/enterprise/sfu/leave")
            << obj(R"({"room_id":"1","session_ids":["p1","r1"],"closing":false})")
            << SfuCall([](SfuApi& a) -> QCoro::Task<> {
                   const QStringList ids { s("p1"), s("r1") };
                   co_await a.leave(s("1"), ids); });
        // An empty session list must still travel as an empty array, not disappear from the body.
        QTest::newRow("leave closing") << s("/enterprise/sfu/leave")
            << obj(R"({"room_id":"1","session_ids":[],"closing":true})")
            << SfuCall([](SfuApi& a) -> QCoro::Task<> {
                   const QStringList none;
                   co_await a.leave(s("1"), none, true); });
        QTest::newRow("heartbeat") << s("/enterprise/sfu/heartbeat") << obj(R"({"room_id":"1"})")
            << SfuCall([](SfuApi& a) -> QCoro::Task<> { co_await a.heartbeat(s("1")); });
        QTest::newRow("mute") << s("/enterprise/sfu/mute") << obj(R"({"room_id":"1","muted":true})")
            << SfuCall([](SfuApi& a) -> QCoro::Task<> { co_await a.setMuted(s("1"), true); });
        QTest::newRow("room") << s("/enterprise/sfu/room") << obj(R"({"room_id":"1"})")
            << SfuCall([](SfuApi& a) -> QCoro::Task<> { co_await a.roomState(s("1")); });
        // clang-format on
    }

    void bodies()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(SfuCall, call);
        // An empty object with code 0 is enough for every operation to succeed, since the readers
        // fall back to defaults and only the request matters here.
        backend().setReply(path, ScriptedReply::envelope(0, QJsonObject {}));
        // The fetched call is a local that stays alive until await returns, so the lambda object
        // outlasts the coroutine it started.
        vt::test::await(call(*m_alice->sfu));
        const auto sent = backend().requests();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().path, path);
        // QJsonObject compares by key and typed value, so the order of keys in the raw text is
        // irrelevant but a flag sent as the string "true" would fail.
        QCOMPARE(sent.first().json(), body);
        // No key beyond the Part's own, none left out ("sdp_offer" only with an offer).
        QCOMPARE(sent.first().json().keys(), body.keys());
    }

    // Expected values are flattened to strings, with "-" for an absent optional, so that absent
    // and empty can be told apart in the table.
    void exchangeReplies_data()
    {
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<QString>("answer"); // "-" absent
        QTest::addColumn<QString>("offer");
        QTest::addColumn<QStringList>("tracks"); // name|mid|code|description
        QTest::addColumn<QStringList>("failed"); // names
        // clang-format off
        QTest::newRow("nested sdp") << QJsonValue(obj(R"({"sdp":{"answer":"A","offer":"O"}})"))
            << s("A") << s("O") << QStringList {} << QStringList {};
        // An empty nested value counts as missing, so the reader goes on to "sdp_answer" and
        // yields B.
        QTest::newRow("empty nested answer, top-level wins")
            << QJsonValue(obj(R"({"sdp":{"answer":""},"sdp_answer":"B"})"))
            << s("B") << s("-") << QStringList {} << QStringList {};
        // With no nested map the top-level keys are read. The empty answer becomes absent, not an
        // empty string.
        QTest::newRow("top-level offer only") << QJsonValue(obj(R"({"sdp_offer":"O2","sdp_answer":""})"))
            << s("-") << s("O2") << QStringList {} << QStringList {};
        // A payload of the wrong shape reads as an empty result instead of throwing. The next row
        // asks the same of a "tracks" value that is an object.
        QTest::newRow("data not a map") << QJsonValue(QJsonArray { 1, 2 })
            << s("-") << s("-") << QStringList {} << QStringList {};
        QTest::newRow("tracks not a list") << QJsonValue(obj(R"({"tracks":{"track_name":"mic"}})"))
            << s("-") << s("-") << QStringList {} << QStringList {};
        // A present but empty "track_name" beats "trackName", so the first entry has no name, yet
        // a null one is skipped and gives cam. The screen entry fails by its description alone and
        // cam by its code alone. The bare 5 still yields a blank entry, which keeps results in
        // step with the reply, and a blank entry does not count as failed.
        QTest::newRow("both spellings")
            << QJsonValue(obj(R"({"tracks":[
                   {"track_name":"","trackName":"x","mid":""},
                   {"trackName":"mic","mid":"0","status":"ok"},
                   {"track_name":"screen","errorDescription":"no room","error_code":null},
                   {"track_name":null,"trackName":"cam","errorCode":"E1","error_description":""},
                   5]})"))
            << s("-") << s("-")
            << QStringList { s("|-||"), s("mic|0||"), s("screen|-||no room"), s("cam|-|E1|"), s("|-||") }
            << QStringList { s("screen"), s("cam") };
        // clang-format on
    }

    void exchangeReplies()
    {
        QFETCH(QJsonValue, data);
        QFETCH(QString, answer);
        QFETCH(QString, offer);
        QFETCH(QStringList, tracks);
        QFETCH(QStringList, failed);
        // Subscribe stands in for the operations that return an SfuExchangeResult. The track list
        // sent is empty because only the reply is under test.
        backend().setReply(
            QStringLiteral("/enterprise/sfu/subscribe"), ScriptedReply::envelope(0, data));
        const SfuExchangeResult r
            = vt::test::await(m_alice->sfu->subscribe(QStringLiteral("r1"), {}));
        QCOMPARE(r.answerSdp.value_or(s("-")), answer);
        QCOMPARE(r.offerSdp.value_or(s("-")), offer);
        QStringList got;
        // Each track becomes name|mid|code|description, so one list comparison checks the fields,
        // the order and the number of entries, and a mismatch prints readably.
        for (const SfuTrackResult& t : r.tracks) {
            got << t.trackName + u'|' + t.mid.value_or(s("-")) + u'|' + t.errorCode + u'|'
                    + t.errorDescription;
        }
        QCOMPARE(got, tracks);
        QStringList failedNames;
        for (const SfuTrackResult& t : r.failedTracks()) {
            failedNames << t.trackName;
        }
        QCOMPARE(failedNames, failed);
    }

    void otherReplies()
    {
        const QString session = QStringLiteral("/enterprise/sfu/session");
        // Queued replies are used up in order, one for each createSession below: the camel-case
        // spelling alone gives s-1, both spellings give the snake-case a, and a text payload gives
        // an empty id.
        backend().queueReply(session, ScriptedReply::envelope(0, obj(R"({"sessionId":"s-1"})")));
        backend().queueReply(
            session, ScriptedReply::envelope(0, obj(R"({"session_id":"a","sessionId":"b"})")));
        backend().queueReply(session, ScriptedReply::envelope(0, QJsonValue(s("text"))));
        SfuApi& api = *m_alice->sfu;
        QCOMPARE(vt::test::await(api.createSession(s("1"), s("receive"))), s("s-1"));
        QCOMPARE(vt::test::await(api.createSession(s("1"), s("receive"))), s("a"));
        QCOMPARE(vt::test::await(api.createSession(s("1"), s("receive"))), QString());

        // The reply mixes types on purpose: the epoch "7" is read as the number 7 and the numeric
        // user id 10001 as text. Empty and null track names are dropped, a "tracks" string is not
        // taken as a list, and "junk" still counts as a member, which makes three.
        backend().setReply(QStringLiteral("/enterprise/sfu/room"),
            ScriptedReply::envelope(0, obj(R"({"epoch":"7","members":[
                {"user_id":10001,"session_id":"","sessionId":"x","tracks":["mic","",null],"muted":true},
                {"userId":"10002","sessionId":"s2","tracks":"mic"},
                "junk"]})")));
        const SfuRoomState room = vt::test::await(api.roomState(s("1")));
        QCOMPARE(room.epoch, 7);
        QCOMPARE(room.members.size(), 3);
        QCOMPARE(room.members[0].userId, s("10001"));
        QCOMPARE(room.members[0].sessionId, QString()); // present but empty wins
        QCOMPARE(room.members[0].trackNames, QStringList { s("mic") });
        QVERIFY(room.members[0].muted);
        QCOMPARE(room.members[1].sessionId, s("s2"));
        QVERIFY(room.members[1].trackNames.isEmpty());
        // A publisher is recognised by its session id, not by its tracks. The first member has a
        // track but an empty session id and is left out, while 10002 has s2 and no tracks and is
        // listed.
        QCOMPARE(room.publishers().size(), 1);
        QCOMPARE(room.publishers().first().userId, s("10002"));

        // An array where an object is expected reads as an empty room with epoch 0, not as an
        // error.
        backend().setReply(
            QStringLiteral("/enterprise/sfu/room"), ScriptedReply::envelope(0, QJsonArray {}));
        const SfuRoomState empty = vt::test::await(api.roomState(s("1")));
        QVERIFY(empty.members.isEmpty());
        QCOMPARE(empty.epoch, 0);

        backend().setReply(QStringLiteral("/enterprise/sfu/heartbeat"),
            ScriptedReply::envelope(0, obj(R"({"epoch":5,"member_count":2})")));
        QCOMPARE(vt::test::await(api.heartbeat(s("1"))).epoch, 5);
        backend().setReply(QStringLiteral("/enterprise/sfu/leave"),
            ScriptedReply::envelope(
                0, obj(R"({"announce":true,"duration":65,"participants":3,"closed":true})")));
        const SfuLeaveResult left = vt::test::await(api.leave(s("1"), { s("p1") }));
        QVERIFY(left.announce);
        QCOMPARE(left.duration, 65);
        QCOMPARE(left.participants, 3);
    }

    // Every REST failure becomes an SfuFailure of the right kind, quietly and sent once.
    void errors_data()
    {
        // In this table the rebuild flag is true exactly for sessionGone and unknownOutcome, the
        // two cases where the session can no longer be relied on.
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("code"); // -1: none
        QTest::addColumn<bool>("rebuild");
        // An envelope failure carries its code in the reply body, and that code survives into the
        // SfuFailure for the business rows.
        auto env = [](int code) { return ScriptedReply::envelope(code, {}, s("服务端说不行")); };
        // The body is plain text, so nothing but the HTTP status can decide the kind, and no
        // business code is available.
        auto http = [](int status) {
            ScriptedReply r;
            r.status = status;
            r.body = "not here";
            r.contentType = "text/plain";
            return r;
        };
        // The connection closes without a reply. The caller cannot know whether the request took
        // effect, hence an unknown outcome and not a plain rejection.
        ScriptedReply dropped;
        dropped.drop = true;
        using K = SfuFailureKind;
        // clang-format off
        QTest::newRow("4002 session gone") << env(4002) << int(K::sessionGone) << 4002 << true;
        QTest::newRow("4003 conflict") << env(4003) << int(K::sessionConflict) << 4003 << false;
        QTest::newRow("4004 forbidden") << env(4004) << int(K::unauthorized) << 4004 << false;
        QTest::newRow("4005 unknown outcome") << env(4005) << int(K::unknownOutcome) << 4005 << true;
        QTest::newRow("other business code") << env(4100) << int(K::rejected) << 4100 << false;
        QTest::newRow("session expired") << env(-1) << int(K::unauthorized) << -1 << false;
        QTest::newRow("http 401") << http(401) << int(K::unauthorized) << -1 << false;
        // A gateway error is treated like a lost reply: the request may have got through, so the
        // result asks for a rebuild, unlike the 401 above.
        QTest::newRow("http 502") << http(502) << int(K::unknownOutcome) << -1 << true;
        QTest::newRow("connection dropped") << dropped << int(K::unknownOutcome) << -1 << true;
        // clang-format on
    }

    void errors()
    {
        QFETCH(ScriptedReply, reply);
        QFETCH(int, kind);
        QFETCH(int, code);
        QFETCH(bool, rebuild);
        const QString path = QStringLiteral("/enterprise/sfu/publish");
        backend().setReply(path, reply);
        // The client is shared with the other tests, so the counter is set back before the call
        // whose silence is checked.
        m_alice->notices = 0;
        const auto f = sfuFailureOf(m_alice->sfu->publish(s("p1"), s("v=0"), {}));
        QVERIFY(f);
        QCOMPARE(int(f->kind()), kind);
        QCOMPARE(f->code().value_or(-1), code);
        QCOMPARE(f->operation(), s("publish"));
        QCOMPARE(f->requiresRebuild(), rebuild);
        QVERIFY(!f->message().isEmpty());
        // Not retried behind the caller's back, and never shown by the REST layer.
        QCOMPARE(backend().requestsTo(path).size(), 1);
        // Gives a notice that was posted through the event loop the chance to arrive, otherwise
        // the zero below could merely mean too early.
        QCoreApplication::processEvents();
        QCOMPARE(m_alice->notices, 0);
    }

    void textForm()
    {
        // The text form names the kind, then the code if there is one, then the operation and the
        // message. The noCode case below shows the code part vanishing completely.
        const SfuFailure withCode(SfuFailureKind::sessionGone, s("没了"), 4002, s("publish"));
        QCOMPARE(withCode.toString(), s("SfuFailure(sessionGone, code=4002, publish): 没了"));
        // Built from a message and an operation with no numeric code, this still comes out as an
        // unknown outcome with code 4005.
        const SfuFailure bare
            = SfuFailure::fromCode(s("发布后 ICE 没能连通（可能要走 TURN）"), s("publish"));
        QCOMPARE(bare.kind(), SfuFailureKind::unknownOutcome);
        QCOMPARE(bare.code().value_or(-1), 4005);
        const SfuFailure noCode(SfuFailureKind::unauthorized, s("x"), std::nullopt, s("room"));
        QCOMPARE(noCode.toString(), s("SfuFailure(unauthorized, room): x"));
        // The REST failures no reply of the backend produces here.
        const SfuFailure unknown = SfuFailure::fromApiException(UnknownApiException(), s("leave"));
        // An exception that says nothing about the cause is mapped to the cautious kind, with no
        // code and with the exception's own generic message.
        QCOMPARE(unknown.kind(), SfuFailureKind::unknownOutcome);
        QVERIFY(!unknown.code());
        QCOMPARE(unknown.message(), UnknownApiException::genericMessage());
        const SfuFailure timeout = SfuFailure::fromApiException(
            NetworkUnavailableException(NetworkUnavailableException::timeoutMessage()), s("mute"));
        QCOMPARE(timeout.kind(), SfuFailureKind::unknownOutcome);
        QVERIFY(timeout.requiresRebuild());
    }

    // A control post that hangs ends after 30 s of the injected clock as an unknown outcome.
    void networkTimeout()
    {
        const QString path = QStringLiteral("/enterprise/sfu/heartbeat");
        ScriptedReply slow = ScriptedReply::envelope(0, obj(R"({"epoch":1})"));
        // Far longer than the client's limit, so the reply cannot win the race and only the
        // injected clock can end the call.
        slow.delayMs = 120'000;
        backend().setReply(path, slow);
        std::optional<SfuFailure> failure;
        // Kept apart from the failure so that a call that wrongly succeeds is also noticed: done
        // would be set with no failure stored.
        bool done = false;
        // The lambda is a named local because the coroutine reaches its captures through the
        // lambda object, which must live until the task has finished.
        auto run = [&]() -> QCoro::Task<> {
            try {
                co_await m_alice->sfu->heartbeat(s("1"));
            } catch (const SfuFailure& f) {
                failure = f;
            }
            done = true;
        };
        auto task = run();
        // The clock may only move once the request has reached the backend. Advancing it earlier
        // could pass the deadline before the call had begun to wait on it.
        QTRY_COMPARE(backend().requestsTo(path).size(), 1);
        // Checks the limit from both sides: at 29,999 ms the call must still be pending, and the
        // one further millisecond must end it.
        m_clock->advance(SfuApi::kTimeoutMs - 1);
        QCoreApplication::processEvents();
        QVERIFY(!done);
        m_clock->advance(1);
        QTRY_VERIFY(done);
        QVERIFY(failure);
        QCOMPARE(failure->kind(), SfuFailureKind::unknownOutcome);
        QVERIFY(!failure->code());
        QCOMPARE(failure->operation(), s("heartbeat"));
        QCOMPARE(failure->message(), NetworkUnavailableException::timeoutMessage());
        // Still a single request after the timeout, so the heartbeat was not repeated on its own.
        QCOMPARE(backend().requestsTo(path).size(), 1);
    }

    // A session-losing failure poisons the queue: the step behind it never runs.
    void queuePoisoning()
    {
        // Created before the queue so that the line logged at the moment of poisoning is captured.
        vt::test::LogCapture log;
        SfuSessionQueue queue(s("sub-1"));
        QList<SfuFailure> told;
        queue.setOnPoisoned([&](const SfuFailure& f) { told << f; });
        bool secondRan = false;
        // The timer makes the step suspend for 10 ms, so the second step is queued while this one
        // is still running and nothing is poisoned yet.
        auto first = queue.run<int>(s("reconcile"), []() -> QCoro::Task<int> {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(10);
            co_await timer;
            throw SfuFailure(SfuFailureKind::sessionGone, s("会话不存在"), 4002, s("subscribe"));
        });
        auto second = queue.run<int>(s("republish"), [&]() -> QCoro::Task<int> {
            secondRan = true;
            co_return 2;
        });
        // The failing step's own caller gets the original failure with its message untouched. Only
        // the steps behind it see the reworded one.
        const auto f1 = sfuFailureOf(std::move(first));
        QVERIFY(f1);
        QCOMPARE(f1->message(), s("会话不存在"));
        const auto f2 = sfuFailureOf(std::move(second));
        QVERIFY(f2);
        QVERIFY(!secondRan);
        QCOMPARE(f2->kind(), SfuFailureKind::sessionGone);
        QCOMPARE(f2->code().value_or(-1), 4002);
        // The waiting step inherits kind, code and operation from the failure that poisoned the
        // queue, so this is "subscribe" and not its own label "republish". Only the message gains
        // a prefix saying that the session must be rebuilt.
        QCOMPARE(f2->operation(), s("subscribe"));
        QCOMPARE(f2->message(), s("会话已失效，需要重建：会话不存在"));
        // Two callers have failed by now, but the hook ran once, since it reports the poisoning
        // and not each failed step.
        QCOMPARE(told.size(), 1);
        QVERIFY(queue.poisoned());
        // The log names the step label given to run, "reconcile", together with the failure kind,
        // and it too is written once.
        QCOMPARE(
            log.count(
                s("[群通话] 会话 sub-1 判定为不可用（reconcile：sessionGone），需要换新会话重建")),
            1);
        // Later steps fail at once, and the hook is not told again.
        bool thirdRan = false;
        const auto f3 = sfuFailureOf(queue.run<void>(s("reconcile-retry"), [&]() -> QCoro::Task<> {
            thirdRan = true;
            co_return;
        }));
        QVERIFY(f3);
        QVERIFY(!thirdRan);
        QCOMPARE(told.size(), 1);
    }

    void queueStaysHealthy_data()
    {
        // These are kinds for which errors() expects no rebuild: the operation was refused, but
        // the session itself remains usable.
        QTest::addColumn<int>("kind");
        QTest::newRow("rejected") << int(SfuFailureKind::rejected);
        QTest::newRow("conflict") << int(SfuFailureKind::sessionConflict);
        QTest::newRow("unauthorized") << int(SfuFailureKind::unauthorized);
    }

    void queueStaysHealthy()
    {
        QFETCH(int, kind);
        SfuSessionQueue queue(s("pub-1"));
        int hooks = 0;
        queue.setOnPoisoned([&](const SfuFailure&) { ++hooks; });
        bool firstDone = false;
        bool orderKept = false;
        auto first = queue.run<int>(s("publish"), [&]() -> QCoro::Task<int> {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(10);
            co_await timer;
            firstDone = true;
            // The code is 4100 in each row whatever the kind, so the kind alone is what the queue
            // has to judge by.
            throw SfuFailure(SfuFailureKind(kind), s("不行"), 4100, s("publish"));
        });
        auto second = queue.run<int>(s("publish"), [&]() -> QCoro::Task<int> {
            orderKept = firstDone; // strictly after the first has settled
            co_return 7;
        });
        const auto f1 = sfuFailureOf(std::move(first));
        QVERIFY(f1);
        QCOMPARE(int(f1->kind()), kind);
        // The step behind a harmless failure runs normally and delivers its own value.
        QCOMPARE(vt::test::await(std::move(second)), 7);
        QVERIFY(orderKept);
        QVERIFY(!queue.poisoned());
        QCOMPARE(hooks, 0);
    }

    // The demo plane: a room starts, changes and ends; every change moves the epoch and tells
    // the group.
    void demoRoomLifecycle()
    {
        auto alice = signIn(s("10001"));
        auto bob = signIn(s("10002"));
        // Carol's websocket hears the room's events.
        QWebSocket socket;
        // This socket does not go through a Client, so it needs the backend's certificate
        // authority itself. setCaCertificates replaces the whole list, leaving that authority as
        // the only one accepted.
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setCaCertificates(QSslCertificate::fromPath(backend().caFile()));
        socket.setSslConfiguration(ssl);
        QList<QJsonObject> events;
        connect(&socket, &QWebSocket::textMessageReceived, this, [&](const QString& text) {
            const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
            // Frames of other types are ignored, as is text that is not JSON, because it parses to
            // an empty object without a type.
            if (frame.value(u"type").toString() == u"sfuRoom") {
                events << frame.value(u"data").toObject();
            }
        });
        // The spy must exist before the bind frame is sent, or the signal could fire unseen.
        QSignalSpy bound(m_demo.get(), &DemoBackend::userBound);
        socket.open(QUrl(backend().wssUrl()));
        QTRY_VERIFY(socket.state() == QAbstractSocket::ConnectedState);
        socket.sendTextMessage(QString::fromUtf8(
            QJsonDocument(QJsonObject { { s("type"), s("bindUid") }, { s("user_id"), s("10003") },
                              { s("token"), m_demo->store().issueToken(s("10003")) } })
                .toJson(QJsonDocument::Compact)));
        // Room changes start only after the backend has bound this socket to the user. Otherwise
        // the first "sfuRoom" event could be sent with nobody listening and the count of one would
        // never be reached.
        QTRY_COMPARE(bound.size(), 1);

        const QString room = s("1");
        const qint64 before = vt::test::await(alice->sfu->roomState(room)).epoch;
        // Creating the publish session is enough to enter the room and start it, which is why one
        // event with a single member follows before anything is published.
        const QString pub = vt::test::await(alice->sfu->createSession(room, s("publish")));
        QVERIFY(pub.startsWith(u"pub-"));
        QTRY_COMPARE(events.size(), 1);
        QCOMPARE(events[0].value(u"live").toBool(), true);
        QCOMPARE(events[0].value(u"started").toBool(), true);
        QCOMPARE(events[0].value(u"room_id").toString(), room);
        QCOMPARE(events[0].value(u"members").toInt(), 1);
        QVERIFY(events[0].value(u"epoch").toInteger() > before);

        QList<SfuApi::PublishTrack> mic { { s("mic"), s("0") } };
        const SfuExchangeResult published
            = vt::test::await(alice->sfu->publish(pub, s("v=0"), mic));
        QVERIFY(published.failedTracks().isEmpty());
        const QString sub = vt::test::await(bob->sfu->createSession(room, s("receive")));
        // One wanted track exists and one does not. The missing one is reported in its own result
        // while the call succeeds and the mic gets a mid.
        QList<SfuApi::SubscribeTrack> wanted { { pub, s("mic") }, { pub, s("screen") } };
        const SfuExchangeResult subscribed = vt::test::await(bob->sfu->subscribe(sub, wanted));
        QCOMPARE(subscribed.tracks.size(), 2);
        QVERIFY(subscribed.tracks[0].mid.has_value());
        QCOMPARE(subscribed.failedTracks().size(), 1); // alice publishes no screen

        SfuRoomState state = vt::test::await(bob->sfu->roomState(room));
        QCOMPARE(state.members.size(), 2);
        // Bob is a member through his receive session, but that does not make him a publisher.
        QCOMPARE(state.publishers().size(), 1);
        QCOMPARE(state.publishers()[0].userId, s("10001"));
        QCOMPARE(state.publishers()[0].sessionId, pub);
        QCOMPARE(state.publishers()[0].trackNames, QStringList { s("mic") });
        const qint64 epoch = state.epoch;
        vt::test::await(alice->sfu->setMuted(room, true));
        state = vt::test::await(bob->sfu->roomState(room));
        QVERIFY(state.epoch > epoch);
        QVERIFY(state.members[0].muted);
        // Events arrive through the websocket on their own schedule, so the test waits until the
        // latest one has caught up with the epoch read over REST.
        QTRY_COMPARE(events.last().value(u"epoch").toInteger(), state.epoch);
        // A heartbeat returns the current epoch without moving it, so a client can use it to
        // notice a change it missed.
        QCOMPARE(vt::test::await(bob->sfu->heartbeat(room)).epoch, state.epoch);

        // Alice leaves; the room goes on with bob, then ends with him.
        const SfuLeaveResult first = vt::test::await(alice->sfu->leave(room, { pub }, true));
        QVERIFY(!first.announce);
        // Leaving invalidated the session, so using its id again fails as sessionGone although the
        // room is still live with bob.
        const auto gone = sfuFailureOf(alice->sfu->publish(pub, s("v=0"), mic));
        QVERIFY(gone);
        QCOMPARE(gone->kind(), SfuFailureKind::sessionGone);
        const SfuLeaveResult last = vt::test::await(bob->sfu->leave(room, { sub }));
        QVERIFY(last.announce);
        // Counts the people who took part over the whole call, so alice is included although she
        // left earlier.
        QCOMPARE(last.participants, 2);
        QTRY_COMPARE(events.last().value(u"live").toBool(), false);
        QVERIFY(vt::test::await(bob->sfu->roomState(room)).members.isEmpty());
    }

    // A member that stops sending heartbeats is dropped: its sessions answer 4002.
    void demoExpiry()
    {
        // The demo's room plane is reached directly here because its clock and member list are not
        // available through the REST client.
        DemoSfu* sfu = DemoSfu::of(*m_demo);
        QVERIFY(sfu);
        qint64 now = 1'000'000;
        // The lambda reads the local by reference, so a later change to now is seen at once. The
        // real clock is put back at the end because the plane outlives this function.
        sfu->setClock([&now] { return now; });
        auto alice = signIn(s("10001"));
        auto bob = signIn(s("10002"));
        const QString room = s("1");
        const QString pub = vt::test::await(alice->sfu->createSession(room, s("publish")));
        const QString sub = vt::test::await(bob->sfu->createSession(room, s("receive")));
        now += DemoSfu::kDefaultTtlMs / 2;
        vt::test::await(bob->sfu->heartbeat(room)); // bob stays
        // For an even TTL of T, alice was last heard from T + 1 ms ago and bob only T / 2 + 1 ms
        // ago, so exactly one of them is over the limit.
        now += DemoSfu::kDefaultTtlMs / 2 + 1;
        // A late heartbeat does not bring the member back; it is answered as a lost session.
        const auto expired = sfuFailureOf(alice->sfu->heartbeat(room));
        QVERIFY(expired);
        QCOMPARE(expired->kind(), SfuFailureKind::sessionGone);
        QCOMPARE(expired->code().value_or(-1), 4002);
        // The session id itself is refused as well, not just the membership in the room, so a
        // client learns of the expiry from either kind of call.
        const auto onSession
            = sfuFailureOf(alice->sfu->closeTracks(pub, { s("0") }, std::nullopt, true));
        QVERIFY(onSession);
        QCOMPARE(onSession->code().value_or(-1), 4002);
        QCOMPARE(sfu->memberIdsOf(room), QStringList { s("10002") });
        // Empties the room so that nothing of it is left for later tests.
        vt::test::await(bob->sfu->leave(room, { sub }, true));
        sfu->setClock([] { return QDateTime::currentMSecsSinceEpoch(); });
    }

    void demoOutsider()
    {
        // The token is valid, so the refusal comes from the missing group membership and not from
        // the sign-in. Reading the room state is refused too, not only joining.
        auto dave = signIn(s("10004")); // not in group 1
        const auto f = sfuFailureOf(dave->sfu->createSession(s("1"), s("publish")));
        QVERIFY(f);
        QCOMPARE(f->kind(), SfuFailureKind::unauthorized);
        QCOMPARE(f->code().value_or(-1), 4004);
        QVERIFY(sfuFailureOf(dave->sfu->roomState(s("1"))));
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its generated meta-object code has to be
// included after it, as the next line does. Without it the test slots could not be found and the
// program would not link.
VT_TEST_MAIN(TestSfuApi)
#include "test_sfu_api.moc"
