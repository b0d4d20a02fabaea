// One round of a download into a ".part" file against the loopback backend: a whole file, a
// download cut and resumed by Range, servers that answer a resume with something else or
// declare another length, and the network manager or the round's owner going half way.
#include "await.h"
#include "core/net/network_access.h"
#include "core/net/resumable_download.h"
#include "loopback_backend.h"
#include "test_env.h"
#include "test_main.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

using namespace vt;
using namespace vt::test;

namespace {

QByteArray song()
{
    QByteArray bytes;
    for (int i = 0; i < 48 * 1024; ++i) {
        bytes.append(char('a' + i % 26));
    }
    return bytes;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Runs a round to its end, whoever ends it; the result lands in `out`.
QCoro::Task<> runInto(ResumableDownload* round, std::optional<ResumableDownload::Result>* out)
{
    *out = co_await round->run();
}

} // namespace

class TestResumableDownload : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        vt::test::isolateStorage();
        QVERIFY(m_backend.start());
        qputenv("VANTORELL_CA_FILE", m_backend.caFile().toUtf8());
        m_network = std::make_unique<NetworkAccess>();
        QVERIFY(m_dir.isValid());
    }

    void init()
    {
        m_backend.clearScripts();
        m_backend.clearRequests();
        m_part = m_dir.filePath(QStringLiteral("song-%1.mp3.part").arg(++m_round));
        m_backend.serveFile(kPath, song(), "audio/mpeg");
    }

    void wholeFileInOneRound()
    {
        ResumableDownload round(&m_network->manager(), request(true));
        qint64 lastKept = 0;
        connect(&round, &ResumableDownload::progressed, this,
            [&lastKept](qint64 received, qint64, bool kept) {
                if (kept) {
                    lastKept = received;
                }
            });
        const ResumableDownload::Result r = await(round.run());
        QVERIFY(r.finished && r.accepted && !r.restart && !r.cancelled);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.resumedFrom, 0);
        QCOMPARE(r.declaredTotal, std::optional<qint64>(song().size()));
        QCOMPARE(r.size, song().size());
        QCOMPARE(fileBytes(m_part), song());
        QCOMPARE(lastKept, song().size());
        // No part file yet: no range asked.
        QVERIFY(!m_backend.requestsTo(kPath).first().headers.contains("range"));
        QVERIFY(!(QFile::permissions(m_part)
            & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther)));
    }

    // The connection lost half way keeps what came; the next round asks for the rest only
    // and the part file ends whole.
    void cutThenResumed()
    {
        const qint64 half = song().size() / 2;
        ScriptedReply cut;
        cut.body = song().left(half);
        cut.contentType = "audio/mpeg";
        cut.drop = true;
        m_backend.queueReply(kPath, cut);
        ResumableDownload first(&m_network->manager(), request(true));
        const ResumableDownload::Result a = await(first.run());
        QVERIFY(a.finished && a.accepted);
        QVERIFY(a.error != QNetworkReply::NoError);
        QCOMPARE(a.size, half);

        ResumableDownload second(&m_network->manager(), request(true));
        const ResumableDownload::Result b = await(second.run());
        QCOMPARE(b.error, QNetworkReply::NoError);
        QVERIFY(b.accepted && !b.restart);
        QCOMPARE(b.status, 206);
        QCOMPARE(b.resumedFrom, half);
        QCOMPARE(b.declaredTotal, std::optional<qint64>(song().size()));
        QCOMPARE(fileBytes(m_part), song());
        QCOMPARE(m_backend.requestsTo(kPath).last().headers.value("range"),
            "bytes=" + QByteArray::number(half) + '-');
    }

    // A resume the server does not go on from the part file's end: nothing is spliced in and
    // the round says the part file is no good.
    void resumeAnsweredWithSomethingElse_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentRange"); // empty: none
        QTest::addColumn<bool>("restart");
        QTest::newRow("range ignored: the whole file") << 200 << QByteArray() << true;
        QTest::newRow("another range") << 206 << QByteArray("bytes 0-99/49152") << true;
        QTest::newRow("a 206 without its range") << 206 << QByteArray() << true;
        QTest::newRow("nothing past the part file") << 416 << QByteArray("bytes */100") << true;
        QTest::newRow("an error page") << 500 << QByteArray() << false;
    }
    void resumeAnsweredWithSomethingElse()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentRange);
        QFETCH(bool, restart);
        const QByteArray start = song().left(100);
        writeAll(m_part, start);
        ScriptedReply lie;
        lie.status = status;
        lie.body = status == 416 ? QByteArray() : song();
        lie.contentType = "audio/mpeg";
        if (!contentRange.isEmpty()) {
            lie.headers << qMakePair(QByteArray("Content-Range"), contentRange);
        }
        m_backend.setReply(kPath, lie);
        ResumableDownload round(&m_network->manager(), request(true));
        const ResumableDownload::Result r = await(round.run());
        QVERIFY(r.finished);
        QVERIFY(!r.accepted);
        QCOMPARE(r.restart, restart);
        QCOMPARE(r.status, status);
        QCOMPARE(fileBytes(m_part), start);
    }

    // What the server declares is reported as declared, beside what really came; a body past
    // the cap stops while it streams.
    void declaredLengthAndCap()
    {
        const qint64 half = song().size() / 2;
        writeAll(m_part, song().left(half));
        ScriptedReply lie;
        lie.status = 206;
        lie.body = song().mid(half);
        lie.contentType = "audio/mpeg";
        lie.headers << qMakePair(QByteArray("Content-Range"),
            "bytes " + QByteArray::number(half) + '-' + QByteArray::number(song().size() - 1) + "/"
                + QByteArray::number(half + 10));
        m_backend.setReply(kPath, lie);
        ResumableDownload round(&m_network->manager(), request(true));
        const ResumableDownload::Result r = await(round.run());
        QVERIFY(r.accepted);
        QCOMPARE(r.declaredTotal, std::optional<qint64>(half + 10));
        QCOMPARE(r.size, song().size());

        m_backend.clearScripts();
        m_backend.serveFile(kPath, song(), "audio/mpeg");
        QFile::remove(m_part);
        ResumableDownload::Request capped = request(true);
        capped.maxBytes = 1000;
        ResumableDownload small(&m_network->manager(), capped);
        const ResumableDownload::Result c = await(small.run());
        QVERIFY(c.tooBig);
        QVERIFY(c.size <= 1000);
    }

    // A part file of its own that already exists is never written into: no request goes.
    void newPartFileMustBeNew()
    {
        writeAll(m_part, "someone else's");
        ResumableDownload::Request fresh = request(false);
        fresh.createNew = true;
        ResumableDownload round(&m_network->manager(), fresh);
        const ResumableDownload::Result r = await(round.run());
        QVERIFY(!r.opened);
        QVERIFY(!r.fileError.isEmpty());
        QCOMPARE(fileBytes(m_part), QByteArray("someone else's"));
        QCOMPARE(m_backend.requestsTo(kPath).size(), 0);
    }

    // The part file is written off the thread the reply arrives on: while the file takes
    // nothing (a pipe nobody reads yet), the whole body still arrives, and once it takes the
    // bytes they land whole and in order before the round ends.
    void slowDiskHoldsNoReply()
    {
        const QString pipe = m_dir.filePath(QStringLiteral("slow-disk.part"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const QByteArray body = "0123456789abcdefghij";
        ScriptedReply slow;
        slow.body = body;
        slow.contentType = "audio/mpeg";
        slow.trickleMs = 2;
        m_backend.setReply(kPath, slow);
        ResumableDownload::Request r = request(false);
        r.partPath = pipe;
        ResumableDownload round(&m_network->manager(), r);

        // The reader opens the pipe once the whole body has arrived here; a round that stops
        // at the first write never gets there, and the reader opens it after all, late.
        std::mutex mutex;
        std::condition_variable changed;
        bool arrived = false;
        bool openedOnArrival = false;
        QByteArray written;
        std::thread reader([&] {
            {
                std::unique_lock lock(mutex);
                openedOnArrival = changed.wait_for(
                    lock, std::chrono::seconds(20), [&arrived] { return arrived; });
            }
            QFile end(pipe);
            if (end.open(QIODevice::ReadOnly)) {
                written = end.readAll();
            }
        });
        connect(
            &round, &ResumableDownload::progressed, this, [&](qint64 received, qint64, bool kept) {
                if (kept && received == body.size()) {
                    const std::lock_guard lock(mutex);
                    arrived = true;
                    changed.notify_all();
                }
            });
        const ResumableDownload::Result result = await(round.run());
        reader.join();
        QVERIFY(openedOnArrival);
        QVERIFY(result.accepted && result.fileError.isEmpty());
        QCOMPARE(result.error, QNetworkReply::NoError);
        QCOMPARE(written, body);
    }

    // A part file that cannot be written ends the round with the failure while the body is
    // still on its way.
    void unwritablePartFileStopsTheReply()
    {
        ScriptedReply slow;
        slow.body = song();
        slow.contentType = "audio/mpeg";
        slow.trickleMs = 20;
        m_backend.setReply(kPath, slow);
        ResumableDownload::Request r = request(false);
        r.partPath = m_dir.filePath(QStringLiteral("no-such-folder/song.mp3.part"));
        ResumableDownload round(&m_network->manager(), r);
        std::optional<ResumableDownload::Result> result;
        runInto(&round, &result);
        QTRY_VERIFY(result.has_value()); // long before the whole body
        QVERIFY(result->accepted);
        QVERIFY(!result->fileError.isEmpty());
        QCOMPARE(result->error, QNetworkReply::OperationCanceledError);
        QVERIFY(!QFile::exists(r.partPath));
    }

    // The engine's network manager going mid-download ends the round (its reply went with
    // it) instead of leaving it waiting for ever; what came stays for a resume.
    void managerGoesHalfWay()
    {
        ScriptedReply slow;
        slow.body = song();
        slow.contentType = "audio/mpeg";
        slow.trickleMs = 5;
        m_backend.setReply(kPath, slow);
        auto network = std::make_unique<NetworkAccess>();
        ResumableDownload round(&network->manager(), request(true));
        qint64 kept = 0;
        connect(&round, &ResumableDownload::progressed, this,
            [&kept](qint64 received, qint64, bool isKept) { kept = isKept ? received : 0; });
        std::optional<ResumableDownload::Result> result;
        runInto(&round, &result);
        QTRY_VERIFY(kept >= 2);
        network.reset();
        QTRY_VERIFY(result.has_value());
        QVERIFY(!result->finished);
        QVERIFY(QFile(m_part).size() > 0);
        // A round on a manager that has gone asks nothing.
        ResumableDownload late(nullptr, request(true));
        QVERIFY(!await(late.run()).finished);
    }

    // Its owner ending the round: cancelled with the reason given, or destroyed with the
    // round still waiting; either way the round ends and the reply goes.
    void ownerEndsTheRound_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("cancelled") << false;
        QTest::newRow("destroyed") << true;
    }
    void ownerEndsTheRound()
    {
        QFETCH(bool, destroy);
        ScriptedReply stalled;
        stalled.body = "late";
        stalled.delayMs = 60'000;
        m_backend.setReply(kPath, stalled);
        auto owner = std::make_unique<QObject>();
        auto* round = new ResumableDownload(&m_network->manager(), request(true), owner.get());
        std::optional<ResumableDownload::Result> result;
        runInto(round, &result);
        QTRY_COMPARE(m_backend.requestsTo(kPath).size(), 1);
        QVERIFY(!result);
        if (destroy) {
            owner.reset();
        } else {
            round->cancel(QStringLiteral("stop"));
            round->cancel(QStringLiteral("ignored"));
        }
        QTRY_VERIFY(result.has_value()); // long before the answer
        QVERIFY(!result->accepted);
        if (!destroy) {
            QCOMPARE(result->cancelled, std::optional<QString>(QStringLiteral("stop")));
        }
    }

private:
    [[nodiscard]] ResumableDownload::Request request(bool resume) const
    {
        ResumableDownload::Request r;
        r.url = QUrl(m_backend.apiBase() + kPath);
        r.partPath = m_part;
        r.resume = resume;
        return r;
    }

    inline static const QString kPath = QStringLiteral("/audio/song.mp3");
    LoopbackBackend m_backend;
    std::unique_ptr<NetworkAccess> m_network;
    QTemporaryDir m_dir;
    QString m_part;
    int m_round = 0;
};

VT_TEST_GUILESS_MAIN(TestResumableDownload)
#include "test_resumable_download.moc"
