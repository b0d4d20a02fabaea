/*
 * Checks the message sender from call to server: the sending tests build a SendEnv, send through
 * the demo backend and compare the returned SendResult, the stored rows and the recorded requests.
 * A send stores a "going" row, posts it and then settles the same row as "sent" or "failed", and
 * the client id ties row, request and server copy together. Tests that must act between storing
 * and answering hook messageStored, during which the server has not replied yet. The last tests
 * check the speaking rule, the call text and the text forms without a backend.
 */
#include "send_fixture.h"
#include "test_main.h"

#include "core/net/api_exception.h"
#include "core/util/json.h"
#include "data/model/contact.h"
#include "domain/chat/outgoing_payload.h"
#include "domain/chat/speak_rule.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace vt;
using vt::test::DemoMessage;
using vt::test::pumpUntil;
using vt::test::RecordedRequest;
using vt::test::ScriptedReply;
using vt::test::SendEnv;
using vt::test::zh;

namespace {

// The two roads a message can take: a JSON post, or one multipart upload. Counting requests on the
// road that should stay unused shows which one was chosen.
const QString kSendPath = QStringLiteral("/enterprise/im/sendMessage");
const QString kUploadPath = QStringLiteral("/common/upload/uploadFile");

// With no request on the path the result is an empty object, so a check fails on a missing value
// instead of reading the last element of an empty list.
QJsonObject lastBody(SendEnv& env, const QString& path = kSendPath)
{
    const QList<RecordedRequest> requests = env.demo.loopback().requestsTo(path);
    return requests.isEmpty() ? QJsonObject() : requests.last().json();
}

// An upload carries the message as JSON text in the part named "message". Text that does not parse
// gives an empty object.
QJsonObject uploadedMessage(const RecordedRequest& request)
{
    return QJsonDocument::fromJson(request.part(QStringLiteral("message")).data).object();
}

// The first argument, the local id, is left empty, so this message looks like one that came from
// elsewhere and has no row here.
Message storedMessage(const QString& conversation, const QString& from, const QString& msgId,
    const QString& type, const QString& content)
{
    return Message(std::nullopt, 77, msgId, std::nullopt, conversation, from,
        QStringLiteral("王博"), QString(), conversation, QString(), type, content, 1000, {}, {}, 0,
        1, 0, 0, QStringLiteral("sent"), {});
}

} // namespace

// Holds no state of its own: each sending test makes its SendEnv as a local, so server, database
// and clock last for one function or one data row. Only one SendEnv may live at a time, because
// its log catcher registers itself in a single static pointer.
class TestMessageSender : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Test mode sends Qt's standard folders to separate test locations, away from the user's own
    // data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // A text shows at once as "going" from the change stream, then settles as "sent" with the
    // server's ids; the preview moves to it and the unread count stays.
    void textGoesThenSettles()
    {
        SendEnv env;
        auto watch = env.messages().watchConversation(SendEnv::kBob, 50);
        // Keeps every result the watch delivers, not just the newest, and the lambdas below look
        // at the last one.
        QList<QList<Message>> seen;
        connect(watch.get(), &QueryWatch::resultReady, this, [&] { seen << watch->result(); });
        watch->start();
        // Waits for the first result before sending, so the watch is surely listening when the row
        // is stored.
        QVERIFY(pumpUntil([&] { return !seen.isEmpty(); }));

        // The bracketed code has to come out unchanged in the row, on the server and in the
        // preview.
        const QString text = QStringLiteral("今晚 [!1f600] 七点");
        // The server holds its answer until the "going" row has been seen.
        bool goingSeen = false;
        // The slot runs a nested event loop inside the server's signal: the watch can deliver
        // while the reply is still unsent. If the row does not show up in time, goingSeen stays
        // false and the check after the send fails.
        connect(&env.demo, &vt::test::DemoBackend::messageStored, this, [&](qint64) {
            goingSeen = pumpUntil([&] {
                return !seen.isEmpty()
                    && std::any_of(seen.last().cbegin(), seen.last().cend(), [&](const Message& m) {
                           return m.content() == text && m.status() == u"going";
                       });
            });
        });

        const SendResult r
            = vt::test::await(env.sender->sendText({}, text, env.bob, env.alice, std::nullopt, zh));
        QVERIFY(goingSeen);
        QVERIFY2(r.ok, qPrintable(r.toString()));
        QVERIFY(!r.error);
        QCOMPARE(r.message.status(), QStringLiteral("sent"));
        QVERIFY(r.message.localId());
        QVERIFY(r.message.serverId());
        QVERIFY(r.message.msgId() && !r.message.msgId()->isEmpty());
        QCOMPARE(r.message.isRead(), 1);
        // With a msg_id present, the text form shows that id; the last test covers a message
        // without one.
        QCOMPARE(r.toString(), QStringLiteral("SendResult(ok=true, %1)").arg(*r.message.msgId()));

        // The server got exactly this message, once.
        const DemoMessage& onServer = env.demo.store().messages().last();
        QCOMPARE(onServer.serverId, *r.message.serverId());
        QCOMPARE(onServer.clientId, *r.message.clientId());
        QCOMPARE(onServer.content, text);

        const QJsonObject body = lastBody(env);
        QCOMPARE(body.value(u"id").toString(), *r.message.clientId());
        QCOMPARE(body.value(u"status").toString(), QStringLiteral("going"));
        QCOMPARE(body.value(u"type").toString(), QStringLiteral("text"));
        QCOMPARE(body.value(u"is_group").toInteger(), 0);
        // The request says unread while the settled message above says read.
        QCOMPARE(body.value(u"is_read").toInteger(), 0);
        QCOMPARE(body.value(u"file_id").toInteger(), 0);
        QCOMPARE(body.value(u"file_cate").toInteger(), 0);
        QCOMPARE(body.value(u"fileName").toString(), QString());
        QCOMPARE(body.value(u"fileSize").toInteger(), 0);
        // Absent values travel in two ways: "extends" is present as null, while "at" and "pid" are
        // left out of the body altogether.
        QVERIFY(body.value(u"extends").isNull());
        QVERIFY(!body.contains(u"at"));
        QVERIFY(!body.contains(u"pid"));
        QCOMPARE(body.value(u"from_user").toString(), SendEnv::kAlice);
        QCOMPARE(body.value(u"toContactId").toString(), SendEnv::kBob);
        QCOMPARE(body.value(u"fromUser").toObject().value(u"id").toString(), SendEnv::kAlice);
        QCOMPARE(body.value(u"fromUser").toObject().value(u"account").toString(),
            QStringLiteral("alice"));
        // The manual clock does not move during this test, so the time can be compared exactly,
        // here and in the preview below.
        QCOMPARE(body.value(u"sendTime").toInteger(), env.clock->nowMs());

        // One row, settled, keeping its local id; the change stream saw "going" before "sent".
        const QList<Message> rows = env.rowsWithClientId(SendEnv::kBob, *r.message.clientId());
        QCOMPARE(rows.size(), 1);
        // The row is settled in place. A new row with a new local id would look like a second
        // message to a list that follows local ids.
        QCOMPARE(rows.first().localId(), r.message.localId());
        QCOMPARE(rows.first().status(), QStringLiteral("sent"));
        // The stream reports the settled row a little after the send returns, so this needs the
        // event loop again.
        QVERIFY(pumpUntil([&] {
            return std::any_of(seen.last().cbegin(), seen.last().cend(),
                [&](const Message& m) { return m.status() == u"sent" && m.content() == text; });
        }));

        const auto conversation
            = vt::test::await(ConversationDao(*env.db).findConversation(SendEnv::kBob));
        QVERIFY(conversation);
        QCOMPARE(conversation->lastContent(), text);
        QCOMPARE(conversation->lastType(), QStringLiteral("text"));
        QCOMPARE(conversation->lastSendTime(), env.clock->nowMs());
        // The fixture gives bob's conversation an unread count of 2, and sending must not clear or
        // raise it.
        QCOMPARE(conversation->unread(), 2);
        QVERIFY(env.log.has(QStringLiteral("[发送] 成功：text → 10002")));
    }

    // What each kind of message posts, checked where the server reads it.
    void payloads_data()
    {
        // The number picks a case in both switches of the test, the call to make and the checks to
        // run. A new row needs a case in each; without the first, the result stays at its default,
        // which is not ok, and the row fails.
        QTest::addColumn<int>("kind");
        QTest::newRow("mentions and a quote") << 0;
        QTest::newRow("quote of a message without msg_id") << 1;
        QTest::newRow("sticker without file id") << 2;
        QTest::newRow("sticker with file id") << 3;
        QTest::newRow("contact card") << 4;
        QTest::newRow("group-call record") << 5;
        QTest::newRow("media without a local path") << 6;
        QTest::newRow("shared news card") << 7;
    }
    void payloads()
    {
        QFETCH(int, kind);
        SendEnv env;
        // The tags and the line break test how a quote is shortened: the tags vanish and the break
        // becomes a space, so "<b>晚上</b>\n见" ends up as "晚上 见" after the name.
        const Message quoted = storedMessage(SendEnv::kBob, SendEnv::kBob,
            QStringLiteral("m-quoted"), QStringLiteral("text"), QStringLiteral("<b>晚上</b>\n见"));
        // Has no msg_id, so there is nothing for "pid" to point at.
        const Message noIdQuote(std::nullopt, std::nullopt, std::nullopt, std::nullopt,
            SendEnv::kBob, SendEnv::kBob, QStringLiteral("王博"), QString(), SendEnv::kBob,
            QString(), QStringLiteral("image"), QStringLiteral("https://x/y.png"), 1000, {}, {}, 0,
            1, 0, 0, QStringLiteral("sent"), {});

        SendResult r;
        switch (kind) {
        case 0:
            // The mentioned ids are passed apart from the text; the "@" in the text alone does not
            // make a mention.
            r = vt::test::await(env.sender->sendText({ QStringLiteral("10003") },
                QStringLiteral("@李卡洛 你看"), env.group, env.alice, quoted, zh));
            break;
        case 1:
            r = vt::test::await(env.sender->sendText(
                {}, QStringLiteral("好图"), env.bob, env.alice, noIdQuote, zh));
            break;
        case 2:
            r = vt::test::await(env.sender->sendSticker(
                env.bob, 0, env.alice, QStringLiteral("https://cdn/s.gif")));
            break;
        case 3:
            r = vt::test::await(env.sender->sendSticker(
                env.bob, 7, env.alice, QStringLiteral("https://cdn/s.gif")));
            break;
        case 4: {
            const Contact carol = Contact::fromServerJson(QJsonObject {
                { QStringLiteral("id"), QStringLiteral("10003") },
                { QStringLiteral("displayName"), QStringLiteral("李卡洛") },
                { QStringLiteral("avatar"), QStringLiteral("https://a/c.png") },
            });
            r = vt::test::await(env.sender->sendContactCard(
                ContactCard::fromContact(carol), env.bob, env.alice, zh));
            break;
        }
        case 5:
            r = vt::test::await(env.sender->sendGroupCallRecord(env.group, env.alice, 3, 65, zh));
            break;
        case 6: {
            PickedMedia media;
            media.kind = MediaKind::image;
            // Once the scheme is cut off nothing remains, so there is no file to upload although
            // the kind is image.
            media.path = QStringLiteral("file://"); // no local path left
            media.fileName = QStringLiteral("a.png");
            media.fileSize = 10;
            r = vt::test::await(env.sender->sendMedia(env.bob, env.alice, media));
            break;
        }
        case 7: {
            // A type local to this test, with just a content and a toExt method: sendNewsCard
            // accepts it, so these two are what it asks of a card.
            struct Card {
                QString content(const MessageSender::Translate&) const
                {
                    return QStringLiteral("[资讯] 标题");
                }
                QJsonObject toExt() const
                {
                    return { { QStringLiteral("id"), QStringLiteral("n1") } };
                }
            };
            r = vt::test::await(env.sender->sendNewsCard(Card {}, env.bob, env.alice, zh));
            break;
        }
        }
        QVERIFY2(r.ok, qPrintable(r.toString()));
        // Holds for every row, the media one included: none of these kinds may open an upload.
        QCOMPARE(env.demo.loopback().requestsTo(kUploadPath).size(), 0);
        const QJsonObject body = lastBody(env);
        const QJsonValue ext = body.value(u"extends");

        switch (kind) {
        case 0: {
            QCOMPARE(body.value(u"at").toArray(), QJsonArray { QStringLiteral("10003") });
            QCOMPARE(body.value(u"pid").toString(), QStringLiteral("m-quoted"));
            QCOMPARE(body.value(u"is_group").toInteger(), 1);
            QCOMPARE(body.value(u"toContactId").toString(), SendEnv::kGroup);
            const QJsonObject quote {
                { QStringLiteral("msg_id"), QStringLiteral("m-quoted") },
                { QStringLiteral("content"), QStringLiteral("王博：晚上 见") },
                { QStringLiteral("user_id"), SendEnv::kBob },
                { QStringLiteral("realname"), QStringLiteral("王博") },
            };
            QCOMPARE(ext.toObject(), quote);
            // The mentions must reach the returned message as well as the request, since that
            // message is what the caller shows.
            QCOMPARE(r.message.at(), QStringList { QStringLiteral("10003") });
            break;
        }
        case 1:
            // Without a msg_id the reply link is dropped, but the quote itself still goes, with
            // the msg_id key present and null.
            QVERIFY(!body.contains(u"pid"));
            QVERIFY(ext.toObject().contains(u"msg_id"));
            QVERIFY(ext.toObject().value(u"msg_id").isNull());
            // A quoted picture is shown by its translated label in brackets and not by its
            // address.
            QCOMPARE(ext.toObject().value(u"content").toString(), QStringLiteral("王博：[图片]"));
            break;
        case 2:
            QCOMPARE(body.value(u"type").toString(), QStringLiteral("emoji"));
            QCOMPARE(body.value(u"content").toString(), QStringLiteral("https://cdn/s.gif"));
            QCOMPARE(body.value(u"file_id").toInteger(), 0);
            QVERIFY(ext.isNull());
            break;
        case 3:
            // The same sticker call as the row before, with 7 instead of 0: the file id moves into
            // the body and "extends" stays null.
            QCOMPARE(body.value(u"file_id").toInteger(), 7);
            QVERIFY(ext.isNull());
            break;
        case 4:
            QCOMPARE(body.value(u"type").toString(), QStringLiteral("contact"));
            // The label comes from the translation table and the name from the card; the details
            // needed to open the contact travel in "extends".
            QCOMPARE(body.value(u"content").toString(), QStringLiteral("[个人名片] 李卡洛"));
            QCOMPARE(ext.toObject(),
                (QJsonObject {
                    { QStringLiteral("avatar"), QStringLiteral("https://a/c.png") },
                    { QStringLiteral("displayName"), QStringLiteral("李卡洛") },
                    { QStringLiteral("id"), QStringLiteral("10003") },
                }));
            break;
        case 5:
            QCOMPARE(body.value(u"type").toString(), QStringLiteral("webrtc"));
            // 65 seconds appear twice: as 01:05 in the text and as the plain number 65 in
            // callTime, so the text need not be parsed.
            QCOMPARE(body.value(u"content").toString(), QStringLiteral("通话时长 01:05"));
            QCOMPARE(body.value(u"is_group").toInteger(), 1);
            QCOMPARE(ext.toObject(),
                (QJsonObject {
                    { QStringLiteral("type"), 0 },
                    { QStringLiteral("group_call"), 1 },
                    { QStringLiteral("callTime"), 65 },
                    { QStringLiteral("participants"), 3 },
                }));
            break;
        case 6:
            // No file to carry: the plain road, with the file fields from the message.
            QCOMPARE(body.value(u"type").toString(), QStringLiteral("image"));
            QCOMPARE(body.value(u"fileName").toString(), QStringLiteral("a.png"));
            QCOMPARE(body.value(u"fileSize").toInteger(), 10);
            QVERIFY(ext.isNull());
            break;
        case 7:
            QCOMPARE(body.value(u"type").toString(), QStringLiteral("news"));
            QCOMPARE(body.value(u"content").toString(), QStringLiteral("[资讯] 标题"));
            QCOMPARE(ext.toObject().value(u"id").toString(), QStringLiteral("n1"));
            break;
        }
    }

    // Each picked kind goes as one multipart upload: the message and the file under its
    // original name; the row settles with the server's copy.
    void mediaUploads_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("fileUrl");
        // The names hold a space, brackets and Chinese characters, which must survive the
        // multipart header unchanged.
        QTest::newRow("image") << int(MediaKind::image) << QStringLiteral("假期 1.jpg") << false;
        QTest::newRow("video") << int(MediaKind::video) << QStringLiteral("clip.mp4") << false;
        QTest::newRow("file") << int(MediaKind::file) << QStringLiteral("报告(终).pdf") << false;
        QTest::newRow("voice, file:// path")
            << int(MediaKind::voice) << QStringLiteral("voice.m4a") << true;
    }
    void mediaUploads()
    {
        QFETCH(int, kind);
        QFETCH(QString, fileName);
        QFETCH(bool, fileUrl);
        SendEnv env;
        // The content includes the file name, so each row uploads different bytes and a mix-up
        // would show.
        const QByteArray bytes = QByteArrayLiteral("BYTES-OF-") + fileName.toUtf8();
        // The staged copy has a name of its own; the original name is what the server sees.
        const QString staged = env.writeFile(QStringLiteral("staged-1.bin"), bytes);

        PickedMedia media;
        media.kind = MediaKind(kind);
        // The two forms of path are told apart further down: the message sent keeps the path as
        // picked, prefix included, while the stored localPath is the bare one.
        media.path = fileUrl ? QStringLiteral("file://") + staged : staged;
        media.fileName = fileName;
        media.fileSize = bytes.size();
        // Duration and size are set for every kind, also where they mean nothing, so the checks on
        // "extends" prove that only the fitting fields are sent: five for video, the duration for
        // voice, none for image and file.
        media.duration = 12;
        media.width = 1280;
        media.height = 720;

        const SendResult r = vt::test::await(env.sender->sendMedia(env.bob, env.alice, media));
        QVERIFY2(r.ok, qPrintable(r.toString()));
        // The upload both stores the file and sends the message; a post on the plain road as well
        // would deliver it twice.
        QCOMPARE(env.demo.loopback().requestsTo(kSendPath).size(), 0);
        const QList<RecordedRequest> uploads = env.demo.loopback().requestsTo(kUploadPath);
        QCOMPARE(uploads.size(), 1);
        const RecordedRequest& up = uploads.first();
        QCOMPARE(up.parts().size(), 2);
        QCOMPARE(up.part(QStringLiteral("file")).fileName, fileName);
        QCOMPARE(up.part(QStringLiteral("file")).data, bytes);

        const QJsonObject message = uploadedMessage(up);
        QCOMPARE(message.value(u"type").toString(), messageTypeOf(media.kind));
        QCOMPARE(message.value(u"content").toString(), media.path);
        QCOMPARE(message.value(u"fileName").toString(), fileName);
        QCOMPARE(message.value(u"fileSize").toInteger(), bytes.size());
        QCOMPARE(message.value(u"id").toString(), *r.message.clientId());
        const QJsonValue ext = message.value(u"extends");
        switch (media.kind) {
        case MediaKind::video: {
            const QJsonObject e = ext.toObject();
            QCOMPARE(e.value(u"duration").toInteger(), 12);
            QCOMPARE(e.value(u"width").toDouble(), 1280.0);
            QCOMPARE(e.value(u"height").toDouble(), 720.0);
            QCOMPARE(e.value(u"fixMode").toInteger(), 2);
            QCOMPARE(e.value(u"poster").toString(), QString());
            // Catches extra fields, which the checks by name would not notice.
            QCOMPARE(e.size(), 5);
            break;
        }
        case MediaKind::voice:
            QCOMPARE(ext.toObject(), (QJsonObject { { QStringLiteral("duration"), 12 } }));
            break;
        case MediaKind::image:
        case MediaKind::file:
            QVERIFY(ext.isNull());
            break;
        }

        // The row holds the server's copy (its file address) and still knows the local file.
        const QList<Message> rows = env.rowsWithClientId(SendEnv::kBob, *r.message.clientId());
        QCOMPARE(rows.size(), 1);
        const Message& row = rows.first();
        QCOMPARE(row.status(), QStringLiteral("sent"));
        QCOMPARE(row.serverId(), r.message.serverId());
        // The content was the local path when the row was stored and is the server's address once
        // it settles, so the local path has to be kept in the extra data.
        QVERIFY(row.content().startsWith(u"https://"));
        QCOMPARE(row.extra().value(u"localPath").toString(), staged);
        QCOMPARE(row.extra().value(u"fileName").toString(), fileName);
        QCOMPARE(env.demo.store().messages().last().fileName, fileName);
    }

    // With the backend gone the row turns "failed"; a resend once it is back makes it "sent",
    // and the server holds one copy.
    void failedThenResent()
    {
        SendEnv env;
        // The client's address was fixed when the environment was made, so the server has to come
        // back on the same port to be found.
        const quint16 port = env.demo.loopback().port();
        // The seed may already hold messages, so the test compares against this count instead of a
        // fixed number.
        const int before = int(env.demo.store().messages().size());
        env.demo.loopback().stop();

        const QString text = QStringLiteral("在吗");
        // The client pauses before it retries, measured on the manual clock. A plain await would
        // not move that clock and the pause would not end.
        const SendResult failed = env.runWithClock(
            env.sender->sendText({}, text, env.bob, env.alice, std::nullopt, zh));
        QVERIFY(!failed.ok);
        QVERIFY(failed.error && !failed.error->isEmpty());
        QCOMPARE(failed.message.status(), QStringLiteral("failed"));
        QVERIFY(failed.message.localId());
        QVERIFY(env.log.has(QStringLiteral("[发送] 失败：") + *failed.error));
        const QString clientId = *failed.message.clientId();
        QList<Message> rows = env.rowsWithClientId(SendEnv::kBob, clientId);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().status(), QStringLiteral("failed"));

        QVERIFY(env.demo.loopback().start(port));
        // Passes the row as read from the database, whose local id resend needs to find and settle
        // it.
        const SendResult again = vt::test::await(env.sender->resend(0, env.alice, rows.first()));
        QVERIFY2(again.ok, qPrintable(again.toString()));
        QCOMPARE(again.message.status(), QStringLiteral("sent"));
        QCOMPARE(again.message.localId(), failed.message.localId());
        QCOMPARE(again.message.clientId(), clientId);
        // A resend keeps the identity of the first try: the same client id and the first send
        // time, although the clock has moved on since. That is what keeps it one message on the
        // server and in its place in the chat.
        QCOMPARE(lastBody(env).value(u"id").toString(), clientId);
        QCOMPARE(lastBody(env).value(u"sendTime").toInteger(), failed.message.sendTime());

        rows = env.rowsWithClientId(SendEnv::kBob, clientId);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().status(), QStringLiteral("sent"));
        const auto& onServer = env.demo.store().messages();
        QCOMPARE(int(onServer.size()), before + 1);
        QCOMPARE(std::count_if(onServer.cbegin(), onServer.cend(),
                     [&](const DemoMessage& m) { return m.clientId == clientId; }),
            1);
    }

    // Two resends of one failed row started together (a double tap on its mark) post it
    // once: the second finds the row no longer failed and is refused.
    void doubleResendPostsOnce()
    {
        SendEnv env;
        const quint16 port = env.demo.loopback().port();
        env.demo.loopback().stop();
        const SendResult failed = env.runWithClock(
            env.sender->sendText({}, QStringLiteral("在吗"), env.bob, env.alice, std::nullopt, zh));
        QVERIFY(!failed.ok);
        const QList<Message> rows = env.rowsWithClientId(SendEnv::kBob, *failed.message.clientId());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().status(), QStringLiteral("failed"));
        QVERIFY(env.demo.loopback().start(port));
        // Taken after the restart and before the resends, so the difference at the end counts the
        // resends alone.
        const int posts = int(env.demo.loopback().requestsTo(kSendPath).size());

        // Both hold the same "failed" copy; neither is awaited before the other starts.
        QCoro::Task<SendResult> first = env.sender->resend(0, env.alice, rows.first());
        QCoro::Task<SendResult> second = env.sender->resend(0, env.alice, rows.first());
        const SendResult a = vt::test::await(std::move(first));
        const SendResult b = vt::test::await(std::move(second));

        // Which of the two wins is left open; what matters is that exactly one does.
        QCOMPARE(int(a.ok) + int(b.ok), 1);
        const SendResult& refused = a.ok ? b : a;
        // Both calls were given a copy that says "failed", so the refusal can only come from
        // looking at the stored row. A check on the passed copy alone would let both through.
        QCOMPARE(refused.error, std::optional<QString>(MessageSender::kNotResendableError));
        QCOMPARE(int(env.demo.loopback().requestsTo(kSendPath).size()), posts + 1);
        const QList<Message> after
            = env.rowsWithClientId(SendEnv::kBob, *failed.message.clientId());
        QCOMPARE(after.size(), 1);
        QCOMPARE(after.first().status(), QStringLiteral("sent"));
    }

    // Refusals by the server: business code 401 deletes the row, every other failure leaves
    // it "failed". Outside text in ids never reaches SQL as code.
    void refusals_data()
    {
        QTest::addColumn<QString>("conversation");
        // Positive codes other than 500 are business codes inside a normal answer; 500 is sent as
        // the HTTP status.
        QTest::addColumn<int>("code"); // -2: no script, the demo answers
        QTest::addColumn<bool>("kept");
        QTest::newRow("code 401 deletes") << SendEnv::kBob << 401 << false;
        QTest::newRow("code 400 fails") << SendEnv::kBob << 400 << true;
        QTest::newRow("code 403 fails") << SendEnv::kBob << 403 << true;
        QTest::newRow("HTTP 500 fails") << SendEnv::kBob << 500 << true;
        QTest::newRow("quote marks in the id")
            << QStringLiteral("x'); DROP TABLE db_messages;--") << -2 << true;
    }
    void refusals()
    {
        QFETCH(QString, conversation);
        QFETCH(int, code);
        QFETCH(bool, kept);
        SendEnv env;
        if (code == 500) {
            // The envelope itself reports success, so the failure can come only from the HTTP
            // status.
            ScriptedReply reply = ScriptedReply::envelope(0);
            reply.status = 500;
            env.demo.loopback().queueReply(kSendPath, reply);
        } else if (code > 0) {
            env.demo.loopback().queueReply(
                kSendPath, ScriptedReply::envelope(code, {}, QStringLiteral("不能发送")));
        }
        // Any id other than bob's gets a conversation built on the spot, which is not stored in
        // the database.
        Conversation target = conversation == SendEnv::kBob
            ? env.bob
            : Conversation(conversation, QString(), QString(), QString(), 0, QStringLiteral("text"),
                0, 0, 0, 0, 1, 0, 0, 0, QString(), QJsonObject());

        const SendResult r = vt::test::await(
            env.sender->sendText({}, QStringLiteral("你好"), target, env.alice, std::nullopt, zh));
        QVERIFY(!r.ok);
        // Holds for code 401 too: the returned message says "failed" even though its row has been
        // deleted, so a caller cannot conclude from the result that the row exists.
        QCOMPARE(r.message.status(), QStringLiteral("failed"));
        QVERIFY(r.error);
        // Only a business refusal carries the scripted text to the caller; for the other failures
        // just the presence of an error is checked.
        if (code > 0 && code != 500) {
            QCOMPARE(*r.error, QStringLiteral("不能发送"));
        }
        const QList<Message> rows = env.rowsWithClientId(conversation, *r.message.clientId());
        QCOMPARE(rows.size(), kept ? 1 : 0);
        if (kept) {
            QCOMPARE(rows.first().status(), QStringLiteral("failed"));
        }
        // The table is whole: the other conversation is still readable.
        QCOMPARE(env.rows(SendEnv::kBob).size(), kept && conversation == SendEnv::kBob ? 1 : 0);
    }

    // A file that cannot be read is no REST error, yet the row must not stay "going".
    void unreadableFileFails()
    {
        SendEnv env;
        PickedMedia media;
        media.kind = MediaKind::image;
        // The folder exists but the file does not, so the send fails on opening it, after the row
        // was stored and before a request goes out.
        media.path = env.dir.path() + QStringLiteral("/gone.jpg");
        media.fileName = QStringLiteral("gone.jpg");
        const SendResult r = vt::test::await(env.sender->sendMedia(env.bob, env.alice, media));
        QVERIFY(!r.ok);
        QVERIFY(r.error);
        const QList<Message> rows = env.rowsWithClientId(SendEnv::kBob, *r.message.clientId());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().status(), QStringLiteral("failed"));
        QCOMPARE(env.demo.loopback().requestsTo(kUploadPath).size(), 0);
    }

    void resendWithoutLocalRowIsRefused()
    {
        SendEnv env;
        // Has no local id, so there is no row to claim or settle, and resend must refuse before it
        // contacts the server.
        const Message loose = storedMessage(
            SendEnv::kBob, SendEnv::kAlice, QString(), QStringLiteral("text"), QStringLiteral("x"));
        const SendResult r = vt::test::await(env.sender->resend(0, env.alice, loose));
        QVERIFY(!r.ok);
        QCOMPARE(r.error, std::optional<QString>(MessageSender::kNotStoredError));
        QCOMPARE(env.demo.loopback().requestsTo(kSendPath).size(), 0);
    }

    // The websocket copy of my own message lands before the REST answer: one bubble remains,
    // settled, with the local id the chat already shows.
    void echoBeforeReply_data()
    {
        QTest::addColumn<bool>("image");
        QTest::newRow("text") << false;
        QTest::newRow("image") << true;
    }
    void echoBeforeReply()
    {
        QFETCH(bool, image);
        SendEnv env;
        // Stored the way the chat sync stores incoming messages, while the server holds its
        // answer to the sender.
        int rowsBeforeReply = 0;
        // Runs between storing and answering, as the test above does with its stream. It finds the
        // message by server id, turns it into the JSON alice would receive and stores that, so the
        // echo is in the table before the sender learns its server id.
        connect(&env.demo, &vt::test::DemoBackend::messageStored, this, [&](qint64 serverId) {
            const auto& all = env.demo.store().messages();
            const auto it = std::find_if(all.cbegin(), all.cend(),
                [&](const DemoMessage& m) { return m.serverId == serverId; });
            const QJsonObject json = env.demo.store().messageJson(*it, SendEnv::kAlice);
            QList<Message> echo;
            echo << Message::fromServerJson(
                json, Message::conversationIdFor(json, SendEnv::kAlice));
            vt::test::await(env.messages().upsertMessages(echo));
            rowsBeforeReply = int(env.rows(SendEnv::kBob).size());
        });

        SendResult r;
        if (image) {
            const QString staged = env.writeFile(QStringLiteral("p.jpg"), "JPEG");
            // The size 4 is the length of the bytes written above.
            PickedMedia media { staged, QStringLiteral("p.jpg"), 4, MediaKind::image, 0, 0, 0 };
            r = vt::test::await(env.sender->sendMedia(env.bob, env.alice, media));
        } else {
            r = vt::test::await(env.sender->sendText(
                {}, QStringLiteral("回声"), env.bob, env.alice, std::nullopt, zh));
        }
        QVERIFY2(r.ok, qPrintable(r.toString()));
        // For text the number is left open, since the echo may already have merged with the
        // bubble. What counts is that the slot ran and at least one row was there.
        QVERIFY(rowsBeforeReply >= 1);
        if (image) {
            QCOMPARE(rowsBeforeReply, 2); // the echo could not be matched to the bubble
        }
        const QList<Message> rows = env.rows(SendEnv::kBob);
        // Whatever stood there before the reply, settling has to leave one row. For the image this
        // means that the separate echo row is merged away.
        QCOMPARE(rows.size(), 1);
        const Message& row = rows.first();
        // The survivor must be the bubble and not the echo: a chat on screen that follows local
        // ids would otherwise see its message vanish and another appear.
        QCOMPARE(row.localId(), r.message.localId());
        QCOMPARE(row.status(), QStringLiteral("sent"));
        QCOMPARE(row.serverId(), r.message.serverId());
        QCOMPARE(row.msgId(), r.message.msgId());
        QCOMPARE(row.clientId(), r.message.clientId());
        QCOMPARE(row.isRead(), 1);
    }

    // Rows left "going" by an earlier run turn "failed" when the sender starts; others stay.
    void startupFailsInterruptedSends()
    {
        SendEnv env;
        MessageDao dao = env.messages();
        // Each row gets a client id of its own, so the three cannot be taken for copies of one
        // message.
        const auto make = [&](const QString& status, const QString& content) {
            return Message(std::nullopt, std::nullopt, std::nullopt, uuidV4(), SendEnv::kBob,
                SendEnv::kAlice, QString(), QString(), SendEnv::kBob, QString(),
                QStringLiteral("text"), content, 1000, {}, {}, 0, 1, 0, 0, status, {});
        };
        // The sender inside the environment was created before these rows, so its start-up pass
        // has not touched them; they look like the remains of a run that ended mid-send.
        const qint64 a = vt::test::await(dao.insertOptimistic(make(QStringLiteral("going"), "a")));
        const qint64 b = vt::test::await(dao.insertOptimistic(make(QStringLiteral("going"), "b")));
        const qint64 c = vt::test::await(dao.insertOptimistic(make(QStringLiteral("sent"), "c")));

        // The next run: a new sender on the same file.
        MessageSender next(*env.db, env.c.get<ChatApi>(), *env.clock);
        // Its own start already did the work.
        QCOMPARE(vt::test::await(next.failInterrupted()), 0);
        // Statuses are looked up by local id, because the three rows share one send time and their
        // order says nothing.
        QHash<qint64, QString> status;
        for (const Message& m : env.rows(SendEnv::kBob)) {
            status.insert(*m.localId(), m.status());
        }
        QCOMPARE(status.value(a), QStringLiteral("failed"));
        QCOMPARE(status.value(b), QStringLiteral("failed"));
        QCOMPARE(status.value(c), QStringLiteral("sent"));
    }

    void canSpeakRule_data()
    {
        // The rows spell out the rule. Outside groups, or without a usable setting, speaking is
        // allowed. In a group, nospeak 1 stops members (role 3) but not managers or an unknown
        // role, 2 stops managers yet lets the owner (role 1) through, and 3 stops the owner as
        // well. A number given as text, "2", counts like the number.
        QTest::addColumn<qint64>("isGroup");
        QTest::addColumn<QJsonValue>("setting");
        QTest::addColumn<qint64>("role");
        QTest::addColumn<bool>("expected");
        const auto nospeak = [](QJsonValue v) {
            return QJsonValue(QJsonObject { { QStringLiteral("nospeak"), v } });
        };
        QTest::newRow("one-to-one, nospeak 2") << qint64(0) << nospeak(2) << qint64(3) << true;
        QTest::newRow("no setting") << qint64(1) << QJsonValue() << qint64(3) << true;
        QTest::newRow("setting not a map") << qint64(1) << QJsonValue(2) << qint64(3) << true;
        QTest::newRow("nospeak 0 member") << qint64(1) << nospeak(0) << qint64(3) << true;
        QTest::newRow("nospeak 1 manager") << qint64(1) << nospeak(1) << qint64(2) << true;
        QTest::newRow("nospeak 1 member") << qint64(1) << nospeak(1) << qint64(3) << false;
        QTest::newRow("nospeak 1 unknown role") << qint64(1) << nospeak(1) << qint64(0) << true;
        QTest::newRow("nospeak \"2\" owner") << qint64(1) << nospeak("2") << qint64(1) << true;
        QTest::newRow("nospeak 2 manager") << qint64(1) << nospeak(2) << qint64(2) << false;
        QTest::newRow("nospeak 3 owner") << qint64(1) << nospeak(3) << qint64(1) << false;
    }
    void canSpeakRule()
    {
        QFETCH(qint64, isGroup);
        QFETCH(QJsonValue, setting);
        QFETCH(qint64, role);
        QFETCH(bool, expected);
        QJsonObject extra;
        // A null setting is left out, so the "no setting" row tests a missing key and not a key
        // holding null.
        if (!setting.isNull()) {
            extra.insert(QStringLiteral("setting"), setting);
        }
        const Conversation c(QStringLiteral("g"), QString(), QString(), QString(), 0,
            QStringLiteral("text"), isGroup, 0, 0, 0, 1, role, 0, 0, QString(), extra);
        QCOMPARE(canSpeak(c), expected);
    }

    void callRecordText_data()
    {
        // Minutes do not roll over into hours, so 3600 seconds give 60:00. Only the first {time}
        // is replaced, a label without one gets the time added after a space, and a negative
        // duration counts as zero.
        QTest::addColumn<QString>("label");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("placeholder")
            << QStringLiteral("通话时长 {time}") << qint64(65) << QStringLiteral("通话时长 01:05");
        QTest::newRow("first placeholder only")
            << QStringLiteral("{time}/{time}") << qint64(3600) << QStringLiteral("60:00/{time}");
        QTest::newRow("no placeholder")
            << QStringLiteral("Call") << qint64(9) << QStringLiteral("Call 00:09");
        QTest::newRow("negative") << QStringLiteral("{time}") << qint64(-5)
                                  << QStringLiteral("00:00");
    }
    void callRecordText()
    {
        QFETCH(QString, label);
        QFETCH(qint64, seconds);
        QFETCH(QString, expected);
        // The translator ignores the key it is asked for and returns the row's label, so the
        // result depends only on the label and the seconds.
        QCOMPARE(
            outgoing::callRecordText([&](const QString&) { return label; }, seconds), expected);
    }

    void textForms()
    {
        const ContactCard card { QStringLiteral("7"), QStringLiteral("Dave"), QString() };
        QCOMPARE(card.toString(), QStringLiteral("ContactCard(7, Dave)"));
        SendResult r;
        // This message has no msg_id, so the text form falls back to the number given to copyWith.
        // A fresh result also counts as not ok until a send says otherwise.
        r.message = Message().copyWith(42);
        QCOMPARE(r.toString(), QStringLiteral("SendResult(ok=false, 42)"));
    }
};

VT_TEST_MAIN(TestMessageSender)
#include "test_message_sender.moc"
