/*
 * Runs the message, contact, sticker and chat background repositories against a scripted backend
 * and a real database, and checks what they return, send, store and log. A test first seeds rows
 * or replies, then drives a repository coroutine to its end with finish(), and last compares the
 * result with the recorded requests and with rows read over a second SQLite connection. Cases that
 * vary by input come as a _data slot whose columns the slot of the same name fetches. The engine
 * is rebuilt for each run, so no state passes between tests. The record page and merge tests near
 * the end call plain functions and touch neither backend nor database.
 */
#include "core/media/media_error.h"
#include "core/media/media_picker.h"
#include "core/net/api_exception.h"
#include "core/util/json.h"
#include "data/db/contact_dao.h"
#include "data/db/conversation_dao.h"
#include "data/db/history_gap_dao.h"
#include "data/db/message_dao.h"
#include "data/repo/chat_background_repository.h"
#include "data/repo/contact_repository.h"
#include "data/repo/emoji_repository.h"
#include "data/repo/message_record.h"
#include "data/repo/message_repository.h"
#include "data/store/cleared_chats_store.h"
#include "repo_fixture.h"
#include "test_main.h"
#include "test_text.h"

#include <QDir>
#include <QFile>
#include <QUrl>

using namespace vt;
using namespace vt::test;

namespace {

// A history row as the server sends it.
QJsonObject row(qint64 id, const QString& msgId, qint64 sendTime, const QString& type = s("text"),
    const QString& content = s("hi"))
{
    // The sender is fixed to "u2" and no conversation is named in the row, so the conversation
    // comes from whoever parses or requests it.
    QJsonObject j { { s("id"), id }, { s("msg_id"), msgId }, { s("sendTime"), sendTime },
        { s("content"), content }, { s("fromUser"), QJsonObject { { s("id"), s("u2") } } } };
    // An empty type leaves the key out instead of sending "". The paging tests use this for a row
    // that counts towards the server's page but is not stored.
    if (!type.isEmpty()) {
        j.insert(s("type"), type);
    }
    return j;
}

// Goes through the same JSON parsing as a server row, so a seeded message has the fields a fetched
// one would have.
Message incoming(const QString& conv, qint64 id, const QString& msgId, qint64 sendTime)
{
    return Message::fromServerJson(row(id, msgId, sendTime), conv);
}

// A message of this device that the server never confirmed.
Message localOnly(const QString& conv, const QString& clientId, const QString& status)
{
    // With the leading ids left as nullopt, the client id is the one thing undo and delete can
    // find this message by.
    return Message(std::nullopt, std::nullopt, std::nullopt, clientId, conv, s("me"), {}, {}, conv,
        {}, s("text"), s("draft text"), RepoEnv::kStart, {}, {}, 0, 1, 0, 0, status, {});
}

// Gives the files the test names, as if the user chose them in the dialog.
class ScriptedChooser final : public FileChooser {
public:
    // Stays set until the test changes it, so repeated picks return the same files. The default
    // empty list stands for a dialog closed without a choice.
    QList<QUrl> next;
    QCoro::Task<QList<QUrl>> chooseFiles(QString) override
    {
        // A copy: co_return moves from an lvalue it is given.
        QList<QUrl> chosen = next;
        co_return chosen;
    }
};

// Creates parent folders as needed and returns the path, so a call can be nested where the path is
// used. The file is closed by the destructor of f, so the bytes are on disk when the caller gets
// the path.
QString writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        // Stops the whole run: a fixture that was not fully written would make the later checks
        // fail for a misleading reason.
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

// A file that cannot be opened reads as empty, so callers compare with content that is not empty.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Qt Test runs the private slots in order of declaration, with init() and cleanup() around each
// run.
class TestDataRepo : public QObject {
    Q_OBJECT

    std::unique_ptr<RepoEnv> m_env;

    // Valid between init() and cleanup() only, since it dereferences the pointer they set and
    // reset.
    RepoEnv& env() { return *m_env; }
    MessageRepository& messages() { return env().c.get<MessageRepository>(); }
    ContactRepository& contacts() { return env().c.get<ContactRepository>(); }
    // Opens its own connection for the one read, so it sees what the app has committed and not
    // what sits in an open transaction. The column name is pasted into the SQL and must be a plain
    // literal. A row that does not exist gives an empty string, a NULL gives "<null>".
    QString msgColumn(const QString& column, qint64 localId)
    {
        Sql sql(env().dbPath());
        return sql.one(s("SELECT ") + column + s(" FROM db_messages WHERE local_id = ")
            + QString::number(localId));
    }
    // The conversation id is pasted between quotes, so it must not contain one itself.
    int messageCount(const QString& conv)
    {
        Sql sql(env().dbPath());
        return sql
            .one(s("SELECT count(*) FROM db_messages WHERE conversation_id = '") + conv + s("'"))
            .toInt();
    }
    // Inserts through the DAO and so bypasses the repository: no request is sent and no
    // cleared-history filter applies. The result is the local_id that msgColumn() expects.
    qint64 store(const Message& m)
    {
        return finish(MessageDao(env().c.get<AppDatabase>()).insertOptimistic(m));
    }

private Q_SLOTS:
    // Also runs before each data row, so a row starts with an empty database, an empty request
    // list and an empty log.
    void init() { m_env = std::make_unique<RepoEnv>(); }
    // Destroys the engine's members in reverse order of declaration: the container with its
    // database goes first, then the preferences it was lent, then the backend, and the temporary
    // folder last.
    void cleanup() { m_env.reset(); }

    // ---- history paging ----

    void loadPage_hasMore_data()
    {
        // "rows" is what the server sends, "withoutType" how many of the first rows lack a type,
        // "cleared" whether the last row is hidden by a clear, and "stored" what must be left in
        // the database.
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("withoutType");
        QTest::addColumn<int>("cleared");
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<int>("stored");

        // The page limit is 20, so 20 rows mean there may be more and 19 mean the end was reached.
        QTest::newRow("full page") << 20 << 0 << 0 << true << 20;
        // "has more" follows what the server returned, not what survived the filters.
        QTest::newRow("full page, one without type") << 20 << 1 << 0 << true << 19;
        // The server returned 20 and one is hidden: 19 are stored, yet hasMore stays true.
        // Counting the stored rows instead would end the paging too early.
        QTest::newRow("full page, one cleared") << 20 << 0 << 1 << true << 19;
        QTest::newRow("short page") << 19 << 0 << 0 << false << 19;
        QTest::newRow("empty page") << 0 << 0 << 0 << false << 0;
    }

    void loadPage_hasMore()
    {
        QFETCH(int, rows);
        QFETCH(int, withoutType);
        QFETCH(int, cleared);
        QFETCH(bool, hasMore);
        QFETCH(int, stored);

        QJsonArray list;
        for (int i = 0; i < rows; ++i) {
            // Rows run from oldest to newest, one second apart, as m0, m1 and so on.
            list << row(1000 + i, s("m%1").arg(i), RepoEnv::kStart + i * 1000,
                i < withoutType ? QString() : s("text"));
        }
        if (cleared > 0) {
            // In a page of 20, m19 is the newest row. The time mark of 0 hides nothing by age, so
            // the row can be dropped by its id alone.
            finish(env().c.get<ClearedChatsStore>().mark(s("u2"), { s("m19") }, 0));
        }
        env().backend.setReply(s("/enterprise/im/getMessageList"), listReply(list));

        const MessagePage page = finish(messages().loadPage(s("u2"), 0, 3, s("m-old")));
        QCOMPARE(page.hasMore, hasMore);
        QCOMPARE(messageCount(s("u2")), stored);

        const auto sent = env().backend.requestsTo(s("/enterprise/im/getMessageList"));
        QCOMPARE(sent.size(), 1);
        // Compares the whole body, so an extra field fails the test as much as a wrong one. The
        // arguments 0, 3 and "m-old" turn up as is_group, page and last_id.
        QCOMPARE(sent.first().json(),
            (QJsonObject { { s("is_group"), 0 }, { s("toContactId"), s("u2") },
                { s("last_id"), s("m-old") }, { s("page"), 3 }, { s("limit"), 20 } }));
    }

    // A row naming another conversation is still stored under the one asked for; a failing
    // page passes its error on and stores nothing.
    void loadPage_conversationAndFailure()
    {
        QJsonObject foreign = row(7, s("m7"), RepoEnv::kStart);
        foreign.insert(s("toContactId"), s("someone-else"));
        env().backend.queueReply(s("/enterprise/im/getMessageList"), listReply({ foreign }));
        const MessagePage page = finish(messages().refreshNewest(s("u2"), 0));
        // One row is less than the limit of 20, so nothing older is expected.
        QVERIFY(!page.hasMore);
        QCOMPARE(messageCount(s("u2")), 1);
        QCOMPARE(messageCount(s("someone-else")), 0);
        // Refreshing the newest page sends last_id as an empty string; the key is not left out.
        QCOMPARE(env().backend.requests().first().json().value(s("last_id")), s(""));

        env().backend.queueReply(
            s("/enterprise/im/getMessageList"), ScriptedReply::envelope(500, {}, s("坏了")));
        // Uses another conversation than above, so the count of 0 below is not disturbed by the
        // row already stored for "u2".
        QVERIFY_THROWS_EXCEPTION(ApiException, finish(messages().loadPage(s("u3"), 0, 1)));
        QCOMPARE(messageCount(s("u3")), 0);
    }

    // ---- history gaps ----

    // What one history page does to the recorded gaps, in the page's own transaction: the
    // gaps at its messages (but its oldest) and at the message it was asked below are filled;
    // when the server has more and its oldest message was not stored before, a gap opens
    // below it. Messages are numbered; "m<n>" is sent n seconds after the start.
    void pageGaps_data()
    {
        using Numbers = QList<int>;
        // A number in a gap list names the message directly above the hole: a gap at 81 means that
        // what lies just below m81 is not known.
        QTest::addColumn<Numbers>("stored");
        QTest::addColumn<Numbers>("gapsBefore");
        QTest::addColumn<Numbers>("page");
        QTest::addColumn<int>("askedBelow"); // 0: the newest page
        QTest::addColumn<Numbers>("gapsAfter");

        // Both ends are included: range(81, 100) is 20 messages, a full page, while range(1, 15)
        // is a short one.
        const auto range = [](int from, int to) {
            Numbers out;
            for (int n = from; n <= to; ++n) {
                out << n;
            }
            return out;
        };
        // The page is full, so the server may have more, and m81 is new: the gap opens at 81.
        QTest::newRow("nothing stored: the stretch below is not known")
            << Numbers {} << Numbers {} << range(81, 100) << 0 << Numbers { 81 };
        // The page's oldest message, m81, is among the stored 1 to 85, so the page joins up with
        // known history and no gap opens.
        QTest::newRow("reaches the stored history")
            << range(1, 85) << Numbers {} << range(81, 100) << 0 << Numbers {};
        // Pushes stored above the hole after a restart: the page meets them, but its oldest
        // message is new, so the hole below it is still recorded.
        QTest::newRow("meets pushes above a hole")
            << range(1, 10) + range(95, 100) << Numbers { 95 } << range(81, 100) << 0
            << Numbers { 81 };
        // Asking below m81 fills the gap there. The page ends at m61, which is new, while the
        // stored history stops at m10, so a gap opens at 61.
        QTest::newRow("fills part of a gap: it moves below the page")
            << range(1, 10) + range(81, 100) << Numbers { 81 } << range(61, 80) << 81
            << Numbers { 61 };
        // Here m61 is already stored, so the gap at 81 closes and none replaces it.
        QTest::newRow("fills the rest of a gap: it goes")
            << range(1, 70) + range(81, 100) << Numbers { 81 } << range(61, 80) << 81 << Numbers {};
        // With 15 rows the server has nothing older, so no gap opens although m1 is new. The one
        // at 16 closes because the page was asked below it.
        QTest::newRow("short page: nothing older on the server")
            << range(16, 30) << Numbers { 16 } << range(1, 15) << 16 << Numbers {};
        // The page covers 60 to 79, which closes the gap at 70. The one at 91 lies above the page
        // and says nothing about it, and m60 is stored, so no gap opens.
        QTest::newRow("a gap inside the page goes, one above it stays")
            << range(1, 60) + Numbers { 70 } + range(91, 100) << Numbers { 70, 91 } << range(60, 79)
            << 0 << Numbers { 91 };
        // Its oldest message is new: what lies below it is not known, even next to a stored one.
        QTest::newRow("oldest message new next to a stored one")
            << range(1, 60) << Numbers {} << range(61, 80) << 0 << Numbers { 61 };
        // The page shows nothing of what lies below its own oldest message, so the gap at 61 must
        // not be closed. It is not a newly opened one either, so gapBelow is false.
        QTest::newRow("a gap at the page's oldest message stays")
            << range(61, 70) << Numbers { 61 } << range(61, 80) << 0 << Numbers { 61 };
    }

    void pageGaps()
    {
        using Numbers = QList<int>;
        QFETCH(Numbers, stored);
        QFETCH(Numbers, gapsBefore);
        QFETCH(Numbers, page);
        QFETCH(int, askedBelow);
        QFETCH(Numbers, gapsAfter);

        const QString conv = s("u2");
        const auto msgId = [](int n) { return s("m%1").arg(n); };
        const auto sent = [](int n) { return RepoEnv::kStart + n * 1000; };
        QList<Message> before;
        for (int n : stored) {
            before << incoming(conv, n, msgId(n), sent(n));
        }
        AppDatabase& db = env().c.get<AppDatabase>();
        // Messages and gaps are seeded through the DAOs, so the state before the page does not
        // depend on the repository code under test.
        finish(MessageDao(db).upsertMessages(before));
        for (int n : gapsBefore) {
            finish(HistoryGapDao(db).open({ conv, msgId(n), sent(n) }));
        }
        QJsonArray rows;
        for (int n : page) {
            rows << row(n, msgId(n), sent(n));
        }
        env().backend.setReply(s("/enterprise/im/getMessageList"), listReply(rows));

        // An askedBelow of 0 becomes a null string, which asks for the newest page; any other
        // number becomes the message to page back from.
        const MessagePage result = finish(
            messages().loadPage(conv, 0, 1, askedBelow > 0 ? msgId(askedBelow) : QString()));

        QList<HistoryGap> expected;
        for (int n : gapsAfter) {
            expected.prepend({ conv, msgId(n), sent(n) }); // newest first
        }
        QCOMPARE(finish(HistoryGapDao(db).gapsOf(conv)), expected);
        // Rows are sent oldest first, so page.first() is the oldest message. The flag is true only
        // for a gap this page opened: with 61 in gapsAfter but not in gapsBefore it is true, with
        // 61 in both it is false.
        QCOMPARE(result.gapBelow,
            gapsAfter.contains(page.first()) && !gapsBefore.contains(page.first()));
        // Every message once.
        QSet<int> all(stored.cbegin(), stored.cend());
        // The union counts overlapping messages once: stored 1 to 85 and a page of 81 to 100 must
        // leave 100 rows, not 105.
        all.unite(QSet<int>(page.cbegin(), page.cend()));
        QCOMPARE(messageCount(conv), int(all.size()));
    }

    // The page's oldest message is one the user cleared (older history is hidden with it), or
    // one that is not stored (no type): a gap below it only in the second case.
    void pageGaps_oldestNotStored()
    {
        const QString conv = s("u2");
        // Builds a full page of 20 rows, 61 to 80, whose oldest has no type. The prefix gives the
        // two conversations different msg_ids.
        const auto page = [](const QString& prefix) {
            QJsonArray rows;
            for (int n = 61; n <= 80; ++n) {
                rows << row(n, prefix + QString::number(n), RepoEnv::kStart + n * 1000,
                    n == 61 ? QString() : s("text"));
            }
            return rows;
        };
        const QJsonArray rows = page(s("m"));
        AppDatabase& db = env().c.get<AppDatabase>();
        env().backend.queueReply(s("/enterprise/im/getMessageList"), listReply(rows));
        // The gap is recorded at m61 although that message has no row of its own, so the position
        // is kept even when the message there is dropped. The other 19 are stored.
        QVERIFY(finish(messages().loadPage(conv, 0, 1)).gapBelow);
        QCOMPARE(finish(HistoryGapDao(db).gapsOf(conv)),
            (QList<HistoryGap> { { conv, s("m61"), RepoEnv::kStart + 61000 } }));
        QCOMPARE(messageCount(conv), 19);

        const QString other = s("u3");
        // The clear names no ids and hides by time alone: 61 to 65 fall at or before the mark,
        // which leaves 66 to 80, 15 rows. Since the oldest message is hidden, what lies below it
        // is hidden too and needs no gap.
        finish(env().c.get<ClearedChatsStore>().mark(other, {}, RepoEnv::kStart + 65000));
        env().backend.queueReply(s("/enterprise/im/getMessageList"), listReply(page(s("o"))));
        QVERIFY(!finish(messages().loadPage(other, 0, 1)).gapBelow);
        QVERIFY(finish(HistoryGapDao(db).gapsOf(other)).isEmpty());
        QCOMPARE(messageCount(other), 15);
    }

    // ---- cleared history ----

    void saveOne_clearedFilter_data()
    {
        QTest::addColumn<qint64>("serverId");
        QTest::addColumn<QString>("msgId");
        QTest::addColumn<qint64>("sendTime");
        QTest::addColumn<bool>("stored");

        // The same time the test passes to mark(); the rows are placed before, at and after it.
        const qint64 mark = RepoEnv::kStart;
        // Sent five seconds after the mark, so time alone would let it through and the id must be
        // what hides it. The next row does the same with a server id.
        QTest::newRow("msg_id in the mark") << qint64(1) << s("gone-1") << mark + 5000 << false;
        QTest::newRow("server id in the mark") << qint64(77) << s("x") << mark + 5000 << false;
        // History older than the clear that was never cached here stays hidden as well.
        QTest::newRow("older, never cached") << qint64(2) << s("old-2") << mark - 60000 << false;
        // The mark includes its own moment: a message at exactly that time stays hidden, and one a
        // millisecond later, as in the next row, is stored.
        QTest::newRow("the clear's last message") << qint64(3) << s("last-3") << mark << false;
        QTest::newRow("newer") << qint64(4) << s("new-4") << mark + 1 << true;
    }

    void saveOne_clearedFilter()
    {
        QFETCH(qint64, serverId);
        QFETCH(QString, msgId);
        QFETCH(qint64, sendTime);
        QFETCH(bool, stored);

        // msg_ids and server ids share one set as text, so server id 77 is matched by "77".
        finish(env().c.get<ClearedChatsStore>().mark(
            s("u2"), { s("gone-1"), s("77") }, RepoEnv::kStart));
        // The result tells whether a row was added, so a filtered message is reported as false and
        // not as an error.
        QCOMPARE(finish(messages().saveOne(incoming(s("u2"), serverId, msgId, sendTime))), stored);
        QCOMPARE(messageCount(s("u2")), stored ? 1 : 0);
        // Another conversation is not covered by this clear.
        QVERIFY(finish(
            messages().saveOne(incoming(s("u9"), serverId + 1000, msgId + s("-9"), sendTime))));
    }

    // The same push twice inserts once: the second save reports no new row.
    void saveOne_repeatedPush()
    {
        const Message m = incoming(s("u2"), 5, s("m5"), RepoEnv::kStart);
        QVERIFY(finish(messages().saveOne(m)));
        QVERIFY(!finish(messages().saveOne(m)));
        QCOMPARE(messageCount(s("u2")), 1);
        // Either id is enough to find the message: msg_id alone here, server id alone in the next
        // line.
        QVERIFY(finish(messages().has(s("u2"), s("m5"))));
        QVERIFY(finish(messages().has(s("u2"), {}, 5)));
        // With no id at all the lookup finds nothing, even though the conversation holds a row; it
        // must not fall back to some message of that conversation.
        QVERIFY(!finish(messages().has(s("u2"), {})));
        QVERIFY(!finish(messages().find(s("u2"), {})).has_value());
    }

    // ---- recall ----

    void undo_identity_data()
    {
        QTest::addColumn<bool>("withServerIds");
        QTest::addColumn<QJsonObject>("body");

        // Without server ids the client id travels in the "id" field.
        QTest::newRow("client id only") << false << QJsonObject { { s("id"), s("c-1") } };
        // The server id is sent as text, although it is a number in the row.
        QTest::newRow("server id and msg_id")
            << true << QJsonObject { { s("id"), s("41") }, { s("msg_id"), s("m41") } };
    }

    // Server first: the row is marked recalled only after the server accepted; its text stays
    // stored (the re-edit link gives it back).
    void undo_identity()
    {
        QFETCH(bool, withServerIds);
        QFETCH(QJsonObject, body);

        const qint64 local = withServerIds ? store(incoming(s("u2"), 41, s("m41"), RepoEnv::kStart))
                                           : store(localOnly(s("u2"), s("c-1"), s("sent")));
        // The call passes msg_id alone, yet the expected body also holds id 41, so undo() has to
        // take the server id from the stored row. The other case passes nothing but the client id.
        const bool ok = withServerIds ? finish(messages().undo(s("u2"), s("m41")))
                                      : finish(messages().undo(s("u2"), {}, {}, s("c-1")));
        QVERIFY(ok);
        const auto sent = env().backend.requestsTo(s("/enterprise/im/undoMessage"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().json(), body);
        QCOMPARE(msgColumn(s("is_undo"), local), s("1"));
        // Checks that marking the row left its text alone.
        QCOMPARE(msgColumn(s("content"), local), withServerIds ? s("hi") : s("draft text"));
    }

    void undo_refusedKeepsRow()
    {
        const qint64 local = store(incoming(s("u2"), 41, s("m41"), RepoEnv::kStart));
        env().backend.setReply(
            s("/enterprise/im/undoMessage"), ScriptedReply::envelope(3, {}, s("超时了")));
        // A refused recall comes back as false, not as an exception, unlike a refused delete.
        QVERIFY(!finish(messages().undo(s("u2"), s("m41"), 41)));
        QCOMPARE(msgColumn(s("is_undo"), local), s("0"));
        QCOMPARE(msgColumn(s("content"), local), s("hi"));
        QVERIFY(env().log.has(s("[消息] 撤回失败：超时了")));
        // Must run before the notices are counted, since they arrive through the event loop.
        env().flush();
        QCOMPARE(env().notices, 1); // the REST layer showed it
    }

    // Nothing to identify the message by: no request, and the log says so.
    void undoAndDelete_withoutAnyId()
    {
        QVERIFY(!finish(messages().undo(s("u2"), {})));
        // Returns no value, so the checks are that it does not throw, sends no request and logs
        // the skip.
        finish(messages().deleteMessage(s("u2"), {}));
        QVERIFY(env().backend.requests().isEmpty());
        QVERIFY(env().log.has(s("[消息] 撤回：这条既没有服务端 id 也没有 msg_id，跳过")));
        QVERIFY(env().log.has(s("[消息] 删除：这条既没有服务端 id 也没有 msg_id，跳过")));
    }

    // ---- delete ----

    // A message that never reached the server goes locally, without a server call.
    void delete_neverReachedServer()
    {
        // The status "failed" with a client id and no server ids is what lets the delete skip the
        // server.
        const qint64 failed = store(localOnly(s("u2"), s("c-9"), s("failed")));
        finish(messages().deleteMessage(s("u2"), {}, {}, s("c-9")));
        QVERIFY(env().backend.requests().isEmpty());
        QCOMPARE(messageCount(s("u2")), 0);
        Q_UNUSED(failed);
    }

    void delete_serverFirst()
    {
        const qint64 local = store(incoming(s("u2"), 41, s("m41"), RepoEnv::kStart));
        // A queued reply serves one request. The first delete fails with it; the second gets the
        // backend's default answer, which accepts.
        env().backend.queueReply(
            s("/enterprise/im/delMessage"), ScriptedReply::envelope(500, {}, s("删不了")));
        QVERIFY_THROWS_EXCEPTION(
            ApiException, finish(messages().deleteMessage(s("u2"), s("m41"), 41)));
        // The row is still there after the failure, so the user can try again.
        QCOMPARE(messageCount(s("u2")), 1);
        QVERIFY(env().log.has(s("[消息] 删除失败：删不了")));

        finish(messages().deleteMessage(s("u2"), s("m41"), 41));
        QCOMPARE(messageCount(s("u2")), 0);
        const auto sent = env().backend.requestsTo(s("/enterprise/im/delMessage"));
        // Both attempts reached the server: a failed one does not turn the next into a local
        // delete.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(
            sent.last().json(), (QJsonObject { { s("id"), s("41") }, { s("msg_id"), s("m41") } }));
        Q_UNUSED(local);
    }

    // ---- recalls made elsewhere ----

    // A recall without content keeps the stored text; one with content stores it.
    void applyUndo()
    {
        const qint64 a = store(incoming(s("u2"), 41, s("m41"), RepoEnv::kStart));
        const qint64 b = store(incoming(s("u2"), 42, s("m42"), RepoEnv::kStart));
        // Finds the first message by msg_id and the next one by server id, so both ways of
        // addressing a row are covered.
        finish(messages().applyUndo(std::nullopt, s("u2"), s("m41")));
        finish(messages().applyUndo(s("对方撤回了一条消息"), s("u2"), {}, 42));
        QCOMPARE(msgColumn(s("is_undo"), a), s("1"));
        QCOMPARE(msgColumn(s("content"), a), s("hi"));
        QCOMPARE(msgColumn(s("is_undo"), b), s("1"));
        QCOMPARE(msgColumn(s("content"), b), s("对方撤回了一条消息"));

        // A recall of an unknown message is logged and otherwise ignored. A server id that was not
        // given appears as "null" in the log, as the second call shows.
        finish(messages().applyUndo(std::nullopt, s("u2"), s("m404"), 404));
        QVERIFY(env().log.has(s("[消息] 撤回了一条本地没有的消息（404 / m404）")));
        finish(messages().applyUndo(std::nullopt, s("u2"), s("m405")));
        QVERIFY(env().log.has(s("[消息] 撤回了一条本地没有的消息（null / m405）")));
        // These recalls come from the server, so applying them must not send one back.
        QVERIFY(env().backend.requests().isEmpty());
    }

    // ---- mentions, read reports, forward ----

    // Ids with LIKE wildcards and quotes match only themselves.
    void mentioning_matchesExactIds()
    {
        // Holds both LIKE wildcards and a quote that would end an SQL string.
        const QString odd = s("50%_o'k");
        // Sends message n at n milliseconds after the start, so a higher id is also newer.
        auto with = [&](qint64 id, QStringList at) {
            QJsonObject j = row(id, s("m%1").arg(id), RepoEnv::kStart + id);
            j.insert(s("at"), QJsonArray::fromStringList(at));
            return Message::fromServerJson(j, s("g1"));
        };
        store(with(1, { odd }));
        // As a LIKE pattern, 50%_o'k would match this id: % takes the first x and _ the second.
        // The next message has an id that merely begins with the one searched for, which a plain
        // substring search would find.
        store(with(2, { s("50xxo'k") }));
        store(with(3, { s("50%_o'k2"), s("u7") }));
        store(with(4, { s("u7"), odd }));
        const QList<Message> found = finish(messages().mentioning(s("g1"), odd));
        QCOMPARE(found.size(), 2);
        // Message 4 comes before 1: the result is newest first, and the id is found in second
        // place of the list as well.
        QCOMPARE(found.at(0).serverId(), std::optional<qint64>(4));
        QCOMPARE(found.at(1).serverId(), std::optional<qint64>(1));
        // Taken as a pattern, "%" would match all four messages.
        QVERIFY(finish(messages().mentioning(s("g1"), s("%"))).isEmpty());
    }

    void reportReadAndForward()
    {
        env().backend.setReply(
            s("/enterprise/im/setMsgIsRead"), ScriptedReply::envelope(5, {}, s("不行")));
        finish(messages().reportRead(s("g1"), s("u5"), 1)); // failure swallowed
        env().flush();
        QCOMPARE(env().notices, 0); // quiet
        QVERIFY(env().log.has(s("[消息] 已读上报失败：不行")));
        // The report names the sender whose messages were read, both at the top level and in the
        // single entry of the list; it carries no message ids.
        QCOMPARE(env().backend.requestsTo(s("/enterprise/im/setMsgIsRead")).first().json(),
            (QJsonObject { { s("toContactId"), s("g1") }, { s("is_group"), 1 },
                { s("fromUser"), s("u5") },
                { s("messages"), QJsonArray { QJsonObject { { s("fromUser"), s("u5") } } } } }));

        // Users and groups go into the same user_ids list, in the order given.
        finish(messages().forward(s("m41"), { s("u3"), s("group-2") }));
        QCOMPARE(env().backend.requestsTo(s("/enterprise/im/forwardMessage")).first().json(),
            (QJsonObject { { s("user_ids"), QJsonArray { s("u3"), s("group-2") } },
                { s("msg_id"), s("m41") } }));
        env().backend.setReply(
            s("/enterprise/im/forwardMessage"), ScriptedReply::envelope(9, {}, s("no")));
        // A failed forward reaches the caller, while a failed read report is only logged.
        QVERIFY_THROWS_EXCEPTION(ApiException, finish(messages().forward(s("m41"), { s("u3") })));
    }

    // ---- contact book ----

    void contacts_sync()
    {
        // Shares the engine's manual clock, so the write times of the seeded rows can be compared
        // with the time of a sync.
        ContactDao dao(env().c.get<AppDatabase>(), env().clock);
        auto contact = [](const QString& id, qint64 kind) {
            return Contact::fromServerJson(
                { { s("id"), id }, { s("displayName"), id }, { s("is_group"), kind } });
        };
        for (const QString& id : { s("f1"), s("f2"), s("f3"), s("f4"), s("f5") }) {
            finish(dao.upsertContact(contact(id, 0)));
        }
        finish(dao.upsertContact(contact(s("sys"), 2)));
        finish(dao.upsertContact(contact(s("group-1"), 1)));
        // Makes the seeded rows a second older than the syncs that follow, which is how a stale
        // row is told from one written during a sync.
        env().clock->advance(1000);

        // An empty friend list keeps the book; a failing one still lets groups sync.
        env().backend.queueReply(s("/enterprise/im/getFriendList"), listReply({}));
        env().backend.queueReply(
            s("/enterprise/im/getGroupList"), ScriptedReply::envelope(500, {}, s("群列表坏了")));
        finish(contacts().syncFromServer());
        QVERIFY(env().log.has(s("[通讯录] 服务端返回空列表，保留本地缓存（不清空通讯录）")));
        QVERIFY(env().log.has(s("[通讯录] 群聊列表同步失败：群列表坏了")));
        Sql sql(env().dbPath());
        // Five friends, "sys" and "group-1" are all still there.
        QCOMPARE(sql.one(s("SELECT count(*) FROM db_contacts")), s("7"));

        // Three friends where five were: two go, groups stay. An entry with only "user_id" is
        // stored under it; one without any id is dropped. A row written while the list
        // travelled is newer than the list and stays.
        env().backend.setHandler(s("/enterprise/im/getFriendList"), [this](const RecordedRequest&) {
            // Runs while the friend list request is being answered. The clock moves on first, so
            // f9 gets a write time later than the start of the sync; without that step it would
            // look as old as the rows to be removed.
            env().clock->advance(1000);
            m_pending = contacts().upsertFromServer(
                { { s("user_id"), s("f9") }, { s("displayName"), s("arrived meanwhile") } });
            return listReply({ QJsonObject { { s("id"), s("f1") } },
                QJsonObject { { s("id"), s("f2") } }, QJsonObject { { s("user_id"), s("f6") } },
                QJsonObject { { s("displayName"), s("nobody") } } });
        });
        env().backend.queueReply(s("/enterprise/im/getGroupList"),
            listReply({ QJsonObject { { s("group_id"), s("group-2") }, { s("is_group"), 1 } } }));
        finish(contacts().syncFromServer());
        // f1 and f2 were listed, f6 is stored under its user_id, f9 was written during the request
        // and group-2 came from the group list. Rows on neither list, f3 to f5, "sys" and
        // "group-1", are gone.
        QCOMPARE(sql.column(s("SELECT id FROM db_contacts ORDER BY id")),
            (QStringList { s("f1"), s("f2"), s("f6"), s("f9"), s("group-2") }));
        QVERIFY(env().log.has(s("[通讯录] 新增联系人：f9（is_group=0）")));
    }

    void contacts_localWrites()
    {
        // An entry without any id is dropped without a log line and adds no row, as the count of 1
        // further down confirms.
        finish(contacts().upsertFromServer({ { s("displayName"), s("no id") } }));
        QVERIFY(env().log.lines().filter(s("[通讯录]")).isEmpty());
        // With no "id" in the entry, the row is keyed by its group_id.
        finish(contacts().upsertFromServer(
            { { s("group_id"), s("group-3") }, { s("name"), s("G") }, { s("is_group"), 1 } }));
        finish(contacts().rename(s("group-3"), s("Renamed")));
        finish(contacts().setOnline(s("group-3"), 1));
        finish(contacts().rename(s("missing"), s("x"))); // no row, no change
        Sql sql(env().dbPath());
        // Joins both columns into one text to check them in a single read. It needs no WHERE, as
        // the table holds one row.
        QCOMPARE(
            sql.one(s("SELECT display_name || '/' || is_online FROM db_contacts")), s("Renamed/1"));
        QCOMPARE(sql.one(s("SELECT count(*) FROM db_contacts")), s("1"));
        finish(contacts().remove(s("group-3")));
        QCOMPARE(sql.one(s("SELECT count(*) FROM db_contacts")), s("0"));
    }

    // Friend operations are server first; the local rows change only after the answer.
    void contacts_friendOperations()
    {
        finish(
            contacts().upsertFromServer({ { s("id"), s("7") }, { s("displayName"), s("Old") } }));
        // The conversation has the same id as the contact, because a new nickname has to reach
        // both tables.
        finish(env().c.get<ConversationDao>().upsertConversation(
            Conversation::fromServerJson({ { s("id"), s("7") }, { s("displayName"), s("Old") } })));

        env().backend.queueReply(
            s("/enterprise/friend/del"), ScriptedReply::envelope(3, {}, s("不是好友")));
        QVERIFY_THROWS_EXCEPTION(ApiException, finish(contacts().deleteFriend(s("7"), true)));
        Sql sql(env().dbPath());
        QCOMPARE(sql.one(s("SELECT count(*) FROM db_contacts")), s("1"));
        // Without this the count of 0 would prove nothing, as a pending notice would not have been
        // delivered yet.
        env().flush();
        QCOMPARE(env().notices, 0); // the caller shows its own text

        env().backend.queueReply(s("/enterprise/friend/setNickname"),
            ScriptedReply::json({ { s("code"), 0 }, { s("msg"), s("改好了") } }));
        // Returns the server's own message text. The empty third argument is sent as the nickname,
        // while the local rows get the first one, "Alice".
        QCOMPARE(finish(contacts().setFriendNickname(s("Alice"), s("7"), {}, s("7"))), s("改好了"));
        QCOMPARE(sql.one(s("SELECT display_name FROM db_contacts WHERE id = '7'")), s("Alice"));
        QCOMPARE(
            sql.one(s("SELECT display_name FROM db_conversations WHERE id = '7'")), s("Alice"));
        // The friend id is sent as a number, although the repository takes it as text. The delete
        // request below does the same.
        QCOMPARE(env().backend.requestsTo(s("/enterprise/friend/setNickname")).first().json(),
            (QJsonObject { { s("friend_id"), 7 }, { s("nickname"), s("") } }));

        finish(contacts().deleteFriend(s("7"), true));
        QCOMPARE(env().backend.requestsTo(s("/enterprise/friend/del")).last().json(),
            (QJsonObject { { s("id"), 7 }, { s("is_black"), true } }));
        QCOMPARE(sql.one(s("SELECT count(*) FROM db_contacts")), s("0"));

        // The group id is trimmed before it is sent. The plain "3" of the next call is left out of
        // the request altogether.
        finish(contacts().userDetail(s("7"), s("  group-3  ")));
        finish(contacts().userDetail(s("7"), s("3")));
        const auto asked = env().backend.requestsTo(s("/enterprise/im/getUserInfo"));
        QCOMPARE(asked.at(0).json(),
            (QJsonObject { { s("user_id"), s("7") }, { s("group_id"), s("group-3") } }));
        QCOMPARE(asked.at(1).json(), (QJsonObject { { s("user_id"), s("7") } }));
    }

    void contacts_forwardAndPending()
    {
        env().backend.setReply(
            s("/enterprise/im/getFriendList"), listReply({ QJsonObject { { s("id"), s("u1") } } }));
        // A failing group list must not cost the user the friends: the candidates then hold the
        // friends alone, and the log notes the shortfall.
        env().backend.setReply(
            s("/enterprise/im/getGroupList"), ScriptedReply::envelope(500, {}, s("x")));
        const auto candidates = finish(contacts().forwardTargets({}));
        QCOMPARE(candidates.size(), 1);
        QCOMPARE(candidates.first().id, s("u1"));
        QVERIFY(env().log.has(s("[通讯录] 群聊列表取不到，转发候选里少几个群：x")));

        QJsonArray rows;
        for (int i = 0; i < 50; ++i) {
            // The first 45 entries have status 2 and count as pending; the other five have status
            // 1 and do not.
            rows << QJsonObject { { s("id"), i + 1 }, { s("status"), i < 45 ? 2 : 1 } };
        }
        rows << QJsonObject { { s("status"), 2 } }; // no request id: never counted
        // Counts as well: friend_id serves as the id, and the status may be text. That makes 45 +
        // 1 = 46.
        rows << QJsonObject { { s("friend_id"), s("f") }, { s("status"), s("2") } };
        // The reply claims a total of 60, but the result is 46, so the number comes from the
        // entries and not from the total.
        env().backend.queueReply(s("/enterprise/friend/index"), ScriptedReply::page(rows, 60));
        QCOMPARE(finish(contacts().pendingApplyCount()), 46);
        QCOMPARE(env().backend.requestsTo(s("/enterprise/friend/index")).first().json(),
            (QJsonObject { { s("page"), 1 }, { s("limit"), 50 }, { s("is_mine"), 0 } }));

        env().backend.queueReply(
            s("/enterprise/friend/index"), ScriptedReply::envelope(500, {}, s("y")));
        // A failure gives 0 and a log line instead of an exception.
        QCOMPARE(finish(contacts().pendingApplyCount()), 0);
        QVERIFY(env().log.has(s("[通讯录] 好友申请数取不到：y")));
    }

    // ---- stickers ----

    void emoji()
    {
        EmojiRepository& repo = env().c.get<EmojiRepository>();
        // Sticker 2 has neither src nor url and is dropped. Sticker 3 has url instead of src and
        // is kept, so it becomes the second entry.
        env().backend.setReply(s("/enterprise/emoji/index"),
            listReply({ QJsonObject { { s("id"), 1 }, { s("src"), s("https://x/1.png") } },
                QJsonObject { { s("id"), 2 } },
                QJsonObject { { s("id"), 3 }, { s("url"), s("https://x/3.png") } } }));
        const auto list = finish(repo.list());
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(1).id, 3);
        finish(repo.moveToFront({ 3, 1 }));
        finish(repo.remove({ 2 }));
        // Arrays compare in order, so this also checks that 3 is sent before 1.
        QCOMPARE(env().backend.requestsTo(s("/enterprise/emoji/move")).first().json(),
            (QJsonObject { { s("ids"), QJsonArray { 3, 1 } } }));
        QCOMPARE(env().backend.requestsTo(s("/enterprise/emoji/del")).first().json(),
            (QJsonObject { { s("ids"), QJsonArray { 2 } } }));
    }

    // ---- chat backgrounds ----

    void background_pick_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("extension");

        // The extension is lower-cased, and just the part after the last dot counts: "a.b.webp"
        // gives ".webp". An unknown or absent one becomes ".jpg"; the bytes are copied as they
        // are.
        QTest::newRow("upper-case PNG") << s("Photo.PNG") << s(".png");
        QTest::newRow("webp") << s("a.b.webp") << s(".webp");
        QTest::newRow("unknown extension") << s("scan.tiff") << s(".jpg");
        QTest::newRow("none") << s("picture") << s(".jpg");
    }

    void background_pick()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, extension);

        auto chooser = std::make_unique<ScriptedChooser>();
        // Taken before the move. The container then owns the chooser, but the object stays where
        // it is, so the test can still set its files.
        ScriptedChooser& pick = *chooser;
        env().c.override<FileChooser>(std::move(chooser));
        ChatBackgroundRepository bg(
            *env().prefs, env().c.get<MediaPicker>(), env().dir.path() + s("/docs"));
        // The slash, dot and space are characters that must not go into a file name as they stand.
        const QString id = s("group/a. b");

        // An older picture of this conversation with another extension is replaced.
        const QString stem = ChatBackgroundRepository::fileStemOf(id);
        // Same stem but another extension, so writing the new picture would not overwrite it; it
        // has to be deleted.
        const QString old = writeFile(bg.folder() + u'/' + stem + s(".gif"), "OLD");
        // Replacing each unsafe character of "group/a. b" with an underscore would give exactly
        // "group_a__b". The two stems must differ, or one conversation would overwrite the other's
        // picture.
        const QString other = writeFile(
            bg.folder() + u'/' + ChatBackgroundRepository::fileStemOf(s("group_a__b")) + s(".png"),
            "OTHER");

        pick.next = { QUrl::fromLocalFile(
            writeFile(env().dir.path() + s("/pick/") + fileName, "PIXELS")) };
        // Created before the pick, as a spy records only the signals sent after it is attached.
        QSignalSpy bumped(&bg, &ChatBackgroundRepository::versionChanged);
        const auto choice = finish(bg.pickImage(id));
        QVERIFY(choice.has_value());
        const QString target = bg.folder() + u'/' + stem + extension;
        QCOMPARE(choice->image, target);
        QVERIFY(!choice->filter);
        QCOMPARE(readFile(target), QByteArray("PIXELS"));
        QVERIFY(!QFile::exists(old));
        // Ids that differ only in unsafe characters never share a file.
        QCOMPARE(readFile(other), QByteArray("OTHER"));
        QVERIFY(!QFileInfo(target).fileName().contains(u'/'));
        // The choice can be loaded again by the conversation's id, so it was saved and not just
        // returned.
        QCOMPARE(bg.load(id).image, target);
        // Replacing a picture counts as one change, although it removes one file and writes
        // another.
        QCOMPARE(bumped.size(), 1);
        QCOMPARE(bg.version(), 1);
        // The new picture and the other conversation's picture are left; the old .gif is gone.
        QCOMPARE(QDir(bg.folder()).entryList(QDir::Files).size(), 2);
    }

    void background_removeAndClear()
    {
        auto chooser = std::make_unique<ScriptedChooser>();
        ScriptedChooser& pick = *chooser;
        env().c.override<FileChooser>(std::move(chooser));
        ChatBackgroundRepository bg(
            *env().prefs, env().c.get<MediaPicker>(), env().dir.path() + s("/docs"));

        // Nothing picked, or a pick that vanished: nothing changes.
        QVERIFY(!finish(bg.pickImage(s("u1"))).has_value());
        // The path is a valid choice but no such file exists. The pick gives nothing, logs once
        // and leaves the version at 0.
        pick.next = { QUrl::fromLocalFile(env().dir.path() + s("/gone.png")) };
        QVERIFY(!finish(bg.pickImage(s("u1"))).has_value());
        QVERIFY(env().log.lines().filter(s("[聊天背景] 选中的文件已经不在了：")).size() == 1);
        QCOMPARE(bg.version(), 0);

        // Both picks below use this one file, and each conversation gets its own copy. That is why
        // removing one leaves the other in place.
        pick.next = { QUrl::fromLocalFile(writeFile(env().dir.path() + s("/p.png"), "A")) };
        const QString u1 = s("u1");
        const QString u2 = s("u2");
        const auto firstChoice = finish(bg.pickImage(u1));
        const auto secondChoice = finish(bg.pickImage(u2));
        // Leaves the test here if a pick failed, before the empty optionals would be dereferenced.
        QVERIFY(firstChoice && secondChoice);
        const QString first = firstChoice->image;
        const QString second = secondChoice->image;
        QVERIFY2(QFile::exists(second), qPrintable(second));
        finish(bg.remove(s("u1")));
        QVERIFY(!QFile::exists(first));
        QVERIFY(QFile::exists(second));
        QCOMPARE(bg.load(s("u1")).image, s(""));

        // Removes the folder itself and forgets the saved choices too, so load() returns no image
        // for u2.
        finish(bg.clearAll());
        QVERIFY(!QDir(bg.folder()).exists());
        QCOMPARE(bg.load(s("u2")).image, s(""));
        // Two picks, one remove and one clearAll make 4; the two picks that gave nothing are not
        // counted.
        QCOMPARE(bg.version(), 4);
    }

    // ---- record page rules ----

    void clampRecordPage_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("expected");
        // The expected values fit ten records a page: 23 records fill 3 pages, so page 5 becomes
        // 3.
        QTest::newRow("beyond the last") << 5 << qint64(23) << 3;
        QTest::newRow("below 1") << 0 << qint64(23) << 1;
        // With no records the result is still page 1, not 0.
        QTest::newRow("no matches") << 2 << qint64(0) << 1;
        QTest::newRow("within") << 2 << qint64(23) << 2;
        // 30 records fill exactly 3 pages. Simply dividing and adding one would give 4, which the
        // next row also rules out.
        QTest::newRow("exact multiple") << 3 << qint64(30) << 3;
        QTest::newRow("one past exact") << 4 << qint64(30) << 3;
    }

    void clampRecordPage()
    {
        QFETCH(int, page);
        QFETCH(qint64, total);
        QFETCH(int, expected);
        QCOMPARE(vt::clampRecordPage(page, total), expected);
    }

    void recordRows()
    {
        // A row is kept if it has a usable id, msg_id or type. The second has id 0 and two empty
        // strings, so it is dropped and three of the four remain.
        const QList<QJsonObject> rows { QJsonObject { { s("id"), 5 } },
            QJsonObject { { s("id"), 0 }, { s("msg_id"), s("") }, { s("type"), s("") } },
            QJsonObject { { s("msg_id"), s("m1") }, { s("toUser"), s("u8") } },
            QJsonObject { { s("type"), s("text") }, { s("toContactId"), s("g1") },
                { s("toUser"), s("u8") } } };
        const QList<Message> withConv = parseRecordMessages(rows, s("c1"));
        QCOMPARE(withConv.size(), 3);
        // The conversation passed in wins over the row's own toUser.
        QCOMPARE(withConv.at(1).conversationId(), s("c1"));
        const QList<Message> own = parseRecordMessages(rows);
        // Without one, the row decides: toUser is used here, and in the next check toContactId
        // comes before toUser.
        QCOMPARE(own.at(1).conversationId(), s("u8"));
        QCOMPARE(own.at(2).conversationId(), s("g1"));

        // Equal times by server id, an absent one counting as 0.
        const QList<Message> sorted
            = sortByTime({ incoming(s("c"), 9, s("a"), 20), incoming(s("c"), 3, s("b"), 20),
                incoming(s("c"), 0, s("z"), 20), incoming(s("c"), 1, s("c"), 10) });
        QStringList order;
        for (const Message& m : sorted) {
            // Dereferencing is fine because all four messages were built with a msg_id.
            order << *m.msgId();
        }
        QCOMPARE(order, (QStringList { s("c"), s("z"), s("b"), s("a") }));
    }

    void mergeContext()
    {
        const Message a = incoming(s("c"), 1, s("a"), 1);
        const Message b = incoming(s("c"), 2, s("b"), 2);
        const Message c = incoming(s("c"), 3, s("c"), 3);
        // Messages without a msg_id cannot be recognised as repeats, so merging must keep them.
        // They are told apart here by server id, which is why ids() returns that.
        const Message noId1 = incoming(s("c"), 4, {}, 4);
        const Message noId2 = incoming(s("c"), 5, {}, 5);
        auto ids = [](const QList<Message>& list) {
            QList<qint64> out;
            for (const Message& m : list) {
                out << *m.serverId();
            }
            return out;
        };
        // Later messages that repeat two shown ones add only the new ones.
        QCOMPARE(ids(mergeContextMessages({ a, b, noId1 }, { b, a, c, noId2 }, 2)),
            (QList<qint64> { 1, 2, 4, 3, 5 }));
        // With 1 the fetched messages go in front, and a repeated one keeps its first place: a, b,
        // noId1, then b and c gives 1, 2, 4, 3 once the second b is dropped.
        QCOMPARE(ids(mergeContextMessages({ b, c }, { a, b, noId1 }, 1)),
            (QList<qint64> { 1, 2, 4, 3 }));
        // The same message without a msg_id twice stays twice.
        QCOMPARE(
            ids(mergeContextMessages({ a }, { noId1, noId1 }, 2)), (QList<qint64> { 1, 4, 4 }));
        // With 0 the fetched messages replace the shown ones instead of joining them.
        QCOMPARE(ids(mergeContextMessages({ a, b }, { c }, 0)), (QList<qint64> { 3 }));
    }

private:
    // Holds the write of f9 that contacts_sync starts inside a request handler. The handler
    // returns its reply without waiting for the task, so a local variable there would be gone too
    // early.
    QCoro::Task<> m_pending;
};

// The class has Q_OBJECT and is defined in a .cpp file, so the .moc file has to be included at the
// end, after the class.
VT_TEST_GUILESS_MAIN(TestDataRepo)
#include "test_data_repo.moc"
