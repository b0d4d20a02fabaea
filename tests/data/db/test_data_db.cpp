/*
 * Runs AppDatabase and the DAOs on top of it against real SQLite files in a temporary folder,
 * covering schema creation and upgrades, corrupt or blocked files, file modes, read and write
 * order across threads, and change notices. Tests that need a prepared file share one path: a
 * RawDb or QFile writes it inside a scope that ends, an AppDatabase opens it with its first
 * statement, and a fresh RawDb often reads back what reached the disk. DAO calls are finished with
 * wait(), while watches report later through the event loop, so their counts are polled with
 * QTRY_COMPARE. A count that must not rise is checked after a short pause.
 */
#include "db_fixture.h"
#include "test_main.h"

#include "core/util/spawn.h"
#include "data/db/conversation_dao.h"
#include "data/db/message_dao.h"
#include "file_mode.h"
#include "waits.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>

using namespace vt;
using vt::test::RawDb;
using vt::test::wait;

namespace {

// The tables as the two older releases created them.
constexpr const char* kV1Conversations = R"(
CREATE TABLE db_conversations (id TEXT NOT NULL, display_name TEXT NOT NULL DEFAULT '',
 avatar TEXT NOT NULL DEFAULT '', last_content TEXT NOT NULL DEFAULT '',
 last_send_time INTEGER NOT NULL DEFAULT 0, last_type TEXT NOT NULL DEFAULT 'text',
 is_group INTEGER NOT NULL DEFAULT 0, unread INTEGER NOT NULL DEFAULT 0,
 is_at INTEGER NOT NULL DEFAULT 0, is_top INTEGER NOT NULL DEFAULT 0,
 is_notice INTEGER NOT NULL DEFAULT 1, role INTEGER NOT NULL DEFAULT 0,
 dep_id INTEGER NOT NULL DEFAULT 0, is_online INTEGER NOT NULL DEFAULT 0,
 draft TEXT NOT NULL DEFAULT '', extra TEXT NOT NULL DEFAULT '',
 updated_at INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (id));)";

// Has no client_id or status column; kV2AddColumns brings a file from this shape to the next one.
// AUTOINCREMENT makes SQLite remember the highest local_id ever given out, so deleted ids do not
// come back.
constexpr const char* kV1Messages = R"(
CREATE TABLE db_messages (local_id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
 server_id INTEGER NULL, msg_id TEXT NULL, conversation_id TEXT NOT NULL,
 from_user_id TEXT NOT NULL DEFAULT '', from_user_name TEXT NOT NULL DEFAULT '',
 from_user_avatar TEXT NOT NULL DEFAULT '', to_contact_id TEXT NOT NULL DEFAULT '',
 to_user TEXT NOT NULL DEFAULT '', type TEXT NOT NULL DEFAULT 'text',
 content TEXT NOT NULL DEFAULT '', send_time INTEGER NOT NULL DEFAULT 0,
 at_users TEXT NOT NULL DEFAULT '[]', ext TEXT NOT NULL DEFAULT '{}',
 is_group INTEGER NOT NULL DEFAULT 0, is_read INTEGER NOT NULL DEFAULT 0,
 is_undo INTEGER NOT NULL DEFAULT 0, is_mobile INTEGER NOT NULL DEFAULT 0,
 extra TEXT NOT NULL DEFAULT '');)";

// SQLite treats NULLs as distinct in a unique index, so many messages without a msg_id can be
// stored side by side while a real msg_id stays unique.
constexpr const char* kV1Indexes
    = "CREATE INDEX idx_messages_conversation ON db_messages (conversation_id, send_time);"
      "CREATE UNIQUE INDEX idx_messages_msg_id ON db_messages (msg_id);";

// ADD COLUMN puts both columns at the end of the table, and a NOT NULL column needs a default here
// so that the rows already stored have a value: they read as 'sent'.
constexpr const char* kV2AddColumns
    = "ALTER TABLE db_messages ADD COLUMN client_id TEXT NULL;"
      "ALTER TABLE db_messages ADD COLUMN status TEXT NOT NULL DEFAULT 'sent';";

// Returns the index names sorted and joined with commas, so two files compare equal whatever order
// their indexes were made in. The name filter leaves out the sqlite_autoindex entries SQLite makes
// for its own keys.
QString indexesOf(RawDb& raw)
{
    return raw
        .column("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%' "
                "ORDER BY name")
        .join(u',');
}

} // namespace

// Each test function, and each data row of a data-driven one, starts with an empty folder from
// init(). Databases are locals of the tests, so they are closed before the folder is replaced.
class TestDataDb : public QObject {
    Q_OBJECT

private:
    // Owns the folder on disk: assigning a new one in init() destroys the previous object, which
    // removes its folder and the files in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    [[nodiscard]] QString path() const
    {
        // Must be the file name AppDatabase itself uses. The upgrade and corruption tests write a
        // file here first, and with another name the database would simply start a new file beside
        // it.
        return QDir(m_dir->path()).filePath(QStringLiteral("vantorell_im.sqlite"));
    }

private Q_SLOTS:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    // Checks what a new file looks like from two sides: settings that belong to the worker's
    // connection while the database is open, then the schema and header as another connection
    // finds them on disk.
    void freshInstallCreatesCurrentSchema()
    {
        {
            AppDatabase db(m_dir->path());
            QVERIFY(!QFile::exists(path())); // nothing is opened before the first statement
            MessageDao messages(db);
            // The first real statement: it opens the file and creates the schema, and an empty
            // table gives an empty list, not an error.
            QCOMPARE(wait(messages.messagesFor(QStringLiteral("a"), 10)).size(), 0);
            // The log is cut back after each checkpoint, on the worker's own connection.
            const QStringList settings = wait(db.run([](SqlConnection& c) {
                QStringList out;
                for (const char* sql :
                    { "PRAGMA wal_autocheckpoint", "PRAGMA journal_size_limit" }) {
                    auto st = c.prepare(sql);
                    st.next();
                    out << QString::number(st.integer(0));
                }
                return out;
            }));
            // SQLite's own automatic checkpoint is off: the checkpoint thread copies instead.
            QCOMPARE(settings, QStringList({ QStringLiteral("0"), QStringLiteral("16777216") }));
        }
        RawDb raw(path());
        QCOMPARE(raw.one("PRAGMA user_version"), QStringLiteral("7"));
        // Unlike the two settings above, WAL mode is recorded in the file, so a separate
        // connection sees it.
        QCOMPARE(raw.one("PRAGMA journal_mode"), QStringLiteral("wal"));
        QCOMPARE(indexesOf(raw),
            QStringLiteral("idx_history_gaps_time,idx_messages_conversation,idx_messages_going,"
                           "idx_messages_msg_id"));
        // Ordering by rowid gives the order in which the tables were created, and the name filter
        // leaves out SQLite's own tables such as sqlite_sequence.
        QCOMPARE(raw.column("SELECT name FROM sqlite_master WHERE type = 'table' AND name "
                            "LIKE 'db_%' ORDER BY rowid"),
            QStringList({ QStringLiteral("db_conversations"), QStringLiteral("db_messages"),
                QStringLiteral("db_contacts"), QStringLiteral("db_history_gaps") }));
        QCOMPARE(raw.one("SELECT count(*) FROM db_contacts"), QStringLiteral("0"));
        // In a new file client_id and status stand right after msg_id, whereas a file changed by
        // kV2AddColumns has them last. Column positions therefore depend on the file's past, and
        // SQL should name its columns.
        QCOMPARE(raw.column("SELECT name FROM pragma_table_info('db_messages')").mid(0, 6),
            QStringList({ QStringLiteral("local_id"), QStringLiteral("server_id"),
                QStringLiteral("msg_id"), QStringLiteral("client_id"), QStringLiteral("status"),
                QStringLiteral("conversation_id") }));
    }

    // The row without indexes covers an old file that never got them: the upgrade must neither
    // rely on them nor fail for want of them.
    void upgradeKeepsEveryRow_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("withIndexes");
        QTest::newRow("v1 with indexes") << 1 << true;
        QTest::newRow("v1 without indexes") << 1 << false;
        QTest::newRow("v2 with indexes") << 2 << true;
    }
    // Builds an old file by hand, lets AppDatabase upgrade it on first use, then checks the rows
    // through the DAOs and the version, gaps and indexes through a raw connection.
    void upgradeKeepsEveryRow()
    {
        QFETCH(int, version);
        QFETCH(bool, withIndexes);
        {
            RawDb raw(path());
            raw.exec(kV1Conversations);
            raw.exec(kV1Messages);
            if (withIndexes) {
                raw.exec(kV1Indexes);
            }
            // The rows cover the awkward values: a message with every id, one with a server_id but
            // no msg_id, and one with neither id whose at_users is not JSON. The last belongs to
            // c2, which has no conversation row.
            raw.exec("INSERT INTO db_conversations (id, display_name, draft) "
                     "VALUES ('c1', 'Alice', 'half typed');"
                     "INSERT INTO db_messages (server_id, msg_id, conversation_id, from_user_id, "
                     "content, send_time, at_users) VALUES "
                     "(11, 'm11', 'c1', 'u1', 'hello', 1000, '[\"u2\"]'),"
                     "(12, NULL, 'c1', 'u2', 'hi', 2000, '[]'),"
                     "(NULL, NULL, 'c2', 'u1', 'yo', 3000, 'not json');");
            // Adds a fourth message that uses the new columns with values other than their
            // defaults, so an upgrade that reset them would show.
            if (version == 2) {
                raw.exec(kV2AddColumns);
                raw.exec("INSERT INTO db_messages (client_id, status, conversation_id, content, "
                         "send_time) VALUES ('cid-1', 'failed', 'c1', 'pending', 4000)");
            }
            // The version goes in by hand because a new SQLite file has user_version 0, and the
            // upgrade would then not see the file as version 1 or 2.
            raw.exec(version == 1 ? "PRAGMA user_version = 1" : "PRAGMA user_version = 2");
        }
        // Taken before AppDatabase touches the file, through a connection that closes when the
        // lambda returns, so it holds just the indexes the old file had.
        const QString indexesBefore = [&] {
            RawDb raw(path());
            return indexesOf(raw);
        }();
        {
            AppDatabase db(m_dir->path());
            MessageDao messages(db);
            ConversationDao conversations(db);
            const auto c1 = wait(messages.messagesFor(QStringLiteral("c1"), 50));
            // c1 has the messages of 1000 and 2000, and in version 2 also the one of 4000. The
            // list runs from oldest to newest, which is why index 0 is 'hello' and index 2 the
            // pending one.
            QCOMPARE(c1.size(), version == 2 ? 3 : 2);
            QCOMPARE(c1[0].content(), QStringLiteral("hello"));
            QCOMPARE(c1[0].serverId(), std::optional<qint64>(11));
            QCOMPARE(c1[0].msgId(), std::optional<QString>(QStringLiteral("m11")));
            QCOMPARE(c1[0].at(), QStringList { QStringLiteral("u2") });
            // A NULL column comes back as an empty optional, not as an empty string; the status
            // beside it comes from the column default.
            QCOMPARE(c1[0].clientId(), std::nullopt);
            QCOMPARE(c1[0].status(), QStringLiteral("sent"));
            if (version == 2) {
                QCOMPARE(c1[2].clientId(), std::optional<QString>(QStringLiteral("cid-1")));
                QCOMPARE(c1[2].status(), QStringLiteral("failed"));
            }
            const auto c2 = wait(messages.messagesFor(QStringLiteral("c2"), 50));
            QCOMPARE(c2.size(), 1);
            // Text in at_users that cannot be parsed as JSON reads as no mentions, so one bad
            // value does not make the message unreadable.
            QCOMPARE(c2[0].at(), QStringList {});
            const auto conv = wait(conversations.findConversation(QStringLiteral("c1")));
            QVERIFY(conv);
            QCOMPARE(conv->draft(), QStringLiteral("half typed"));
        }
        RawDb raw(path());
        QCOMPARE(raw.one("PRAGMA user_version"), QStringLiteral("7"));
        QCOMPARE(raw.one("SELECT count(*) FROM db_contacts"), QStringLiteral("0"));
        QCOMPARE(raw.one("SELECT count(*) FROM db_messages"), version == 2 ? u"4"_qs : u"3"_qs);
        // Nothing stored before is known complete: a gap below each message with a msg_id.
        QCOMPARE(raw.column("SELECT conversation_id || ' ' || before_msg_id || ' ' || "
                            "before_send_time FROM db_history_gaps"),
            QStringList { QStringLiteral("c1 m11 1000") });
        // The upgrade adds the unsettled-sends and gap-time indexes and re-creates neither of
        // the others.
        QStringList expected = indexesBefore.split(u',', Qt::SkipEmptyParts);
        // Empty parts were skipped above for the file without indexes: splitting an empty string
        // would otherwise give one empty name and a stray comma in the joined text. Sorting is
        // needed because indexesOf orders by name and these two are appended out of order.
        expected << QStringLiteral("idx_messages_going") << QStringLiteral("idx_history_gaps_time");
        expected.sort();
        QCOMPARE(indexesOf(raw), expected.join(u','));
    }

    // The start-up sweep of sends an earlier run left "going" reads only those rows, in a file
    // made before the index as in a new one, and settles nothing else.
    void goingSweepReadsOnlyUnsettledRows()
    {
        {
            AppDatabase db(m_dir->path());
            // An empty job is enough to open the file and create the current schema, which the
            // next block then takes back.
            wait(db.run([](SqlConnection&) {}));
        }
        {
            RawDb raw(path());
            // Dropping the index and lowering the version makes the file look like one from before
            // the index, so the next open has to run the later upgrade steps again.
            raw.exec("DROP INDEX idx_messages_going; PRAGMA user_version = 4");
            raw.exec("INSERT INTO db_messages (conversation_id, content, send_time, status) VALUES "
                     "('c1', 'a', 1000, 'going'), ('c1', 'b', 2000, 'sent'),"
                     "('c2', 'c', 3000, 'failed'), ('c2', 'd', 4000, 'going')");
        }
        AppDatabase db(m_dir->path());
        QCOMPARE(
            wait(db.run([](SqlConnection& c) { return MessageDao::failInterruptedOn(c); })), 2);
        RawDb raw(path());
        QCOMPARE(raw.one("PRAGMA user_version"), QStringLiteral("7"));
        // By send time the rows were going, sent, failed, going. Only the first and last change,
        // which agrees with the count of 2 returned above.
        QCOMPARE(raw.column("SELECT status FROM db_messages ORDER BY send_time"),
            QStringList({ u"failed"_qs, u"sent"_qs, u"failed"_qs, u"failed"_qs }));
        // The sweep's statement.
        const QString plan = raw.column("EXPLAIN QUERY PLAN UPDATE db_messages SET status = "
                                        "'failed' WHERE status = 'going'",
                                    3)
                                 .join(u' ');
        // Column 3 of EXPLAIN QUERY PLAN is the readable detail text, which names the index SQLite
        // chose. The plan text is passed as the failure message.
        QVERIFY2(plan.contains(u"idx_messages_going"), qPrintable(plan));
    }

    // A file of the previous version (one gap per stored message after its upgrade) gains the
    // gap-time index, and the lookup of the gap a window has reached uses it instead of
    // reading every gap of the conversation.
    void gapLookupUsesTheTimeIndex()
    {
        {
            AppDatabase db(m_dir->path());
            wait(db.run([](SqlConnection&) {}));
        }
        {
            RawDb raw(path());
            // Puts the file back to version 6 without the index, so that opening it below must
            // build the index over the gaps inserted here.
            raw.exec("DROP INDEX idx_history_gaps_time; PRAGMA user_version = 6");
            raw.exec("INSERT INTO db_history_gaps (conversation_id, before_msg_id, "
                     "before_send_time) VALUES ('c1', 'm1', 1000), ('c1', 'm2', 2000), "
                     "('c2', 'm3', 3000)");
        }
        AppDatabase db(m_dir->path());
        HistoryGapDao gaps(db);
        // For c1 and 1500 only m2 at 2000 qualifies: m1 at 1000 lies below the asked time and m3
        // belongs to c2.
        const auto reached = wait(gaps.reachedBy(QStringLiteral("c1"), 1500));
        QVERIFY(reached);
        QCOMPARE(reached->beforeMsgId, QStringLiteral("m2"));
        // Passing over a spent one finds none above the time asked.
        QVERIFY(!wait(gaps.reachedBy(QStringLiteral("c1"), 1500, { QStringLiteral("m2") })));
        // With the time lowered to 0 both gaps of c1 qualify, and passing over m2 leaves m1.
        // Without the skip list the newest, m2, would come first.
        QCOMPARE(
            wait(gaps.reachedBy(QStringLiteral("c1"), 0, { QStringLiteral("m2") }))->beforeMsgId,
            QStringLiteral("m1"));
        RawDb raw(path());
        QCOMPARE(raw.one("PRAGMA user_version"), QStringLiteral("7"));
        // The plan is made for the SQL written here, not for a statement taken from the DAO, so a
        // change to the lookup needs the same change in this text.
        const QString plan
            = raw.column("EXPLAIN QUERY PLAN SELECT conversation_id, before_msg_id, "
                         "before_send_time FROM db_history_gaps WHERE conversation_id = 'c1' "
                         "AND before_send_time >= 1500 AND before_msg_id NOT IN ('x') "
                         "ORDER BY before_send_time DESC LIMIT 1",
                     3)
                  .join(u' ');
        QVERIFY2(plan.contains(u"idx_history_gaps_time"), qPrintable(plan));
        // SQLite names a temporary B-tree when it has to sort rows itself. Without one the index
        // already delivers them newest first, and LIMIT 1 can stop at the first match.
        QVERIFY2(!plan.contains(u"TEMP B-TREE"), qPrintable(plan));
    }

    // A file with a higher version than the 7 this code writes must still open, take writes and
    // keep its number. Lowering it would make a newer program run its upgrade steps again.
    void newerFileIsUsedAsItIs()
    {
        {
            AppDatabase db(m_dir->path());
            wait(MessageDao(db).messagesFor(QStringLiteral("a"), 1));
        }
        // The temporary connection lives only for this statement, so the version is set before the
        // database below opens the file.
        RawDb(path()).exec("PRAGMA user_version = 9");
        AppDatabase db(m_dir->path());
        MessageDao messages(db);
        QCOMPARE(wait(messages.upsertMessages({ vt::test::serverMessage(QStringLiteral("a"), 1,
                     QStringLiteral("m1"), QStringLiteral("u"), QStringLiteral("x"), 1000) })),
            1);
        QCOMPARE(RawDb(path()).one("PRAGMA user_version"), QStringLiteral("9"));
    }

    void corruptFileIsMovedAsideAndReplaced()
    {
        // 35 characters repeated 200 times give 7000 bytes, well beyond SQLite's 100-byte header,
        // so the file is refused for its content and not for being too short or empty.
        const QByteArray garbage = QByteArray("this is not a database file at all ").repeated(200);
        {
            QFile f(path());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(garbage);
        }
        AppDatabase db(m_dir->path());
        MessageDao messages(db);
        // The same call that meets the corrupt file also succeeds: moving it aside and creating a
        // new one happen inside the first statement, unseen by the caller.
        QCOMPARE(wait(messages.upsertMessages({ vt::test::serverMessage(QStringLiteral("a"), 1,
                     QStringLiteral("m1"), QStringLiteral("u"), QStringLiteral("x"), 1000) })),
            1);
        const QStringList kept
            = QDir(m_dir->path())
                  .entryList({ QStringLiteral("vantorell_im.sqlite.corrupt-*") }, QDir::Files);
        // Exactly one copy is kept, and its bytes are compared in full below, so the replacement
        // does not destroy what was in the old file.
        QCOMPARE(kept.size(), 1);
        QFile old(QDir(m_dir->path()).filePath(kept.first()));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), garbage);
        QCOMPARE(wait(messages.messagesFor(QStringLiteral("a"), 5)).size(), 1);
    }

    // Work owned by an object that goes while its call runs on the worker is released when the
    // call comes back, and nothing after the call runs; while the owner lives it gets the answer.
    void ownerGoesWhileACallRuns_data()
    {
        QTest::addColumn<bool>("ownerGoes");
        QTest::newRow("owner stays") << false;
        QTest::newRow("owner goes") << true;
    }
    void ownerGoesWhileACallRuns()
    {
        QFETCH(bool, ownerGoes);
        AppDatabase db(m_dir->path());
        // Starts with no permits, so the job blocks on the worker until the test releases it. That
        // guarantees the owner goes while the call is still running.
        QSemaphore held;
        // Its destructor sets the flag whether the coroutine runs to its end or its frame is
        // destroyed while suspended, so one check covers both cases.
        struct Released {
            bool* released;
            ~Released() { *released = true; }
        };
        // The lambda captures nothing and takes all it needs as parameters, because a coroutine
        // keeps its parameters in its frame but not the captures of the lambda it came from.
        const auto work = [](QObject* /*owner*/, AppDatabase* d, QSemaphore* hold, int* answer,
                              bool* released) -> OwnedTask<> {
            // Must stand before the co_await: only then is it alive in the suspended frame and
            // destroyed along with it.
            const Released mark { released };
            *answer = co_await d->run([hold](SqlConnection&) {
                hold->acquire();
                return 7;
            });
        };
        int answer = 0;
        bool released = false;
        auto owner = std::make_unique<QObject>();
        spawn(work(owner.get(), &db, &held, &answer, &released), QStringLiteral("[测试]"));
        if (ownerGoes) {
            owner.reset();
        }
        // Lets the job finish after the owner's fate is settled. The answer still has to come back
        // to this thread, so the next line polls while events run.
        held.release();
        QTRY_VERIFY(released);
        // The answer is written only when the coroutine resumes, so it keeps its initial 0 if the
        // owner went and becomes 7 if it stayed.
        QCOMPARE(answer, ownerGoes ? 0 : 7);
    }

    // A small read skips the worker only while nothing is queued there, so it never misses a
    // write asked for before it, nor one committed by another connection.
    void smallReadsSeeEveryEarlierWrite()
    {
        AppDatabase db(m_dir->path());
        MessageDao messages(db);
        const auto message = [](qint64 n) {
            return vt::test::serverMessage(QStringLiteral("a"), n, QStringLiteral("m%1").arg(n),
                QStringLiteral("u"), QStringLiteral("x%1").arg(n), 1000 + n);
        };
        QCOMPARE(wait(messages.upsertMessages({ message(1) })), 1);
        // Tells the two routes apart: the read reports the thread it ran on, which is the caller's
        // own when the worker was skipped.
        const auto threadOfRead = [&db] {
            return wait(db.read([](SqlConnection&) { return QThread::currentThread(); }));
        };
        // The worker counts a job done only after it has posted the answer, so the awaiting
        // side can resume a moment before the worker is idle: a read then still goes there.
        // Once idle, reads run here.
        QTRY_COMPARE(threadOfRead(), QThread::currentThread());

        // Queued but not awaited: the read goes behind it on the worker.
        auto writing = messages.upsertMessages({ message(2) });
        auto window = messages.messagesFor(QStringLiteral("a"), 10);
        // Two rows prove the read saw message 2, although nobody has awaited its write yet. The
        // write's own result is collected only afterwards.
        QCOMPARE(wait(std::move(window)).size(), 2);
        QCOMPARE(wait(std::move(writing)), 1);

        RawDb(path()).exec("UPDATE db_messages SET content = 'edited' WHERE server_id = 2");
        // Waits until reads run on this thread again, so that the read below tests the direct
        // route against a change committed by another connection.
        QTRY_COMPARE(threadOfRead(), QThread::currentThread());
        const auto rows = wait(messages.messagesFor(QStringLiteral("a"), 10));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.last().content(), QStringLiteral("edited"));
    }

    // The store holds the user's messages: the file and SQLite's -wal and -shm beside it are
    // the user's alone, in folders the store made owner-only; files an earlier build left
    // readable by everybody are tightened when the store opens them.
    void filesAreTheUsersAlone()
    {
        using vt::test::modeOf;
        const vt::test::UsualUmask umask;
        // Neither home nor Documents exists yet, so the store has to create both levels, and both
        // are checked for owner-only access below.
        const QString documents = QDir(m_dir->path()).filePath(QStringLiteral("home/Documents"));
        const QString file = QDir(documents).filePath(QStringLiteral("vantorell_im.sqlite"));
        const QStringList files { file, file + QStringLiteral("-wal"),
            file + QStringLiteral("-shm") };
        const auto store = [](AppDatabase& db, qint64 n) {
            MessageDao messages(db);
            // A failing QCOMPARE returns only from this lambda: the test is marked as failed, but
            // its caller carries on.
            QCOMPARE(wait(messages.upsertMessages({ vt::test::serverMessage(QStringLiteral("a"), n,
                         QStringLiteral("m%1").arg(n), QStringLiteral("u"), QStringLiteral("x"),
                         1000 + n) })),
                1);
        };
        {
            AppDatabase db(documents);
            store(db, 1);
            // Checked while the database is still open, because SQLite normally removes -wal and
            // -shm when the last connection closes.
            for (const QString& f : files) {
                QVERIFY2(QFile::exists(f), qPrintable(f));
                QCOMPARE(modeOf(f), 0600);
            }
            QCOMPARE(modeOf(documents), 0700);
            QCOMPARE(modeOf(QFileInfo(documents).absolutePath()), 0700);
        }

        // As an earlier build left them: everybody may read.
        for (const QString& f : files) {
            // The side files may be gone after the close above, so empty ones are made to give
            // chmod something to loosen; SQLite accepts an empty -wal or -shm.
            if (!QFile::exists(f)) {
                QFile made(f);
                QVERIFY(made.open(QIODevice::WriteOnly));
            }
            QVERIFY(::chmod(QFile::encodeName(f).constData(), 0644) == 0);
        }
        QVERIFY(::chmod(QFile::encodeName(documents).constData(), 0755) == 0);
        {
            AppDatabase db(documents);
            store(db, 2);
            for (const QString& f : files) {
                QCOMPARE(modeOf(f), 0600);
            }
            // Two messages show that tightening the modes kept the existing file and its first
            // message instead of starting a new one.
            QCOMPARE(wait(MessageDao(db).messagesFor(QStringLiteral("a"), 5)).size(), 2);
        }
        // A folder the store did not make keeps its bits.
        QCOMPARE(modeOf(documents), 0755);
    }

    void missingFolderFailsEveryStatement()
    {
        // A file where the folder should be: the open fails, and so does each statement.
        const QString blocker = QDir(m_dir->path()).filePath(QStringLiteral("blocked"));
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // Constructing the database does not fail, since nothing is opened yet; the error appears
        // with the first statement.
        AppDatabase db(blocker);
        MessageDao messages(db);
        // The second round checks that a failed open is not taken for a finished one: the next
        // statement must throw as well.
        for (int i = 0; i < 2; ++i) {
            bool failed = false;
            try {
                wait(messages.messagesFor(QStringLiteral("a"), 5));
            } catch (const DbException&) {
                failed = true;
            }
            QVERIFY(failed);
        }
    }

    // Follows one message watch through six results: start, batch, read mark, clear, a later write
    // and an outside change. A conversation watch joins halfway to show that notices are kept
    // apart by table.
    void watchEmitsOnStartOncePerBatchAndAfterClear()
    {
        AppDatabase db(m_dir->path());
        MessageDao messages(db);
        // The limit of 50 is above the batch of 30, so the result size shows the whole batch.
        auto watch = messages.watchConversation(QStringLiteral("a"), 50);
        QSignalSpy spy(watch.get(), &QueryWatch::resultReady);
        watch->start();
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(watch->result().size(), 0);

        QList<Message> batch;
        for (int i = 1; i <= 30; ++i) {
            batch << vt::test::serverMessage(QStringLiteral("a"), i, u"m%1"_qs.arg(i),
                QStringLiteral("u"), QStringLiteral("x"), 1000 + i);
        }
        QCOMPARE(wait(messages.upsertMessages(batch)), 30);
        QTRY_COMPARE(spy.count(), 2);
        QCOMPARE(watch->result().size(), 30);

        // A write to another conversation's rows still re-runs it (one table, one notice).
        wait(messages.markConversationRead(QStringLiteral("a")));
        QTRY_COMPARE(spy.count(), 3);

        wait(messages.clearMessages());
        QTRY_COMPARE(spy.count(), 4);
        QCOMPARE(watch->result().size(), 0);

        // A watch of another table is not told about messages.
        ConversationDao conversations(db);
        auto convWatch = conversations.watchConversations();
        QSignalSpy convSpy(convWatch.get(), &QueryWatch::resultReady);
        convWatch->start();
        QTRY_COMPARE(convSpy.count(), 1);
        wait(messages.upsertMessages(batch.mid(0, 1)));
        // Waiting for the message watch first proves that the write's notice has gone out, so the
        // unchanged conversation count below means something.
        QTRY_COMPARE(spy.count(), 5);
        vt::test::negativeCheckPause(20); // proves the conversation watch is not told
        QCOMPARE(convSpy.count(), 1);

        // An outside change names no table, so both watches read again: the message watch goes
        // from 5 to 6 and the conversation watch from 1 to 2.
        db.notifyExternalChange();
        QTRY_COMPARE(spy.count(), 6);
        QTRY_COMPARE(convSpy.count(), 2);
        vt::test::negativeCheckPause(20); // proves one notice, not two
        QCOMPARE(spy.count(), 6);
    }

    void failedBatchIsNotAnnounced()
    {
        AppDatabase db(m_dir->path());
        MessageDao messages(db);
        auto watch = messages.watchConversation(QStringLiteral("a"), 50);
        QSignalSpy spy(watch.get(), &QueryWatch::resultReady);
        watch->start();
        QTRY_COMPARE(spy.count(), 1);
        // The second message carries a local id that the first one takes: the batch fails.
        Message first = vt::test::serverMessage(QStringLiteral("a"), 1, QStringLiteral("m1"),
            QStringLiteral("u"), QStringLiteral("x"), 1000);
        const qint64 id = wait(messages.insertOptimistic(first));
        QTRY_COMPARE(spy.count(), 2);
        // Differs from the stored message in conversation and msg_id, so the local id is the only
        // thing that can collide.
        Message clash = vt::test::serverMessage(QStringLiteral("b"), 2, QStringLiteral("m2"),
            QStringLiteral("u"), QStringLiteral("y"), 1000)
                            .copyWith(id);
        bool failed = false;
        try {
            // The valid m3 comes before the clash on purpose: it must be rolled back with it,
            // which is why c1's neighbour list for 'a' still holds one message below.
            wait(messages.upsertMessages(
                { vt::test::serverMessage(QStringLiteral("a"), 3, QStringLiteral("m3"),
                      QStringLiteral("u"), QStringLiteral("z"), 1000),
                    clash }));
        } catch (const DbException&) {
            failed = true;
        }
        QVERIFY(failed);
        QCOMPARE(wait(messages.messagesFor(QStringLiteral("a"), 50)).size(), 1);
        vt::test::negativeCheckPause(20); // proves the failed batch announces nothing
        QCOMPARE(spy.count(), 2);
    }

    void localIdIsNeverReused()
    {
        AppDatabase db(m_dir->path());
        MessageDao messages(db);
        const auto m = vt::test::outgoing(QStringLiteral("a"), QStringLiteral("c1"),
            QStringLiteral("me"), QStringLiteral("x"), 1);
        const qint64 first = wait(messages.insertOptimistic(m));
        const qint64 second = wait(messages.insertOptimistic(m));
        wait(messages.deleteMessage(second));
        // Deleting the highest row is the telling case. With ids 1 and 2, plain SQLite numbering
        // would give 2 again after the delete, while here the next must be above it.
        QVERIFY(wait(messages.insertOptimistic(m)) > second);
        QVERIFY(second > first);
    }
};

// The .moc include after this line has to stay: the Q_OBJECT class is defined in a .cpp, so its
// generated code must be compiled in the same place.
VT_TEST_GUILESS_MAIN(TestDataDb)
#include "test_data_db.moc"
