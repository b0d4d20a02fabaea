#include "db_fixture.h"
#include "test_main.h"

#include "data/db/message_dao.h"
#include "data/db/sql_connection.h"
#include "data/db/wal_checkpointer.h"
#include "waits.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vt;
using vt::test::RawDb;
using vt::test::wait;

namespace {

constexpr const char* kTable = "CREATE TABLE t (id INTEGER PRIMARY KEY, conv TEXT, body TEXT);"
                               "CREATE INDEX t_conv ON t (conv, id)";

// One transaction of rows spread over many index pages, so it writes many log frames.
void insertRows(SqlConnection& c, int from, int count)
{
    auto st = c.prepare("INSERT INTO t (id, conv, body) VALUES (?, ?, ?)");
    for (int i = from; i < from + count; ++i) {
        st.reset();
        st.bind(1, qint64(i))
            .bind(2, QStringLiteral("c%1").arg(i % 97))
            .bind(3, QString(300, QChar(u'a' + i % 26)))
            .exec();
    }
}

// The file at `path` in WAL mode as the app opens it, holding the test's table.
void openWalTable(SqlConnection& c, const QString& path)
{
    c.open(path);
    c.execScript("PRAGMA journal_mode = WAL");
    c.execScript("PRAGMA synchronous = NORMAL");
    c.execScript("PRAGMA wal_autocheckpoint = 0"); // keep every frame in the log
    c.execScript(kTable);
}

// The checkpoint sequence number in the header of the log at `log`, which grows each time the
// log starts over; -1 while there is no header.
qint64 logSequence(const QString& log)
{
    QFile f(log);
    const QByteArray header = f.open(QIODevice::ReadOnly) ? f.read(16) : QByteArray();
    return header.size() < 16 ? qint64(-1)
                              : qint64(qFromBigEndian<quint32>(header.constData() + 12));
}

// One new server message in each of `conversations` conversations ("c0", "c1", ...), numbered
// on from `serial`.
QList<Message> oneEach(int conversations, qint64& serial)
{
    QList<Message> messages;
    for (int c = 0; c < conversations; ++c) {
        ++serial;
        messages << vt::test::serverMessage(QStringLiteral("c%1").arg(c), serial,
            QStringLiteral("m-%1").arg(serial), QStringLiteral("u1"),
            QStringLiteral("text %1").arg(serial), 1000 + serial);
    }
    return messages;
}

// Runs `child` in a forked process that ends without closing anything, as a crash would;
// returns its exit status.
template <typename F> int inChild(F child)
{
    const pid_t pid = fork();
    if (pid == 0) {
        int code = 1;
        try {
            code = child();
        } catch (...) {
            code = 2;
        }
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

class TestWalBatch : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    [[nodiscard]] QString path() const
    {
        return QDir(m_dir->path()).filePath(QStringLiteral("t.db"));
    }

private Q_SLOTS:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    // Each awaited batch over many conversations is in the file when the await returns:
    // another connection, on SQLite's own file layer, reads it at once and the file is sound.
    void everyAwaitedBatchIsReadableElsewhere()
    {
        AppDatabase db(m_dir->path());
        MessageDao dao(db);
        QCOMPARE(wait(dao.messagesFor(QStringLiteral("c0"), 1)).size(), 0);
        RawDb other(db.filePath());
        constexpr int kConversations = 60;
        qint64 serial = 0;
        for (int batch = 0; batch < 20; ++batch) {
            QCOMPARE(wait(dao.upsertMessages(oneEach(kConversations, serial))), kConversations);
            QCOMPARE(other.one("SELECT count(*) FROM db_messages").toInt(),
                (batch + 1) * kConversations);
            QCOMPARE(other.one("SELECT max(server_id) FROM db_messages").toLongLong(), serial);
        }
        QCOMPARE(other.one("PRAGMA integrity_check"), QStringLiteral("ok"));
        const QList<Message> window = wait(dao.messagesFor(QStringLiteral("c7"), 3));
        QCOMPARE(window.size(), 3);
        QCOMPARE(window.last().serverId(), std::optional<qint64>(serial - kConversations + 8));
    }

    // A committed transaction survives the process ending right after the commit (nothing
    // closed, nothing checkpointed); one still open at that moment leaves no trace.
    void commitsSurviveAProcessThatDies()
    {
        const QString file = path();
        const int status = inChild([&] {
            SqlConnection c;
            openWalTable(c, file);
            for (int batch = 0; batch < 10; ++batch) {
                c.transaction([&] { insertRows(c, batch * 500, 500); });
            }
            c.execScript("PRAGMA cache_size = 20"); // the open one spills frames to the log
            c.execScript("BEGIN IMMEDIATE");
            insertRows(c, 100000, 2000);
            return 0; // ends with the transaction open
        });
        QCOMPARE(status, 0);
        RawDb raw(file);
        QCOMPARE(raw.one("PRAGMA integrity_check"), QStringLiteral("ok"));
        QCOMPARE(raw.one("SELECT count(*) FROM t").toInt(), 5000);
        QCOMPARE(raw.one("SELECT count(*) FROM t WHERE id >= 100000").toInt(), 0);
    }

    // Past 4000 log frames the log is copied into the file off the worker; the next commit
    // copies only what came after, so the log starts over; closing leaves a sound file.
    void theLogIsCopiedBackAndStartsOver()
    {
        constexpr int kConversations = 150;
        const QString file
            = QDir(m_dir->path()).filePath(QString::fromLatin1(AppDatabase::fileName));
        const QString log = file + QStringLiteral("-wal");
        int batches = 0;
        {
            AppDatabase db(m_dir->path());
            MessageDao dao(db);
            qint64 serial = 0;
            const auto writeBatch = [&] {
                ++batches;
                return wait(dao.upsertMessages(oneEach(kConversations, serial)));
            };
            QCOMPARE(writeBatch(), kConversations);
            const qint64 before = logSequence(log);
            QVERIFY(before >= 0);
            // Just past 4000 frames (the log file only grows until it first starts over), far
            // below the 16000 where the worker would copy everything by itself.
            while (QFileInfo(log).size() < qint64(4100) * 4120 && batches < 1000) {
                QCOMPARE(writeBatch(), kConversations);
            }
            QVERIFY(QFileInfo(log).size() < qint64(16000) * 4120);
            // The thread's copy reaches the database file while the worker is idle.
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file).size() > 2 * 1024 * 1024, 30000);
            // Later commits find the copy done and the log starts over; 60 more batches keep
            // it below 16000 frames, so only the thread's copy can have made that possible.
            for (int i = 0; i < 60 && logSequence(log) == before; ++i) {
                // Only the thread writes the file between batches: its copy is over once the
                // file holds still.
                QVERIFY(vt::test::untilQuiet([&file] { return QFileInfo(file).size(); }, 20));
                QCOMPARE(writeBatch(), kConversations);
            }
            QVERIFY2(logSequence(log) > before, "the log did not start over");
            QVERIFY(QFileInfo(log).size() < qint64(16000) * 4120);
        }
        RawDb raw(file);
        QCOMPARE(raw.one("PRAGMA integrity_check"), QStringLiteral("ok"));
        QCOMPARE(raw.one("SELECT count(*) FROM db_messages").toInt(), kConversations * batches);
    }

    // Under a writer that never pauses a copy rarely reaches the end of the log; the writer
    // then copies the last frames itself, so the log can start over. A reader holding an old
    // snapshot stands in for the commits that come in during the copy.
    void theWriterCopiesTheLastFramesAfterTheThread()
    {
        const QString file = path();
        const QString log = file + QStringLiteral("-wal");
        const auto frames = [&log] { return (QFileInfo(log).size() - 32) / 4120; };
        WalCheckpointer checkpointer(file);
        SqlConnection writer;
        openWalTable(writer, file);
        checkpointer.attach(writer.handle());
        int next = 0;
        while (frames() < 3500) {
            writer.transaction([&] { insertRows(writer, next, 200); });
            next += 200;
        }
        const qint64 before = logSequence(log);
        RawDb reader(file);
        reader.exec("BEGIN");
        QCOMPARE(reader.one("SELECT count(*) FROM t").toInt(), next);
        while (frames() < WalCheckpointer::kBackgroundFrames) {
            writer.transaction([&] { insertRows(writer, next, 200); });
            next += 200;
        }
        QTRY_COMPARE_WITH_TIMEOUT(checkpointer.backgroundCopies(), 1, 30000);
        reader.exec("COMMIT");
        QVERIFY(frames() < 3500 + WalCheckpointer::kLastFrames);
        writer.transaction([&] { insertRows(writer, next, 10); }); // copies the rest
        writer.transaction([&] { insertRows(writer, next + 10, 10); }); // starts over
        QVERIFY2(logSequence(log) > before, "the log did not start over");
        QCOMPARE(checkpointer.backgroundCopies(), 1);
        checkpointer.suspend();
        writer.close();
        RawDb raw(file);
        QCOMPARE(raw.one("PRAGMA integrity_check"), QStringLiteral("ok"));
        QCOMPARE(raw.one("SELECT count(*) FROM t").toInt(), next + 20);
    }

    // A commit whose frames cannot be written fails as a commit (it is never reported
    // stored), and the file keeps what was committed before.
    void aFailedWriteFailsTheCommit()
    {
        const QString file = path();
        const int status = inChild([&] {
            SqlConnection c;
            openWalTable(c, file);
            c.transaction([&] { insertRows(c, 0, 200); });
            // From here the log may not grow by even one frame: the next commit's frames are
            // all held until its commit frame, whose write then fails.
            std::signal(SIGXFSZ, SIG_IGN);
            struct stat st { };
            if (::stat((file + QStringLiteral("-wal")).toLocal8Bit().constData(), &st) != 0) {
                return 3;
            }
            const rlimit limit { rlim_t(st.st_size + 1000), rlim_t(st.st_size + 1000) };
            setrlimit(RLIMIT_FSIZE, &limit);
            try {
                c.transaction([&] { insertRows(c, 1000, 5); });
            } catch (const DbException&) {
                return 0; // refused, as it should be
            }
            return 4; // reported as stored
        });
        QCOMPARE(status, 0);
        RawDb raw(file);
        QCOMPARE(raw.one("PRAGMA integrity_check"), QStringLiteral("ok"));
        QCOMPARE(raw.one("SELECT count(*) FROM t").toInt(), 200);
    }

    // A transaction that spilled frames to the log and was rolled back leaves nothing that a
    // later write of another connection could find overwritten; reads inside the transaction
    // see its own spilled rows.
    void rolledBackFramesNeverOverwriteAnotherWriter()
    {
        SqlConnection mine;
        openWalTable(mine, path());
        mine.transaction([&] { insertRows(mine, 0, 100); });
        // Undoing then reads nothing back from the log, so frames the transaction wrote last
        // are still held when it ends.
        mine.execScript("PRAGMA wal_checkpoint(TRUNCATE)");
        mine.execScript("PRAGMA cache_size = 20");
        qint64 seenRows = 0;
        qint64 seenBytes = 0;
        try {
            mine.transaction([&] {
                insertRows(mine, 1000, 2000);
                auto st = mine.prepare("SELECT count(*), sum(length(body)) FROM t");
                if (st.next()) {
                    seenRows = st.integer(0);
                    seenBytes = st.integer(1);
                }
                insertRows(mine, 10000, 2000);
                throw std::runtime_error("undo");
            });
        } catch (const std::runtime_error&) {
        }
        QCOMPARE(seenRows, 2100);
        QCOMPARE(seenBytes, 2100 * 300);
        {
            RawDb other(path());
            other.exec("BEGIN IMMEDIATE");
            for (int i = 0; i < 300; ++i) {
                other.exec(QByteArray("INSERT INTO t (id, conv, body) VALUES ("
                    + QByteArray::number(50000 + i) + ", 'other', hex(randomblob(150)))")
                               .constData());
            }
            other.exec("COMMIT");
        }
        mine.transaction([&] { insertRows(mine, 200, 10); });
        mine.close();
        RawDb raw(path());
        QCOMPARE(raw.one("PRAGMA integrity_check"), QStringLiteral("ok"));
        QCOMPARE(raw.one("SELECT count(*) FROM t WHERE conv = 'other'").toInt(), 300);
        QCOMPARE(raw.one("SELECT count(*) FROM t").toInt(), 410);
    }
};

VT_TEST_GUILESS_MAIN(TestWalBatch)
#include "test_wal_batch.moc"
