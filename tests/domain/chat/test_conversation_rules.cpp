#include "domain/chat/conversation_rules.h"
#include "test_main.h"

#include <QtTest>

using namespace vt;

namespace {

// The defaults describe an unmuted person chat with some last content. Both matter to totals(),
// which treats muted conversations and those with empty last content differently.
Conversation conv(const QString& id, qint64 time, qint64 isTop = 0, qint64 unread = 0,
    qint64 isAt = 0, qint64 isNotice = 1, const QString& last = u"x"_qs, qint64 isGroup = 0,
    const QString& name = {}, const QString& type = u"text"_qs)
{
    // The order differs from the helper's own: the constructor takes unread, mentions and pin, the
    // helper pin, unread and mentions. All are numbers, so a mix-up would compile.
    return Conversation(
        id, name, {}, last, time, type, isGroup, unread, isAt, isTop, isNotice, 0, 0, 0, {}, {});
}

// Wraps the key in angle brackets, so an expected "<common.image>" proves that the text came from
// the translator and under which key.
QString t(const QString& key)
{
    return u"<"_qs + key + u">"_qs;
}

// Type "image" and content "pic" differ on purpose from the "text" and "x" of conv(), so
// applyIncoming() can show whether the preview moved. The list "at" holds the ids of the mentioned
// users.
Message incoming(
    const QString& conv, const QString& from, qint64 time, qint64 isGroup = 0, QStringList at = {})
{
    return Message(std::nullopt, 1, u"m"_qs, std::nullopt, conv, from, u"Sender"_qs,
        u"sender.png"_qs, conv, {}, u"image"_qs, u"pic"_qs, time, std::move(at), {}, isGroup, 0, 0,
        0, u"sent"_qs, {});
}

} // namespace

class TestConversationRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void order_data()
    {
        // Each row is checked against both orders: sorted() goes by time alone, and topFirst()
        // puts the pinned conversations ahead.
        QTest::addColumn<QList<Conversation>>("input");
        QTest::addColumn<QStringList>("sorted");
        QTest::addColumn<QStringList>("topFirst");
        // A time of 0 or below means no time. So d (30) and b (10) lead, and a (0) and c (-5)
        // follow as they came.
        QTest::newRow("newest first, untimed last in input order")
            << QList<Conversation> { conv(u"a"_qs, 0), conv(u"b"_qs, 10), conv(u"c"_qs, -5),
                   conv(u"d"_qs, 30) }
            << QStringList { u"d"_qs, u"b"_qs, u"a"_qs, u"c"_qs }
            << QStringList { u"d"_qs, u"b"_qs, u"a"_qs, u"c"_qs };
        // By time alone the order is 50, 9, 5, 1, 0. With pins first it is 9, 1, 0 for the pinned
        // ones and then 50, 5, so the pinned p0 without a time still precedes b.
        QTest::newRow("pins first, each part newest first")
            << QList<Conversation> { conv(u"a"_qs, 5), conv(u"p0"_qs, 0, 1), conv(u"b"_qs, 50),
                   conv(u"p1"_qs, 1, 1), conv(u"p2"_qs, 9, 1) }
            << QStringList { u"b"_qs, u"p2"_qs, u"a"_qs, u"p1"_qs, u"p0"_qs }
            << QStringList { u"p2"_qs, u"p1"_qs, u"p0"_qs, u"b"_qs, u"a"_qs };
        // The sort has to be stable, or conversations with equal times could change places in the
        // list. Pinned z moves ahead in topFirst() alone.
        QTest::newRow("equal times keep input order")
            << QList<Conversation> { conv(u"x"_qs, 7), conv(u"y"_qs, 7), conv(u"z"_qs, 7, 1) }
            << QStringList { u"x"_qs, u"y"_qs, u"z"_qs }
            << QStringList { u"z"_qs, u"x"_qs, u"y"_qs };
    }
    void order()
    {
        QFETCH(QList<Conversation>, input);
        // Reduces a list to its ids, so that a failure prints a readable order.
        const auto ids = [](const QList<Conversation>& list) {
            QStringList out;
            for (const auto& c : list) {
                out << c.id();
            }
            return out;
        };
        // QTEST compares the result with the column of that name in the current row.
        QTEST(ids(ConversationRules::sorted(input)), "sorted");
        QTEST(ids(ConversationRules::topFirst(input)), "topFirst");
    }

    void totals_data()
    {
        // The third result, "ids", names the conversations that count as having something unread.
        // It does not follow from the sum, as the row with empty last content shows.
        QTest::addColumn<QList<Conversation>>("input");
        QTest::addColumn<qint64>("unread");
        QTest::addColumn<qint64>("at");
        QTest::addColumn<QStringList>("ids");
        // Unread adds up to 3 + 2 = 5, and the one mention comes from b.
        QTest::newRow("plain") << QList<Conversation> { conv(u"a"_qs, 1, 0, 3),
            conv(u"b"_qs, 1, 0, 2, 1) }
                               << qint64(5) << qint64(1) << QStringList { u"a"_qs, u"b"_qs };
        // The 4 unread messages of a muted conversation stay out of the sum and its id out of the
        // list, but its 2 mentions are still counted.
        QTest::newRow("muted adds only its mentions")
            << QList<Conversation> { conv(u"m"_qs, 1, 0, 4, 2, 0) } << qint64(0) << qint64(2)
            << QStringList {};
        QTest::newRow("empty last content: listed, not counted")
            << QList<Conversation> { conv(u"e"_qs, 1, 0, 3, 0, 1, QString()) } << qint64(0)
            << qint64(0) << QStringList { u"e"_qs };
        // A stored -1 must not lower the total of the other conversations' mentions.
        QTest::newRow("negative mention count ignored")
            << QList<Conversation> { conv(u"n"_qs, 1, 0, 0, -1) } << qint64(0) << qint64(0)
            << QStringList {};
        QTest::newRow("nothing unread")
            << QList<Conversation> { conv(u"z"_qs, 1) } << qint64(0) << qint64(0) << QStringList {};
    }
    void totals()
    {
        QFETCH(QList<Conversation>, input);
        const Totals totals = ConversationRules::totals(input);
        QTEST(totals.unread, "unread");
        QTEST(totals.at, "at");
        QTEST(totals.ids, "ids");
    }

    void totalsText()
    {
        // The text gives the number of ids, not the ids themselves.
        QCOMPARE(ConversationRules::totals({ conv(u"a"_qs, 1, 0, 3) }).toString(),
            u"Totals(unread: 3, at: 0, ids: 1)"_qs);
    }

    void preview_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("callVideo"); // -1 not given
        QTest::addColumn<QString>("label");
        QTest::newRow("image") << u"image"_qs << -1 << u"[<common.image>]"_qs;
        QTest::newRow("emoji") << u"emoji"_qs << -1 << u"[<common.diyEmoji>]"_qs;
        QTest::newRow("voice") << u"voice"_qs << -1 << u"[<common.voice>]"_qs;
        QTest::newRow("video") << u"video"_qs << -1 << u"[<common.video>]"_qs;
        QTest::newRow("file") << u"file"_qs << -1 << u"[<common.file>]"_qs;
        QTest::newRow("location") << u"location"_qs << -1 << u"[<common.location>]"_qs;
        QTest::newRow("contact") << u"contact"_qs << -1 << u"[<common.idcard>]"_qs;
        QTest::newRow("tunora") << u"tunora"_qs << -1 << u"[<common.music>]"_qs;
        QTest::newRow("news") << u"news"_qs << -1 << u"[<common.news>]"_qs;
        QTest::newRow("call") << u"webrtc"_qs << -1 << u"[<common.webrtc>]"_qs;
        QTest::newRow("video call") << u"webrtc"_qs << 1 << u"[<common.videoCalling>]"_qs;
        QTest::newRow("voice call") << u"webrtc"_qs << 0 << u"[<common.voiceCalling>]"_qs;
        // This function sees the type and not the content, so plain text gets the same fallback
        // label as an unknown type. previewOf() is what shows the text itself.
        QTest::newRow("text") << u"text"_qs << -1 << u"[<common.nonsupportMsg>]"_qs;
        QTest::newRow("money") << u"money"_qs << -1 << u"[<common.nonsupportMsg>]"_qs;
    }
    void preview()
    {
        QFETCH(QString, type);
        QFETCH(int, callVideo);
        // The table's -1, 0 and 1 become no value, false and true. "Not given" differs from
        // "voice": it yields the general call label.
        QTEST(ConversationRules::preview(
                  t, type, callVideo < 0 ? std::nullopt : std::optional<bool>(callVideo == 1)),
            "label");
    }

    void previewOf_data()
    {
        // Text, event, location and contact show the stored last content as it is, bracketed part
        // included; video and webrtc replace it with a label. Location and contact thus differ
        // from preview(), which gives them labels.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("line");
        QTest::newRow("text") << u"text"_qs << u"hello [!1f600]"_qs;
        QTest::newRow("event") << u"event"_qs << u"hello [!1f600]"_qs;
        QTest::newRow("location") << u"location"_qs << u"hello [!1f600]"_qs;
        QTest::newRow("contact") << u"contact"_qs << u"hello [!1f600]"_qs;
        QTest::newRow("video") << u"video"_qs << u"[<common.video>]"_qs;
        QTest::newRow("webrtc") << u"webrtc"_qs << u"[<common.webrtc>]"_qs;
    }
    void previewOf()
    {
        QFETCH(QString, type);
        const Conversation c = conv(u"a"_qs, 1, 0, 0, 0, 1, u"hello [!1f600]"_qs, 0, {}, type);
        QTEST(ConversationRules::previewOf(c, t), "line");
    }

    void displayName_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<qint64>("isGroup");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        // The system conversation is recognised by its id or by kind 2, and either one beats the
        // stored name. The favorites are found by their id "-1" in the same way.
        QTest::newRow("system id")
            << u"system"_qs << qint64(0) << u"N"_qs << u"<user.systemNotice>"_qs;
        QTest::newRow("system kind")
            << u"9"_qs << qint64(2) << u"N"_qs << u"<user.systemNotice>"_qs;
        QTest::newRow("favorites") << u"-1"_qs << qint64(0) << u"N"_qs << u"<user.myFavorites>"_qs;
        QTest::newRow("named") << u"5"_qs << qint64(1) << u"Team"_qs << u"Team"_qs;
        // Without a name the id is shown, so the list has no blank entry.
        QTest::newRow("unnamed group") << u"g5"_qs << qint64(1) << QString() << u"g5"_qs;
    }
    void displayName()
    {
        QFETCH(QString, id);
        QFETCH(qint64, isGroup);
        QFETCH(QString, name);
        const Conversation c = conv(id, 1, 0, 0, 0, 1, u"x"_qs, isGroup, name);
        QTEST(ConversationRules::displayNameOf(c, t), "shown");
    }

    // Each step starts from a fresh conversation, or from none, so the counts do not carry over
    // from one step to the next.
    void applyIncoming()
    {
        const QString me = u"me"_qs;
        // Own message: preview and time move, unread does not.
        auto r = ConversationRules::applyIncoming(
            conv(u"p"_qs, 100, 0, 2), incoming(u"p"_qs, me, 200), me);
        // The message is newer (200 against 100), so time, content and type all move, while unread
        // stays at 2 because the sender is the user.
        QCOMPARE(r.conversation.unread(), 2);
        QCOMPARE(r.conversation.lastSendTime(), 200);
        QCOMPARE(r.conversation.lastContent(), u"pic"_qs);
        QCOMPARE(r.conversation.lastType(), u"image"_qs);

        // No conversation, a mention of me: a new one with both counts at 1.
        r = ConversationRules::applyIncoming(
            std::nullopt, incoming(u"p"_qs, u"u1"_qs, 200, 0, { me }), me);
        // The message supplies everything: its conversation id becomes the id, and in a person
        // chat the sender's name and picture become the conversation's.
        QCOMPARE(r.conversation.id(), u"p"_qs);
        QCOMPARE(r.conversation.displayName(), u"Sender"_qs);
        QCOMPARE(r.conversation.avatar(), u"sender.png"_qs);
        QCOMPARE(r.conversation.unread(), 1);
        QCOMPARE(r.conversation.isAt(), 1);

        // An older message counts but does not rewind the preview, time or type.
        r = ConversationRules::applyIncoming(
            conv(u"p"_qs, 500, 0, 1), incoming(u"p"_qs, u"u1"_qs, 400), me);
        // Unread goes from 1 to 2 although the message, at 400, is older than the last one at 500.
        // Messages can arrive late and still be unread.
        QCOMPARE(r.conversation.unread(), 2);
        QCOMPARE(r.conversation.lastSendTime(), 500);
        QCOMPARE(r.conversation.lastContent(), u"x"_qs);
        QCOMPARE(r.conversation.lastType(), u"text"_qs);

        // A new group is never named after the sender.
        r = ConversationRules::applyIncoming(std::nullopt, incoming(u"g1"_qs, u"u1"_qs, 1, 1), me);
        // The name stays empty rather than wrong; displayNameOf() then shows the group's id.
        QCOMPARE(r.conversation.displayName(), QString());
        QCOMPARE(r.conversation.avatar(), QString());
        QCOMPARE(r.conversation.isGroup(), 1);
        // When the group's contact is passed along, its name and picture fill the new
        // conversation, still not the sender's.
        const Contact group(u"g1"_qs, u"Team"_qs, {}, u"team.png"_qs, 1, {}, {}, {}, 0, 0, {}, {});
        r = ConversationRules::applyIncoming(
            std::nullopt, incoming(u"g1"_qs, u"u1"_qs, 1, 1), me, group);
        QCOMPARE(r.conversation.displayName(), u"Team"_qs);
        QCOMPARE(r.conversation.avatar(), u"team.png"_qs);
    }
};

VT_TEST_GUILESS_MAIN(TestConversationRules)
#include "test_conversation_rules.moc"
