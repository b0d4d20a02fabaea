/*
 * Tests recording, playback, voice messages and alert sounds on real GStreamer pipelines, with a
 * generated tone for a microphone and a loopback backend for remote files. initTestCase prepares
 * what the tests share: the audio source and sink named in the environment, GStreamer, the
 * backend, the downloader and a set of clips. The helpers make and inspect media without the
 * classes under test, so a recording is judged by GStreamer's own discoverer. Results that arrive
 * later are awaited or retried, and ManualClock supplies the time where a duration, file name or
 * time limit is checked.
 */
#include "await.h"
#include "core/audio/media_playback.h"
#include "core/audio/message_alerter.h"
#include "core/audio/voice_player.h"
#include "core/audio/voice_recorder.h"
#include "core/media/media_downloader.h"
#include "core/net/network_access.h"
#include "loopback_backend.h"
#include "manual_clock.h"
#include "test_env.h"
#include "test_main.h"
#include "waits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtTest>

#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

using namespace vt;
using vt::test::LoopbackBackend;
using vt::test::ManualClock;
using vt::test::ScriptedReply;

namespace {

// The defaults stand for what could not be read: a file the discoverer fails on gives empty
// strings and zeros, which then fail the comparisons.
struct ClipFacts {
    QString container;
    QString audioCaps;
    int rate = 0;
    int channels = 0;
    double seconds = 0;
};

// What GStreamer's discoverer reads from a file.
ClipFacts discover(const QString& path)
{
    ClipFacts facts;
    GError* error = nullptr;
    GstDiscoverer* discoverer = gst_discoverer_new(10 * GST_SECOND, &error);
    if (!discoverer) {
        return facts;
    }
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    GstDiscovererInfo* info = gst_discoverer_discover_uri(discoverer, uri.constData(), &error);
    if (error) {
        qWarning() << "discoverer:" << error->message;
        g_error_free(error);
    }
    if (info) {
        // GStreamer counts in nanoseconds, so 2048000000 becomes 2.048 seconds; the cast keeps the
        // fraction that an integer division would drop.
        facts.seconds = double(gst_discoverer_info_get_duration(info)) / GST_SECOND;
        GstDiscovererStreamInfo* top = gst_discoverer_info_get_stream_info(info);
        if (top) {
            // The top stream of a container file describes the container itself, so the name of
            // its first structure is the container type. Caps and stream info are owned here and
            // must be released.
            GstCaps* caps = gst_discoverer_stream_info_get_caps(top);
            if (caps) {
                facts.container
                    = QString::fromUtf8(gst_structure_get_name(gst_caps_get_structure(caps, 0)));
                gst_caps_unref(caps);
            }
            gst_discoverer_stream_info_unref(top);
        }
        GList* audio = gst_discoverer_info_get_audio_streams(info);
        if (audio) {
            // Only the first audio stream is read. The pointer is borrowed from the list, so it is
            // not released by itself and is dead once the list is freed below.
            auto* a = GST_DISCOVERER_AUDIO_INFO(audio->data);
            facts.rate = int(gst_discoverer_audio_info_get_sample_rate(a));
            facts.channels = int(gst_discoverer_audio_info_get_channels(a));
            GstCaps* caps = gst_discoverer_stream_info_get_caps(GST_DISCOVERER_STREAM_INFO(a));
            gchar* text = gst_caps_to_string(caps);
            facts.audioCaps = QString::fromUtf8(text);
            g_free(text);
            gst_caps_unref(caps);
        }
        gst_discoverer_stream_info_list_free(audio);
        gst_discoverer_info_unref(info);
    }
    g_object_unref(discoverer);
    return facts;
}

// Runs a gst-launch description to its end; whether it got there.
bool runPipeline(const QString& description)
{
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    // gst_parse_launch can set an error and still return a pipeline, so the null check decides and
    // the error is just freed, if there is one.
    g_clear_error(&error);
    if (!pipeline) {
        return false;
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    // Takes whichever comes first. The end of the stream matters for the clips made here, because
    // mp4mux completes its index only then. A timeout gives a null message and counts as failure.
    GstMessage* msg = gst_bus_timed_pop_filtered(
        bus, 30 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ok = msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS;
    if (msg) {
        gst_message_unref(msg);
    }
    gst_object_unref(bus);
    // An element has to be back in the NULL state before its last reference goes.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ok;
}

// A clip of `seconds` made as fast as the machine goes (not in real time): AAC in MP4 as voice
// messages are, or Vorbis in Ogg as the songs are.
bool makeClip(const QString& path, double seconds, bool ogg = false)
{
    // Whole buffers of 1024 samples at 16000 Hz, rounded down, so clips come out a little short: 2
    // seconds give 31.25, so 31 buffers or 1.984 seconds; 0.3 gives 4 buffers or 0.256 seconds. At
    // least one buffer is kept, since none would make an empty clip.
    const int buffers = std::max(1, int(seconds * 16000 / 1024));
    // arg goes by number, not by place: the count takes %1, then path and encoder take %2 and %3
    // in one call, so a percent sign in the path is not read as a marker.
    return runPipeline(
        QStringLiteral("audiotestsrc num-buffers=%1 samplesperbuffer=1024 ! "
                       "audio/x-raw,rate=16000,channels=1 ! audioconvert ! %3 ! "
                       "filesink location=\"%2\"")
            .arg(buffers)
            .arg(path,
                ogg ? QStringLiteral("vorbisenc ! oggmux") : QStringLiteral("avenc_aac ! mp4mux")));
}

// Empty when the file cannot be opened, which a caller cannot tell from an empty file.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The clips, downloader and backend are shared by the tests; recorders, players and alerters are
// made anew in each, so no playing state passes from one to the next.
class TestAudio : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        vt::test::isolateStorage();
        qputenv("VANTORELL_AUDIO_SOURCE", "audiotestsrc");
        qputenv("VANTORELL_AUDIO_SINK", "null");
        // Must come before the first makeClip, which parses a pipeline.
        gst_init(nullptr, nullptr);
        QVERIFY(m_dir.isValid());
        QVERIFY(m_backend.start());
        // Set once the backend has started and before NetworkAccess is built, so the certificate
        // file is named before the first connection.
        qputenv("VANTORELL_CA_FILE", m_backend.caFile().toUtf8());
        m_network = std::make_unique<NetworkAccess>();
        m_downloader = std::make_unique<MediaDownloader>(
            m_network->manager(), m_dir.path() + QStringLiteral("/cache"));
        m_long = m_dir.path() + QStringLiteral("/long.m4a");
        m_other = m_dir.path() + QStringLiteral("/other.m4a");
        m_short = m_dir.path() + QStringLiteral("/short.m4a");
        // The 20-second clips are still playing when a toggle test switches or stops them; the
        // 0.3-second one is for tests that wait for the end.
        QVERIFY(makeClip(m_long, 20));
        QVERIFY(makeClip(m_other, 20));
        QVERIFY(makeClip(m_short, 0.3));
        m_twoSeconds = m_dir.path() + QStringLiteral("/two.m4a");
        QVERIFY(makeClip(m_twoSeconds, 2));
        for (int i = 0; i < 3; ++i) {
            m_songs << m_dir.filePath(QStringLiteral("song-%1.ogg").arg(i));
            QVERIFY(makeClip(m_songs.last(), 1 + i, true));
        }
    }

    void encoderAvailable()
    {
        QVERIFY2(!SystemVoiceRecorder::encoderElement().isEmpty(), "no AAC encoder installed");
    }

    // The rows fit a straight line from -50 to 0 dBFS, held within 0 and 1: -25 gives (-25 + 50) /
    // 50 = 0.5, -60 would be negative and gives 0, and +3 would be 1.06 and gives 1.
    void levels_data()
    {
        QTest::addColumn<double>("dbfs");
        QTest::addColumn<double>("level");
        QTest::newRow("-60") << -60.0 << 0.0;
        QTest::newRow("-50") << -50.0 << 0.0;
        QTest::newRow("-25") << -25.0 << 0.5;
        QTest::newRow("0") << 0.0 << 1.0;
        QTest::newRow("+3") << 3.0 << 1.0;
        QTest::newRow("silence") << -700.0 << 0.0;
    }
    void levels()
    {
        QFETCH(double, dbfs);
        QFETCH(double, level);
        QCOMPARE(VoiceRecorder::levelOf(dbfs), level);
    }

    // The one test that runs in real time: two seconds of the test source, counted by its
    // level reports (one per 110 ms of sound).
    void recordsTwoSeconds()
    {
        // The manual clock decides two results: the file name takes its start value, and the
        // duration is the 2000 ms it is advanced by. The sound runs in real time, so its length is
        // checked separately.
        ManualClock clock(1'700'000'000'123LL);
        SystemVoiceRecorder recorder(clock, m_dir.path());
        QVERIFY(vt::test::await(recorder.hasPermission()));
        // Connected before start, so that no early report is missed. The count stands for recorded
        // time: 19 reports of 110 ms are about 2.09 seconds.
        QSignalSpy levels(&recorder, &VoiceRecorder::amplitude);
        vt::test::await(recorder.start());
        QVERIFY(recorder.isRecording());
        QTRY_VERIFY_WITH_TIMEOUT(levels.size() >= 19, 20000); // the clip length is checked below
        clock.advance(2000);
        const auto recording = vt::test::await(recorder.stop());
        QVERIFY(recording.has_value());
        QCOMPARE(recording->path, m_dir.path() + QStringLiteral("/vt_voice_1700000000123.m4a"));
        QCOMPARE(recording->durationMs, 2000);
        QVERIFY(recording->bytes > 0);
        // The size must match the file on disk, so stop() may answer only when the file is
        // complete.
        QCOMPARE(recording->bytes, QFileInfo(recording->path).size());
        QVERIFY(!recorder.isRecording());

        const ClipFacts facts = discover(recording->path);
        // GStreamer names the MP4 family video/quicktime even when it holds sound alone;
        // audio/mpeg with mpegversion 4 is AAC.
        QCOMPARE(facts.container, QStringLiteral("video/quicktime"));
        QVERIFY2(
            facts.audioCaps.startsWith(QStringLiteral("audio/mpeg")), qPrintable(facts.audioCaps));
        QVERIFY(facts.audioCaps.contains(QStringLiteral("mpegversion=(int)4")));
        QCOMPARE(facts.rate, 16000);
        QCOMPARE(facts.channels, 1);
        // A window and not an exact value, because the sound goes on until stop() takes effect,
        // and that depends on the machine.
        QVERIFY2(
            facts.seconds > 1.5 && facts.seconds < 2.8, qPrintable(QString::number(facts.seconds)));

        QVERIFY(levels.size() >= 5);
        for (const auto& args : levels) {
            const double level = args.at(0).toDouble();
            QVERIFY(level >= 0.0 && level <= 1.0);
        }
        QVERIFY(recording->toString().startsWith(QStringLiteral("Recording(")));
        vt::test::await(recorder.discard(*recording));
        QVERIFY(!QFileInfo::exists(recording->path));
        // A second discard of a file that is gone does no harm.
        vt::test::await(recorder.discard(*recording));
    }

    // Unlike stop, cancel leaves no file. The test first waits for the file to appear, since
    // finding it gone would otherwise prove nothing.
    void cancelDeletesTheClip()
    {
        ManualClock clock(1'700'000'001'000LL);
        SystemVoiceRecorder recorder(clock, m_dir.path());
        vt::test::await(recorder.start());
        const QString path = recorder.clipPathFor(1'700'000'001'000LL);
        QTRY_VERIFY(QFileInfo::exists(path));
        vt::test::await(recorder.cancel());
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(!recorder.isRecording());
        // Nothing recorded: stop answers none, cancel does nothing.
        QVERIFY(!vt::test::await(recorder.stop()).has_value());
        vt::test::await(recorder.cancel());
    }

    // The clip vanishes while it is being recorded; cancel must still finish without an exception,
    // which await would pass on to the test.
    void cancelAfterFileRemoved()
    {
        ManualClock clock(1'700'000'002'000LL);
        SystemVoiceRecorder recorder(clock, m_dir.path());
        vt::test::await(recorder.start());
        const QString path = recorder.clipPathFor(1'700'000'002'000LL);
        QTRY_VERIFY(QFileInfo::exists(path));
        QFile::remove(path);
        vt::test::await(recorder.cancel());
        QVERIFY(!QFileInfo::exists(path));
    }

    // An element GStreamer does not know makes hasPermission() answer false and start() throw. A
    // failed start must leave the recorder idle.
    void missingSourceFailsToStart()
    {
        qputenv("VANTORELL_AUDIO_SOURCE", "nosuchaudiosrc");
        ManualClock clock;
        SystemVoiceRecorder recorder(clock, m_dir.path());
        QVERIFY(!vt::test::await(recorder.hasPermission()));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, vt::test::await(recorder.start()));
        QVERIFY(!recorder.isRecording());
        qputenv("VANTORELL_AUDIO_SOURCE", "audiotestsrc");
    }

    // The module's player keeps the states and statuses its callers wait on: loaded with a
    // length, paused where asked, seeks, the end, play again from the start, stop.
    void playerWalksThroughASong()
    {
        MediaPlayback player(true, true);
        player.setSource(m_twoSeconds);
        QCOMPARE(player.status(), MediaPlayback::Status::Loading);
        QCOMPARE(player.state(), MediaPlayback::State::Stopped);
        QTRY_COMPARE_WITH_TIMEOUT(player.status(), MediaPlayback::Status::Loaded, 10000);
        // The clip holds 31 buffers of 1024 samples, 1984 ms; the tolerance leaves room for what
        // the encoder adds.
        QVERIFY2(qAbs(player.durationMs() - 1984) < 150,
            qPrintable(QString::number(player.durationMs())));

        player.play();
        QCOMPARE(player.state(), MediaPlayback::State::Playing);
        QTRY_VERIFY_WITH_TIMEOUT(player.positionMs() > 0, 10000);
        player.pause();
        QCOMPARE(player.state(), MediaPlayback::State::Paused);
        // A seek while paused shows in positionMs() at once. It also leaves only about 484 ms to
        // play until the end.
        player.setPosition(1500);
        QCOMPARE(player.positionMs(), 1500);
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(player.status(), MediaPlayback::Status::Ended, 10000);
        QCOMPARE(player.state(), MediaPlayback::State::Stopped);
        // After the end the position stays at the length, while stop() goes back to 0 and to
        // Loaded, as checked further down.
        QCOMPARE(player.positionMs(), player.durationMs());
        QVERIFY(!player.hasError());

        // Play after the end starts again from the start.
        player.play();
        QCOMPARE(player.status(), MediaPlayback::Status::Loaded);
        QCOMPARE(player.state(), MediaPlayback::State::Playing);
        // The upper bound tells a restart from playing on after the earlier seek to 1500.
        QTRY_VERIFY_WITH_TIMEOUT(player.positionMs() > 0 && player.positionMs() < 1500, 10000);
        player.stop();
        QCOMPARE(player.state(), MediaPlayback::State::Stopped);
        QCOMPARE(player.status(), MediaPlayback::Status::Loaded);
        QCOMPARE(player.positionMs(), 0);
        // What the song had queued before the stop does not end it afterwards.
        vt::test::negativeCheckPause(100); // proves no stale end arrives after the stop
        QCOMPARE(player.status(), MediaPlayback::Status::Loaded);
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(player.status(), MediaPlayback::Status::Ended, 10000);
    }

    // Without sound the player shows pictures: the first one as soon as the file has loaded
    // (paused), then the rest while it plays, into the output's video sink, and the size for
    // the page's shape.
    void playerShowsPicturesIntoTheSink()
    {
        const QString clip = m_dir.filePath(QStringLiteral("clip.webm"));
        // Fifteen pictures at 15 per second make a clip of one second, which is played twice
        // below.
        QVERIFY(runPipeline(QStringLiteral("videotestsrc num-buffers=15 ! video/x-raw,width=160,"
                                           "height=96,framerate=15/1 ! vp8enc ! webmmux ! "
                                           "filesink location=\"%1\"")
                                .arg(clip)));
        QVideoSink sink;
        QObject output;
        // The player finds the sink through the output's videoSink property, so a plain QObject
        // with that property will do.
        output.setProperty("videoSink", QVariant::fromValue(&sink));
        MediaPlayback player(false, false);
        QSignalSpy pictures(&player, &MediaPlayback::pictureChanged);
        player.setVideoOutput(&output);
        player.setSource(clip);
        QTRY_COMPARE_WITH_TIMEOUT(player.status(), MediaPlayback::Status::Loaded, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(sink.videoFrame().isValid(), 10000);
        QCOMPARE(sink.videoFrame().size(), QSize(160, 96));
        QCOMPARE(player.pictureSize(), QSize(160, 96));
        QVERIFY(!pictures.isEmpty());
        QCOMPARE(player.state(), MediaPlayback::State::Stopped);

        int frames = 0;
        // Connected after the first picture has arrived, so that the count covers the playing.
        // Five of the fifteen are enough, as late pictures may be dropped.
        connect(&sink, &QVideoSink::videoFrameChanged, this, [&frames]() { ++frames; });
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(player.status(), MediaPlayback::Status::Ended, 10000);
        QVERIFY2(frames >= 5, qPrintable(QString::number(frames)));
        // Let go of the output: nothing more is drawn into it.
        player.setVideoOutput(nullptr);
        QCOMPARE(player.native()->property("videoSink").value<QObject*>(), nullptr);
        frames = 0;
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(player.status(), MediaPlayback::Status::Ended, 10000);
        QCOMPARE(frames, 0);
    }

    // Songs changed one after another while the last one still loads, plays or seeks: each
    // loads, and none holds the caller's thread (Qt's own player of Qt 6.4 could lock up here
    // for good on a loaded machine: a new file's outputs were linked on a streaming thread
    // while setSource seeked on the caller's).
    void switchingSongsNeverLocks()
    {
        MediaPlayback player(true, true);
        const QStringList songs = m_songs + QStringList { m_twoSeconds, m_short };
        // Five songs, three actions and the even-round replay repeat after 30 rounds, so each
        // combination runs four times. Round 4 loads the short clip, seeks to 100 and pauses,
        // then, being even, plays and seeks to 50; round 5 changes the song on top of that.
        for (int i = 0; i < 120; ++i) {
            player.setSource(songs[i % songs.size()]);
            switch (i % 3) {
            case 0:
                player.play();
                break;
            case 1:
                player.setPosition(100);
                player.pause();
                break;
            default:
                break;
            }
            // Catches a load that never ends; a caller held inside setSource would not get this
            // far and shows as a hanging test.
            QTRY_VERIFY_WITH_TIMEOUT(player.status() != MediaPlayback::Status::Loading, 10000);
            QVERIFY2(!player.hasError(), qPrintable(player.errorText()));
            if (i % 2 == 0) {
                player.play();
                player.setPosition(50);
            }
        }
    }

    void toggleSwitchesMessages()
    {
        VoicePlayerNotifier player(*m_downloader);
        QSignalSpy changes(&player, &VoicePlayerNotifier::playingUrlChanged);
        // An empty address is ignored and must not even signal.
        player.toggle(QString());
        QCOMPARE(changes.size(), 0);

        player.toggle(m_long);
        QCOMPARE(player.playingUrl(), m_long);
        QTRY_VERIFY(findChildPlaying(player));

        // Records the address at each signal, which makes the order visible: switching clears the
        // old message before it names the new one, so listeners see an empty value in between.
        QStringList seen;
        connect(&player, &VoicePlayerNotifier::playingUrlChanged, this,
            [&]() { seen << player.playingUrl(); });
        player.toggle(m_other);
        QCOMPARE(seen, QStringList({ QString(), m_other }));
        QTRY_VERIFY(findChildPlaying(player));
        // A's stop does not clear B.
        vt::test::negativeCheckPause(100); // proves a late stop of A does not clear B
        QCOMPARE(player.playingUrl(), m_other);

        // The same message again stops it.
        player.toggle(m_other);
        QCOMPARE(player.playingUrl(), QString());
        QVERIFY(!findChildPlaying(player));
    }

    // The address clears by itself when the clip ends, so the same toggle starts the message again
    // instead of stopping it.
    void endOfPlaybackClears()
    {
        VoicePlayerNotifier player(*m_downloader);
        player.toggle(m_short);
        QCOMPARE(player.playingUrl(), m_short);
        QTRY_COMPARE_WITH_TIMEOUT(player.playingUrl(), QString(), 10000);
        // Then plays again from the start.
        player.toggle(m_short);
        QCOMPARE(player.playingUrl(), m_short);
        vt::test::await(player.stopAsync());
        QCOMPARE(player.playingUrl(), QString());
    }

    // toggleAsync finishes when the voice has ended, not when it starts, so the second call plays
    // anew. One request for two plays shows that the second came from the cache.
    void remoteVoiceFetchedThroughCache()
    {
        m_backend.serveFile(QStringLiteral("/voice/v1.m4a"), readFile(m_short), "audio/mp4");
        VoicePlayerNotifier player(*m_downloader);
        const QString url = m_backend.apiBase() + QStringLiteral("/voice/v1.m4a");
        vt::test::await(player.toggleAsync(url));
        QCOMPARE(player.playingUrl(), QString());
        vt::test::await(player.toggleAsync(url));
        QCOMPARE(m_backend.requestsTo(QStringLiteral("/voice/v1.m4a")).size(), 1);
    }

    void failuresClearTheState_data()
    {
        // Qt Test builds the rows after initTestCase, so m_dir is ready. The source file itself
        // serves as a file that exists but holds no sound.
        QTest::addColumn<QString>("url");
        QTest::newRow("missing file") << m_dir.path() + QStringLiteral("/none.m4a");
        QTest::newRow("not audio") << QStringLiteral(__FILE__);
        QTest::newRow("other scheme") << QStringLiteral("ftp://a.com/v.m4a");
        QTest::newRow("relative path") << QStringLiteral("v.m4a");
        QTest::newRow("remote 404") << QStringLiteral("https://127.0.0.1:1/none.m4a");
    }
    void failuresClearTheState()
    {
        QFETCH(QString, url);
        VoicePlayerNotifier player(*m_downloader);
        QSignalSpy changes(&player, &VoicePlayerNotifier::playingUrlChanged);
        vt::test::await(player.toggleAsync(url));
        QCOMPARE(player.playingUrl(), QString());
        // One change sets the address and one clears it on failure. Even an address that cannot be
        // used goes this way, unlike an empty one, which signals nothing.
        QCOMPARE(changes.size(), 2);
    }

    // Follows the start and end marks: 0 after vibration only, 1 during the first sound, still 1
    // after the second alert is turned away, 2 at the end and 4 after the third.
    void alertPlaysOnceAtATime()
    {
        m_backend.serveFile(QStringLiteral("/static/voice/notify.mp3"),
            readFile(QStringLiteral(VT_NOTIFY_MP3)), "audio/mpeg");
        ManualClock clock;
        // A cache folder of its own makes the first alert fetch the file, which the request count
        // relies on.
        MediaDownloader downloader(m_network->manager(), m_dir.path() + QStringLiteral("/alert1"));
        RemoteSoundAlerter alerter(
            m_backend.apiBase() + QStringLiteral("/static/voice/notify.mp3"), downloader, clock);
        QSignalSpy marks(&alerter, &MessageAlerter::playingChanged);

        // Vibration only: nothing to play.
        vt::test::await(alerter.alert(true, false));
        QCOMPARE(marks.size(), 0);

        bool firstDone = false;
        // Alerter and flag are parameters and not captures: the lambda object is gone at the end
        // of the statement, while the coroutine goes on. The test waits for firstDone, so both
        // locals outlive it.
        [](RemoteSoundAlerter& a, bool& done) -> QCoro::Task<> {
            co_await a.alert(false, true);
            done = true;
        }(alerter, firstDone);
        QVERIFY(alerter.isPlaying());
        // A second alert while the first plays returns at once without a second sound.
        vt::test::await(alerter.alert(true, true));
        QCOMPARE(marks.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(firstDone, 10000);
        QVERIFY(!alerter.isPlaying());
        QCOMPARE(marks.size(), 2);
        QCOMPARE(m_backend.requestsTo(QStringLiteral("/static/voice/notify.mp3")).size(), 1);

        // And the next alert plays again (from the cache).
        vt::test::await(alerter.alert(false, true));
        QCOMPARE(marks.size(), 4);
        QCOMPARE(m_backend.requestsTo(QStringLiteral("/static/voice/notify.mp3")).size(), 1);
    }

    // Lets an alert hang on its download and moves only the manual clock: the mark must hold at
    // one millisecond before the limit and fall at the limit itself, without waiting out the
    // 60-second delay.
    void stalledAlertNeverSticks()
    {
        ScriptedReply slow;
        slow.body = readFile(QStringLiteral(VT_NOTIFY_MP3));
        slow.contentType = "audio/mpeg";
        slow.delayMs = 60'000;
        // The queued reply answers the first request and the served file the next, so the same
        // address stalls once and then works.
        m_backend.queueReply(QStringLiteral("/static/voice/stalled.mp3"), slow);
        m_backend.serveFile(QStringLiteral("/static/voice/stalled.mp3"), slow.body, "audio/mpeg");
        ManualClock clock;
        MediaDownloader downloader(m_network->manager(), m_dir.path() + QStringLiteral("/alert2"));
        RemoteSoundAlerter alerter(
            m_backend.apiBase() + QStringLiteral("/static/voice/stalled.mp3"), downloader, clock);
        // Not awaited: the coroutine runs to its first suspension, which is enough to set the
        // mark, and the test is free to move the clock.
        alerter.alert(false, true);
        QVERIFY(alerter.isPlaying());
        clock.advance(RemoteSoundAlerter::kSoundLimitMs - 1);
        QVERIFY(alerter.isPlaying());
        clock.advance(1);
        QVERIFY(!alerter.isPlaying());
        // The next alert is not silenced by the stalled one.
        vt::test::await(alerter.alert(false, true));
        QVERIFY(!alerter.isPlaying());
        // The second request shows that the stalled download left nothing in the cache to play
        // from.
        QCOMPARE(m_backend.requestsTo(QStringLiteral("/static/voice/stalled.mp3")).size(), 2);
    }

    // A failed download ends like a finished sound: await returns without an exception and the
    // mark is down. dispose() is then called with nothing playing.
    void alertFailureIsOnlyLogged()
    {
        ManualClock clock;
        MediaDownloader downloader(m_network->manager(), m_dir.path() + QStringLiteral("/alert3"));
        RemoteSoundAlerter alerter(
            m_backend.apiBase() + QStringLiteral("/static/voice/none.mp3"), downloader, clock);
        vt::test::await(alerter.alert(true, true));
        QVERIFY(!alerter.isPlaying());
        alerter.dispose();
        QVERIFY(!alerter.isPlaying());
    }

private:
    // Whether the notifier's media player is playing now.
    static bool findChildPlaying(const VoicePlayerNotifier& notifier)
    {
        // The media player is found as a QObject child of the notifier. Having no such child
        // counts as not playing.
        const auto players = notifier.findChildren<MediaPlayback*>();
        return !players.isEmpty() && players.first()->state() == MediaPlayback::State::Playing;
    }

    // Members are destroyed in reverse order: the downloader goes before the network whose manager
    // it uses, then the backend, and last the folder with the clips and caches.
    QTemporaryDir m_dir;
    LoopbackBackend m_backend;
    std::unique_ptr<NetworkAccess> m_network;
    std::unique_ptr<MediaDownloader> m_downloader;
    QString m_long;
    QString m_other;
    QString m_short;
    QString m_twoSeconds;
    QStringList m_songs;
};

VT_TEST_MAIN(TestAudio)
#include "test_audio.moc"
