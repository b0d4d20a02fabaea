/*
 * Runs MessageDao against a database file in a temporary directory and checks how server messages,
 * optimistic outgoing rows and later edits end up as stored rows. Each DAO call goes through wait,
 * so a test has the result before its next step. The count that upsertMessages returns covers new
 * rows only, so 0 means that a stored row was matched or updated. Where a test needs exact column
 * bytes, or a write the DAO does not know about, it opens RawDb as a second connection to the same
 * file. Tests share nothing but the fixture members, which are rebuilt before each run.
 */
#include "db_fixture.h"
#include "test_main.h"

#include "data/db/message_dao.h"

#include <QJsonDocument>

#include <random>

using namespace vt;
using vt::test::outgoing;
using vt::test::RawDb;
using vt::test::serverMessage;
using vt::test::wait;

namespace {
// The default conversation of all(); tests that need a second one spell out its id.
const QString kConv = QStringLiteral("c1");
// Send times in milliseconds (small values read as seconds).
constexpr qint64 kT1 = 1700000001000;
// The one-second steps give the three preview messages a clear order by time, while kT9 lies after
// all of them and stands for a preview the server sent later.
constexpr qint64 kT2 = 1700000002000;
constexpr qint64 kT3 = 1700000003000;
constexpr qint64 kT9 = 1700000009000;
const QString kMe = QStringLiteral("me");
} // namespace

// Qt Test runs init and cleanup around each test function and around each row of a data-driven
// one, so a row starts with an empty database and cannot see what an earlier row stored.
class TestMessageDao : public QObject {
    Q_OBJECT

private:
    // Declaration order matters: members are destroyed in reverse, so the DAO goes before the
    // database it was built on, and the database before the directory that holds its file.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AppDatabase> m_db;
    std::unique_ptr<MessageDao> m_dao;

    // Gives the conversation's rows oldest first, which the tests rely on when they index the
    // result. The limit of 1000 is far above what a test stores in one conversation, so nothing is
    // cut off.
    QList<Message> all(const QString& conv = kConv) { return wait(m_dao->messagesFor(conv, 1000)); }

private Q_SLOTS:
    void init()
    {
        // Assigning a new directory also destroys the previous one, which removes the files of the
        // run before; cleanup has closed that database by then.
        m_dir = std::make_unique<QTemporaryDir>();
        m_db = std::make_unique<AppDatabase>(m_dir->path());
        m_dao = std::make_unique<MessageDao>(*m_db);
    }
    void cleanup()
    {
        // The DAO was constructed from a reference to *m_db, so it has to go first. The directory
        // is left in place until the next init or the end of the object.
        m_dao.reset();
        m_db.reset();
    }

    void emptyBatchStoresNothing() { QCOMPARE(wait(m_dao->upsertMessages({})), 0); }

    // The two copies share server id 7 and msg_id m7, so the second must find the row that the
    // first created within the same batch: one insert is counted, and the later copy's text and
    // is_undo are what remain.
    void sameMessageTwiceInOneBatchStoresOneRow()
    {
        const auto first = serverMessage(
            kConv, 7, QStringLiteral("m7"), QStringLiteral("u1"), QStringLiteral("hello"), 1000);
        const auto second = serverMessage(kConv, 7, QStringLiteral("m7"), QStringLiteral("u1"),
            QStringLiteral("hello, edited"), 1000, { { QStringLiteral("is_undo"), 1 } });
        QCOMPARE(wait(m_dao->upsertMessages({ first, second })), 1);
        const auto rows = all();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].content(), QStringLiteral("hello, edited"));
        QCOMPARE(rows[0].isUndo(), 1);
        // A later push of the same message in another batch is not a second row either.
        QCOMPARE(wait(m_dao->upsertMessages({ first })), 0);
        QCOMPARE(all().size(), 1);
    }

    void copyWithClientIdSettlesOptimisticRow()
    {
        // The returned local id is kept to prove below that the server copy was merged into this
        // very row and did not replace it with a new one.
        const qint64 localId = wait(m_dao->insertOptimistic(
            outgoing(kConv, QStringLiteral("cid-1"), kMe, QStringLiteral("hi"), 5000)));
        // The server copy carries the client id in "id". Its time, 9,000,000 against 5000, is far
        // outside the 120000 window tested in claimWindowEdges, so only the client id can lead to
        // the stored row.
        QJsonObject j { { QStringLiteral("id"), QStringLiteral("cid-1") },
            { QStringLiteral("msg_id"), QStringLiteral("m1") },
            { QStringLiteral("fromUser"), QJsonObject { { QStringLiteral("id"), kMe } } },
            { QStringLiteral("content"), QStringLiteral("hi") },
            { QStringLiteral("sendTime"), 9'000'000 } };
        QCOMPARE(wait(m_dao->upsertMessages({ Message::fromServerJson(j, kConv) })), 0);
        const auto rows = all();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].localId(), std::optional<qint64>(localId));
        QCOMPARE(rows[0].msgId(), std::optional<QString>(QStringLiteral("m1")));
        QCOMPARE(rows[0].status(), QStringLiteral("sent"));
        // The server copy has no localPath, so finding it here shows that the merge keeps the
        // entries of extra that only the local row had.
        QCOMPARE(rows[0].extra().value(u"localPath").toString(), QStringLiteral("/tmp/a.png"));
    }

    // Each row stores one outgoing message and sends an echo shifted by delta. The window is
    // inclusive on both sides: 120000 either way still claims the row, 120001 does not.
    void claimWindowEdges_data()
    {
        QTest::addColumn<qint64>("delta");
        QTest::addColumn<QString>("storedStatus");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("claimed");
        const QString going = QStringLiteral("going");
        QTest::newRow("exactly 120000 later") << qint64(120000) << going << kMe << true;
        QTest::newRow("exactly 120000 earlier") << qint64(-120000) << going << kMe << true;
        QTest::newRow("120001 later") << qint64(120001) << going << kMe << false;
        QTest::newRow("120001 earlier") << qint64(-120001) << going << kMe << false;
        // A failed row can be claimed like a going one: the server may have received the message
        // although sending was marked as failed.
        QTest::newRow("failed row without ids")
            << qint64(0) << QStringLiteral("failed") << kMe << true;
        // Sender, text and time all agree here, yet two empty senders do not count as the same
        // person, so the echo becomes a row of its own.
        QTest::newRow("empty sender") << qint64(0) << going << QString() << false;
    }
    void claimWindowEdges()
    {
        QFETCH(qint64, delta);
        QFETCH(QString, storedStatus);
        QFETCH(QString, sender);
        QFETCH(bool, claimed);
        const qint64 t = 1'700'000'000'000;
        const qint64 localId = wait(m_dao->insertOptimistic(
            outgoing(kConv, QStringLiteral("cid"), sender, QStringLiteral("hi"), t, storedStatus)));
        // The echo carries no client id.
        const auto echo = serverMessage(
            kConv, 99, QStringLiteral("m99"), sender, QStringLiteral("hi"), t + delta);
        // The lookup is checked by itself first; upsertMessages must then reach the same verdict,
        // inserting 0 rows when the echo was claimed and 1 when it was not.
        const auto found = wait(m_dao->claimOutgoing(echo));
        QCOMPARE(found.has_value(), claimed);
        QCOMPARE(wait(m_dao->upsertMessages({ echo })), claimed ? 0 : 1);
        const auto rows = all();
        // An unclaimed echo stands beside the pending row, which gives two rows; a claimed one
        // leaves a single row that keeps its local id and takes on server id 99.
        QCOMPARE(rows.size(), claimed ? 1 : 2);
        if (claimed) {
            QCOMPARE(rows[0].localId(), std::optional<qint64>(localId));
            QCOMPARE(rows[0].serverId(), std::optional<qint64>(99));
        }
    }

    void onlyNewestCandidateIsTried()
    {
        const qint64 t = 1'000'000'000;
        wait(m_dao->insertOptimistic(
            outgoing(kConv, QStringLiteral("a"), kMe, QStringLiteral("hi"), t)));
        // A newer pending copy far outside the window hides the older one.
        wait(m_dao->insertOptimistic(
            outgoing(kConv, QStringLiteral("b"), kMe, QStringLiteral("hi"), t + 10'000'000)));
        // The echo is given the same sender, text and time as row "a", so "a" would fit if the
        // search went on past the newest candidate "b".
        const auto echo
            = serverMessage(kConv, 5, QStringLiteral("m5"), kMe, QStringLiteral("hi"), t);
        QVERIFY(!wait(m_dao->claimOutgoing(echo)));
    }

    // Sender, text and time are equal, but the stored row already has its own msg_id. Someone
    // sending "hi" twice must get two rows, so the echo is neither claimed nor merged.
    void sentRowWithMsgIdIsNotClaimed()
    {
        wait(m_dao->upsertMessages(
            { serverMessage(kConv, 1, QStringLiteral("m1"), kMe, QStringLiteral("hi"), 1000) }));
        const auto echo
            = serverMessage(kConv, 2, QStringLiteral("m2"), kMe, QStringLiteral("hi"), 1000);
        QVERIFY(!wait(m_dao->claimOutgoing(echo)));
        QCOMPARE(wait(m_dao->upsertMessages({ echo })), 1);
    }

    void msgIdOfAnotherConversationSkipsOnlyThatMessage()
    {
        wait(m_dao->upsertMessages({ serverMessage(QStringLiteral("other"), 1, QStringLiteral("m1"),
            QStringLiteral("u"), QStringLiteral("there"), 1000) }));
        // The clashing message sits in the middle of the batch, so the test shows that the message
        // before it and the one after it are both stored.
        const QList<Message> batch { serverMessage(kConv, 2, QStringLiteral("m2"),
                                         QStringLiteral("u"), QStringLiteral("a"), 2000),
            serverMessage(
                kConv, 1, QStringLiteral("m1"), QStringLiteral("u"), QStringLiteral("b"), 3000),
            serverMessage(
                kConv, 3, QStringLiteral("m3"), QStringLiteral("u"), QStringLiteral("c"), 4000) };
        // This has to be registered before the call that logs the warning. Qt Test also fails the
        // test if no matching warning arrives, so the skip cannot go unreported.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("msg_id")));
        QCOMPARE(wait(m_dao->upsertMessages(batch)), 2);
        const auto rows = all();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].content(), QStringLiteral("a"));
        QCOMPARE(rows[1].content(), QStringLiteral("c"));
        // The row that owns m1 keeps its text: the clashing copy neither moved it to this
        // conversation nor overwrote it with "b".
        QCOMPARE(all(QStringLiteral("other"))[0].content(), QStringLiteral("there"));
    }

    // Batches remember what they learnt of a conversation; a write between two batches, here
    // or through another connection, must never leave the second batch working on stale rows.
    // Deleting or recalling the previewed message moves the conversation row's preview on to
    // the newest message that still shows its content; a preview the server gave newer than
    // the changed message stays; nothing left empties it and keeps the time.
    void previewFollows_data()
    {
        QTest::addColumn<QString>("change"); // "delete" or "recall"
        QTest::addColumn<qint64>("rowTime"); // the row's last_send_time before
        QTest::addColumn<int>("target"); // which of the three messages (1 oldest)
        QTest::addColumn<QString>("content");
        QTest::addColumn<qint64>("time");
        QTest::newRow("delete the newest") << u"delete"_qs << kT3 << 3 << u"two"_qs << kT2;
        QTest::newRow("recall the newest") << u"recall"_qs << kT3 << 3 << u"two"_qs << kT2;
        // Message 1 is not the one being previewed, so the preview has to stay at "three" and kT3.
        QTest::newRow("delete an older one") << u"delete"_qs << kT3 << 1 << u"three"_qs << kT3;
        // Message 3 is recalled at kT3, but the preview is from kT9, so it does not come from that
        // message and must not fall back to "two".
        QTest::newRow("server preview is newer")
            << u"recall"_qs << kT9 << 3 << u"from the server"_qs << kT9;
    }
    void previewFollows()
    {
        QFETCH(QString, change);
        QFETCH(qint64, rowTime);
        QFETCH(int, target);
        QFETCH(QString, content);
        QFETCH(qint64, time);
        QCOMPARE(wait(m_dao->upsertMessages({
                     serverMessage(kConv, 1, u"m1"_qs, u"u"_qs, u"one"_qs, kT1),
                     serverMessage(kConv, 2, u"m2"_qs, u"u"_qs, u"two"_qs, kT2),
                     serverMessage(kConv, 3, u"m3"_qs, u"u"_qs, u"three"_qs, kT3),
                 })),
            3);
        RawDb raw(m_db->filePath());
        // The text goes with the time: at kT3 the preview is that of message 3, and at kT9 it is a
        // text that none of the stored messages has.
        const QString last = rowTime == kT3 ? u"three"_qs : u"from the server"_qs;
        // The conversation row is written through the raw connection, so that the test can choose
        // a preview that differs from the stored messages.
        raw.exec(QStringLiteral("INSERT INTO db_conversations (id, last_content, last_send_time) "
                                "VALUES ('%1', '%2', %3)")
                     .arg(kConv, last)
                     .arg(rowTime)
                     .toUtf8()
                     .constData());
        // Targets count from 1 with the oldest first, so target 3 reads index 2, the message
        // "three". The local id is fetched before the change because both DAO calls below take it.
        const qint64 localId = *all()[target - 1].localId();
        if (change == u"delete") {
            wait(m_dao->deleteMessage(localId));
        } else {
            wait(m_dao->markRecalled(localId, QString()));
        }
        QCOMPARE(raw.one("SELECT last_content FROM db_conversations"), content);
        QCOMPARE(raw.one("SELECT last_send_time FROM db_conversations"), QString::number(time));

        // Nothing left that shows its content: an empty preview, the time kept.
        for (const Message& m : all()) {
            // The loop walks a list fetched once, so the writes do not disturb it. After "delete
            // the newest", for example, recalling "one" leaves the preview at "two", and recalling
            // "two" then leaves nothing to show.
            wait(m_dao->markRecalled(*m.localId(), QString()));
        }
        // With the kT9 preview the server's text is newer than every recalled message and is not
        // expected to be emptied, so those rows skip this check.
        if (rowTime == kT3) {
            QCOMPARE(raw.one("SELECT last_content FROM db_conversations"), QString());
        }
    }

    // Each row names a write made between two batches and the server id the second batch uses. One
    // insert is expected where the write removed the stored row, and none where the row still
    // exists under that id.
    void laterBatchSeesWritesBetweenBatches_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<qint64>("serverId");
        QTest::addColumn<int>("inserted");
        QTest::newRow("row deleted here") << u"delete"_qs << qint64(7) << 1;
        QTest::newRow("table cleared here") << u"clear"_qs << qint64(7) << 1;
        QTest::newRow("row deleted elsewhere") << u"raw delete"_qs << qint64(7) << 1;
        // The row was stored with server id 7 and is changed to 9, so a lookup that still held the
        // old id would insert a second row.
        QTest::newRow("server id patched here") << u"patch"_qs << qint64(9) << 0;
        QTest::newRow("server id changed elsewhere") << u"raw update"_qs << qint64(9) << 0;
        // The control case: with no write in between, server id 7 must still lead to the row of
        // the first batch.
        QTest::newRow("nothing written") << u"none"_qs << qint64(7) << 0;
    }
    void laterBatchSeesWritesBetweenBatches()
    {
        QFETCH(QString, write);
        QFETCH(qint64, serverId);
        QFETCH(int, inserted);
        QCOMPARE(wait(m_dao->upsertMessages({ serverMessage(kConv, 7, QStringLiteral("m7"),
                     QStringLiteral("u"), QStringLiteral("first"), 1000) })),
            1);
        const qint64 localId = *all()[0].localId();
        RawDb raw(m_db->filePath());
        if (write == u"delete") {
            wait(m_dao->deleteMessage(localId));
        } else if (write == u"clear") {
            wait(m_dao->clearMessages());
        } else if (write == u"raw delete") {
            raw.exec("DELETE FROM db_messages");
        } else if (write == u"patch") {
            DbMessagesCompanion patch;
            // Only serverId is set in the patch; singleRowWrites shows that a field left unset
            // keeps its stored value.
            patch.serverId = std::optional<qint64>(9);
            wait(m_dao->patchMessage(localId, patch));
        } else if (write == u"raw update") {
            raw.exec("UPDATE db_messages SET server_id = 9");
        }
        // Another msg_id, so only the server id can find the stored row.
        QCOMPARE(wait(m_dao->upsertMessages({ serverMessage(kConv, serverId, QStringLiteral("m7b"),
                     QStringLiteral("u"), QStringLiteral("second"), 1000) })),
            inserted);
        // Both outcomes end the same way: whether the old row was updated or a new one took its
        // place, there is one row with the second text.
        const auto rows = all();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].content(), QStringLiteral("second"));
        QCOMPARE(rows[0].serverId(), std::optional<qint64>(serverId));
    }

    void lookupKeysInTurn()
    {
        // Stored without a server id; the copy's server id matches nothing, its msg_id does.
        QJsonObject j { { QStringLiteral("msg_id"), QStringLiteral("m1") },
            { QStringLiteral("fromUser"),
                QJsonObject { { QStringLiteral("id"), QStringLiteral("u") } } },
            { QStringLiteral("content"), QStringLiteral("x") },
            { QStringLiteral("sendTime"), 1000 } };
        wait(m_dao->upsertMessages({ Message::fromServerJson(j, kConv) }));
        // A given server id decides alone: 42 matches nothing, and findMessage does not fall back
        // to msg_id m1, although the next call shows that this key would find the row.
        QVERIFY(!wait(m_dao->findMessage(kConv, 42, QStringLiteral("m1"))));
        QVERIFY(wait(m_dao->findMessage(kConv, std::nullopt, QStringLiteral("m1"))));
        QVERIFY(!wait(
            m_dao->findMessage(QStringLiteral("elsewhere"), std::nullopt, QStringLiteral("m1"))));
        // Without a usable key the answer is no message, not just any row of the conversation.
        QVERIFY(!wait(m_dao->findMessage(kConv, std::nullopt, QString(), QString())));
        // Unlike findMessage, the upsert goes on to the next key: server id 42 finds nothing,
        // msg_id m1 finds the row, and the row then receives 42 as its server id.
        QCOMPARE(wait(m_dao->upsertMessages({ serverMessage(kConv, 42, QStringLiteral("m1"),
                     QStringLiteral("u"), QStringLiteral("x"), 1000) })),
            0);
        QCOMPARE(all()[0].serverId(), std::optional<qint64>(42));
        // Now the server id finds it, in the same batch as a server id change elsewhere.
        QCOMPARE(wait(m_dao->upsertMessages({ serverMessage(
                     kConv, 42, QString(), QStringLiteral("u"), QStringLiteral("y"), 1000) })),
            0);
        QCOMPARE(all().size(), 1);
        QCOMPARE(all()[0].content(), QStringLiteral("y"));
    }

    void windowIsNewestRowsOldestFirst()
    {
        QList<Message> batch;
        for (int i = 1; i <= 5; ++i) {
            // Messages 1 and 2 share time 500, and the others get 3000, 4000 and 5000. A limit of
            // 4 therefore cuts between two equal times, so the local id has to decide which of
            // them is dropped.
            batch << serverMessage(kConv, i, QString(), QStringLiteral("u"), QString::number(i),
                i <= 2 ? 500 : 1000 * i);
        }
        wait(m_dao->upsertMessages(batch));
        const auto window = wait(m_dao->messagesFor(kConv, 4));
        QStringList contents;
        for (const auto& m : window) {
            contents << m.content();
        }
        // 1 and 2 share a send time: the lower local id comes first.
        QCOMPARE(contents, QStringList({ u"2"_qs, u"3"_qs, u"4"_qs, u"5"_qs }));
        // A limit above the number of rows returns them all, so message 1 is back at the front.
        QCOMPARE(wait(m_dao->messagesFor(kConv, 10))[0].content(), QStringLiteral("1"));
        QCOMPARE(wait(m_dao->messagesFor(kConv, 0)).size(), 0);
    }

    void unreadSendersNewestFirstAtMostTwenty()
    {
        QList<Message> batch;
        for (int i = 0; i < 30; ++i) {
            // Thirty senders, u0 to u29, get rising times, which is more than the twenty that may
            // be returned.
            batch << serverMessage(
                kConv, i + 1, QString(), u"u%1"_qs.arg(i), QStringLiteral("x"), 1000 + i);
        }
        // These three are the newest messages: the user's own, one without a sender, and a second
        // one from u29.
        batch << serverMessage(kConv, 100, QString(), kMe, QStringLiteral("x"), 5000);
        batch << serverMessage(kConv, 101, QString(), QString(), QStringLiteral("x"), 5001);
        batch << serverMessage(
            kConv, 102, QString(), QStringLiteral("u29"), QStringLiteral("x"), 5002);
        wait(m_dao->upsertMessages(batch));
        const QStringList senders = wait(m_dao->unreadSenders(kConv, kMe));
        QCOMPARE(senders.size(), 20);
        QCOMPARE(senders.first(), QStringLiteral("u29"));
        // The user's own message and the one without a sender lie in time between the last message
        // of u29 and that of u28. Finding u28 second shows that both are left out and that u29 is
        // listed once.
        QCOMPARE(senders.at(1), QStringLiteral("u28"));
        QVERIFY(!senders.contains(kMe));
        wait(m_dao->markConversationRead(kConv));
        QCOMPARE(wait(m_dao->unreadSenders(kConv, kMe)).size(), 0);
    }

    // The rows separate an exact match on a JSON array item from a text search: "7" must not match
    // "77", and % and _ must be taken literally.
    void mentionsMatchExactIds_data()
    {
        QTest::addColumn<QString>("atUsers");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("matches");
        QTest::newRow("exact") << u"[\"7\",\"8\"]"_qs << u"7"_qs << true;
        QTest::newRow("number item") << u"[7]"_qs << u"7"_qs << true;
        QTest::newRow("prefix only") << u"[\"77\"]"_qs << u"7"_qs << false;
        QTest::newRow("percent is no wildcard") << u"[\"7\"]"_qs << u"%"_qs << false;
        QTest::newRow("underscore is no wildcard") << u"[\"7\"]"_qs << u"_"_qs << false;
        QTest::newRow("quote in id") << u"[\"a\\\"b\"]"_qs << u"a\"b"_qs << true;
        QTest::newRow("empty list") << u"[]"_qs << u"7"_qs << false;
        // Text that is not valid JSON counts as mentioning nobody, and the query must not fail on
        // it.
        QTest::newRow("not json") << u"[\"7\""_qs << u"7"_qs << false;
        QTest::newRow("object") << u"{\"k\":\"7\"}"_qs << u"7"_qs << false;
        // The list does hold an empty item, yet an empty user id matches nothing.
        QTest::newRow("empty user") << u"[\"\"]"_qs << QString() << false;
    }
    void mentionsMatchExactIds()
    {
        QFETCH(QString, atUsers);
        QFETCH(QString, user);
        QFETCH(bool, matches);
        const qint64 id = wait(m_dao->insertOptimistic(
            outgoing(kConv, QStringLiteral("c"), QStringLiteral("u"), QStringLiteral("x"), 1)));
        DbMessagesCompanion patch;
        // The patch takes the column's text as it stands, which is how the malformed and non-array
        // rows get into the table.
        patch.atUsers = atUsers;
        wait(m_dao->patchMessage(id, patch));
        QCOMPARE(wait(m_dao->messagesMentioning(kConv, user)).size(), matches ? 1 : 0);
    }

    void hasMessageNeedsAKey()
    {
        wait(m_dao->upsertMessages({ serverMessage(
            kConv, 3, QStringLiteral("m3"), QStringLiteral("u"), QStringLiteral("x"), 1) }));
        QVERIFY(!wait(m_dao->hasMessage(kConv, QString())));
        QVERIFY(wait(m_dao->hasMessage(kConv, QStringLiteral("m3"))));
        QVERIFY(wait(m_dao->hasMessage(kConv, QString(), 3)));
        // The server id takes precedence here too: 4 does not exist, so the answer is no even
        // though msg_id m3 does.
        QVERIFY(!wait(m_dao->hasMessage(kConv, QStringLiteral("m3"), 4)));
    }

    // Every insert writes the JSON columns as the text Qt writes for them, and an empty
    // msg_id as NULL.
    void insertsWriteTheJsonColumnsQtWrites()
    {
        // The values are chosen to strain a JSON writer: a quote inside a string, a key outside
        // ASCII, a fraction and a nested object. The empty msg_id is there for the NULL check.
        const QJsonObject more { { QStringLiteral("at"), QJsonArray { QStringLiteral("u\"2") } },
            { QStringLiteral("extends"),
                QJsonObject { { QStringLiteral("isMobile"), 1 }, { QStringLiteral("名"), 1.5 } } },
            { QStringLiteral("contactInfo"), QJsonObject { { QStringLiteral("id"), kConv } } },
            { QStringLiteral("msg_id"), QString() } };
        const Message in = serverMessage(
            kConv, 41, QString(), QStringLiteral("u1"), QStringLiteral("中文\t\"q\""), 10, more);
        QCOMPARE(wait(m_dao->upsertMessages({ in })), 1);
        wait(m_dao->insertOptimistic(
            outgoing(kConv, QStringLiteral("cid-9"), kMe, QStringLiteral("x"), 20)));

        // Generic because QJsonDocument is built from either an array or an object, and both are
        // compared here.
        const auto compact = [](const auto& json) {
            return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
        };
        // The expected extra column is the server JSON's remaining fields plus those of more.
        // QJsonObject keeps its keys sorted, so the order of insertion here does not affect the
        // text.
        QJsonObject extra { { QStringLiteral("id"), 41 }, { QStringLiteral("type"), u"text"_qs },
            { QStringLiteral("content"), u"中文\t\"q\""_qs }, { QStringLiteral("sendTime"), 10 } };
        for (auto it = more.begin(); it != more.end(); ++it) {
            extra.insert(it.key(), it.value());
        }
        // The extends object is expected in the ext column and not in extra, whereas "at" is
        // expected in both at_users and extra.
        extra.remove(u"extends"_qs);
        RawDb raw(m_db->filePath());
        // Joining with NULL gives NULL in SQL, so without coalesce a NULL msg_id would wipe out
        // the whole line; the marker also tells it apart from an empty string.
        QCOMPARE(raw.column("SELECT at_users || ' ' || ext || ' ' || extra || ' ' || "
                            "coalesce(msg_id, '<null>') FROM db_messages ORDER BY local_id"),
            QStringList({ compact(more.value(u"at").toArray()) + u' '
                    + compact(more.value(u"extends").toObject()) + u' ' + compact(extra)
                    + u" <null>"_qs,
                u"[] {} "_qs + compact(QJsonObject { { u"localPath"_qs, u"/tmp/a.png"_qs } })
                    + u" <null>"_qs }));
    }

    // Text columns go in as the UTF-8 that toUtf8() gives, lone halves of pairs included.
    void textColumnsAreTheirUtf8()
    {
        // Holds a lone high half before a letter, a lone low half, a proper pair, and a high half
        // at the very end with nothing to follow it.
        const QString odd = QStringLiteral("a") + QChar(0xd83d) + QStringLiteral("b")
            + QChar(0xde00) + QStringLiteral("😀中") + QChar(0xd83d);
        // 300 two-byte characters make a text of more than 600 bytes, again ending in half a pair.
        const QString many = QString(300, u'é') + QChar(0xdbff);
        QCOMPARE(wait(m_dao->upsertMessages({ serverMessage(kConv, 51, odd, odd, many, 1),
                     serverMessage(kConv, 52, QString(), QString(), QString(), 2) })),
            2);
        RawDb raw(m_db->filePath());
        // hex shows the stored bytes themselves, so decoding them on the way back cannot hide a
        // difference.
        QCOMPARE(raw.column("SELECT hex(msg_id) || ' ' || hex(from_user_id) || ' ' || hex(content) "
                            "FROM db_messages ORDER BY local_id"),
            QStringList(
                { QString::fromLatin1(odd.toUtf8().toHex().toUpper() + ' '
                      + odd.toUtf8().toHex().toUpper() + ' ' + many.toUtf8().toHex().toUpper()),
                    u"  "_qs }));
        // hex gives an empty string for NULL as well, so the comparison above cannot tell the two
        // apart; this count shows that sender and content are stored as empty strings.
        QCOMPARE(
            raw.one("SELECT count(*) FROM db_messages WHERE from_user_id = '' AND content = ''"),
            u"1"_qs);

        // Random text of the units that need care.
        std::mt19937 rng(1215);
        // These are the edges of the UTF-8 lengths (0x7f/0x80 and 0x7ff/0x800) and of the two
        // surrogate ranges, with their neighbours 0xd7ff and 0xe000.
        const char16_t units[] = { u'a', 0x7f, 0x80, 0x7ff, 0x800, 0xd7ff, 0xd800, 0xdbff, 0xdc00,
            0xdfff, 0xe000, 0xffff };
        QStringList wanted;
        QList<Message> batch;
        for (int i = 0; i < 200; ++i) {
            QString text;
            // Each text has 0 to 11 units, so empty ones can occur, and random neighbours form
            // both valid pairs and lone halves. The generator's seed is fixed, so a failure
            // repeats with the same texts.
            for (int n = int(rng() % 12); n > 0; --n) {
                text.append(QChar(units[rng() % std::size(units)]));
            }
            wanted << QString::fromLatin1(text.toUtf8().toHex().toUpper());
            // Conversation c2 keeps these rows apart from the two above, and distinct server ids
            // make each message a new row, even where two texts are equal.
            batch << serverMessage(
                QStringLiteral("c2"), 1000 + i, QString(), QStringLiteral("u"), text, i);
        }
        QCOMPARE(wait(m_dao->upsertMessages(batch)), int(batch.size()));
        QCOMPARE(raw.column("SELECT hex(content) FROM db_messages WHERE conversation_id = 'c2' "
                            "ORDER BY local_id"),
            wanted);
    }

    void singleRowWrites()
    {
        const qint64 id = wait(m_dao->insertOptimistic(
            outgoing(kConv, QStringLiteral("c"), kMe, QStringLiteral("x"), 1)));
        wait(m_dao->setStatus(id, QStringLiteral("failed")));
        QVERIFY(all()[0].isFailed());
        DbMessagesCompanion patch;
        patch.isUndo = 1;
        patch.content = QStringLiteral("recalled");
        wait(m_dao->patchMessage(id, patch));
        QCOMPARE(all()[0].content(), QStringLiteral("recalled"));
        // The patch named only isUndo and content, so the status set earlier has to survive it.
        QCOMPARE(all()[0].status(), QStringLiteral("failed"));
        wait(m_dao->patchMessage(id + 100, patch)); // no row: no error
        wait(m_dao->deleteMessages(kConv));
        QCOMPARE(all().size(), 0);
    }
};

// A class with Q_OBJECT in a .cpp file needs its moc output included after the class definition,
// which is why the include at the end has to stay.
VT_TEST_GUILESS_MAIN(TestMessageDao)
#include "test_message_dao.moc"
