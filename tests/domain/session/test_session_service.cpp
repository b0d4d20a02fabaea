/*
 * Runs the session service against a loopback server, with real stores, database and web socket,
 * from sign-in and configuration to device binding, forced sign-out and account switching. A
 * typical test builds a fixture, scripts replies by path, calls the service and reads back the
 * stores, the preferences, the requests received and the log. The server is shared by the tests
 * and emptied before each one, while a fixture brings its own folder, container and manual clock.
 * Replies must be scripted before the call that causes the request, and retry waits pass only when
 * a test advances the clock.
 */
#include "session_fixture.h"
#include "test_main.h"

#include "../../core/net/api_fixture.h"
#include "await.h"
#include "core/net/api_exception.h"
#include "data/store/cleared_chats_store.h"
#include "data/store/hidden_conversations_notifier.h"
#include "data/store/manual_unread_notifier.h"
#include "data/store/recent_emoji_notifier.h"
#include "data/store/saved_accounts_store.h"
#include "domain/session/session_hooks.h"
#include "log_capture.h"
#include "waits.h"

#include <QtTest>

// Test data columns carry their values in a QVariant, so their types have to be known to the
// meta-type system; configurationRetries_data() has a column of these replies. The macro must
// stand at global scope, hence the full name.
Q_DECLARE_METATYPE(vt::test::ScriptedReply)

using namespace vt;
using namespace vt::test;

namespace {

const QString kLogin = QStringLiteral("/common/Pub/login");
const QString kLogout = QStringLiteral("/common/Pub/logout");
const QString kBindUid = QStringLiteral("/common/Pub/bindUid");
// The lower-case "pub" differs from the three paths above. The paths serve as keys for scripted
// replies and recorded requests, so keep each spelling as it is.
const QString kSystemInfo = QStringLiteral("/common/pub/getSystemInfo");

// Rows differ by their id only: "c1" also gives the second field "C1", and the rest is fixed.
Conversation conversation(const QString& id)
{
    return Conversation(id, id.toUpper(), {}, QStringLiteral("last"), 100, QStringLiteral("text"),
        0, 0, 0, 0, 1, 0, 0, 0, {}, {});
}

// Goes through the server's JSON form, so the row is parsed as a received message would be. The
// server id also makes the message id: 1 gives "m1", the id that seedLocalData() marks as cleared.
Message message(const QString& conv, qint64 serverId)
{
    return Message::fromServerJson(
        QJsonObject {
            { QStringLiteral("id"), serverId },
            { QStringLiteral("msg_id"), QStringLiteral("m%1").arg(serverId) },
            { QStringLiteral("fromUser"),
                QJsonObject { { QStringLiteral("id"), QStringLiteral("x") } } },
            { QStringLiteral("content"), QStringLiteral("hello") },
            { QStringLiteral("type"), QStringLiteral("text") },
            { QStringLiteral("sendTime"), 100 },
        },
        conv);
}

// Puts one entry in each place a full wipe must empty: a conversation and a message in the
// database, and one entry in each of the four lists that listsCleared() reads. That lets a test
// tell a full wipe from a sign-out, which empties the lists and keeps the database rows. A failed
// QVERIFY returns from this helper only, not from the test that called it.
void seedLocalData(SessionFixture& f)
{
    vt::test::await(f.container->get<ConversationDao>().upsertConversation(conversation(u"c1"_qs)));
    vt::test::await(f.container->get<MessageDao>().upsertMessages({ message(u"c1"_qs, 1) }));
    QVERIFY(vt::test::await(f.container->get<HiddenConversationsNotifier>().hide(u"c9"_qs)));
    QVERIFY(vt::test::await(f.container->get<ManualUnreadNotifier>().mark(u"c1"_qs)));
    QVERIFY(
        vt::test::await(f.container->get<ClearedChatsStore>().mark(u"c1"_qs, { u"m1"_qs }, 100)));
    QVERIFY(vt::test::await(f.container->get<RecentEmojiNotifier>().use(u"[!1f600]"_qs)));
}

int conversationCount(SessionFixture& f)
{
    return int(vt::test::await(f.container->get<ConversationDao>().allConversations()).size());
}

// Looks at "c1" alone, the conversation that seedLocalData() fills, so the answer is 1 after
// seeding and 0 after a wipe.
int messageCount(SessionFixture& f)
{
    return int(vt::test::await(f.container->get<MessageDao>().messagesFor(u"c1"_qs, 50)).size());
}

// The four per-account lists are all empty.
bool listsCleared(SessionFixture& f)
{
    // One list with an entry left makes the answer false. After seeding, false therefore means
    // that at least one list survived, not that all four did.
    auto& c = *f.container;
    return c.get<HiddenConversationsNotifier>().ids().isEmpty()
        && c.get<ManualUnreadNotifier>().ids().isEmpty() && c.get<ClearedChatsStore>().size() == 0
        && c.get<RecentEmojiNotifier>().emoji().isEmpty();
}

// An empty `token` makes an account that is remembered but cannot be switched to: switchAccount()
// answers needsLogin for it. `clientIds` are connection ids the account has used on this device,
// and an "offline" event that names one of them does not end the session.
SavedAccount savedAccount(const QString& id, const QString& token, QStringList clientIds = {})
{
    SavedAccount a;
    a.user = user(id);
    a.authToken = token;
    a.clientIds = std::move(clientIds);
    a.usedAt = 1;
    return a;
}

// The notices posted on the bus while it lives.
struct NoticeLog {
    QList<AppNotice> notices;
    // The lambda holds `this` and the connection ends with the bus, not with the log. The log must
    // therefore stay where it was built, and nothing may be posted on the bus once the log is
    // gone.
    explicit NoticeLog(NoticeBus& bus)
    {
        QObject::connect(
            &bus, &NoticeBus::noticePosted, &bus, [this](const AppNotice& n) { notices << n; });
    }
    // An empty `text` counts toasts of any wording, so a result of 0 without an argument proves
    // that none was posted. A given text has to match in full.
    [[nodiscard]] int toasts(const QString& text = {}) const
    {
        int n = 0;
        for (const auto& notice : notices) {
            if (const auto* t = std::get_if<ToastNotice>(&notice)) {
                n += (text.isEmpty() || t->text == text) ? 1 : 0;
            }
        }
        return n;
    }
    [[nodiscard]] int relogins() const
    {
        int n = 0;
        for (const auto& notice : notices) {
            n += std::holds_alternative<ReloginNotice>(notice) ? 1 : 0;
        }
        return n;
    }
};

bool anyLineContains(const LogCapture& log, const QString& needle)
{
    return log.count(needle) > 0;
}

} // namespace

class TestSessionService : public QObject {
    Q_OBJECT
private:
    LoopbackBackend m_backend;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_backend.start()); }

    void init()
    {
        // The drop comes first and its effect is awaited last, because the server learns that a
        // channel has closed only while the event loop runs. A connection left over from the test
        // before would upset the tests that count connections or take the first one.
        m_backend.dropAllConnections();
        m_backend.clearScripts();
        m_backend.clearRequests();
        m_backend.clearFrames();
        // SessionFixture::restart() turns this off again and pushes the "init" itself once the
        // client reports that it is connected, so the value set here lasts only until a test
        // builds its fixture.
        m_backend.sendInitOnConnect = true;
        QTRY_VERIFY(m_backend.connections().isEmpty());
    }

    // ---- sign-in ----

    void passwordSignInStoresTheSession()
    {
        SessionFixture f(m_backend);
        LogCapture log;
        // The connection needs its id before the sign-in: the request carries it as `client_id`,
        // and the binding frame expected at the end travels over this channel.
        f.bootstrapConnected();
        const QString clientId = *f.ws().clientId();
        m_backend.setReply(
            kLogin, ScriptedReply::envelope(0, loginData(u"tok-secret-1"_qs, u"u1"_qs)));

        const UserInfo signedIn
            = vt::test::await(f.service().login(u"ann"_qs, u"pw"_qs, QString(), true));

        QCOMPARE(signedIn.userId, u"u1"_qs);
        const QJsonObject body = m_backend.requestsTo(kLogin).value(0).json();
        QCOMPARE(body.value(u"account").toString(), u"ann"_qs);
        QCOMPARE(body.value(u"client_id").toString(), clientId);
        QCOMPARE(body.value(u"rememberMe").toBool(), true);

        QVERIFY(f.session().signedIn());
        QCOMPARE(f.prefs().authToken().value_or(QString()), u"tok-secret-1"_qs);
        // The preferences alone would not show where the token is kept, so the vault behind them
        // is read as well.
        QCOMPARE(f.vault->contents().value(u"authToken"_qs), u"tok-secret-1"_qs);
        QCOMPARE(UserInfo::fromJson(f.prefs().userInfo().value_or(QJsonObject())).userId, u"u1"_qs);
        QCOMPARE(f.prefs().lastUserId(), u"u1"_qs);
        const auto saved = f.container->get<SavedAccountsStore>().byId(u"u1"_qs);
        QVERIFY(saved.has_value());
        QCOMPARE(saved->authToken, u"tok-secret-1"_qs);
        // An exact comparison works because the manual clock stands still unless a test advances
        // it.
        QCOMPARE(saved->usedAt, f.clock->nowMs());

        // The connection is bound from the sign-in itself; the token never reaches the log.
        QTRY_COMPARE(f.framesOfType(u"bindUid"_qs).size(), 1);
        const QJsonObject frame = f.framesOfType(u"bindUid"_qs).constFirst();
        QCOMPARE(frame.value(u"user_id").toString(), u"u1"_qs);
        QCOMPARE(frame.value(u"token").toString(), u"tok-secret-1"_qs);
        QVERIFY(f.hooks->calls.contains(u"TokenApplied"_qs));
        QVERIFY(!anyLineContains(log, u"tok-secret-1"_qs));
    }

    void signInResetsLocalDataOnlyForAnotherUser_data()
    {
        QTest::addColumn<QString>("lastUserId");
        QTest::addColumn<bool>("wiped");
        QTest::newRow("first sign-in here") << QString() << false;
        QTest::newRow("same user as last time") << u"u1"_qs << false;
        QTest::newRow("another user than last time") << u"u0"_qs << true;
    }

    // With "u0" stored and "u1" signing in, the seeded rows and lists go; with "u1" or nothing
    // stored they stay. The stored id is written directly and not through signIn(), so nobody is
    // signed in at the time of the call and the outcome rests on the stored id alone.
    void signInResetsLocalDataOnlyForAnotherUser()
    {
        QFETCH(QString, lastUserId);
        QFETCH(bool, wiped);
        SessionFixture f(m_backend);
        if (!lastUserId.isEmpty()) {
            QVERIFY(vt::test::await(f.prefs().saveLastUserId(lastUserId)));
        }
        seedLocalData(f);
        m_backend.setReply(kLogin, ScriptedReply::envelope(0, loginData(u"tok-1"_qs, u"u1"_qs)));

        (void)vt::test::await(f.service().login(u"ann"_qs, u"pw"_qs, QString(), false));

        QCOMPARE(conversationCount(f), wiped ? 0 : 1);
        QCOMPARE(messageCount(f), wiped ? 0 : 1);
        QCOMPARE(listsCleared(f), wiped);
        QCOMPARE(f.prefs().lastUserId(), u"u1"_qs);
    }

    void signInReplyWithoutTokenOrUserLeavesTheSession_data()
    {
        QTest::addColumn<QJsonObject>("data");
        QTest::newRow("no token") << QJsonObject { { u"userInfo"_qs, userJson(u"u1"_qs) } };
        // The user object is present but has no fields, so a check that the key exists would not
        // be enough to refuse this reply.
        QTest::newRow("empty user")
            << QJsonObject { { u"authToken"_qs, u"t"_qs }, { u"userInfo"_qs, QJsonObject {} } };
    }

    void signInReplyWithoutTokenOrUserLeavesTheSession()
    {
        QFETCH(QJsonObject, data);
        SessionFixture f(m_backend);
        m_backend.setReply(kLogin, ScriptedReply::envelope(0, data));
        // A try block is used because the message is compared too, which QVERIFY_THROWS_EXCEPTION
        // cannot do. An exception of another type passes the catch and fails the test.
        try {
            (void)vt::test::await(f.service().login(u"ann"_qs, u"pw"_qs, QString(), false));
            QFAIL("expected a failure");
        } catch (const UnknownApiException& e) {
            QCOMPARE(e.message(), u"登录响应缺少 authToken / userInfo，请检查服务端协议"_qs);
        }
        QVERIFY(!f.session().signedIn());
        QVERIFY(!f.prefs().authToken().has_value());
        QVERIFY(f.container->get<SavedAccountsStore>().isEmpty());
    }

    // Adding an account while one is signed in: an ended-session reply only shows its toast.
    void failedAddAccountSignInKeepsTheCurrentAccount()
    {
        SessionFixture f(m_backend);
        f.signIn(u"u1"_qs, u"tok-1"_qs);
        NoticeLog notices(f.container->get<NoticeBus>());
        // The code -1 reaches the caller as SessionExpiredException, unlike the 5 in
        // configurationRetries_data(), which is an ordinary business error.
        m_backend.setReply(kLogin, ScriptedReply::envelope(-1, {}, u"登录已过期"_qs));

        QVERIFY_THROWS_EXCEPTION(SessionExpiredException,
            vt::test::await(f.service().login(u"bob"_qs, u"pw"_qs, QString(), false)));

        QTRY_COMPARE(notices.toasts(), 1);
        negativeCheckPause(20); // proves no sign-out notice follows
        QCOMPARE(notices.relogins(), 0);
        QVERIFY(f.session().signedIn());
        QCOMPARE(f.session().userId(), u"u1"_qs);
    }

    void signInAsAnotherUserRemembersTheOneBefore()
    {
        SessionFixture f(m_backend);
        // signIn() makes no entry in the saved accounts itself. The one for "u1" checked below is
        // expected from the next sign-in, which has to store the account it replaces, token
        // included, before that token is lost.
        f.signIn(u"u1"_qs, u"tok-1"_qs);
        m_backend.setReply(kLogin, ScriptedReply::envelope(0, loginData(u"tok-2"_qs, u"u2"_qs)));
        (void)vt::test::await(f.service().login(u"bob"_qs, u"pw"_qs, QString(), false));
        auto& accounts = f.container->get<SavedAccountsStore>();
        QCOMPARE(accounts.byId(u"u1"_qs).value_or(SavedAccount {}).authToken, u"tok-1"_qs);
        QCOMPARE(accounts.byId(u"u2"_qs).value_or(SavedAccount {}).authToken, u"tok-2"_qs);
        QCOMPARE(f.session().userId(), u"u2"_qs);
    }

    void qrPayloadSignsIn()
    {
        SessionFixture f(m_backend);
        const UserInfo u
            = vt::test::await(f.service().applyQrLogin(loginData(u"tok-q"_qs, u"u7"_qs)));
        QCOMPARE(u.userId, u"u7"_qs);
        QVERIFY(f.session().signedIn());
        QCOMPARE(f.prefs().authToken().value_or(QString()), u"tok-q"_qs);

        // A second fixture with its own folder starts signed out. On `f` the session of "u7" would
        // still be there, and the last check could not show that the incomplete payload signed
        // nobody in.
        SessionFixture g(m_backend);
        QVERIFY_THROWS_EXCEPTION(UnknownApiException,
            vt::test::await(
                g.service().applyQrLogin(QJsonObject { { u"authToken"_qs, u"t"_qs } })));
        QVERIFY(!g.session().signedIn());
    }

    void registrationAndCodeSignNobodyIn()
    {
        SessionFixture f(m_backend);
        // The reply names a user but holds no token, and the check at the end proves that
        // registering leaves the session signed out.
        m_backend.setReply(u"/common/pub/register"_qs,
            ScriptedReply::envelope(0, QJsonObject { { u"user_id"_qs, u"u5"_qs } }));
        m_backend.setReply(u"/common/pub/sendCode"_qs, ScriptedReply::envelope(0, QJsonObject {}));
        const QJsonObject reply = vt::test::await(
            f.service().registerAccount(u"neo"_qs, u"123456"_qs, u"pw"_qs, u"Neo"_qs, u"pw"_qs));
        QCOMPARE(reply.value(u"user_id").toString(), u"u5"_qs);
        const QJsonObject body = m_backend.requestsTo(u"/common/pub/register"_qs).value(0).json();
        QCOMPARE(body.value(u"realname").toString(), u"Neo"_qs);
        QCOMPARE(body.value(u"code").toString(), u"123456"_qs);
        (void)vt::test::await(f.service().sendCode(u"neo"_qs, 2));
        QCOMPARE(
            m_backend.requestsTo(u"/common/pub/sendCode"_qs).value(0).json().value(u"type").toInt(),
            2);
        QVERIFY(!f.session().signedIn());
    }

    // ---- bootstrap, configuration ----

    void bootstrapIsReadyBeforeTheConfigurationArrives()
    {
        SessionFixture f(m_backend);
        // The lambda runs at once and serves only to put a delay on the reply. Those 150 ms pass
        // in real time, not on the manual clock, and leave room to see the default name "Im" after
        // bootstrap() has returned and before "Site X" arrives.
        m_backend.setReply(kSystemInfo, [] {
            auto r = ScriptedReply::envelope(
                0, QJsonObject { { u"sysInfo"_qs, QJsonObject { { u"name"_qs, u"Site X"_qs } } } });
            r.delayMs = 150;
            return r;
        }());
        vt::test::await(f.service().bootstrap());
        QVERIFY(f.session().ready());
        QCOMPARE(f.session().state().config.sysInfo.name, u"Im"_qs);
        // On a list, startsWith() compares the first element, so this proves that "Started" was
        // the first hook point reached.
        QVERIFY(f.hooks->calls.startsWith(u"Started"_qs));
        QVERIFY(f.ws().isStarted());

        QTRY_COMPARE(f.session().state().config.sysInfo.name, u"Site X"_qs);
        QVERIFY(f.service().configLoaded());
        QCOMPARE(GlobalConfig::fromJson(f.prefs().globalConfig()).sysInfo.name, u"Site X"_qs);
    }

    // A server error is tried again, up to three attempts in all. A business error is a proper
    // answer and ends the matter with nothing loaded, while a success without data counts as
    // loaded. `attempts` equals the number of replies in its row, since one request more would be
    // answered with the "late" fallback.
    void configurationRetries_data()
    {
        QTest::addColumn<QList<ScriptedReply>>("replies");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<bool>("loaded");
        const auto server = ScriptedReply::json({}, 500);
        const auto business = ScriptedReply::envelope(5, {}, u"关闭"_qs);
        const auto ok = ScriptedReply::envelope(
            0, QJsonObject { { u"sysInfo"_qs, QJsonObject { { u"multipleLogin"_qs, 1 } } } });
        QTest::newRow("server down: three attempts")
            << QList { server, server, server } << 3 << false;
        QTest::newRow("server error, then a reply") << QList { server, ok } << 2 << true;
        QTest::newRow("business error: no retry") << QList { business } << 1 << false;
        QTest::newRow("empty data") << QList { ScriptedReply::envelope(0) } << 1 << true;
    }

    void configurationRetries()
    {
        QFETCH(QList<ScriptedReply>, replies);
        QFETCH(int, attempts);
        QFETCH(bool, loaded);
        SessionFixture f(m_backend);
        for (const auto& r : replies) {
            m_backend.queueReply(kSystemInfo, r);
        }
        // Later requests would find the fallback: a reply the test never expects.
        m_backend.setReply(kSystemInfo,
            ScriptedReply::envelope(
                0, QJsonObject { { u"sysInfo"_qs, QJsonObject { { u"name"_qs, u"late"_qs } } } }));
        LogCapture log;
        // The call is started without waiting for its end: it may be held up by a retry wait that
        // passes only when the loop below advances the clock.
        const auto pending = vt::test::startCall(f.service().refreshGlobalConfig());

        QTRY_COMPARE(m_backend.requestsTo(kSystemInfo).size(), 1);
        // The waits before the second and the third attempt. With three attempts the loop runs
        // twice: after 799 ms there is still one request, after 800 there are two, then 1599 ms
        // more change nothing and the next one brings the third. With a single attempt the loop
        // does not run.
        const qint64 waits[] = { 800, 1600 };
        for (int n = 1; n < attempts; ++n) {
            // The log line is the sign that the failure has been handled. Moving the clock while
            // the reply is still on its way would not count towards the wait, and the retry would
            // then come later than the test expects.
            QTRY_COMPARE(log.count(u"全局配置拉取失败（第 %1 次）"_qs.arg(n)), 1);
            f.clock->advance(waits[n - 1] - 1);
            negativeCheckPause(30); // proves no retry before its time
            QCOMPARE(m_backend.requestsTo(kSystemInfo).size(), n);
            f.clock->advance(1);
            QTRY_COMPARE(m_backend.requestsTo(kSystemInfo).size(), n + 1);
        }
        QTRY_VERIFY(pending->done);
        f.clock->advance(10'000);
        negativeCheckPause(30); // proves no retry after the last
        QCOMPARE(m_backend.requestsTo(kSystemInfo).size(), attempts);
        QCOMPARE(f.service().configLoaded(), loaded);
        // A failed attempt logs one line, the last one included. Three failures give 3 lines, an
        // error followed by a good reply gives 2 - 1 = 1, and a first attempt that succeeds gives
        // none.
        QCOMPARE(log.count(u"全局配置拉取失败"_qs), loaded ? attempts - 1 : attempts);
        QVERIFY(f.session().state().config.sysInfo.name != u"late"_qs);
    }

    // The configuration may sit under `data` or beside `type`. A frame with nothing but its type
    // must leave the current configuration alone, so that row expects "Im", the name in place
    // before the push.
    void updateConfigAppliesAtOnce_data()
    {
        QTest::addColumn<QJsonObject>("frame");
        QTest::addColumn<QString>("name");
        const QJsonObject sys { { u"sysInfo"_qs, QJsonObject { { u"name"_qs, u"Pushed"_qs } } } };
        QTest::newRow("in data") << QJsonObject { { u"type"_qs, u"updateConfig"_qs },
            { u"data"_qs, sys } } << u"Pushed"_qs;
        QJsonObject top = sys;
        top.insert(u"type"_qs, u"updateConfig"_qs);
        QTest::newRow("at the top level") << top << u"Pushed"_qs;
        QTest::newRow("nothing but the type")
            << QJsonObject { { u"type"_qs, u"updateConfig"_qs } } << u"Im"_qs;
    }

    void updateConfigAppliesAtOnce()
    {
        QFETCH(QJsonObject, frame);
        QFETCH(QString, name);
        SessionFixture f(m_backend);
        m_backend.setReply(kSystemInfo, ScriptedReply::envelope(0));
        f.bootstrapConnected();
        // The configuration fetched by the bootstrap has to be in before the push. Arriving later,
        // it could replace the pushed name, and its change could be counted by the spy.
        QTRY_VERIFY(f.service().configLoaded());
        QSignalSpy changes(&f.session(), &SessionStore::stateChanged);
        m_backend.push(frame);
        // The name alone proves nothing in this row, as it is already "Im" before the frame is
        // handled. The pause gives the frame time to arrive, and the spy then shows that the store
        // stayed quiet.
        if (name == u"Im"_qs) {
            negativeCheckPause(50); // proves the frame changes nothing
            QCOMPARE(changes.count(), 0);
        }
        QTRY_COMPARE(f.session().state().config.sysInfo.name, name);
    }

    // ---- device binding ----

    void initBindsTheSignedInUser()
    {
        SessionFixture f(m_backend);
        f.signIn(u"u1"_qs, u"tok-secret-2"_qs);
        // signIn() does not save the account, so it is saved here. Binding has to note the
        // connection's id as one of this device's own, which isOwnClientId() confirms below.
        QVERIFY(vt::test::await(f.container->get<SavedAccountsStore>().upsert(
            savedAccount(u"u1"_qs, u"tok-secret-2"_qs))));
        QVERIFY(vt::test::await(f.prefs().setString(u"cid"_qs, u"push-9"_qs)));
        LogCapture log;
        f.bootstrapConnected();
        const QString clientId = *f.ws().clientId();

        QTRY_COMPARE(m_backend.requestsTo(kBindUid).size(), 1);
        const QJsonObject body = m_backend.requestsTo(kBindUid).constFirst().json();
        QCOMPARE(body.value(u"client_id").toString(), clientId);
        QCOMPARE(body.value(u"user_id").toString(), u"u1"_qs);
        QCOMPARE(body.value(u"cid").toString(), u"push-9"_qs);
        // The frame is read without another wait: once the REST request has arrived, the frame is
        // expected to be there too.
        const auto frames = f.framesOfType(u"bindUid"_qs);
        QCOMPARE(frames.size(), 1);
        QCOMPARE(frames.constFirst().value(u"token").toString(), u"tok-secret-2"_qs);
        QVERIFY(f.container->get<SavedAccountsStore>().isOwnClientId(clientId));
        QVERIFY(!anyLineContains(log, u"tok-secret-2"_qs));
    }

    void initBeforeSignInBindsLater()
    {
        SessionFixture f(m_backend);
        LogCapture log;
        f.bootstrapConnected();
        QTRY_COMPARE(log.count(u"[会话] 连接就绪但未登录，暂不绑定设备"_qs), 1);
        negativeCheckPause(30); // proves no binding follows
        QVERIFY(f.framesOfType(u"bindUid"_qs).isEmpty());
        QVERIFY(m_backend.requestsTo(kBindUid).isEmpty());

        // This sign-in uses a code and an empty password. The first "init" went by without a
        // binding, so the frame awaited below comes from the sign-in itself.
        m_backend.setReply(kLogin, ScriptedReply::envelope(0, loginData(u"tok-3"_qs, u"u3"_qs)));
        (void)vt::test::await(f.service().login(u"c"_qs, QString(), u"2468"_qs, false));
        QTRY_COMPARE(f.framesOfType(u"bindUid"_qs).size(), 1);
        // The REST binding follows the next "init".
        m_backend.push(QJsonObject { { u"type"_qs, u"init"_qs }, { u"client_id"_qs, u"c77"_qs } });
        QTRY_COMPARE(m_backend.requestsTo(kBindUid).size(), 1);
        QCOMPARE(m_backend.requestsTo(kBindUid).constFirst().json().value(u"client_id").toString(),
            u"c77"_qs);
    }

    // There are three attempts in all, with waits of 2000 and 4000 ms between them. At 1999 ms
    // after the first failure there is still one request and a millisecond later the second goes
    // out; 3999 and 1 do the same for the third. Each step waits for its log line first, so that
    // the clock moves only after the failure has been handled.
    void deviceBindingRetriesTwice()
    {
        SessionFixture f(m_backend);
        f.signIn(u"u1"_qs, u"tok-1"_qs);
        m_backend.setReply(kBindUid, ScriptedReply::json({}, 500));
        LogCapture log;
        f.bootstrapConnected();
        QTRY_COMPARE(log.count(u"bindUid 失败（第 1/3 次）"_qs), 1);
        f.clock->advance(1999);
        negativeCheckPause(30); // proves no retry before its time
        QCOMPARE(m_backend.requestsTo(kBindUid).size(), 1);
        f.clock->advance(1);
        QTRY_COMPARE(log.count(u"bindUid 失败（第 2/3 次）"_qs), 1);
        f.clock->advance(3999);
        negativeCheckPause(30); // proves no retry before its time
        QCOMPARE(m_backend.requestsTo(kBindUid).size(), 2);
        f.clock->advance(1);
        QTRY_COMPARE(log.count(u"bindUid 失败（第 3/3 次）"_qs), 1);
        f.clock->advance(60'000);
        negativeCheckPause(30); // proves no fourth attempt
        QCOMPARE(m_backend.requestsTo(kBindUid).size(), 3);
    }

    // ---- forced sign-out ----

    void offlineEvent_data()
    {
        // An "offline" event ends the session when four things hold: several logins are not
        // allowed, it names the signed-in user, it carries a connection id that is not one of this
        // device's, and its mobile flag is set. The first three rows meet them all in different
        // shapes; each later row breaks one and expects the session to stay.
        QTest::addColumn<qint64>("multipleLogin");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("clientId"); // "own": the connection's own id
        // Held as a JSON value because the flag may come as true, as 1 or as the text "1", and all
        // three count as set.
        QTest::addColumn<QJsonValue>("isMobile");
        QTest::addColumn<bool>("atTopLevel");
        QTest::addColumn<bool>("signedOut");
        // Left empty where a row expects no particular line; the log is then not checked.
        QTest::addColumn<QString>("logLine");

        const QString other = u"c-other-device"_qs;
        QTest::newRow("phone elsewhere")
            << qint64(0) << u"u1"_qs << other << QJsonValue(true) << false << true << QString();
        QTest::newRow("phone elsewhere, keys at the top")
            << qint64(0) << u"u1"_qs << other << QJsonValue(1) << true << true << QString();
        QTest::newRow("mobile flag as text")
            << qint64(0) << u"u1"_qs << other << QJsonValue(u"1"_qs) << false << true << QString();
        QTest::newRow("not mobile") << qint64(0) << u"u1"_qs << other << QJsonValue(false) << false
                                    << false << u"isMobile 为假"_qs;
        QTest::newRow("several logins allowed")
            << qint64(1) << u"u1"_qs << other << QJsonValue(true) << false << false
            << u"服务端允许多端登录"_qs;
        QTest::newRow("another user")
            << qint64(0) << u"u2"_qs << other << QJsonValue(true) << false << false << QString();
        QTest::newRow("no connection id") << qint64(0) << u"u1"_qs << QString() << QJsonValue(true)
                                          << false << false << QString();
        QTest::newRow("own connection") << qint64(0) << u"u1"_qs << u"own"_qs << QJsonValue(true)
                                        << false << false << QString();
        QTest::newRow("a remembered account's connection")
            << qint64(0) << u"u1"_qs << u"c-mine-before"_qs << QJsonValue(true) << false << false
            << u"client_id 是本机自己用过的"_qs;
    }

    void offlineEvent()
    {
        QFETCH(qint64, multipleLogin);
        QFETCH(QString, userId);
        QFETCH(QString, clientId);
        QFETCH(QJsonValue, isMobile);
        QFETCH(bool, atTopLevel);
        QFETCH(bool, signedOut);
        QFETCH(QString, logLine);

        SessionFixture f(m_backend);
        f.signIn(u"u1"_qs, u"tok-1"_qs);
        auto& accounts = f.container->get<SavedAccountsStore>();
        QVERIFY(vt::test::await(accounts.upsert(savedAccount(u"u1"_qs, u"tok-1"_qs))));
        QVERIFY(vt::test::await(
            accounts.upsert(savedAccount(u"u9"_qs, u"tok-9"_qs, { u"c-mine-before"_qs }))));
        // The login setting goes straight into the store. The reply without data scripted below
        // keeps the bootstrap's own fetch from bringing in another value.
        GlobalConfig config;
        config.sysInfo.multipleLogin = multipleLogin;
        f.session().applyConfig(config);
        m_backend.setReply(kSystemInfo, ScriptedReply::envelope(0));
        QVERIFY(vt::test::await(f.container->get<HiddenConversationsNotifier>().hide(u"c9"_qs)));
        NoticeLog notices(f.container->get<NoticeBus>());
        f.bootstrapConnected();
        // The connection's id is known only now, so the data row could hold no more than a marker
        // for it.
        if (clientId == u"own"_qs) {
            clientId = *f.ws().clientId();
        }
        // Capturing starts after the bootstrap, so a count of 1 belongs to the pushed frame and
        // not to the connection's start.
        LogCapture log;

        const QJsonObject fields { { u"id"_qs, userId }, { u"client_id"_qs, clientId },
            { u"isMobile"_qs, isMobile } };
        QJsonObject frame { { u"type"_qs, u"offline"_qs } };
        if (atTopLevel) {
            for (auto it = fields.begin(); it != fields.end(); ++it) {
                frame.insert(it.key(), it.value());
            }
        } else {
            frame.insert(u"data"_qs, fields);
        }
        m_backend.push(frame);

        if (signedOut) {
            QTRY_VERIFY(!f.session().signedIn());
            QTRY_COMPARE(notices.toasts(u"您的账号在其他设备登录，已被迫下线！"_qs), 1);
            // From here on nothing is awaited: by the time the toast is out, the connection must
            // be stopped, the stored token removed and the lists emptied.
            QVERIFY(!f.ws().isStarted());
            QVERIFY(!f.prefs().authToken().has_value());
            QVERIFY(listsCleared(f));
            // Another device took the session: the remembered account keeps its token.
            QCOMPARE(accounts.byId(u"u1"_qs)->authToken, u"tok-1"_qs);
            QVERIFY(m_backend.requestsTo(kLogout).isEmpty());
        } else {
            negativeCheckPause(80); // proves the session stays
            QVERIFY(f.session().signedIn());
            QVERIFY(f.ws().isStarted());
            QCOMPARE(notices.toasts(), 0);
        }
        if (!logLine.isEmpty()) {
            QTRY_COMPARE(log.count(logLine), 1);
        }
    }

    // ---- sign-out ----

    void signOutClearsTheAccountsCaches()
    {
        SessionFixture f(m_backend);
        f.signIn(u"u1"_qs, u"tok-1"_qs);
        auto& accounts = f.container->get<SavedAccountsStore>();
        // Saved with its token, so that the empty one found after logout() shows it was taken
        // away. A forced sign-out, as in offlineEvent(), leaves the token in place.
        QVERIFY(vt::test::await(accounts.upsert(savedAccount(u"u1"_qs, u"tok-1"_qs))));
        seedLocalData(f);
        f.bootstrapConnected();
        // Read before the sign-out, which stops the connection; the request has to name the id
        // that the connection had until then.
        const QString clientId = *f.ws().clientId();

        vt::test::await(f.service().logout());

        QCOMPARE(f.hooks->calls.value(0) == u"Started"_qs, true);
        QVERIFY(f.hooks->calls.contains(u"BeforeLeaving"_qs));
        QCOMPARE(
            m_backend.requestsTo(kLogout).value(0).json().value(u"client_id").toString(), clientId);
        QVERIFY(!f.ws().isStarted());
        QTRY_VERIFY(m_backend.connections().isEmpty());
        QVERIFY(listsCleared(f));
        QVERIFY(!f.session().signedIn());
        QVERIFY(!f.prefs().authToken().has_value());
        // The account stays remembered and needs a new sign-in; local messages stay.
        QCOMPARE(accounts.byId(u"u1"_qs)->authToken, QString());
        QCOMPARE(conversationCount(f), 1);
    }

    void signOutGoesOnWhenTheServerFails()
    {
        SessionFixture f(m_backend);
        f.signIn(u"u1"_qs, u"tok-1"_qs);
        m_backend.setReply(kLogout, ScriptedReply::json({}, 500));
        f.bootstrapConnected();
        LogCapture log;
        // The call must return normally: the failed request is logged, and the local session is
        // cleared all the same.
        vt::test::await(f.service().logout());
        QCOMPARE(log.count(u"[会话] 登出接口失败（本地仍会清会话）"_qs), 1);
        QVERIFY(!f.session().signedIn());
    }

    // ---- switching ----

    void switchAccountAnswers_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<AccountSwitchResult>("result");
        QTest::newRow("not remembered") << u"u404"_qs << AccountSwitchResult::unknown;
        QTest::newRow("signed in now") << u"u1"_qs << AccountSwitchResult::alreadyActive;
        QTest::newRow("signed out before") << u"u3"_qs << AccountSwitchResult::needsLogin;
    }

    void switchAccountAnswers()
    {
        QFETCH(QString, target);
        QFETCH(AccountSwitchResult, result);
        SessionFixture f(m_backend);
        f.signIn(u"u1"_qs, u"tok-1"_qs);
        auto& accounts = f.container->get<SavedAccountsStore>();
        QVERIFY(vt::test::await(accounts.upsert(savedAccount(u"u1"_qs, u"tok-1"_qs))));
        // Remembered without a token, which is the state logout() leaves an account in.
        QVERIFY(vt::test::await(accounts.upsert(savedAccount(u"u3"_qs, QString()))));
        f.bootstrapConnected();
        // The numbers themselves are kept, not just how many there are: a reconnect would leave
        // one connection as before, but under a different number.
        const QList<int> connections = m_backend.connections();

        QCOMPARE(vt::test::await(f.service().switchAccount(target)), result);
        QCOMPARE(f.session().userId(), u"u1"_qs);
        QVERIFY(f.ws().isStarted());
        negativeCheckPause(30); // proves the connection is kept
        QCOMPARE(m_backend.connections(), connections);
        QVERIFY(!f.hooks->calls.contains(u"BeforeLeaving"_qs));
    }

    void switchAccountSwitches()
    {
        SessionFixture f(m_backend);
        f.signIn(u"u1"_qs, u"tok-1"_qs);
        auto& accounts = f.container->get<SavedAccountsStore>();
        // Only the target is saved here. The entry for "u1" that is checked later has to be
        // written by the switch itself.
        QVERIFY(vt::test::await(accounts.upsert(savedAccount(u"u2"_qs, u"tok-2"_qs))));
        seedLocalData(f);
        f.bootstrapConnected();
        const int before = m_backend.connections().value(0);
        QTRY_COMPARE(f.framesOfType(u"bindUid"_qs).size(), 1); // the first user's binding
        // Cleared only after the first user's frame has arrived. Done earlier, that frame could
        // still come in and be counted as the binding of "u2".
        m_backend.clearFrames();
        LogCapture log;

        QCOMPARE(
            vt::test::await(f.service().switchAccount(u"u2"_qs)), AccountSwitchResult::switched);

        QCOMPARE(f.session().userId(), u"u2"_qs);
        QVERIFY(f.session().signedIn());
        QCOMPARE(f.prefs().authToken().value_or(QString()), u"tok-2"_qs);
        QCOMPARE(f.prefs().lastUserId(), u"u2"_qs);
        // Unlike a sign-out, a switch to another user empties the database as well, so "u2" does
        // not see the conversations of "u1".
        QCOMPARE(conversationCount(f), 0);
        QCOMPARE(messageCount(f), 0);
        QVERIFY(listsCleared(f));
        // The account left behind stays switchable, with its token.
        QCOMPARE(accounts.byId(u"u1"_qs).value_or(SavedAccount {}).authToken, u"tok-1"_qs);
        // Taking three names from "BeforeLeaving" on checks that these points follow each other
        // directly, in this order, whatever was recorded before or after them.
        QCOMPARE(f.hooks->calls.mid(f.hooks->calls.indexOf(u"BeforeLeaving"_qs), 3),
            (QStringList { u"BeforeLeaving"_qs, u"LocalDataReset"_qs, u"AccountLeft"_qs }));
        // A new connection, bound to the new user with its stored token.
        QTRY_VERIFY(!m_backend.connections().contains(before));
        // The old channel's end and the new one's start reach the server separately, so the test
        // waits for the old number to go and then for exactly one connection.
        QTRY_COMPARE(m_backend.connections().size(), 1);
        QTRY_COMPARE(f.framesOfType(u"bindUid"_qs).size(), 1);
        QCOMPARE(
            f.framesOfType(u"bindUid"_qs).constFirst().value(u"token").toString(), u"tok-2"_qs);
        QCOMPARE(log.count(u"[会话] 已切换到 User u2（u2）"_qs), 1);
    }

    // Hooks reach the services by reference: when the engine goes while one hook waits, the
    // hooks after it never run (they would touch what is gone).
    void hooksStopWhenTheirOwnerGoes()
    {
        auto hooks = std::make_unique<SessionHooks>();
        // The first hook waits for this timer's signal. It is started only after the hooks' owner
        // is gone, which fixes the order of events whatever the machine's speed.
        QTimer gate;
        gate.setSingleShot(true);
        bool laterRan = false;
        hooks->add(SessionHooks::Point::SignedOut, u"waits"_qs,
            [&gate]() -> QCoro::Task<> { co_await qCoro(&gate, &QTimer::timeout); });
        hooks->add(SessionHooks::Point::SignedOut, u"later"_qs, [&laterRan]() -> QCoro::Task<> {
            laterRan = true;
            co_return;
        });
        // This returns as soon as the first hook waits, with "later" still to come. The owner can
        // therefore be destroyed while a hook is suspended, which is the case under test.
        hooks->start(SessionHooks::Point::SignedOut);
        hooks.reset();
        QSignalSpy fired(&gate, &QTimer::timeout);
        gate.start(0);
        QVERIFY(fired.wait());
        // Work that the timeout may have queued gets its turn here. Without it the check could
        // pass merely because "later" had not had its chance to run.
        QCoreApplication::processEvents();
        QVERIFY(!laterRan);
    }
};

VT_TEST_GUILESS_MAIN(TestSessionService)
#include "test_session_service.moc"
