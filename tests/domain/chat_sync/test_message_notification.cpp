/*
 * Checks how a chat message turns into a notification's conversation, title and body, and whether
 * its arrival leads to a sound or a notification. The helpers build messages and conversations,
 * and the translator echoes keys, so expected texts hold key names instead of real translations.
 * The cases climb from the body text alone, through stored messages and push data, to the
 * notifier, which runs against a recording presenter and a counting alerter. Every fixture is
 * local to its test slot, so the slots share no mutable state and can run in any order.
 */
#include "await.h"
#include "core/audio/message_alerter.h"
#include "core/i18n/app_i18n.h"
#include "core/platform/app_foreground.h"
#include "core/util/json.h"
#include "domain/chat_sync/message_notification.h"
#include "domain/chat_sync/message_notifier.h"
#include "hostile_name.h"
#include "recording_presenter.h"
#include "test_main.h"

#include <QSignalSpy>
#include <QTest>

using namespace vt;

namespace {

// Keys stand for their texts.
const ConversationRules::Translate t = [](const QString& key) { return key; };
// The viewer's own user id. Senders in the tests use another id, mostly 10002, except where a
// message of my own must produce nothing.
const QString me = QStringLiteral("10001");

// Goes through the server JSON parser instead of filling a Message by hand, so the tests also
// depend on the field names the parser reads. The defaults give a one-to-one message in
// conversation 10002. An empty fromName stands for a sender without a display name.
Message message(const QString& type, const QString& content, const QString& fromId,
    const QString& fromName, int isGroup = 0, const QJsonObject& ext = {},
    const QString& conversation = QStringLiteral("10002"))
{
    QJsonObject json {
        { QStringLiteral("id"), 7 },
        { QStringLiteral("msg_id"), QStringLiteral("m-7") },
        { QStringLiteral("fromUser"),
            QJsonObject {
                { QStringLiteral("id"), fromId }, { QStringLiteral("displayName"), fromName } } },
        { QStringLiteral("type"), type },
        { QStringLiteral("content"), content },
        { QStringLiteral("is_group"), isGroup },
    };
    // An empty ext leaves the key out altogether, so a caller passing {} tests a message that has
    // no "extends" field, not one with an empty object.
    if (!ext.isEmpty()) {
        json.insert(QStringLiteral("extends"), ext);
    }
    return Message::fromServerJson(json, conversation);
}

// Only the id, the name and isNotice matter here; the rest is filler. The constructor takes its
// arguments by position, and isNotice is the eleventh, so a new field before it would shift the
// value without a compile error if the types still convert. 1 lets the conversation notify, 0
// mutes it.
Conversation conversation(const QString& id, const QString& name, qint64 isNotice = 1)
{
    return Conversation(
        id, name, {}, {}, 0, QStringLiteral("text"), 0, 0, 0, 0, isNotice, 0, 0, 0, {}, {});
}

// Stands in for real playback: it counts requests and ignores both flags, so the tests see whether
// a sound was asked for, not which one.
class TallyAlerter final : public MessageAlerter {
public:
    int alerts = 0;
    QCoro::Task<> alert(bool, bool) override
    {
        ++alerts;
        // Makes the function a coroutine, which is how it can return a QCoro::Task<> without
        // building one; the task finishes without waiting on anything.
        co_return;
    }
    void dispose() override { }
    [[nodiscard]] bool isPlaying() const override { return false; }
};

} // namespace

class TestMessageNotification : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs this with body() by the _data suffix and runs body() once per row. Each row
    // must stream its values in column order, and the column names and types must match the QFETCH
    // lines.
    void body_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("isGroup");
        QTest::addColumn<QJsonObject>("ext");
        QTest::addColumn<QString>("expected");
        const QJsonObject video { { QStringLiteral("type"), 1 } };
        const QJsonObject voice { { QStringLiteral("type"), 0 } };
        QTest::newRow("one-to-one text") << "text"
                                         << "晚上见" << 0 << QJsonObject() << "晚上见";
        // Same text as the row above, but a group message puts the sender's name in front: "晚上见"
        // becomes "Bob: 晚上见".
        QTest::newRow("group text") << "text"
                                    << "晚上见" << 1 << QJsonObject() << "Bob: 晚上见";
        // The hex digits in the token are a code point: [!1f44d] becomes U+1F44D, and the text
        // after it is kept.
        QTest::newRow("emoji token")
            << "text"
            << "[!1f44d] 好" << 0 << QJsonObject() << QStringLiteral("\U0001F44D 好");
        // The kind of call comes from "type" in ext, 1 for video and 0 for voice. The content
        // "00:12" does not reach the body.
        QTest::newRow("group video call") << "webrtc"
                                          << "00:12" << 1 << video << "Bob: [common.videoCalling]";
        QTest::newRow("voice call") << "webrtc"
                                    << "00:12" << 0 << voice << "[common.voiceCalling]";
        QTest::newRow("call without type") << "webrtc"
                                           << "00:12" << 0 << QJsonObject() << "[common.webrtc]";
        // Empty text still needs a body, so it falls back to the text for unsupported messages.
        QTest::newRow("empty text") << "text"
                                    << "" << 0 << QJsonObject() << "[common.nonsupportMsg]";
        QTest::newRow("picture") << "image"
                                 << "https://x/a.png" << 0 << QJsonObject() << "[common.image]";
    }
    void body()
    {
        QFETCH(QString, type);
        QFETCH(QString, content);
        QFETCH(int, isGroup);
        QFETCH(QJsonObject, ext);
        QFETCH(QString, expected);
        // The sender's name is padded on purpose: the group rows expect "Bob: ", so they fail if
        // the name is not trimmed.
        const Message m = message(
            type, content, QStringLiteral("10002"), QStringLiteral(" Bob "), isGroup, ext);
        QCOMPARE(notificationBodyOf(m, t), expected);
    }

    void ofStoredMessage()
    {
        // Bob's message carries no display name, so a title can come only from the conversation
        // passed in.
        const Message fromBob
            = message(QStringLiteral("text"), QStringLiteral("hi"), QStringLiteral("10002"), {});
        // The conversation's name; none for my own message or a muted conversation.
        QCOMPARE(
            messageNotificationOf(
                conversation(QStringLiteral("10002"), QStringLiteral(" 博哥 ")), fromBob, me, t),
            (MessageNotification {
                QStringLiteral("10002"), QStringLiteral("博哥"), QStringLiteral("hi") }));
        QVERIFY(!messageNotificationOf(
            conversation(QStringLiteral("10002"), QStringLiteral("博哥"), 0), fromBob, me, t));
        const Message mine = message(QStringLiteral("text"), QStringLiteral("hi"), me, {});
        QVERIFY(!messageNotificationOf(std::nullopt, mine, me, t));
        // No name anywhere: none, unless it is a system notice.
        QVERIFY(!messageNotificationOf(std::nullopt, fromBob, me, t));
        // The conversation id "system" is what sets this apart from the nameless case above; it
        // has neither sender nor name, yet gets a translated title.
        const Message notice = message(QStringLiteral("text"), QStringLiteral("维护通知"), {}, {},
            0, {}, QStringLiteral("system"));
        QCOMPARE(messageNotificationOf(std::nullopt, notice, me, t)->title,
            QStringLiteral("user.systemNotice"));
        QCOMPARE(messageNotificationOf(std::nullopt, notice, me, t)->toString(),
            QStringLiteral("MessageNotification(system, user.systemNotice, 维护通知)"));
    }

    // Names and texts from outside cannot fake lines or reverse a notification.
    void notificationsStayOnOneLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        // Each break becomes a space, and \r\n counts as one break, so "c\r\nd" gives "c d" with a
        // single space.
        QTest::newRow("line breaks in the text") << "Bob"
                                                 << "a\nb\u2028c\r\nd"
                                                 << "Bob"
                                                 << "Bob: a b c d";
        // Unlike the emoji token, these would decode to a line feed (U+000A) and a paragraph
        // separator (U+2029), so they stay as typed.
        QTest::newRow("line break tokens") << "Bob"
                                           << "a[!a]b[!2029]c"
                                           << "Bob"
                                           << "Bob: a[!a]b[!2029]c";
        // The override character is dropped and the line break becomes a space, in the title and
        // in the sender prefix alike.
        QTest::newRow("override in the name")
            << QStringLiteral("Bob\u202E\n管理员") << "hi" << QStringLiteral("Bob 管理员")
            << QStringLiteral("Bob 管理员: hi");
        QTest::newRow("override token in the text") << "Bob"
                                                    << "[!202e]gpj.exe"
                                                    << "Bob"
                                                    << "Bob: [!202e]gpj.exe";
        // Names are also cut as everywhere they are shown; the text is not a name.
        QTest::newRow("a hostile name")
            << vt::test::hostileName() << "hi" << vt::test::hostileNameShown()
            << vt::test::hostileNameShown() + QStringLiteral(": hi");
        // Control and isolate characters vanish without leaving a space, so x and y join up.
        // QStringLiteral is needed for the text: a plain char literal would end at U+0000 and lose
        // the y.
        QTest::newRow("controls and isolates")
            << QStringLiteral("\u2066Bob\u0007") << QStringLiteral("x\u0000y\u2069")
            << QStringLiteral("Bob") << QStringLiteral("Bob: xy");
    }
    void notificationsStayOnOneLine()
    {
        QFETCH(QString, name);
        QFETCH(QString, content);
        QFETCH(QString, title);
        QFETCH(QString, body);
        // Sent as a group message so that the name appears in both places: as the title, since no
        // conversation is passed, and as the prefix of the body.
        const Message m
            = message(QStringLiteral("text"), content, QStringLiteral("10002"), name, 1);
        const auto shown = messageNotificationOf(std::nullopt, m, me, t);
        // QVERIFY leaves the slot on failure, so the lines below never read an empty optional.
        QVERIFY(shown);
        QCOMPARE(shown->title, title);
        QCOMPARE(shown->body, body);

        // The same through a push.
        const QJsonObject payload {
            { QStringLiteral("id"), 9 },
            { QStringLiteral("fromUser"),
                QJsonObject { { QStringLiteral("id"), QStringLiteral("10002") },
                    { QStringLiteral("displayName"), name } } },
            { QStringLiteral("toContactId"), QStringLiteral("group-1") },
            { QStringLiteral("is_group"), 1 },
            { QStringLiteral("type"), QStringLiteral("text") },
            { QStringLiteral("content"), content },
            { QStringLiteral("contactInfo"),
                QJsonObject { { QStringLiteral("displayName"), name } } },
        };
        // The outer content has no sender prefix, so the expected "Bob: " shows that the body was
        // built from the payload.
        const PushData push { { QStringLiteral("payload"),
                                  QString::fromUtf8(json::encode(payload)) },
            { QStringLiteral("title"), name }, { QStringLiteral("content"), content } };
        const auto pushed = messageNotificationFromPush(push, me, t);
        QVERIFY(pushed);
        QCOMPARE(pushed->title, title);
        QCOMPARE(pushed->body, body);
    }

    void fromPush()
    {
        // No payload: the push's own fields, trimmed.
        const PushData bare { { QStringLiteral("contact_id"), QStringLiteral(" 10003 ") },
            { QStringLiteral("title"), QStringLiteral(" 李卡洛 ") },
            { QStringLiteral("content"), QStringLiteral(" 在吗 ") } };
        QCOMPARE(messageNotificationFromPush(bare, me, t),
            (MessageNotification {
                QStringLiteral("10003"), QStringLiteral("李卡洛"), QStringLiteral("在吗") }));
        // A payload that is not a JSON object falls back the same way.
        PushData broken = bare;
        broken.insert(QStringLiteral("payload"), QStringLiteral("{not json"));
        QCOMPARE(messageNotificationFromPush(broken, me, t)->title, QStringLiteral("李卡洛"));
        // A payload names the conversation and the title from its contact info.
        const QJsonObject payload {
            { QStringLiteral("id"), 9 },
            { QStringLiteral("msg_id"), QStringLiteral("m-9") },
            { QStringLiteral("fromUser"),
                QJsonObject { { QStringLiteral("id"), QStringLiteral("10002") },
                    { QStringLiteral("displayName"), QStringLiteral("王博") } } },
            { QStringLiteral("toContactId"), me },
            { QStringLiteral("toUser"), QStringLiteral("10002") },
            { QStringLiteral("type"), QStringLiteral("image") },
            { QStringLiteral("content"), QStringLiteral("https://x/a.png") },
            { QStringLiteral("contactInfo"),
                QJsonObject { { QStringLiteral("displayName"), QStringLiteral("博哥") } } },
        };
        // Keeps the outer id 10003 and title 李卡洛, so the result below proves that the payload wins
        // over them. The title is the contact's 博哥, not the sender's 王博, and the conversation is
        // 10002 although toContactId is my own id.
        PushData push = bare;
        push.insert(QStringLiteral("payload"), QString::fromUtf8(json::encode(payload)));
        QCOMPARE(messageNotificationFromPush(push, me, t),
            (MessageNotification { QStringLiteral("10002"), QStringLiteral("博哥"),
                QStringLiteral("[common.image]") }));
        // My own message: none.
        QJsonObject own = payload;
        // Inserting an existing key replaces its value, so only the sender changes.
        own.insert(QStringLiteral("fromUser"), QJsonObject { { QStringLiteral("id"), me } });
        push.insert(QStringLiteral("payload"), QString::fromUtf8(json::encode(own)));
        // The outer title and content are still there, so this also shows that my own message does
        // not fall back to them.
        QVERIFY(!messageNotificationFromPush(push, me, t));
    }

    void notifierPicksSoundOrNotification()
    {
        vt::test::RecordingPresenter presenter;
        TallyAlerter alerter;
        AppForeground foreground(true);
        AppI18n i18n;
        // Declared after the objects it works with, so it is destroyed before them.
        MessageNotifier notifier(presenter, alerter, foreground, i18n);
        // A reference, not a copy, so it follows what the presenter records later.
        const QList<MessageNotification>& shown = presenter.shown;
        const Message fromBob
            = message(QStringLiteral("text"), QStringLiteral("hi"), QStringLiteral("10002"), {});
        const Conversation open = conversation(QStringLiteral("10002"), QStringLiteral("博哥"));
        const Conversation muted = conversation(QStringLiteral("10002"), QStringLiteral("博哥"), 0);

        // In the foreground an incoming message asks for a sound. The muted conversation and my
        // own message that follow must leave the count at 1.
        vt::test::await(notifier.onIncoming(open, fromBob, me, {}));
        QCOMPARE(alerter.alerts, 1);
        vt::test::await(notifier.onIncoming(muted, fromBob, me, {}));
        vt::test::await(notifier.onIncoming(
            open, message(QStringLiteral("text"), QStringLiteral("hi"), me, {}), me, {}));
        QCOMPARE(alerter.alerts, 1);

        // From here on the same message must give a notification and no further sound.
        foreground.update(false);
        vt::test::await(notifier.onIncoming(open, fromBob, me, {}));
        vt::test::await(notifier.onIncoming(muted, fromBob, me, {}));
        QCOMPARE(alerter.alerts, 1);
        // Covers all five calls: only the unmuted one in the background may be recorded, so the
        // foreground calls showed nothing either.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).title, QStringLiteral("博哥"));
    }

    void foregroundNotifiesOnlyOnChange()
    {
        AppForeground foreground(true);
        QSignalSpy changed(&foreground, &AppForeground::changed);
        // Repeats the starting value, so no signal is due. The first update(false) emits one and
        // the second none, which makes the count 1.
        foreground.update(true);
        foreground.update(false);
        foreground.update(false);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!foreground.value());
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc include below must stay, and must come
// after the class.
VT_TEST_GUILESS_MAIN(TestMessageNotification)
#include "test_message_notification.moc"
