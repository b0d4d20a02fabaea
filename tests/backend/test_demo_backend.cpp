/*
 * Tests the demo backend from the outside, over HTTPS and secure websockets, as a client would use
 * it. Each test starts with a fresh backend and the default seed, which is why fixed ids and
 * counts can be expected. Requests go through post(), data() and rows(), while WsClient collects
 * the frames the backend pushes. A socket has to be bound to its user before the action whose push
 * it should see. A few tests change the store directly, and the last one runs the backend as a
 * separate program.
 */
#include "demo_backend.h"
#include "demo_news.h"
#include "demo_scale.h"
#include "test_main.h"

#include <QColor>
#include <QHttpMultiPart>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QtTest>

#include <algorithm>
#include <memory>

using vt::test::addScaleData;
using vt::test::DemoBackend;
using vt::test::DemoStore;
using vt::test::ScriptedReply;

namespace {

// Ids of three users in the default seed. They have to agree with that seed, since the tests use
// them both as recipients and as expected values. Dave's id, 10004, is written out where it is
// needed.
const QString alice = QStringLiteral("10001");
const QString bob = QStringLiteral("10002");
const QString carol = QStringLiteral("10003");

QSslConfiguration trusting(const QString& caFile)
{
    // Works on a copy of the default configuration, so the extra CA holds only for the request or
    // socket that is given the result. Without it the TLS handshake would fail, because the CA
    // that signed the server certificate is not one the system knows.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificates(caFile);
    return config;
}

// One websocket client that keeps every frame it gets.
class WsClient {
public:
    explicit WsClient(const QString& caFile)
    {
        // The configuration and the handler are both set up before open() is called, so the
        // connection trusts the CA from the start and not even the first frame can be missed.
        m_socket.setSslConfiguration(trusting(caFile));
        QObject::connect(
            &m_socket, &QWebSocket::textMessageReceived, &m_socket, [this](const QString& text) {
                // Text that is not a JSON object is still stored, as an empty object. It shows up
                // in typesSoFar() as an empty type.
                m_frames.append(QJsonDocument::fromJson(text.toUtf8()).object());
            });
    }
    // Connects and waits for "init"; the client id it assigned.
    QString open(const QString& url)
    {
        m_socket.open(QUrl(url));
        // QWebSocket::open() returns at once; the connection is made while next() runs the event
        // loop. If no "init" comes within its 10 seconds, the returned client id is empty.
        const QJsonObject init = next(QStringLiteral("init"));
        return init.value(u"client_id").toString();
    }
    void send(const QJsonObject& frame)
    {
        // Call it only after open() has returned with a client id, because a socket that is not
        // connected sends nothing.
        m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson()));
    }
    // Waits for the next frame of that type (frames of other types are skipped).
    QJsonObject next(const QString& type)
    {
        const bool got = QTest::qWaitFor(
            [&] {
                // Frames passed over here are used up. With "init", "simple" and "marker" stored
                // and m_read at 1, next("marker") moves past "simple" and leaves m_read at 3; a
                // later next("simple") then waits for a new one. So tests must ask for frames in
                // the order they arrive.
                while (m_read < m_frames.size()) {
                    if (m_frames.at(m_read).value(u"type").toString() == type) {
                        return true;
                    }
                    ++m_read;
                }
                // Everything stored so far has been looked at. qWaitFor() then processes events,
                // which lets new frames arrive, and tries again.
                return false;
            },
            10000);
        // Stepping past the returned frame makes a second call for the same type wait for another
        // frame and not find this one again. A timeout gives an empty object, so the comparison in
        // the test fails on the missing fields.
        return got ? m_frames.at(m_read++) : QJsonObject {};
    }
    // Goes through the stored frames from the beginning, including those next() has skipped, so it
    // can show that a type did not arrive. That proves something only after a later frame is known
    // to be in.
    [[nodiscard]] QStringList typesSoFar() const
    {
        QStringList out;
        for (const QJsonObject& f : m_frames) {
            out.append(f.value(u"type").toString());
        }
        return out;
    }

private:
    QWebSocket m_socket;
    // Frames are only ever appended, in the order of arrival, which keeps the index in m_read
    // meaningful.
    QList<QJsonObject> m_frames;
    // Index of the first frame next() has not dealt with yet. It only grows and never passes the
    // size of m_frames.
    qsizetype m_read = 0;
};

} // namespace

namespace {

// How far the most colourful pixel's channels lie apart (0 for grey).
int colourOf(const QImage& image)
{
    int most = 0;
    // Every seventh pixel in both directions is enough to find colour areas: a 300 by 300 picture
    // needs 43 by 43 samples, 1849 in place of 90000. A null image has no rows and gives 0.
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 7) {
            const QColor c = image.pixelColor(x, y);
            // A pixel with red 200, green 60 and blue 90 counts as 200 - 60 = 140, while equal
            // channels count as 0 however bright they are. The largest value over the samples
            // wins.
            most = std::max(most,
                std::max({ c.red(), c.green(), c.blue() })
                    - std::min({ c.red(), c.green(), c.blue() }));
        }
    }
    return most;
}

} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each of them and
// around each row of a "_data" function. The helpers above the slots are plain methods and are not
// run by themselves. Because Q_OBJECT stands in a .cpp file, the generated .moc file has to be
// included at the end.
class TestDemoBackend : public QObject {
    Q_OBJECT
private:
    // Replaced for each test and each data row, so a test may remove group members, use up codes
    // or load another seed without changing what the next one finds.
    std::unique_ptr<DemoBackend> m_demo;
    std::unique_ptr<QNetworkAccessManager> m_nam;

    // An empty token leaves the Authorization header out, which makes the request anonymous. The
    // token goes in as it is, without a scheme word before it. The client id names the websocket
    // connection the request comes from; textReachesPeerAndOtherDevices() relies on it to keep the
    // sender's own socket free of the push.
    QNetworkRequest request(const QString& path, const QString& token, const QString& clientId)
    {
        QNetworkRequest r(QUrl(m_demo->loopback().apiBase() + path));
        r.setSslConfiguration(trusting(m_demo->loopback().caFile()));
        if (!token.isEmpty()) {
            r.setRawHeader("Authorization", token.toUtf8());
        }
        if (!clientId.isEmpty()) {
            r.setRawHeader("clientId", clientId.toUtf8());
        }
        return r;
    }
    QNetworkReply* finish(QNetworkReply* reply)
    {
        // The signal of a reply that is already finished will not come again, so waiting for it
        // would cost the full 10 seconds. After a timeout the reply is returned all the same, and
        // the caller's checks then fail. Replies stay children of the manager and go when
        // cleanup() destroys it.
        if (!reply->isFinished()) {
            QSignalSpy done(reply, &QNetworkReply::finished);
            done.wait(10000);
        }
        return reply;
    }
    // The envelope of a JSON post.
    QJsonObject post(const QString& path, const QJsonObject& body, const QString& token = {},
        const QString& clientId = {})
    {
        QNetworkRequest r = request(path, token, clientId);
        r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply* reply = finish(m_nam->post(r, QJsonDocument(body).toJson()));
        // A reply without usable JSON becomes an empty object. Callers that expect success
        // therefore read the code with toInt(-1), and those that expect a failure use plain
        // toInt(), which gives 0: either way a missing code fails the check.
        return QJsonDocument::fromJson(reply->readAll()).object();
    }
    QJsonObject data(const QString& path, const QJsonObject& body, const QString& token)
    {
        const QJsonObject envelope = post(path, body, token);
        // The unusual default makes a missing code count as a failure too. The warning only adds
        // the reply to the log; the test goes on with whatever "data" holds, which is an empty
        // object when there is none.
        if (envelope.value(u"code").toInt(-999) != 0) {
            qWarning("%s failed: %s", qPrintable(path), QJsonDocument(envelope).toJson().data());
        }
        return envelope.value(u"data").toObject();
    }
    // A refused call and an empty list both come back as an empty array here. Use post() where the
    // test has to know the code.
    QJsonArray rows(const QString& path, const QJsonObject& body, const QString& token)
    {
        return post(path, body, token).value(u"data").toArray();
    }
    // Signs in with a password and gives the session token, or an empty string when the login is
    // refused; registration() relies on the empty string. The test slot of the same name takes no
    // arguments and is a separate overload.
    QString signIn(const QString& account, const QString& password)
    {
        const QJsonObject reply = data(QStringLiteral("/common/Pub/login"),
            { { "account", account }, { "password", password }, { "code", "" }, { "client_id", "" },
                { "rememberMe", true } },
            {});
        return reply.value(u"authToken").toString();
    }
    // A websocket bound to the user of the token; its client id.
    QString bound(WsClient& ws, const QString& userId, const QString& token)
    {
        const QString clientId = ws.open(m_demo->loopback().wssUrl());
        // The spy has to exist before the bindUid frame goes out, so that userBound cannot pass
        // unseen. Waiting for it matters to the tests: a message posted before the binding is done
        // would not be pushed to this socket.
        QSignalSpy boundSpy(m_demo.get(), &DemoBackend::userBound);
        ws.send({ { "type", "bindUid" }, { "user_id", userId }, { "token", token } });
        boundSpy.wait(10000);
        return clientId;
    }
    // The message body the client posts (keys as the sender builds them).
    static QJsonObject outgoing(const QString& to, const QString& content, int isGroup = 0)
    {
        // Each call makes a new "id", so two calls are two messages, while posting the same object
        // twice is a retry. The sender fields name alice even when another user's token posts the
        // body, as Dave's does in friendRequestAppendsContacts().
        return {
            { "id", QUuid::createUuid().toString(QUuid::WithoutBraces) },
            { "sendTime", QDateTime::currentMSecsSinceEpoch() },
            { "status", "going" },
            { "type", "text" },
            { "content", content },
            { "is_read", 0 },
            { "is_group", isGroup },
            { "file_id", 0 },
            { "file_cate", 0 },
            { "fileName", "" },
            { "fileSize", 0 },
            { "extends", QJsonValue::Null },
            { "fromUser", QJsonObject { { "id", alice } } },
            { "from_user", alice },
            { "toContactId", to },
        };
    }

private Q_SLOTS:
    void init()
    {
        m_demo = std::make_unique<DemoBackend>();
        QString error;
        // The seed is in place before the server starts, so no request can meet an empty store.
        // When a check fails here, Qt Test does not run the test function itself.
        QVERIFY2(m_demo->loadDefaultSeed(&error), qPrintable(error));
        QVERIFY(m_demo->start());
        m_nam = std::make_unique<QNetworkAccessManager>();
    }
    void cleanup()
    {
        // The manager goes first, along with the replies it owns, so the client side is gone
        // before the server it talks to is taken down.
        m_nam.reset();
        m_demo.reset();
    }

    // Each row is one login body and whether it must be accepted. The two code rows leave the
    // password empty, so only the code can decide them; the password rows leave the code empty for
    // the same reason.
    void signIn_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<bool>("accepted");
        const auto login = [](const char* account, const char* password, const char* code) {
            return QJsonObject { { "account", account }, { "password", password }, { "code", code },
                { "client_id", "" }, { "rememberMe", false } };
        };
        QTest::newRow("password") << login("alice", "alice-demo-1", "") << true;
        QTest::newRow("wrong password") << login("alice", "alice-demo-2", "") << false;
        QTest::newRow("unknown account") << login("nobody", "alice-demo-1", "") << false;
        QTest::newRow("empty password") << login("alice", "", "") << false;
        QTest::newRow("code") << login("alice", "", "246810") << true;
        QTest::newRow("wrong code") << login("alice", "", "111111") << false;
    }
    // Failures come back in the request's language, as a real server answers them.
    void errorsInRequestLanguage_data()
    {
        QTest::addColumn<QByteArray>("language");
        QTest::addColumn<QString>("msg");
        QTest::newRow("zh-Hans") << QByteArray("zh-Hans") << QStringLiteral("账号或密码错误");
        QTest::newRow("zh-Hant") << QByteArray("zh-Hant") << QStringLiteral("帳號或密碼錯誤");
        // The underscore form with a region must lead to the same traditional Chinese text as
        // zh-Hant in the row above.
        QTest::newRow("zh_TW") << QByteArray("zh_TW") << QStringLiteral("帳號或密碼錯誤");
        QTest::newRow("en") << QByteArray("en") << QStringLiteral("Wrong account or password");
        // The header may be a list with weights and regions; here both entries lead to French.
        QTest::newRow("fr-FR list")
            << QByteArray("fr-FR,fr;q=0.9") << QStringLiteral("Compte ou mot de passe incorrect");
        QTest::newRow("de") << QByteArray("de") << QStringLiteral("Konto oder Passwort ist falsch");
        QTest::newRow("unknown: as written")
            << QByteArray("ko") << QStringLiteral("账号或密码错误");
    }
    void errorsInRequestLanguage()
    {
        QFETCH(QByteArray, language);
        // The request is built by hand because post() has no way to set the accept-language
        // header.
        QNetworkRequest r = request(QStringLiteral("/common/Pub/login"), {}, {});
        r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        r.setRawHeader("accept-language", language);
        const QJsonObject body { { "account", "alice" }, { "password", "wrong" } };
        QNetworkReply* reply = finish(m_nam->post(r, QJsonDocument(body).toJson()));
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        QVERIFY(answer.value(u"code").toInt() != 0);
        // QTEST compares with the "msg" column of the current row.
        QTEST(answer.value(u"msg").toString(), "msg");
    }

    void signIn()
    {
        QFETCH(QJsonObject, body);
        QFETCH(bool, accepted);
        // A code is requested for every row, including the password rows. So in the "wrong code"
        // row a valid code is waiting, and the login must fail because the codes differ and not
        // because none was sent.
        const QJsonObject sent = post(
            QStringLiteral("/common/pub/sendCode"), { { "account", "alice" }, { "type", 1 } });
        QCOMPARE(sent.value(u"code").toInt(-1), 0);

        const QJsonObject reply = post(QStringLiteral("/common/Pub/login"), body);
        // One comparison covers both directions: an accepted row needs code 0 and a refused row
        // needs anything else. Refused rows end after the check that the reply carries a text.
        QCOMPARE(reply.value(u"code").toInt(-1) == 0, accepted);
        if (!accepted) {
            QVERIFY(!reply.value(u"msg").toString().isEmpty());
            return;
        }
        const QString token = reply.value(u"data").toObject().value(u"authToken").toString();
        const QJsonObject user = reply.value(u"data").toObject().value(u"userInfo").toObject();
        QVERIFY(!token.isEmpty());
        QCOMPARE(user.value(u"user_id").toString(), alice);
        QCOMPARE(user.value(u"account").toString(), QStringLiteral("alice"));
        QVERIFY(!user.contains(u"password"));

        // The new token opens the session paths; a code is good once; sign-out ends the token.
        QCOMPARE(
            post(QStringLiteral("/enterprise/im/getContacts"), {}, token).value(u"code").toInt(-1),
            0);
        // Only the code row gets here with a code set. It posts the same body again, which must
        // fail now that the first login has used the code; a password row could simply sign in
        // again.
        if (!body.value(u"code").toString().isEmpty()) {
            QVERIFY(post(QStringLiteral("/common/Pub/login"), body).value(u"code").toInt() != 0);
        }
        QCOMPARE(post(QStringLiteral("/common/Pub/logout"), { { "client_id", "" } }, token)
                     .value(u"code")
                     .toInt(-1),
            0);
        // The token worked a few lines above, so -1 here comes from the sign-out. It is the code
        // for a missing session, unlike 400, which the tests below expect when a signed-in user is
        // refused.
        QCOMPARE(
            post(QStringLiteral("/enterprise/im/getContacts"), {}, token).value(u"code").toInt(),
            -1);
    }

    // Only the first row may create an account. Each of the others breaks one rule, so a refusal
    // points at that rule.
    void registration_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("repass");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("new account") << "erin"
                                     << "pw-1"
                                     << "pw-1" << true;
        QTest::newRow("taken account") << "alice"
                                       << "pw-1"
                                       << "pw-1" << false;
        QTest::newRow("passwords differ") << "erin"
                                          << "pw-1"
                                          << "pw-2" << false;
        QTest::newRow("no password") << "erin"
                                     << ""
                                     << "" << false;
        // The account is a single space, so it must be refused although the string is not empty.
        QTest::newRow("no account") << " "
                                    << "pw-1"
                                    << "pw-1" << false;
    }
    void registration()
    {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(QString, repass);
        QFETCH(bool, accepted);
        const QJsonObject reply = post(QStringLiteral("/common/pub/register"),
            { { "account", account }, { "realname", "Erin" }, { "password", password },
                { "repass", repass }, { "code", "" } });
        QCOMPARE(reply.value(u"code").toInt(-1) == 0, accepted);
        // Signing in shows what was really stored. In the "taken account" row it tries alice with
        // the new password, which must fail: a refused registration may not change the password of
        // the existing user.
        QCOMPARE(signIn(account, password).isEmpty(), !accepted);
        if (accepted) {
            // A new user has no friends yet and may not write to strangers.
            const QString token = signIn(account, password);
            QVERIFY(rows(QStringLiteral("/enterprise/im/getFriendList"), {}, token).isEmpty());
            // The token is valid, so the refusal is 400 and not the -1 of a missing session.
            QCOMPARE(
                post(QStringLiteral("/enterprise/im/sendMessage"), outgoing(alice, "hi"), token)
                    .value(u"code")
                    .toInt(),
                400);
        }
    }

    void seedTokensAndConfiguration()
    {
        // A token from the seed is a session; no token is none.
        const QJsonArray friends
            = rows(QStringLiteral("/enterprise/im/getFriendList"), {}, "demo-token-alice");
        // The size check also protects the two at() calls below, since QCOMPARE leaves the test
        // when it fails.
        QCOMPARE(friends.size(), 2);
        QCOMPARE(friends.at(0).toObject().value(u"id").toString(), carol); // "likaluo" < "wangbo"
        QCOMPARE(friends.at(1).toObject().value(u"displayName").toString(),
            QStringLiteral("博哥")); // the nickname alice gave bob
        // The same path without a token gives -1, which shows that the list above was opened by
        // the seed token.
        QCOMPARE(
            post(QStringLiteral("/enterprise/im/getFriendList"), {}).value(u"code").toInt(), -1);

        const QJsonObject config = data(QStringLiteral("/common/pub/getSystemInfo"), {}, {});
        QCOMPARE(config.value(u"demon_mode").toBool(), true);
        QCOMPARE(config.value(u"sysInfo").toObject().value(u"runMode").toInt(), 2);
        QCOMPARE(config.value(u"chatInfo").toObject().value(u"redoTime").toInt(), 86400);

        const QJsonArray groups
            = rows(QStringLiteral("/enterprise/im/getGroupList"), {}, "demo-token-bob");
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups.at(0).toObject().value(u"id").toString(), QStringLiteral("group-1"));
        // Role 2 belongs to bob as a manager. The owner has role 1, as the member list below shows
        // for alice, who comes first in it.
        QCOMPARE(groups.at(0).toObject().value(u"role").toInt(), 2);
        QCOMPARE(groups.at(0).toObject().value(u"owner_id").toString(), alice);

        const QJsonObject members = post(QStringLiteral("/enterprise/group/groupUserList"),
            { { "group_id", "group-1" } }, "demo-token-carol");
        // Alice, bob and carol; Dave is in no group, and groupMessageAndRefusals() builds on that.
        QCOMPARE(members.value(u"count").toInt(), 3);
        const QJsonObject owner = members.value(u"data").toArray().at(0).toObject();
        QCOMPARE(owner.value(u"role").toInt(), 1);
        QCOMPARE(owner.value(u"userInfo").toObject().value(u"id").toString(), alice);

        // The seeded history: alice has one unread message from bob and one from carol, and is
        // mentioned once in the group.
        QHash<QString, QJsonObject> conversations;
        // The rows are stored by conversation id, so the checks do not depend on the order of the
        // list. A missing conversation gives an empty object, whose 0 fails the comparison with 1.
        for (const QJsonValue& row :
            rows(QStringLiteral("/enterprise/im/getContacts"), {}, "demo-token-alice")) {
            conversations.insert(row.toObject().value(u"id").toString(), row.toObject());
        }
        QCOMPARE(conversations.value(bob).value(u"unread").toInt(), 1);
        QCOMPARE(conversations.value(carol).value(u"unread").toInt(), 1);
        QCOMPARE(conversations.value("group-1").value(u"is_at").toInt(), 1);
        QCOMPARE(conversations.value("group-1").value(u"is_group").toInt(), 1);
    }

    // A text from alice: bob's bound connection and alice's other connection get "simple",
    // the sending connection does not; it is in both histories and bob's list.
    // The conversation list is gathered in one pass over the messages; each row must still be
    // what the single-conversation view says, for the seed and for an account at scale.
    void conversationListMatchesEachConversation()
    {
        DemoStore& store = m_demo->store();
        const QString alice = store.findUser(QStringLiteral("alice"))->id;
        // The seed's own number of conversations is measured before anything is added, so the size
        // check below holds for other seeds too.
        const int seeded = int(
            rows(QStringLiteral("/enterprise/im/getContacts"), {}, "demo-token-alice").size());
        // Adds 40 conversations and 400 messages straight into the store the running backend
        // answers from, so the next request sees them.
        addScaleData(store, alice, 40, 400);
        store.messages().last().undone = true; // a recalled last message shows no content
        const QJsonArray list
            = rows(QStringLiteral("/enterprise/im/getContacts"), {}, "demo-token-alice");
        QCOMPARE(list.size(), seeded + 40);
        for (const QJsonValue& row : list) {
            const QString id = row.toObject().value(u"id").toString();
            // Whole objects are compared, so any field that the list works out differently from
            // the single view fails the test, for seeded and added conversations alike.
            QCOMPARE(row.toObject(), store.conversationJson(alice, id));
        }
    }

    void textReachesPeerAndOtherDevices()
    {
        const QString token = signIn(QStringLiteral("alice"), QStringLiteral("alice-demo-1"));
        const QString caFile = m_demo->loopback().caFile();
        // Alice is connected twice, at the desk that sends and on a phone that should be told
        // about it; bob has one connection. All three are bound before the message is posted.
        WsClient aliceDesk(caFile), alicePhone(caFile), bobDesk(caFile);
        const QString deskId = bound(aliceDesk, alice, token);
        bound(alicePhone, alice, token);
        bound(bobDesk, bob, QStringLiteral("demo-token-bob"));
        // Makes sure that both of alice's sockets are registered; otherwise the desk could stay
        // without a frame just because it was never bound.
        QCOMPARE(m_demo->connectionsOf(alice).size(), 2);

        const QJsonObject body = outgoing(bob, QStringLiteral("你好，王博"));
        // The desk's client id goes along in the header. It marks the connection that already has
        // the message from the reply and needs no push.
        const QJsonObject reply
            = post(QStringLiteral("/enterprise/im/sendMessage"), body, token, deskId);
        QCOMPARE(reply.value(u"code").toInt(-1), 0);
        const QJsonObject sent = reply.value(u"data").toObject();
        QVERIFY(sent.value(u"id").toInteger() > 0);
        QVERIFY(!sent.value(u"msg_id").toString().isEmpty());
        QCOMPARE(sent.value(u"content").toString(), QStringLiteral("你好，王博"));
        QCOMPARE(sent.value(u"toContactId").toString(), bob);
        QCOMPARE(sent.value(u"fromUser").toObject().value(u"id").toString(), alice);

        const QJsonObject atBob = bobDesk.next(QStringLiteral("simple")).value(u"data").toObject();
        QCOMPARE(atBob.value(u"msg_id"), sent.value(u"msg_id"));
        QCOMPARE(atBob.value(u"content").toString(), QStringLiteral("你好，王博"));
        // Addressed to bob, so his conversation is named by "toUser".
        QCOMPARE(atBob.value(u"toContactId").toString(), bob);
        QCOMPARE(atBob.value(u"toUser").toString(), alice);
        QCOMPARE(atBob.value(u"contactInfo").toObject().value(u"id").toString(), alice);
        const QJsonObject atPhone
            = alicePhone.next(QStringLiteral("simple")).value(u"data").toObject();
        QCOMPARE(atPhone.value(u"id"), sent.value(u"id"));
        // "contactInfo" describes the other side as the receiver sees it: alice for bob, and bob
        // for alice's own phone, although it is the same message.
        QCOMPARE(atPhone.value(u"contactInfo").toObject().value(u"id").toString(), bob);
        // Frames keep their order: the marker is the first thing the sending desk gets.
        m_demo->loopback().push({ { "type", "marker" } }, deskId.mid(1).toInt());
        // Once the marker is in, everything sent before it is in as well. The missing "simple" in
        // the next check therefore means that it was not sent, not that it is still on its way.
        QVERIFY(!aliceDesk.next(QStringLiteral("marker")).isEmpty());
        QVERIFY(!aliceDesk.typesSoFar().contains(QStringLiteral("simple")));

        // The same client id again (a retry) stores nothing new and pushes nothing.
        const QJsonObject again = data(QStringLiteral("/enterprise/im/sendMessage"), body, token);
        // The count of 16 further down depends on this as well: a stored retry would make it 17.
        QCOMPARE(again.value(u"id"), sent.value(u"id"));

        // History pages: the newest page ends with it; the page before the oldest shown
        // message is older.
        const QJsonObject page = post(QStringLiteral("/enterprise/im/getMessageList"),
            { { "is_group", 0 }, { "toContactId", alice }, { "last_id", "" }, { "page", 1 },
                { "limit", 20 } },
            QStringLiteral("demo-token-bob"));
        const QJsonArray history = page.value(u"data").toArray();
        // The seed holds 15 messages between bob and alice; this is the 16th.
        QCOMPARE(page.value(u"count").toInt(), 16);
        // The limit of 20 is above 16, so the first page holds the whole conversation, oldest
        // message first.
        QCOMPARE(history.size(), 16);
        QCOMPARE(history.last().toObject().value(u"msg_id"), sent.value(u"msg_id"));
        const QJsonArray older = rows(QStringLiteral("/enterprise/im/getMessageList"),
            { { "is_group", 0 }, { "toContactId", alice },
                { "last_id", history.at(2).toObject().value(u"msg_id") }, { "page", 2 },
                { "limit", 20 } },
            QStringLiteral("demo-token-bob"));
        // The page was asked for from the third message, index 2, so only indexes 0 and 1 are
        // older. The message named by last_id is not repeated, and the order is again oldest
        // first, so older.at(1) is history.at(1).
        QCOMPARE(older.size(), 2);
        QCOMPARE(
            older.at(1).toObject().value(u"msg_id"), history.at(1).toObject().value(u"msg_id"));

        // Bob's list shows it unread until he reports it read.
        const auto bobsRow = [this] {
            for (const QJsonValue& row : rows(QStringLiteral("/enterprise/im/getContacts"), {},
                     QStringLiteral("demo-token-bob"))) {
                if (row.toObject().value(u"id").toString() == alice) {
                    return row.toObject();
                }
            }
            // No row for alice gives an empty object, and the comparisons below then fail.
            return QJsonObject {};
        };
        QCOMPARE(bobsRow().value(u"lastContent").toString(), QStringLiteral("你好，王博"));
        // Exactly 1: the new message counts, while the seeded ones from alice are already read.
        // The lambda fetches the list on each call, so the check after setMsgIsRead sees the new
        // state.
        QCOMPARE(bobsRow().value(u"unread").toInt(), 1);
        QCOMPARE(bobsRow().value(u"is_online").toInt(), 1);
        // The report names only the conversation and the sender, without message ids, and it must
        // bring the unread number down to 0.
        data(QStringLiteral("/enterprise/im/setMsgIsRead"),
            { { "toContactId", alice }, { "is_group", 0 }, { "fromUser", alice },
                { "messages", QJsonArray { QJsonObject { { "fromUser", alice } } } } },
            QStringLiteral("demo-token-bob"));
        QCOMPARE(bobsRow().value(u"unread").toInt(), 0);
    }

    void groupMessageAndRefusals()
    {
        const QString caFile = m_demo->loopback().caFile();
        WsClient bobDesk(caFile), carolDesk(caFile);
        bound(bobDesk, bob, QStringLiteral("demo-token-bob"));
        bound(carolDesk, carol, QStringLiteral("demo-token-carol"));

        QJsonObject body = outgoing(QStringLiteral("group-1"), QStringLiteral("@王博 看一下"), 1);
        // The mention travels as a list of user ids in "at"; the @ in the content is ordinary
        // text.
        body.insert(QStringLiteral("at"), QJsonArray { bob });
        const QJsonObject sent = data(
            QStringLiteral("/enterprise/im/sendMessage"), body, QStringLiteral("demo-token-alice"));
        // Both members must receive the same message, each on their own socket. For a group,
        // "toContactId" and "contactInfo" name the group for every receiver, unlike the direct
        // message above, where "contactInfo" changes with the viewer.
        for (WsClient* ws : { &bobDesk, &carolDesk }) {
            const QJsonObject got = ws->next(QStringLiteral("group")).value(u"data").toObject();
            QCOMPARE(got.value(u"id"), sent.value(u"id"));
            QCOMPARE(got.value(u"toContactId").toString(), QStringLiteral("group-1"));
            QCOMPARE(got.value(u"is_group").toInt(), 1);
            QCOMPARE(got.value(u"contactInfo").toObject().value(u"id").toString(),
                QStringLiteral("group-1"));
        }

        // Dave is in no group and no friend of alice's.
        const QJsonObject notMember = post(QStringLiteral("/enterprise/im/sendMessage"),
            outgoing(QStringLiteral("group-1"), QStringLiteral("hi"), 1),
            QStringLiteral("demo-token-dave"));
        QCOMPARE(notMember.value(u"code").toInt(), 400);
        const QJsonObject notFriend = post(QStringLiteral("/enterprise/im/sendMessage"),
            outgoing(alice, QStringLiteral("hi")), QStringLiteral("demo-token-dave"));
        // The second refusal has a different reason: the first message went to a group Dave is not
        // in, this one to a person who is not his friend. Both give 400 because his token is
        // valid.
        QCOMPARE(notFriend.value(u"code").toInt(), 400);
        QVERIFY(!notFriend.value(u"msg").toString().isEmpty());

        // Carol (a member) is removed by bob (a manager): every member hears it, she loses the
        // group.
        QCOMPARE(post(QStringLiteral("/enterprise/group/removeUser"),
                     { { "id", "group-1" }, { "user_id", carol }, { "is_black", false } },
                     QStringLiteral("demo-token-bob"))
                     .value(u"code")
                     .toInt(-1),
            0);
        // Carol's own socket is the one checked, because the removed member has to be told as
        // well.
        const QJsonObject removed = carolDesk.next(QStringLiteral("removeUser"));
        QCOMPARE(removed.value(u"data").toObject().value(u"user_id").toString(), carol);
        QCOMPARE(removed.value(u"data").toObject().value(u"group_id").toString(),
            QStringLiteral("group-1"));
        // The list can be expected to be empty because the seed puts carol in no other group.
        QVERIFY(rows(
            QStringLiteral("/enterprise/im/getGroupList"), {}, QStringLiteral("demo-token-carol"))
                    .isEmpty());
    }

    void recallPushesUndo()
    {
        const QString caFile = m_demo->loopback().caFile();
        WsClient bobDesk(caFile);
        bound(bobDesk, bob, QStringLiteral("demo-token-bob"));
        const QString token = QStringLiteral("demo-token-alice");
        const QJsonObject sent = data(QStringLiteral("/enterprise/im/sendMessage"),
            outgoing(bob, QStringLiteral("说错了")), token);

        // Only the sender may recall it (bob cannot recall alice's message).
        const QJsonObject identity { { "id", sent.value(u"id") },
            { "msg_id", sent.value(u"msg_id") } };
        // Bob's attempt comes first, so alice's success after it also shows that the refused call
        // left the message as it was.
        QCOMPARE(post(QStringLiteral("/enterprise/im/undoMessage"), identity,
                     QStringLiteral("demo-token-bob"))
                     .value(u"code")
                     .toInt(),
            400);
        QCOMPARE(post(QStringLiteral("/enterprise/im/undoMessage"), identity, token)
                     .value(u"code")
                     .toInt(-1),
            0);
        const QJsonObject undo
            = bobDesk.next(QStringLiteral("undoMessage")).value(u"data").toObject();
        QCOMPARE(undo.value(u"msg_id"), sent.value(u"msg_id"));
        QCOMPARE(undo.value(u"id"), sent.value(u"id"));
        QCOMPARE(undo.value(u"toUser").toString(), alice);
        // The pushed frame still carries the original text, while the history read below shows the
        // recalled message with empty content. A recall marks the message and does not remove it.
        QCOMPARE(undo.value(u"content").toString(), QStringLiteral("说错了"));

        const QJsonArray history = rows(QStringLiteral("/enterprise/im/getMessageList"),
            { { "is_group", 0 }, { "toContactId", alice }, { "last_id", "" }, { "page", 1 },
                { "limit", 20 } },
            QStringLiteral("demo-token-bob"));
        const QJsonObject recalled = history.last().toObject();
        QCOMPARE(recalled.value(u"is_undo").toInt(), 1);
        QCOMPARE(recalled.value(u"content").toString(), QString());

        // Deleting is the caller's own: gone from bob's history, still in alice's.
        QCOMPARE(post(QStringLiteral("/enterprise/im/delMessage"),
                     { { "msg_id", sent.value(u"msg_id") } }, QStringLiteral("demo-token-bob"))
                     .value(u"code")
                     .toInt(-1),
            0);
        // Reads the total from the envelope and not the number of rows, once for each side of the
        // same conversation.
        const auto count = [this](const QString& peer, const QString& who) {
            return post(QStringLiteral("/enterprise/im/getMessageList"),
                { { "is_group", 0 }, { "toContactId", peer }, { "last_id", "" }, { "page", 1 },
                    { "limit", 20 } },
                who)
                .value(u"count")
                .toInt();
        };
        // The seed's 15 messages and the new one make 16. Bob deleted the new one for himself and
        // is back at 15, while alice still counts it although it is recalled.
        QCOMPARE(count(alice, QStringLiteral("demo-token-bob")), 15);
        QCOMPARE(count(bob, token), 16);
    }

    void uploadIsStoredAndServed()
    {
        const QString caFile = m_demo->loopback().caFile();
        WsClient bobDesk(caFile);
        bound(bobDesk, bob, QStringLiteral("demo-token-bob"));
        QByteArray picture("\x89PNG\r\n\x1a\n", 8);
        // Together with the 8 bytes above this makes 3008 bytes, which must come back as the file
        // size and byte for byte in the download. Nothing in the test decodes them as a picture.
        picture.append(QByteArray(3000, '\x07'));

        // The content starts out as a path on the sender's machine. The backend has to replace it
        // with the address of the stored file, which is checked below in the reply and in bob's
        // frame.
        QJsonObject message = outgoing(bob, QStringLiteral("/home/alice/猫.png"));
        message.insert(QStringLiteral("type"), QStringLiteral("image"));
        message.insert(QStringLiteral("fileName"), QStringLiteral("猫.png"));
        message.insert(QStringLiteral("fileSize"), picture.size());
        auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart field;
        field.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"message\"");
        field.setBody(QJsonDocument(message).toJson(QJsonDocument::Compact));
        QHttpPart file;
        // The file name is not ASCII and is sent as plain UTF-8 inside the quotes, so this also
        // checks that the name survives the form.
        file.setHeader(QNetworkRequest::ContentDispositionHeader,
            QStringLiteral("form-data; name=\"file\"; filename=\"猫.png\"").toUtf8());
        file.setHeader(QNetworkRequest::ContentTypeHeader, "image/png");
        file.setBody(picture);
        form->append(field);
        form->append(file);
        // post() cannot be used here, as it sets a JSON content type; Qt has to write the
        // multipart type itself, together with the boundary of this form.
        QNetworkReply* reply = finish(m_nam->post(
            request(QStringLiteral("/common/upload/uploadFile"), "demo-token-alice", {}), form));
        // The form must live as long as the upload reads from it. Handing it to the reply ties the
        // two together, so both are freed with the manager.
        form->setParent(reply);
        const QJsonObject envelope = QJsonDocument::fromJson(reply->readAll()).object();
        QCOMPARE(envelope.value(u"code").toInt(-1), 0);
        const QJsonObject stored = envelope.value(u"data").toObject();
        QCOMPARE(stored.value(u"type").toString(), QStringLiteral("image"));
        QCOMPARE(stored.value(u"fileName").toString(), QStringLiteral("猫.png"));
        QCOMPARE(stored.value(u"fileSize").toInt(), picture.size());
        const QString url = stored.value(u"content").toString();
        QVERIFY2(url.startsWith(m_demo->loopback().apiBase() + QStringLiteral("/uploads/")),
            qPrintable(url));

        const QJsonObject atBob = bobDesk.next(QStringLiteral("simple")).value(u"data").toObject();
        QCOMPARE(atBob.value(u"content").toString(), url);

        // The download carries no token, so a stored file must be served to a request without a
        // session.
        QNetworkRequest get(QUrl { url });
        get.setSslConfiguration(trusting(caFile));
        QNetworkReply* served = finish(m_nam->get(get));
        QCOMPARE(served->error(), QNetworkReply::NoError);
        QCOMPARE(served->header(QNetworkRequest::ContentTypeHeader).toString(),
            QStringLiteral("image/png"));
        QCOMPARE(served->readAll(), picture);

        // The random key finds the file; the name after it is only for the eye.
        QNetworkRequest unknown(QUrl(url + QStringLiteral("x")));
        unknown.setSslConfiguration(trusting(caFile));
        QCOMPARE(finish(m_nam->get(unknown))
                     ->attribute(QNetworkRequest::HttpStatusCodeAttribute)
                     .toInt(),
            200);
        // The other half of the rule: with the right name but an unknown key the file must not be
        // found.
        QNetworkRequest wrongKey(QUrl(m_demo->loopback().apiBase() + "/uploads/nokey/猫.png"));
        wrongKey.setSslConfiguration(trusting(caFile));
        QCOMPARE(finish(m_nam->get(wrongKey))
                     ->attribute(QNetworkRequest::HttpStatusCodeAttribute)
                     .toInt(),
            404);
    }

    // The music plane's pictures look like covers: one for each song, album, sheet and singer
    // and for each banner, in colour, and two songs' covers differ by their titles.
    void musicPicturesInColour()
    {
        const QString caFile = m_demo->loopback().caFile();
        // Any network or HTTP error becomes an empty array. A missing picture thus fails as a null
        // image in the loop, and the unknown song at the end can be checked with isEmpty().
        const auto picture = [&](const QString& name) {
            QNetworkRequest get(
                QUrl(m_demo->loopback().apiBase() + QStringLiteral("/music/cover/") + name));
            get.setSslConfiguration(trusting(caFile));
            QNetworkReply* reply = finish(m_nam->get(get));
            return reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
        };
        for (const QString& name : { QStringLiteral("song-1001.jpg"),
                 QStringLiteral("song-1002.jpg"), QStringLiteral("album-201.jpg"),
                 QStringLiteral("sheet-306.jpg"), QStringLiteral("singer-108.jpg"),
                 QStringLiteral("banner-1.jpg"), QStringLiteral("banner-3.jpg") }) {
            const QImage image = QImage::fromData(picture(name), "JPG");
            QVERIFY2(!image.isNull(), qPrintable(name));
            // Banners are 750 pixels wide, all other covers 300.
            QCOMPARE(image.width(), name.startsWith(u"banner") ? 750 : 300);
            // A grey picture scores about 0 in colourOf(), so a value above 80 needs real colour.
            QVERIFY2(colourOf(image) > 80, qPrintable(name));
        }
        // The same colour for one album's songs; the titles tell them apart.
        QVERIFY(
            picture(QStringLiteral("song-1001.jpg")) != picture(QStringLiteral("song-1002.jpg")));
        // A song that does not exist must give no picture, not a general one, or a wrong id would
        // go unnoticed.
        QVERIFY(picture(QStringLiteral("song-9999.jpg")).isEmpty());
    }

    // The news feeds' pictures look like a news site's: titled colour covers, a few different
    // ones in a feed, the same on the article pages; the shared news card's too.
    void newsPicturesInColour()
    {
        const QString caFile = m_demo->loopback().caFile();
        const QString base = m_demo->loopback().apiBase();
        const auto get = [&](const QString& path) {
            QNetworkRequest request(QUrl(base + path));
            request.setSslConfiguration(trusting(caFile));
            QNetworkReply* reply = finish(m_nam->get(request));
            return reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
        };
        // Captures the file name after the folder. The class takes letters, digits, underscore,
        // dot and hyphen, so the match ends at the quote that closes an address:
        // /demo/media/news.jpg followed by a quote gives news.jpg.
        static const QRegularExpression media(QStringLiteral("/demo/media/([\\w.-]+)"));
        const auto picturesIn = [](const QByteArray& text) {
            QStringList names;
            for (const auto& m : media.globalMatch(QString::fromUtf8(text))) {
                names << m.captured(1);
            }
            return names;
        };
        QStringList names = picturesIn(get(vt::test::DemoNews::feedPath(QStringLiteral("ithome"))));
        for (const int n : { 1, 2, 4 }) {
            const QStringList onPage
                = picturesIn(get(vt::test::DemoNews::articlePath(QStringLiteral("sspai"), n)));
            // An article page must show exactly one picture, the one coverName() gives for the
            // same feed and number.
            QCOMPARE(
                onPage, QStringList { vt::test::DemoNews::coverName(QStringLiteral("sspai"), n) });
            names << onPage;
        }
        names.removeDuplicates();
        // Duplicates are removed first, so this counts different covers. The shared card's picture
        // is added only afterwards and cannot help to reach three.
        QVERIFY2(names.size() >= 3, qPrintable(names.join(u' ')));
        names << QStringLiteral("news.jpg");
        // Holds the picture of the previous turn and starts out empty. Each picture is therefore
        // compared with the one just before it in the list, not with all the others.
        QByteArray first;
        for (const QString& name : names) {
            QVERIFY2(name.startsWith(u"news"), qPrintable(name));
            const QByteArray bytes = get(QStringLiteral("/demo/media/") + name);
            const QImage image = QImage::fromData(bytes, "JPG");
            QVERIFY2(!image.isNull(), qPrintable(name));
            QCOMPARE(image.size(), QSize(400, 300));
            QVERIFY2(colourOf(image) > 80, qPrintable(name));
            QVERIFY(bytes != first);
            first = bytes;
        }
    }

    // The QR channel: "codeLoginQr" with a top-level "qrurl", then "tokenLogin" once a phone
    // confirms, by the test's call and by the phone's own paths.
    void qrSignIn()
    {
        const QString caFile = m_demo->loopback().caFile();
        WsClient qr(caFile);
        // This socket is not bound to a user, since nobody is signed in yet; it is the one that
        // must receive "tokenLogin".
        qr.open(m_demo->loopback().wssUrl());
        qr.send({ { "type", "pong" }, { "isQrLogin", true } });
        const QString qrurl = qr.next(QStringLiteral("codeLoginQr")).value(u"qrurl").toString();
        QVERIFY2(
            qrurl.startsWith(m_demo->loopback().apiBase() + "/scan/qrLogin/"), qPrintable(qrurl));
        // The code is the last part of the address, and it is what confirmQr() and
        // pendingQrCodes() work with.
        const QString code = qrurl.section(u'/', -1);
        QCOMPARE(m_demo->pendingQrCodes(), QStringList { code });
        // Asking again shows the same code.
        qr.send({ { "type", "pong" }, { "isQrLogin", true } });
        // next() has moved past the first answer, so this reads the second one and really compares
        // two frames.
        QCOMPARE(qr.next(QStringLiteral("codeLoginQr")).value(u"qrurl").toString(), qrurl);

        // Each of the two failing calls has one wrong argument. The third call with the same code
        // must still succeed, so a failed attempt may not use the code up.
        QVERIFY(!m_demo->confirmQr(QStringLiteral("nocode"), QStringLiteral("bob")));
        QVERIFY(!m_demo->confirmQr(code, QStringLiteral("nobody")));
        QVERIFY(m_demo->confirmQr(code, QStringLiteral("bob")));
        const QJsonObject login = qr.next(QStringLiteral("tokenLogin")).value(u"data").toObject();
        QCOMPARE(login.value(u"userInfo").toObject().value(u"user_id").toString(), bob);
        const QString token = login.value(u"authToken").toString();
        QVERIFY(!token.isEmpty());
        QCOMPARE(
            post(QStringLiteral("/enterprise/im/getContacts"), {}, token).value(u"code").toInt(-1),
            0);
        QVERIFY(!m_demo->confirmQr(code, QStringLiteral("bob"))); // used up

        // A phone scans the next code and confirms it.
        WsClient second(caFile);
        // A new socket is needed for a new code, as the first one has been used.
        second.open(m_demo->loopback().wssUrl());
        second.send({ { "type", "pong" }, { "isQrLogin", true } });
        const QString path
            = QUrl(second.next(QStringLiteral("codeLoginQr")).value(u"qrurl").toString()).path();
        // Scanning only answers what the code is for and hands out a login token. The waiting
        // client is signed in by the second call, which sends that token back, so a scan alone
        // must not be taken as consent.
        const QJsonObject verdict = data(
            path, { { "realToken", path.section(u'/', -1) } }, QStringLiteral("demo-token-carol"));
        QCOMPARE(verdict.value(u"action").toString(), QStringLiteral("qrLogin"));
        const QJsonObject confirmed = post(QStringLiteral("/enterprise/im/tokenLogin"),
            { { "token", verdict.value(u"loginToken") } }, QStringLiteral("demo-token-carol"));
        QCOMPARE(confirmed.value(u"code").toInt(-1), 0);
        // The client is signed in as the owner of the phone's session, carol, although its own
        // socket never named a user.
        QCOMPARE(second.next(QStringLiteral("tokenLogin"))
                     .value(u"data")
                     .toObject()
                     .value(u"userInfo")
                     .toObject()
                     .value(u"user_id")
                     .toString(),
            carol);
        // The login token works once: the same call by the same user is now refused with 400.
        QCOMPARE(
            post(QStringLiteral("/enterprise/im/tokenLogin"),
                { { "token", verdict.value(u"loginToken") } }, QStringLiteral("demo-token-carol"))
                .value(u"code")
                .toInt(),
            400);
    }

    void friendRequestAppendsContacts()
    {
        const QString caFile = m_demo->loopback().caFile();
        WsClient aliceDesk(caFile), daveDesk(caFile);
        // Both sides are bound before the request is answered, because each of them is expected to
        // receive a push.
        bound(aliceDesk, alice, QStringLiteral("demo-token-alice"));
        bound(daveDesk, QStringLiteral("10004"), QStringLiteral("demo-token-dave"));

        const QJsonObject received = post(QStringLiteral("/enterprise/friend/index"),
            { { "page", 1 }, { "limit", 50 }, { "is_mine", 0 } },
            QStringLiteral("demo-token-alice"));
        // With "is_mine" 0 the list holds the requests alice has received. The seed has one, from
        // Dave, in status 2, which means that it still waits for an answer.
        QCOMPARE(received.value(u"count").toInt(), 1);
        const QJsonObject pending = received.value(u"data").toArray().at(0).toObject();
        QCOMPARE(pending.value(u"status").toInt(), 2);
        QCOMPARE(pending.value(u"create_user_info").toObject().value(u"user_id").toString(),
            QStringLiteral("10004"));

        // The id of the request is taken from the row that was just read, and status true accepts
        // it.
        QCOMPARE(post(QStringLiteral("/enterprise/friend/update"),
                     { { "friend_id", pending.value(u"friend_id") }, { "status", true } },
                     QStringLiteral("demo-token-alice"))
                     .value(u"code")
                     .toInt(-1),
            0);
        // Each side is sent the other as its new contact, so Dave gets alice's id and alice gets
        // Dave's.
        QCOMPARE(daveDesk.next(QStringLiteral("appendContact"))
                     .value(u"data")
                     .toObject()
                     .value(u"id")
                     .toString(),
            alice);
        QCOMPARE(aliceDesk.next(QStringLiteral("appendContact"))
                     .value(u"data")
                     .toObject()
                     .value(u"id")
                     .toString(),
            QStringLiteral("10004"));
        // Now they may write to each other.
        QCOMPARE(post(QStringLiteral("/enterprise/im/sendMessage"),
                     outgoing(alice, QStringLiteral("谢谢通过")), QStringLiteral("demo-token-dave"))
                     .value(u"code")
                     .toInt(-1),
            0);
    }

    // A script of the test answers its path; the other paths keep the demo's state.
    void scriptsWinOverState()
    {
        // The scripted reply is a success with an empty list, which the seed would not give for
        // alice, so the two sources can be told apart.
        m_demo->loopback().setReply(QStringLiteral("/enterprise/im/getContacts"),
            ScriptedReply::envelope(0, QJsonArray {}));
        QVERIFY(
            rows(QStringLiteral("/enterprise/im/getContacts"), {}, "demo-token-alice").isEmpty());
        QCOMPARE(
            rows(QStringLiteral("/enterprise/im/getFriendList"), {}, "demo-token-alice").size(), 2);
        // Removing the scripts brings the list back, which shows that the script only covered the
        // state and did not change it.
        m_demo->loopback().clearScripts();
        QVERIFY(
            !rows(QStringLiteral("/enterprise/im/getContacts"), {}, "demo-token-alice").isEmpty());
        // Paths the demo does not know keep the loopback defaults.
        QCOMPARE(post(QStringLiteral("/not/a/demo/path"), {}).value(u"code").toInt(-1), 0);
    }

    void seedFromFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("seed.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"users":[{"id":"7","account":"eve","password":"pw","token":"t7"}],
                       "config":{"sysInfo":{"runMode":1}}})");
        // Closing writes the buffered text to disk; the load below opens the file by its path and
        // would otherwise find it incomplete.
        file.close();
        QString error;
        // The backend is already running with the default seed. Loading another one replaces the
        // users and does not add to them, so the count goes to 1.
        QVERIFY(m_demo->loadSeedFile(path, &error));
        QCOMPARE(m_demo->store().users().size(), 1);
        QVERIFY(!signIn(QStringLiteral("eve"), QStringLiteral("pw")).isEmpty());
        QCOMPARE(data(QStringLiteral("/common/pub/getSystemInfo"), {}, {})
                     .value(u"sysInfo")
                     .toObject()
                     .value(u"runMode")
                     .toInt(),
            1);

        // Three kinds of bad input follow: JSON that is not an object, a user with nothing but an
        // id, and a file that does not exist.
        QVERIFY(!m_demo->loadSeed("[1, 2]", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!m_demo->loadSeed(R"({"users":[{"id":"8"}]})", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!m_demo->loadSeedFile(dir.filePath(QStringLiteral("missing.json")), &error));
        QCOMPARE(m_demo->store().users().size(), 1); // a bad seed changes nothing
    }

    // The program: seeded by default, signs a seed account in, confirms QR codes from stdin.
    void standaloneProgram()
    {
        QProcess program;
        // Port 0 lets the system pick a free one, so the test cannot collide with another server.
        // The address is then read from the program's output.
        program.start(QStringLiteral(VANTORELL_BACKEND_BIN), { QStringLiteral("--port"), "0" });
        QVERIFY(program.waitForStarted());
        // The long limit covers the program's start, in which it has to get its certificates ready
        // before it prints anything.
        QTRY_VERIFY_WITH_TIMEOUT(program.canReadLine(), 15000);
        // This has to match the line main() prints. The host ends at the first space, while the CA
        // path takes the rest of the line and may contain spaces.
        const QRegularExpressionMatch match
            = QRegularExpression(QStringLiteral("^vantorell-backend listening on (\\S+) ca=(.+)$"))
                  .match(QString::fromUtf8(program.readLine()).trimmed());
        QVERIFY(match.hasMatch());
        QTRY_VERIFY_WITH_TIMEOUT(program.canReadLine(), 5000);
        QVERIFY(program.readLine().contains("alice"));
        const QString host = match.captured(1);
        const QString caFile = match.captured(2);

        // request() is not used, since it points at the backend inside this process; the separate
        // program has its own address and its own CA.
        QNetworkRequest r(QUrl(QStringLiteral("https://%1/common/Pub/login").arg(host)));
        r.setSslConfiguration(trusting(caFile));
        r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        const QJsonObject login = QJsonDocument::fromJson(
            finish(m_nam->post(r, R"({"account":"bob","password":"bob-demo-2","code":""})"))
                ->readAll())
                                      .object();
        QCOMPARE(login.value(u"code").toInt(-1), 0);

        WsClient qr(caFile);
        qr.open(QStringLiteral("wss://%1/wss").arg(host));
        qr.send({ { "type", "pong" }, { "isQrLogin", true } });
        QVERIFY(!qr.next(QStringLiteral("codeLoginQr")).isEmpty());
        // Without a code the command takes the newest waiting one, which is the code this socket
        // has just been shown.
        program.write("confirm carol\n");
        QCOMPARE(qr.next(QStringLiteral("tokenLogin"))
                     .value(u"data")
                     .toObject()
                     .value(u"userInfo")
                     .toObject()
                     .value(u"account")
                     .toString(),
            QStringLiteral("carol"));
        // The answer line is read here before the next command is sent; left in the buffer, it
        // would be taken for the answer to that command.
        QTRY_VERIFY_WITH_TIMEOUT(program.canReadLine(), 5000);
        QCOMPARE(program.readLine().trimmed(), QByteArrayLiteral("confirmed"));

        // Seed users in a group's call: several join at once, one leaves.
        const auto command = [&program](const QByteArray& line) {
            program.write(line + '\n');
            // QTRY_VERIFY_WITH_TIMEOUT leaves its function with a plain return, which does not fit
            // a lambda that returns a value, so it gets a void lambda of its own. After a timeout
            // the test is marked as failed and readLine() gives an empty line.
            [&] { QTRY_VERIFY_WITH_TIMEOUT(program.canReadLine(), 5000); }();
            return program.readLine().trimmed();
        };
        // The last word is the group and all words between the command and it are users, so two
        // are joining here.
        QCOMPARE(command("groupcall bob carol group-1"), QByteArrayLiteral("joining 2"));
        QCOMPARE(command("groupcall dave group-1"), QByteArrayLiteral("dave is not in group-1"));
        QCOMPARE(command("groupleave bob"), QByteArrayLiteral("left"));
        // The second call finds bob gone, which shows that the first one really took him out of
        // the call.
        QCOMPARE(command("groupleave bob"), QByteArrayLiteral("not in a call"));

        // On Unix this sends SIGTERM, which the program turns into a normal end of its event loop.
        // Hence exit code 0 is expected, and the program gets to remove its temporary certificate
        // folder.
        program.terminate();
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitCode(), 0);
    }
};

VT_TEST_MAIN(TestDemoBackend)
#include "test_demo_backend.moc"
