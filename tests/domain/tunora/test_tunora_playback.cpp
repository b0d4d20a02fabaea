/*
 * Drives song downloads, the song player, the media engine's stream fetch and music cards against
 * a demo backend on the loopback. init() builds the services anew for each test, from the
 * preferences and the clock up to the player, and cleanup() takes them down from the player back.
 * Downloads and player take their time from a manual clock, so stalls, retry waits and play times
 * pass without real waiting. The player runs on a fake engine: the test sends the engine's events
 * and reads the effect from the player's state, the recorded calls and the requests the backend
 * saw.
 */
#include "await.h"
#include "core/audio/voice_player.h"
#include "core/channel/messenger.h"
#include "core/channel/method_channel.h"
#include "core/i18n/app_i18n.h"
#include "core/media/media_downloader.h"
#include "core/media/media_error.h"
#include "core/net/network_access.h"
#include "core/notify/notice_bus.h"
#include "core/platform/noop_adapters.h"
#include "core/platform/system_media_session.h"
#include "data/repo/tunora_repository.h"
#include "data/tunora/tunora_api.h"
#include "data/tunora/tunora_client.h"
#include "data/tunora/tunora_download.h"
#include "data/tunora/tunora_store.h"
#include "demo_backend.h"
#include "domain/tunora/music_card.h"
#include "domain/tunora/music_card_player.h"
#include "domain/tunora/tunora_audio_engine.h"
#include "domain/tunora/tunora_audio_handler.h"
#include "domain/tunora/tunora_downloads.h"
#include "domain/tunora/tunora_player.h"
#include "file_mode.h"
#include "log_capture.h"
#include "manual_clock.h"
#include "prefs.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <QCoroSignal>

using namespace vt;
using vt::test::DemoBackend;
using vt::test::ScriptedReply;

namespace {

// An audio engine that plays nothing: sources load at once (or when released), and the test
// sends the events.
class FakeEngine final : public TunoraAudioEngine {
    Q_OBJECT
public:
    QStringList sources; // "file:<path>" or "url:<address>"
    QStringList calls; // play, pause, seek:<ms>
    // Read when a load begins, so clearing it does not free a load that is already waiting.
    bool hold = false; // sources wait for release()
    // Read as a load ends, not as it begins: a test can change it while a load is held and then
    // recognise the result of that load.
    qint64 durationMs = 200'000;

    QCoro::Task<std::optional<qint64>> setFile(QString path) override
    {
        co_return co_await load(QStringLiteral("file:") + path);
    }
    QCoro::Task<std::optional<qint64>> setUrl(QString url) override
    {
        co_return co_await load(QStringLiteral("url:") + url);
    }
    QCoro::Task<> play() override
    {
        calls << QStringLiteral("play");
        co_return;
    }
    QCoro::Task<> pause() override
    {
        calls << QStringLiteral("pause");
        co_return;
    }
    QCoro::Task<> seek(qint64 ms) override
    {
        calls << QStringLiteral("seek:%1").arg(ms);
        co_return;
    }
    // Wakes all loads waiting at that moment. The signal is not remembered, so a call made before
    // a load has reached its co_await does nothing for it.
    void release() { Q_EMIT released(); }
    void position(qint64 ms) { Q_EMIT positionChanged(ms); }
    void complete() { Q_EMIT playerStateChanged(false, true); }

Q_SIGNALS:
    void released();

private:
    QCoro::Task<std::optional<qint64>> load(QString source)
    {
        // Noted before the wait, so that a test can see that a load has begun while it is still
        // held.
        sources << source;
        if (hold) {
            co_await qCoro(this, &FakeEngine::released);
        }
        co_return durationMs;
    }
};

} // namespace

// Song downloads against a range-capable loopback server, the player with a fake engine, and
// music cards; the music service is the demo backend's music plane, the store a real one.
class TestTunoraPlayback : public QObject {
    Q_OBJECT
private:
    DemoBackend m_demo;
    QTemporaryDir m_dir;
    std::unique_ptr<CredentialStore> m_prefs;
    std::unique_ptr<vt::test::ManualClock> m_clock;
    std::unique_ptr<NetworkAccess> m_net;
    std::unique_ptr<TunoraClient> m_client;
    std::unique_ptr<TunoraApi> m_api;
    std::unique_ptr<TunoraStore> m_store;
    std::unique_ptr<TunoraRepository> m_repo;
    std::unique_ptr<TunoraDownloadsService> m_downloads;
    std::unique_ptr<MediaDownloader> m_media;
    std::unique_ptr<VoicePlayerNotifier> m_voice;
    std::unique_ptr<Messenger> m_messenger;
    std::unique_ptr<MethodChannel> m_host;
    std::unique_ptr<SystemMediaSession> m_session;
    std::unique_ptr<NoopAudioSessionConfigurator> m_audioSession;
    std::unique_ptr<TunoraAudioHandler> m_handler;
    std::unique_ptr<TunoraPlayerService> m_player;
    // Not owned: the player owns the engine it gets from the factory in makePlayer(). Null until
    // the player has called that factory, and null again once the engine is destroyed.
    QPointer<FakeEngine> m_engine;
    QList<MethodCall> m_hostCalls;
    QStringList m_lyricLines;
    // The shuffle picks, taken in turn; the sizes they were asked for.
    QList<int> m_picks;
    QList<int> m_pickSizes;

    vt::test::LoopbackBackend& backend() { return m_demo.loopback(); }
    QString folder() const { return m_dir.filePath(QStringLiteral("Documents/tunora")); }
    // Parsed from the JSON of the demo backend itself, so names and addresses match what the
    // services get from it.
    TunoraSong song(qint64 id) { return TunoraSong::fromJson(m_demo.music().songJson(id)); }
    QString audioPath(qint64 id) { return QUrl(song(id).audioLink).path(); }
    // The bytes a finished download has to match, read from the built-in resources by the file
    // name of the song's link. Empty when the file cannot be opened, so a test that cuts the song
    // checks the size first.
    QByteArray audioBytes(qint64 id)
    {
        QFile f(QStringLiteral(":/vantorell-backend/music/") + QUrl(song(id).audioLink).fileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Tests that write the stored catalogue directly call this again, so that a new service starts
    // from what they saved. The player was built on the service of init(); a test that also wants
    // to play has to call makePlayer() afterwards.
    void makeDownloads()
    {
        m_downloads = std::make_unique<TunoraDownloadsService>(TunoraDownloadsService::Services {
            *m_store, *m_repo, m_net->manager(), *m_clock, folder() });
    }
    void makePlayer()
    {
        m_player = std::make_unique<TunoraPlayerService>(TunoraPlayerService::Services { *m_repo,
            *m_downloads, *m_voice, *m_session, *m_audioSession, *m_clock,
            [this] {
                auto engine = std::make_unique<FakeEngine>();
                m_engine = engine.get();
                return engine;
            },
            m_handler.get(),
            [this](int n) {
                // Takes the place of the random pick. The size asked for is noted, and with no
                // pick set the answer is 0, a valid index for any queue that is not empty.
                m_pickSizes << n;
                return m_picks.isEmpty() ? 0 : m_picks.takeFirst();
            } });
    }
    // The backend keeps both kinds of report in one list: negative seconds mark the start of a
    // song, zero or more a play time. This helper and the next split the list on that sign.
    // Reports arrive over the network, so tests wait for them with QTRY_COMPARE.
    QList<qint64> playReports()
    {
        QList<qint64> out;
        for (const auto& p : m_demo.music().plays()) {
            if (p.seconds < 0) {
                out << p.songId;
            }
        }
        return out;
    }
    QList<qint64> timeReports()
    {
        QList<qint64> out;
        for (const auto& p : m_demo.music().plays()) {
            if (p.seconds >= 0) {
                out << p.seconds;
            }
        }
        return out;
    }
    // Runs a download to its end while the manual clock walks through the watchdog and waits.
    QString downloadFailure(const TunoraSong& s, TunoraDownloadsService* through = nullptr)
    {
        // An empty result means that the download ended without an error, otherwise it is the
        // message of the TunoraDownloadError. "<not done>" means that it had not ended when the
        // loop below gave up.
        QString failure;
        bool done = false;
        [](TunoraDownloadsService* d, TunoraSong s, QString* failure, bool* done) -> QCoro::Task<> {
            try {
                co_await d->download(s);
            } catch (const TunoraDownloadError& e) {
                *failure = e.message();
            }
            *done = true;
        }(through ? through : m_downloads.get(), s, &failure, &done);
        // Each turn gives the real network up to 5 ms, then moves the manual clock by 100 ms, but
        // only if a timer is waiting. A retry wait of 300 ms thus passes in three turns. 2000
        // turns bound the whole at about 10 s of real time and 200 s on the manual clock.
        for (int i = 0; i < 2000; ++i) {
            if (QTest::qWaitFor([&done] { return done; }, 5)) {
                break;
            }
            if (m_clock->activeTimers() > 0) {
                m_clock->advance(100);
            }
        }
        return done ? failure : QStringLiteral("<not done>");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_demo.start());
        // Has to come before init() builds the first NetworkAccess, as the loopback server's
        // certificate authority is made known through the environment.
        qputenv("VANTORELL_CA_FILE", backend().caFile().toUtf8());
    }

    void init()
    {
        QVERIFY(m_demo.music().loadDefaultSeed());
        // clearScripts() wipes the replies of the test before and the song files with them, so
        // serveFiles() has to follow it. The requests are cleared after that, so each test counts
        // from zero.
        backend().clearScripts();
        m_demo.music().serveFiles();
        backend().clearRequests();
        QDir(folder()).removeRecursively();
        // Removed before openPrefs() opens it, or the catalogue of the test before would come back
        // and name song files that were just deleted.
        QFile::remove(m_dir.filePath(QStringLiteral("prefs.ini")));
        m_prefs = vt::test::openPrefs(m_dir.filePath(QStringLiteral("prefs.ini")));
        m_clock = std::make_unique<vt::test::ManualClock>();
        m_net = std::make_unique<NetworkAccess>();
        m_client = std::make_unique<TunoraClient>(backend().apiBase(), m_net->manager(), *m_clock);
        m_api = std::make_unique<TunoraApi>(*m_client);
        m_store = std::make_unique<TunoraStore>(*m_prefs, *m_clock);
        m_repo = std::make_unique<TunoraRepository>(*m_api, *m_client, *m_store);
        m_media = std::make_unique<MediaDownloader>(
            m_net->manager(), m_dir.filePath(QStringLiteral("cache")));
        m_voice = std::make_unique<VoicePlayerNotifier>(*m_media);
        m_messenger = std::make_unique<Messenger>();
        m_hostCalls.clear();
        m_host = std::make_unique<MethodChannel>(SystemMediaSession::kChannel, m_messenger->host());
        // Acts as the desktop's end of the channel: it records each call for the tests to read and
        // answers with success.
        m_host->setSyncMethodCallHandler([this](const MethodCall& call) {
            m_hostCalls << call;
            return MethodResult::success(true);
        });
        m_session = std::make_unique<SystemMediaSession>(m_messenger->app());
        m_audioSession = std::make_unique<NoopAudioSessionConfigurator>();
        m_lyricLines.clear();
        m_handler = std::make_unique<TunoraAudioHandler>(
            [this](const QString& line) { m_lyricLines << line; });
        makeDownloads();
        makePlayer();
    }

    void cleanup()
    {
        // The player goes first, as it was handed services that are reset below. m_audioSession is
        // left alone: the next init() replaces it, when no player is there to use it.
        m_player.reset();
        m_handler.reset();
        m_session.reset();
        m_host.reset();
        m_messenger.reset();
        m_voice.reset();
        m_media.reset();
        m_downloads.reset();
        m_repo.reset();
        m_store.reset();
        m_api.reset();
        m_client.reset();
        m_net.reset();
        m_clock.reset();
        m_prefs.reset();
    }

    // ---- downloads ----

    void freshDownloadIsCatalogued()
    {
        const TunoraSong s = song(1001);
        QSignalSpy changes(m_downloads.get(), &TunoraDownloadsService::stateChanged);
        QCOMPARE(downloadFailure(s), QString());
        const QString target = folder() + QStringLiteral("/1001.mp3");
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), audioBytes(1001));
        // The bytes are collected under ".part" and the file is renamed at the end, so a plain
        // ".mp3" name stands for a whole song.
        QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
        QCOMPARE(m_downloads->state().pathOf(1001), std::optional<QString>(target));
        QCOMPARE(m_downloads->state().statusOf(1001), TunoraDownloadStatus::done);
        QCOMPARE(m_store->downloads().value(1001).path, target);
        QCOMPARE(m_store->downloads().value(1001).name, s.songName);
        QVERIFY(changes.size() >= 2); // downloading, then done
        // Once done, another press does nothing.
        backend().clearRequests();
        // Awaited directly, without downloadFailure(): a song that is done needs no network and no
        // clock to finish.
        vt::test::await(m_downloads->download(s));
        QCOMPARE(backend().requestsTo(audioPath(1001)).size(), 0);
    }

    // Downloaded songs are the user's alone: the music folder (and the Documents folder when the
    // download made it) owner-only, the part file and the song 0600, also when the part file
    // and the folder were left open by an earlier build.
    void downloadsAreTheUsersAlone()
    {
        using vt::test::modeOf;
        // The modes of files created in the plain way depend on the umask, among them the 0644
        // checked below for the part file.
        const vt::test::UsualUmask umask;
        const QString documents = m_dir.filePath(QStringLiteral("Documents"));
        // init() removes only the music folder. Documents has to go too, since this part is about
        // the mode it gets when the download creates it.
        QVERIFY(QDir(documents).removeRecursively());
        QCOMPARE(downloadFailure(song(1001)), QString());
        QCOMPARE(modeOf(folder() + QStringLiteral("/1001.mp3")), 0600);
        QCOMPARE(modeOf(folder()), 0700);
        QCOMPARE(modeOf(documents), 0700);

        const QByteArray whole = audioBytes(1002);
        // Opens the folder to 0755. This time the download finds the folder instead of creating
        // it, and still has to bring it back to 0700.
        QVERIFY(QFile::setPermissions(folder(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        QFile part(folder() + QStringLiteral("/1002.mp3.part"));
        QVERIFY(part.open(QIODevice::WriteOnly));
        part.write(whole.left(1000));
        part.close();
        // Proves the setup: the part file starts out readable by others, so the 0600 found at the
        // end is the download's doing.
        QCOMPARE(modeOf(part.fileName()), 0644);
        QCOMPARE(downloadFailure(song(1002)), QString());
        QFile file(folder() + QStringLiteral("/1002.mp3"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), whole);
        QCOMPARE(modeOf(file.fileName()), 0600);
        QCOMPARE(modeOf(folder()), 0700);
        // The preferences that catalogue them, too.
        QCOMPARE(modeOf(m_dir.filePath(QStringLiteral("prefs.ini"))), 0600);
    }

    void partialFileResumesWithRange()
    {
        const QByteArray whole = audioBytes(1001);
        QVERIFY(whole.size() > 1000);
        QVERIFY(QDir().mkpath(folder()));
        QFile part(folder() + QStringLiteral("/1001.mp3.part"));
        QVERIFY(part.open(QIODevice::WriteOnly));
        part.write(whole.left(1000));
        part.close();
        QCOMPARE(downloadFailure(song(1001)), QString());
        const auto requests = backend().requestsTo(audioPath(1001));
        // The part holds bytes 0 to 999, so the next one wanted is 1000, hence "bytes=1000-". One
        // request and a file equal to the whole song show that the rest was added to the part and
        // nothing was fetched twice.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().headers.value("range"), QByteArray("bytes=1000-"));
        QFile file(folder() + QStringLiteral("/1001.mp3"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), whole);
    }

    // A server that ignores the range, a 206 that does not continue the partial file, or one
    // that runs past the length it declares: none becomes the song, the download starts again
    // from zero.
    void resumeThatDoesNotFitStartsAgain_data()
    {
        QTest::addColumn<qint64>("from"); // where the answer's Content-Range starts; -1: a 200
        QTest::addColumn<QByteArray>("extra"); // bytes past the declared total
        QTest::addColumn<QString>("logged");
        QTest::newRow("range ignored")
            << qint64(-1) << QByteArray() << QStringLiteral("服务端不认断点续传（HTTP 200）");
        // Adding this answer to the part would put the first 1000 bytes in the file twice.
        QTest::newRow("range from zero")
            << qint64(0) << QByteArray() << QStringLiteral("服务端不认断点续传（HTTP 206）");
        // The part ends at 1000 and the answer starts at 500, so bytes 500 to 999 would be there
        // twice.
        QTest::newRow("range from elsewhere")
            << qint64(500) << QByteArray() << QStringLiteral("服务端不认断点续传（HTTP 206）");
        // This answer starts at 1000 as asked and is accepted at first. Only the four bytes past
        // the total give it away, so it is logged as a round that broke off and not as a refused
        // resume.
        QTest::newRow("longer than declared")
            << qint64(1000) << QByteArray("tail") << QStringLiteral("下载中断（第 1 轮）");
    }
    void resumeThatDoesNotFitStartsAgain()
    {
        QFETCH(qint64, from);
        QFETCH(QByteArray, extra);
        QFETCH(QString, logged);
        const QByteArray whole = audioBytes(1001);
        QVERIFY(whole.size() > 1000);
        QVERIFY(QDir().mkpath(folder()));
        QFile part(folder() + QStringLiteral("/1001.mp3.part"));
        QVERIFY(part.open(QIODevice::WriteOnly));
        part.write(whole.left(1000));
        part.close();
        // Captures by value: the handler stays on the backend and must not refer to locals of this
        // function.
        backend().setHandler(audioPath(1001), [=](const vt::test::RecordedRequest& request) {
            ScriptedReply r;
            r.contentType = "audio/ogg";
            r.body = whole;
            // Only a request with a range gets the odd answer. The second try comes without one
            // and gets the whole song, which is how the download recovers. In the row with -1 both
            // requests get the same plain answer.
            if (request.headers.contains("range") && from >= 0) {
                r.status = 206;
                r.body = whole.mid(from) + extra;
                // For a song of 5000 bytes and a start of 500 this reads "bytes 500-4999/5000".
                // The extra bytes are left out of the figures, which makes the answer longer than
                // it declares.
                r.headers << qMakePair(QByteArray("Content-Range"),
                    QStringLiteral("bytes %1-%2/%3")
                        .arg(from)
                        .arg(whole.size() - 1)
                        .arg(whole.size())
                        .toLatin1());
            }
            return r;
        });
        vt::test::LogCapture log;
        QCOMPARE(downloadFailure(song(1001)), QString());
        const auto requests = backend().requestsTo(audioPath(1001));
        // Two in every row: the resume that did not fit, then a start from zero, which must carry
        // no range at all.
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0).headers.value("range"), QByteArray("bytes=1000-"));
        QVERIFY(!requests.at(1).headers.contains("range"));
        QFile file(folder() + QStringLiteral("/1001.mp3"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), whole);
        QVERIFY(!QFile::exists(part.fileName()));
        QVERIFY2(log.count(logged) > 0, qPrintable(logged));
    }

    // The part is as long as the song, so a resume would ask for bytes beyond the last one. Only
    // the outcome is checked, no error and a matching file, not the number of requests it took.
    void completePartialFileIsFetchedAgain()
    {
        // A run killed between the last byte and the rename: the server has nothing past it.
        const QByteArray whole = audioBytes(1002);
        QVERIFY(QDir().mkpath(folder()));
        QFile part(folder() + QStringLiteral("/1002.mp3.part"));
        QVERIFY(part.open(QIODevice::WriteOnly));
        part.write(whole);
        part.close();
        QCOMPARE(downloadFailure(song(1002)), QString());
        QFile file(folder() + QStringLiteral("/1002.mp3"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), whole);
    }

    void stalledServerGivesFourRoundsWithWaits()
    {
        ScriptedReply stall;
        // Ten minutes of real time, far longer than the test runs: no answer comes, and only the
        // watchdog on the manual clock can end a round.
        stall.delayMs = 10 * 60 * 1000;
        backend().setReply(audioPath(1001), stall);
        vt::test::LogCapture log;
        QString failure;
        bool done = false;
        // Started by hand, since downloadFailure() moves the clock on its own and the waits could
        // not be measured to the millisecond.
        [](TunoraDownloadsService* d, TunoraSong s, QString* failure, bool* done) -> QCoro::Task<> {
            try {
                co_await d->download(s);
            } catch (const TunoraDownloadError& e) {
                *failure = e.message();
            }
            *done = true;
        }(m_downloads.get(), song(1001), &failure, &done);
        const auto seen = [&]() { return int(backend().requestsTo(audioPath(1001)).size()); };
        QTRY_COMPARE(seen(), 1);
        QCOMPARE(m_downloads->state().statusOf(1001), TunoraDownloadStatus::downloading);
        int round = 0;
        // Three waits separate four rounds. The first three rounds are followed by 300, 600 and
        // 900 ms; after the fourth comes the failure instead of a wait.
        for (const int wait : { 300, 600, 900 }) {
            const int before = seen();
            m_clock->advance(kTunoraStallMs); // the watchdog ends the round
            ++round;
            // The logged line marks the end of the round. The clock must not move on before it, or
            // the wait would not be measured from its beginning.
            QTRY_COMPARE(log.count(QStringLiteral("：下载卡住")), round);
            QCOMPARE(m_clock->activeTimers(), 1); // the wait before the next round
            // Stops one millisecond short: for the first wait, 299 ms bring no new request and the
            // 300th does. Events are processed in between so that a request sent too early would
            // be noticed.
            m_clock->advance(wait - 1);
            QCoreApplication::processEvents();
            QCOMPARE(seen(), before);
            m_clock->advance(1);
            QTRY_COMPARE(seen(), before + 1);
        }
        m_clock->advance(kTunoraStallMs);
        QTRY_VERIFY(done);
        QCOMPARE(failure, QStringLiteral("下载卡住"));
        QCOMPARE(seen(), 4);
        QCOMPARE(m_downloads->state().statusOf(1001), TunoraDownloadStatus::failed);
        // A failure is a mark beside the catalogue and not an entry in it: statusOf() says failed
        // while items stays empty.
        QVERIFY(m_downloads->state().items.isEmpty());
    }

    // The engine's network going mid-download ends the download at once (its reply went with
    // it) instead of leaving it waiting for ever; no later round is tried.
    void networkGoingMidDownloadFailsIt()
    {
        ScriptedReply stall;
        stall.delayMs = 10 * 60 * 1000;
        backend().setReply(audioPath(1001), stall);
        // A network of its own, because it is destroyed in mid-download. m_net could not be used
        // for that, as the client and the download service work with its manager.
        auto network = std::make_unique<NetworkAccess>();
        QString failure;
        bool done = false;
        [](TunoraDownloadPlace place, TunoraSong s, QString* failure, bool* done) -> QCoro::Task<> {
            try {
                // Calls the download function directly, below the service, so that place and
                // network can be chosen here. No state or catalogue takes part in this test.
                co_await downloadTunoraSong(place, s, nullptr, {});
            } catch (const TunoraDownloadError& e) {
                *failure = e.message();
            }
            *done = true;
        }(TunoraDownloadPlace { network->manager(), *m_clock, folder() }, song(1001), &failure,
                                                                                      &done);
        QTRY_COMPARE(backend().requestsTo(audioPath(1001)).size(), 1);
        network.reset();
        // The manual clock is not moved here, so the watchdog cannot be what ends the download.
        QTRY_VERIFY(done);
        QCOMPARE(failure, QStringLiteral("网络不可用"));
        QCOMPARE(backend().requestsTo(audioPath(1001)).size(), 1);
        QVERIFY(!QFile::exists(folder() + QStringLiteral("/1001.mp3")));
    }

    void errorPageIsNeverCatalogued()
    {
        ScriptedReply page;
        page.status = 404;
        page.contentType = "text/html";
        page.body = "<html><body>Not here</body></html>";
        backend().setReply(audioPath(1001), page);
        const QString failure = downloadFailure(song(1001));
        QVERIFY2(!failure.isEmpty() && failure != u"<not done>", qPrintable(failure));
        // A 404 is tried as often as a stall, four rounds in all. downloadFailure() walks the
        // clock through the waits between them.
        QCOMPARE(backend().requestsTo(audioPath(1001)).size(), 4);
        QVERIFY(!QFile::exists(folder() + QStringLiteral("/1001.mp3")));
        // Left behind, the bytes of the page would be taken for the start of the song by the next
        // attempt.
        QVERIFY(!QFile::exists(folder() + QStringLiteral("/1001.mp3.part")));
        QCOMPARE(m_downloads->state().statusOf(1001), TunoraDownloadStatus::failed);
        QVERIFY(m_store->downloads().isEmpty());
        // A new press clears the mark and tries again.
        backend().clearScripts();
        m_demo.music().serveFiles();
        QCOMPARE(downloadFailure(song(1001)), QString());
        QCOMPARE(m_downloads->state().statusOf(1001), TunoraDownloadStatus::done);
    }

    void downloadOverTheSizeCapIsDropped()
    {
        // A ".part" just under the cap: resuming it past the cap stops the download and
        // throws the part away instead of filling the disk.
        QVERIFY(QDir().mkpath(folder()));
        const QString partPath = folder() + QStringLiteral("/1001.mp3.part");
        QFile part(partPath);
        QVERIFY(part.open(QIODevice::WriteOnly));
        QVERIFY(part.resize(kTunoraMaxSongBytes - 500)); // sparse: nothing really written
        part.close();
        backend().setHandler(audioPath(1001), [](const vt::test::RecordedRequest&) {
            ScriptedReply r;
            r.status = 206;
            r.body = QByteArray(1000, 'x');
            r.contentType = "audio/ogg";
            // The range continues the part exactly, so the resume itself is in order and only the
            // size can stop it: cap - 500 plus 1000 bytes ends 500 past the cap.
            const qint64 from = kTunoraMaxSongBytes - 500;
            r.headers << qMakePair(QByteArray("Content-Range"),
                QStringLiteral("bytes %1-%2/%3")
                    .arg(from)
                    .arg(from + 999)
                    .arg(from + 1000)
                    .toLatin1());
            return r;
        });
        const QString failure = downloadFailure(song(1001));
        QVERIFY2(failure.contains(QStringLiteral("文件超过大小上限")), qPrintable(failure));
        // Going past the cap is final: one request, where a stall or an error page gets four
        // rounds.
        QCOMPARE(backend().requestsTo(audioPath(1001)).size(), 1);
        QVERIFY(!QFile::exists(partPath));
        QVERIFY(!QFile::exists(folder() + QStringLiteral("/1001.mp3")));
        QVERIFY(m_store->downloads().isEmpty());
        QCOMPARE(m_downloads->state().statusOf(1001), TunoraDownloadStatus::failed);
    }

    void enrichMissingFillsOnlyWhatItCan()
    {
        // Catalogue entries as an older run left them: 1001 bare with its file, 1002 bare
        // whose lookup fails, 1003 complete, 1004 bare whose file is gone.
        QVERIFY(QDir().mkpath(folder()));
        QHash<qint64, TunoraDownload> catalogue;
        for (const qint64 id : { 1001, 1002, 1003, 1004 }) {
            const QString path = folder() + QStringLiteral("/%1.mp3").arg(id);
            if (id != 1004) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write("audio");
            }
            TunoraDownload entry;
            entry.path = path;
            // Only 1003 gets its song data merged in. The others have nothing but a path, which is
            // what makes them bare.
            if (id == 1003) {
                entry = entry.mergedWith(song(id));
            }
            catalogue.insert(id, entry);
        }
        vt::test::await(m_store->saveDownloads(catalogue));
        makeDownloads();
        // Fails a single lookup, which therefore falls on the first one sent, 1001. That 1002 is
        // still filled shows that one failure does not end the run.
        m_demo.music().failNext(
            QStringLiteral("/v1/music/detail"), vt::test::DemoMusic::Failure::http503);
        backend().clearRequests();
        vt::test::await(m_downloads->enrichMissing());

        const auto items = m_downloads->state().items;
        // Looked up in id order: the first (1001) fails, 1002 is answered; 1003 is complete
        // and 1004 has no file, so neither is asked for.
        const auto requests = backend().requestsTo(QStringLiteral("/v1/music/detail"));
        QCOMPARE(requests.size(), 2);
        QCOMPARE(items.value(1003), catalogue.value(1003));
        // Whether an entry without its file has been dropped by now is left open; it only must not
        // have been given a name.
        QVERIFY(!items.contains(1004) || items.value(1004).name.isEmpty());
        QVERIFY(items.value(1001).name.isEmpty());
        QCOMPARE(items.value(1002).name, song(1002).songName);
        QCOMPARE(items.value(1002).singer, song(1002).singerName);
        // The lookup adds name and singer and leaves the path alone, as the path is what ties the
        // entry to its file.
        QCOMPARE(items.value(1002).path, catalogue.value(1002).path);
        QCOMPARE(m_store->downloads().value(1002).name, song(1002).songName);
        // The filled entry plays under its name, from its file.
        QCOMPARE(m_downloads->state().songs().at(1).songName, song(1002).songName);
    }

    // Refused with the reason, before anything is marked or fetched.
    void songsThatAreNeverDownloaded_data()
    {
        QTest::addColumn<qint64>("songId");
        QTest::addColumn<QString>("audio");
        QTest::addColumn<QString>("failure");
        // The refused address is part of the message, so with an empty one nothing follows the
        // colon.
        QTest::newRow("no address")
            << qint64(1001) << QString() << QStringLiteral("不支持的地址：");
        // The address is a usable one in this row and the next, so the id alone is the reason for
        // the refusal.
        QTest::newRow("id 0") << qint64(0) << QStringLiteral("https://a.example/s.mp3")
                              << QStringLiteral("歌曲编号无效：0");
        QTest::newRow("negative id") << qint64(-4) << QStringLiteral("https://a.example/s.mp3")
                                     << QStringLiteral("歌曲编号无效：-4");
        QTest::newRow("a local file") << qint64(1001) << QStringLiteral("file:///etc/passwd")
                                      << QStringLiteral("不支持的地址：file:///etc/passwd");
    }
    void songsThatAreNeverDownloaded()
    {
        QFETCH(qint64, songId);
        QFETCH(QString, audio);
        QFETCH(QString, failure);
        TunoraSong s = song(1001);
        s.songId = songId;
        s.audioLink = audio;
        QSignalSpy changes(m_downloads.get(), &TunoraDownloadsService::stateChanged);
        QCOMPARE(downloadFailure(s), failure);
        // No signal, no state, no file: unlike a fetch that failed, a refusal leaves not even a
        // failed mark behind.
        QCOMPARE(changes.size(), 0);
        QCOMPARE(m_downloads->state(), TunoraDownloads {});
        QVERIFY(!QDir(folder()).exists() || QDir(folder()).isEmpty());
    }

    void removeDeletesOnlyInsideTheMusicFolder()
    {
        QVERIFY(QDir().mkpath(folder()));
        const QString inside = folder() + QStringLiteral("/1001.mp3");
        const QString outside = m_dir.filePath(QStringLiteral("precious.txt"));
        // This file is not created, only catalogued, to give the service an entry whose song is
        // gone.
        const QString gone = folder() + QStringLiteral("/1003.mp3");
        for (const QString& path : { inside, outside }) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        // The path of 1002 begins with the music folder as text but climbs out of it:
        // Documents/tunora/../../precious.txt is precious.txt in the temporary folder. Comparing
        // the start of the path would not be enough; it has to be resolved first.
        vt::test::await(m_store->saveDownloads({
            { 1001, TunoraDownload { inside, {}, QStringLiteral("a"), {}, {} } },
            { 1002,
                TunoraDownload {
                    folder() + QStringLiteral("/../../precious.txt"), {}, {}, {}, {} } },
            { 1003, TunoraDownload { gone, {}, {}, {}, {} } },
        }));
        makeDownloads();
        // An entry whose file went is dropped from the state and the store at once.
        QCOMPARE(m_downloads->state().items.size(), 2);
        // The state is right as soon as the service exists, while the store is written a little
        // later, hence the wait.
        QTRY_COMPARE(m_store->downloads().size(), 2);
        vt::test::await(m_downloads->remove(1002));
        QVERIFY(QFile::exists(outside));
        vt::test::await(m_downloads->remove(1001));
        QVERIFY(!QFile::exists(inside));
        // The entry of 1002 is gone as well: removing it spares the file outside the folder but
        // still takes the song off the list.
        QVERIFY(m_downloads->state().items.isEmpty());
        QVERIFY(m_store->downloads().isEmpty());
    }

    // The main window and the music window each have a service over the one stored
    // catalogue: what one writes never drops what the other wrote.
    void twoWindowsKeepEachOthersDownloads()
    {
        // Both services exist before the first download, so neither could read the other's song
        // when it was built. If each wrote back only its own list, the catalogue would hold 1002
        // alone after the second download.
        TunoraDownloadsService other(TunoraDownloadsService::Services {
            *m_store, *m_repo, m_net->manager(), *m_clock, folder() });
        const auto stored = [this] {
            QList<qint64> ids = m_store->downloads().keys();
            // Sorted so that the comparison does not depend on the order in which the keys come.
            std::sort(ids.begin(), ids.end());
            return ids;
        };
        QCOMPARE(downloadFailure(song(1001)), QString());
        QCOMPARE(downloadFailure(song(1002), &other), QString());
        QCOMPARE(stored(), (QList<qint64> { 1001, 1002 }));
        QCOMPARE(other.state().items.size(), 2); // it publishes what it stored
        // A removal in one window stays removed when the other writes next.
        vt::test::await(m_downloads->remove(1001));
        QCOMPARE(stored(), QList<qint64> { 1002 });
        // The second service had 1001 in its state when it was removed elsewhere. Writing that
        // state back would revive the song, so the write has to start from what is stored now.
        QCOMPARE(downloadFailure(song(1003), &other), QString());
        QCOMPARE(stored(), (QList<qint64> { 1002, 1003 }));
        QVERIFY(!other.state().items.contains(1001));
        QCOMPARE(m_store->downloads().value(1003).path, folder() + QStringLiteral("/1003.mp3"));
    }

    // ---- the player, with a fake engine ----

    void queueKeepsPlayableSongsAndStartsAtTheSong()
    {
        TunoraSong none = song(1002);
        none.audioLink.clear();
        TunoraSong local = song(1003);
        local.audioLink = QStringLiteral("file:///etc/passwd");
        const QList<TunoraSong> list { none, local, song(1001), song(1004) };
        vt::test::await(m_player->playSong(song(1004), list, QStringLiteral("list")));
        // Of four songs two can be played, 1001 and 1004. The chosen song moves from place 3 in
        // the list to index 1 in the queue, so the start index has to be found after the sorting
        // out.
        QCOMPARE(m_player->state().queue.size(), 2);
        QCOMPARE(m_player->state().index, 1);
        QVERIFY(m_player->state().playing);
        QCOMPARE(m_engine->sources, QStringList { QStringLiteral("url:") + song(1004).audioLink });
        // Nothing playable: nothing changes.
        vt::test::await(m_player->playQueue({ none, local }, QStringLiteral("x")));
        QCOMPARE(m_player->state().index, 1);
        QCOMPARE(m_player->state().source, QStringLiteral("list"));
    }

    void downloadedSongPlaysItsFile()
    {
        QCOMPARE(downloadFailure(song(1001)), QString());
        TunoraSong s = song(1001);
        // Without an address the song can only come from the disk, so the source below proves that
        // the catalogue was asked.
        s.audioLink.clear();
        vt::test::await(m_player->playSong(s));
        QCOMPARE(m_engine->sources,
            QStringList { QStringLiteral("file:") + folder() + QStringLiteral("/1001.mp3") });
    }

    void nextPreviousAndWrapAround()
    {
        const QList<TunoraSong> list { song(1001), song(1002), song(1003) };
        // Starts at index 2, the last of the three songs, so that the first next() already has to
        // wrap.
        vt::test::await(m_player->playQueue(list, QStringLiteral("l"), 2));
        vt::test::await(m_player->next());
        QCOMPARE(m_player->state().index, 0); // wraps to the first
        // Inside the first 3 seconds: the song before, the last one from the first.
        m_engine->position(2'999);
        vt::test::await(m_player->previous());
        QCOMPARE(m_player->state().index, 2);
        // From 3 s on: back to the start of the same song.
        m_engine->position(3'000);
        // Cleared so that the comparison sees only what this previous() asks of the engine: one
        // seek and no new start.
        m_engine->calls.clear();
        vt::test::await(m_player->previous());
        QCOMPARE(m_player->state().index, 2);
        QCOMPARE(m_engine->calls, QStringList { QStringLiteral("seek:0") });
        QCOMPARE(m_player->state().positionMs, 0);
        // One song: completion, next and previous all restart it.
        vt::test::await(m_player->playSong(song(1004)));
        m_engine->calls.clear();
        vt::test::await(m_player->next());
        vt::test::await(m_player->previous());
        m_engine->complete();
        // One restart each from next(), previous() and the completion. complete() only emits a
        // signal and what follows may run later, hence the wait.
        QTRY_COMPARE(m_engine->calls.count(QStringLiteral("seek:0")), 3);
        QCOMPARE(m_player->state().index, 0);
    }

    void singleModeRepeatsOnlyOnCompletion()
    {
        vt::test::await(m_player->playQueue({ song(1001), song(1002) }, QStringLiteral("l")));
        // Each press moves one mode on, in a circle: order, single, shuffle and back to order. One
        // press is enough here; two more below lead back to order.
        m_player->cycleMode();
        QCOMPARE(m_player->state().mode, TunoraPlayMode::single);
        m_engine->complete();
        QTRY_COMPARE(m_engine->calls.count(QStringLiteral("seek:0")), 1);
        QCOMPARE(m_player->state().index, 0);
        // Repeating is for a song that ended by itself. A press of next moves on in single mode
        // too, from 0 to 1.
        vt::test::await(m_player->next());
        QCOMPARE(m_player->state().index, 1);
        // A completion in order mode moves on.
        m_player->cycleMode();
        m_player->cycleMode();
        QCOMPARE(m_player->state().mode, TunoraPlayMode::order);
        m_engine->complete();
        QTRY_COMPARE(m_player->state().index, 0);
    }

    // Shuffle is one uniform pick over the whole queue per move: a pick of the current song
    // takes the one after it (wrapping), any other pick is played as it is, so a song may come
    // back before the others have played.
    void shufflePicksAnyButTheCurrent()
    {
        QList<TunoraSong> list;
        for (const qint64 id : m_demo.music().songIds()) {
            // The queue drops songs that cannot be played, and the indexes below count on five, so
            // only playable ones are taken.
            if (song(id).playable()) {
                list << song(id);
            }
            if (list.size() == 5) {
                break;
            }
        }
        QCOMPARE(list.size(), 5);
        vt::test::await(m_player->playQueue(list, QStringLiteral("l")));
        m_player->cycleMode();
        m_player->cycleMode();
        QCOMPARE(m_player->state().mode, TunoraPlayMode::shuffle);
        struct Move {
            int pick;
            int index; // where the player goes from the index before
        };
        const QList<Move> moves {
            { 3, 3 }, // another song: as picked
            { 3, 4 }, // the current one: the next
            { 4, 0 }, // the current one, last: wraps to the first
            { 3, 3 }, // a song played a moment ago comes again
            { 0, 0 },
            { 3, 3 },
        };
        for (const Move& move : moves) {
            // One pick per move. A player that asked twice would get 0 the second time and leave
            // an extra entry in m_pickSizes.
            m_picks = { move.pick };
            vt::test::await(m_player->next());
            QCOMPARE(m_player->state().index, move.index);
        }
        // Six moves, six questions, each over all 5 songs and not over the 4 others. That is why a
        // pick of the current song can happen and needs its own rule.
        QCOMPARE(m_pickSizes, QList<int>(moves.size(), 5));
        // A completed song moves on the same way.
        m_picks = { 1 };
        m_engine->complete();
        QTRY_COMPARE(m_player->state().index, 1);
        // Two songs always alternate, whatever is picked.
        vt::test::await(m_player->playQueue({ song(1001), song(1002) }, QStringLiteral("l")));
        // Each pick here hits the current song. At index 0 the pick is 0 and the player goes to 1;
        // at index 1 the pick is 1 and it wraps to 0.
        for (int i = 0; i < 6; ++i) {
            m_picks = { i % 2 == 0 ? 0 : 1 };
            vt::test::await(m_player->next());
            QCOMPARE(m_player->state().index, (i + 1) % 2);
        }
        // Previous in shuffle is still the song before.
        vt::test::await(m_player->previous());
        // Six moves led back to index 0, so the song before it is the last one, index 1.
        QCOMPARE(m_player->state().index, 1);
    }

    void reportsOncePerSongAndWholeSeconds()
    {
        vt::test::await(m_player->playSong(song(1001)));
        // The same song is started again; the report of its start must still be sent only once.
        vt::test::await(m_player->playSong(song(1001)));
        QTRY_COMPARE(playReports(), QList<qint64> { 1001 });
        // Under a second: no play-time report; 61.9 s: 61.
        m_clock->advance(900);
        vt::test::await(m_player->pause());
        vt::test::await(m_player->toggle());
        m_clock->advance(61'900);
        vt::test::await(m_player->toggle());
        QVERIFY(!m_player->state().playing);
        // 61 and not 62: the 900 ms before the first pause are not carried over, as 0.9 + 61.9 =
        // 62.8 s would give 62. Each stretch between play and pause is counted alone and cut to
        // whole seconds.
        QTRY_COMPARE(timeReports(), QList<qint64> { 61 });
        // Pausing while paused does nothing.
        vt::test::await(m_player->pause());
        // One from pause() after 900 ms and one from the second toggle(). The last pause() found
        // the player paused and did not reach the engine.
        QCOMPARE(m_engine->calls.count(QStringLiteral("pause")), 2);
    }

    void overlappedStartsLeaveOnlyTheLast()
    {
        const QList<TunoraSong> list { song(1001), song(1002), song(1003) };
        vt::test::await(m_player->playQueue(list, QStringLiteral("l")));
        // Waits until the first song is reported, so that the list at the end can only grow by
        // what the overlapped starts send.
        QTRY_COMPARE(playReports(), QList<qint64> { 1001 });
        m_engine->hold = true;
        bool firstDone = false;
        bool secondDone = false;
        const auto run = [](TunoraPlayerService* p, bool* done) -> QCoro::Task<> {
            co_await p->next();
            *done = true;
        };
        run(m_player.get(), &firstDone);
        run(m_player.get(), &secondDone);
        // The index moves before the load ends: while both loads hang, the two calls have already
        // taken it from 0 over 1 to 2.
        QCOMPARE(m_player->state().index, 2);
        m_engine->durationMs = 123'000;
        m_engine->release(); // both loads end together
        QTRY_VERIFY(firstDone && secondDone);
        QCOMPARE(m_player->state().index, 2);
        QCOMPARE(m_player->state().durationMs, 123'000);
        // 1002 was overtaken while loading, so it is neither reported nor played. The two plays
        // counted below are those of 1001 and 1003.
        QTRY_COMPARE(playReports(), (QList<qint64> { 1001, 1003 }));
        QCOMPARE(m_engine->calls.count(QStringLiteral("play")), 2);
    }

    // A pause while the next song still loads holds once it has loaded: nothing plays, and
    // the desktop's last word is "paused". Play again starts it.
    void pauseWhileLoadingHolds()
    {
        const QList<TunoraSong> list { song(1001), song(1002) };
        vt::test::await(m_player->playQueue(list, QStringLiteral("l")));
        QTRY_COMPARE(playReports(), QList<qint64> { 1001 });
        m_engine->hold = true;
        bool started = false;
        [](TunoraPlayerService* p, bool* done) -> QCoro::Task<> {
            co_await p->next();
            *done = true;
        }(m_player.get(), &started);
        // The second source has been asked for and hangs, so the pause below falls exactly between
        // the start of the load and its end.
        QTRY_COMPARE(m_engine->sources.size(), 2);
        QVERIFY(m_player->state().playing); // loading counts as playing
        vt::test::await(m_player->toggle());
        QVERIFY(!m_player->state().playing);
        m_engine->calls.clear();
        m_hostCalls.clear();
        // Differs from the 200 s of the first song, so an update that carries 123 s can only have
        // been sent after this load ended.
        m_engine->durationMs = 123'000;
        m_engine->release();
        QTRY_VERIFY(started);
        QCOMPARE(m_player->state().index, 1);
        QCOMPARE(m_player->state().durationMs, 123'000);
        QVERIFY(!m_player->state().playing);
        QVERIFY(!m_engine->calls.contains(QStringLiteral("play")));
        // Gives the arguments of the newest update, or an empty map if there was none. An empty
        // map would read as not playing too, so the duration is waited for before "playing" is
        // checked.
        const auto lastUpdate = [this] {
            QVariantMap last;
            for (const MethodCall& call : m_hostCalls) {
                if (call.method == u"update") {
                    last = call.arguments.toMap();
                }
            }
            return last;
        };
        QTRY_COMPARE(lastUpdate().value(QStringLiteral("duration")).toDouble(), 123.0);
        QCOMPARE(lastUpdate().value(QStringLiteral("playing")).toBool(), false);
        // Play: the loaded song starts.
        vt::test::await(m_player->toggle());
        QVERIFY(m_player->state().playing);
        // Counted from the clear above, so the play of the first song is not in it: the held start
        // added none and the toggle one.
        QCOMPARE(m_engine->calls.count(QStringLiteral("play")), 1);
        QTRY_COMPARE(lastUpdate().value(QStringLiteral("playing")).toBool(), true);
        // The next song plays as it loads: the pause was that start's only.
        m_engine->hold = false;
        vt::test::await(m_player->next());
        QVERIFY(m_player->state().playing);
        QCOMPARE(m_engine->calls.count(QStringLiteral("play")), 2);
    }

    void mediaSessionAndLyricLine()
    {
        TunoraSong s = song(1001); // a timed lyric
        // A local path for a cover must not be passed on. Further down both the desktop's cover
        // and artUri have to be empty, while the song itself plays.
        s.songCoverImage = QStringLiteral("file:///etc/cover.jpg");
        vt::test::await(m_player->playSong(s));
        m_engine->position(65'432);
        // An empty line may be sent as well, so the wait is for one with text.
        QTRY_VERIFY(!m_lyricLines.isEmpty() && !m_lyricLines.last().isEmpty());
        vt::test::await(m_player->seek(65'432));
        // Looks for the first update past 65 s and not simply the first or last one, as updates
        // with other positions are recorded as well. An empty map means that it has not come yet.
        const auto seekUpdate = [this]() {
            for (const MethodCall& call : m_hostCalls) {
                if (call.method == u"update"
                    && call.arguments.toMap().value(QStringLiteral("position")).toDouble() > 65) {
                    return call.arguments.toMap();
                }
            }
            return QVariantMap();
        };
        QTRY_VERIFY(!seekUpdate().isEmpty());
        const QVariantMap args = seekUpdate();
        QCOMPARE(args.value(QStringLiteral("title")).toString(), s.songName);
        QCOMPARE(args.value(QStringLiteral("cover")).toString(), QString());
        // The desktop counts in seconds: 65'432 ms become 65.432, and the fake engine's 200'000 ms
        // become 200.0.
        QCOMPARE(args.value(QStringLiteral("position")).toDouble(), 65.432);
        QCOMPARE(args.value(QStringLiteral("duration")).toDouble(), 200.0);
        QCOMPARE(m_handler->currentItem()->artUri, QString());
        QCOMPARE(m_handler->currentItem()->subtitle, m_lyricLines.last());
        // The buttons of the desktop drive the player.
        MethodChannel back(SystemMediaSession::kChannel, m_messenger->host());
        // The second channel sits at the host's end like m_host, but calls instead of answering,
        // so the button travels from the desktop into the app.
        const QVariantMap pause { { QStringLiteral("button"), QStringLiteral("pause") } };
        vt::test::await(back.invokeMethod(QStringLiteral("media_button"), pause));
        QTRY_VERIFY(!m_player->state().playing);
    }

    // ---- the media engine's fetch of a stream ----

    // A stream past the song cap (injected small here) is never cached for playing.
    void engineStreamOverTheCapFails()
    {
        const QByteArray whole = audioBytes(1001);
        QVERIFY(!whole.isEmpty());
        // The cap is one byte below the size of the song, so it is the last byte that breaks it.
        MediaTunoraEngine engine(*m_media, whole.size() - 1);
        const QString url = song(1001).audioLink;
        QVERIFY_THROWS_EXCEPTION(MediaError, vt::test::await(engine.setUrl(url)));
        QCOMPARE(backend().requestsTo(audioPath(1001)).size(), 1);
        const QString cached = m_media->cachePathFor(url, QUrl(url).fileName());
        // Looks at the whole folder where the stream would be cached, hidden files included, so
        // that a part left under another name would be found too.
        QCOMPARE(QDir(QFileInfo(cached).absolutePath())
                     .entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden)
                     .size(),
            0);
    }

    // Moving on to another song stops the fetch of the one before instead of letting it run.
    void engineNewSourceStopsTheFetchBefore()
    {
        ScriptedReply stall;
        stall.body = audioBytes(1002);
        // A minute of real time. If the first fetch were left to run, it would end long after
        // QTRY_VERIFY had given up.
        stall.delayMs = 60'000;
        backend().setReply(audioPath(1002), stall);
        MediaTunoraEngine engine(*m_media);
        QString first;
        bool firstDone = false;
        [](MediaTunoraEngine* e, QString url, QString* failure, bool* done) -> QCoro::Task<> {
            try {
                co_await e->setUrl(url);
            } catch (const std::exception& error) {
                *failure = QString::fromUtf8(error.what());
            }
            *done = true;
        }(&engine, song(1002).audioLink, &first, &firstDone);
        // The first fetch has to be under way at the server, otherwise there would be nothing to
        // stop.
        QTRY_COMPARE(backend().requestsTo(audioPath(1002)).size(), 1);
        // The next source fails at once (nothing there); the stalled one must not go on.
        const QString missing = backend().apiBase() + QStringLiteral("/music/none.mp3");
        QVERIFY_THROWS_EXCEPTION(MediaError, vt::test::await(engine.setUrl(missing)));
        QTRY_VERIFY(firstDone); // long before the stalled answer
        // The overtaken call ends with a message of its own, that another song was chosen, and not
        // with the error of the second source.
        QCOMPARE(first, QStringLiteral("已换了别的歌"));
    }

    // ---- music cards ----

    void cardRoundTripsAndFallsBackToExtra()
    {
        const MusicCard card = MusicCard::fromSong(song(1001));
        // A card turned into a song and back must equal itself, so no field of the card may get
        // lost in toSong().
        QCOMPARE(MusicCard::fromSong(card.toSong()), card);
        const QJsonObject json { { QStringLiteral("id"), 5 }, { QStringLiteral("type"), "tunora" },
            { QStringLiteral("content"), card.content([](const QString&) { return u"音乐"_qs; }) },
            { QStringLiteral("extends"), card.toExt() } };
        QCOMPARE(musicCardOf(Message::fromServerJson(json, QStringLiteral("c"))), card);
        // The card's keys at the top level of the server's copy.
        QJsonObject flat = card.toExt();
        flat.insert(QStringLiteral("type"), QStringLiteral("tunora"));
        QJsonObject ext = card.toExt();
        // Takes the address out of "extends" and, below, turns the id there into text. A card
        // equal to the first then shows that the missing key was read from the top level and that
        // an id written as text does no harm.
        ext.remove(QStringLiteral("audioUrl"));
        ext.insert(QStringLiteral("songId"), QString::number(card.songId));
        flat.insert(QStringLiteral("extends"), ext);
        const MusicCard read = musicCardOf(Message::fromServerJson(flat, QStringLiteral("c")));
        QCOMPARE(read, card);
        QVERIFY(read.playable());
        MusicCard bare = card;
        // Without a singer the text has to stop after the name, with no separator left over. The
        // word in the brackets comes from the function passed in.
        bare.singer.clear();
        QCOMPARE(bare.content([](const QString&) { return u"Music"_qs; }),
            QStringLiteral("[Music] 《") + card.name + QStringLiteral("》"));
    }

    void cardWithLocalAddressNeverPlaysIt()
    {
        NoticeBus notices;
        AppI18n i18n;
        QSignalSpy toasts(&notices, &NoticeBus::noticePosted);
        MusicCardPlayer cards(*m_player, *m_repo, notices, i18n);
        MusicCard card = MusicCard::fromSong(song(1001));
        // Address and cover both point at local files, and the player must end up with neither of
        // them.
        card.audioUrl = QStringLiteral("file:///etc/passwd");
        card.cover = QStringLiteral("file:///etc/shadow");
        // Looked up again by its id: the service's own address plays.
        QVERIFY(vt::test::await(cards.play(card)));
        QTRY_VERIFY(m_engine);
        QTRY_COMPARE(
            m_engine->sources, QStringList { QStringLiteral("url:") + song(1001).audioLink });
        // The cover comes from the lookup as well, so the whole card is replaced by the service's
        // data and not just its address.
        QCOMPARE(m_player->state().current()->songCoverImage, song(1001).songCoverImage);
        // Without an id nothing can be looked up: a toast, nothing played.
        card.songId = 0;
        QVERIFY(!vt::test::await(cards.play(card)));
        QTRY_COMPARE(toasts.size(), 1);
        // Still the one source of the first card: the second never got as far as the engine.
        QCOMPARE(m_engine->sources.size(), 1);
    }
};

// FakeEngine and the test class declare Q_OBJECT in a source file, so their moc output is included
// after both.
VT_TEST_MAIN(TestTunoraPlayback)
#include "test_tunora_playback.moc"
