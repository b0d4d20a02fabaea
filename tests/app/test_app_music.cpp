#include "hosted_app.h"
#include "test_main.h"

#include "core/audio/voice_player.h"
#include "demo_calls.h"
#include "domain/tunora/tunora_player.h"
#include "features/chat/shared_card_opener.h"

#include <QProcess>
#include <QStandardPaths>

using namespace vt;

// The music player as the program builds it: a real song from the demo backend through the
// media module to the null sink, and the window's entry in the desktop's media controls read
// and pressed with playerctl on this test's own session bus.
class TestAppMusic : public QObject {
    Q_OBJECT
private:
    test::DemoBackend m_demo;

    static QString run(const QStringList& args)
    {
        QProcess p;
        p.start(QStringLiteral("playerctl"), args);
        if (!p.waitForStarted(5000)) {
            return QStringLiteral("<not started>");
        }
        // The event loop runs meanwhile: playerctl's calls are answered on this thread.
        if (!QTest::qWaitFor([&p] { return p.state() == QProcess::NotRunning; }, 10000)) {
            p.kill();
            p.waitForFinished(1000);
            return QStringLiteral("<not finished>");
        }
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    TunoraSong song(qint64 id) { return TunoraSong::fromJson(m_demo.music().songJson(id)); }

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("playerctl")).isEmpty()) {
            QFAIL("playerctl is missing (scripts/deps installs it)");
        }
        QVERIFY(m_demo.start());
        QVERIFY(m_demo.loadDefaultSeed());
        qputenv("VANTORELL_TUNORA_URL", m_demo.loopback().apiBase().toUtf8());
        qputenv("VANTORELL_AUDIO_SINK", "null");
    }

    void cardPlaysToItsEndAndTheDesktopDrivesIt()
    {
        test::HostedApp hosted(m_demo, false, true);
        TunoraPlayerService& player = hosted.app.get<TunoraPlayerService>();

        // A card in a chat starts the song; the rest of the queue comes after it.
        const TunoraSong first = song(1001);
        QJsonObject ext { { QStringLiteral("songId"), first.songId },
            { QStringLiteral("name"), first.songName },
            { QStringLiteral("singer"), first.singerName },
            { QStringLiteral("album"), first.albumName },
            { QStringLiteral("cover"), first.songCoverImage },
            { QStringLiteral("audioUrl"), first.audioLink } };
        const Message card = Message::fromServerJson(
            QJsonObject { { QStringLiteral("type"), QStringLiteral("tunora") },
                { QStringLiteral("extends"), ext } },
            QStringLiteral("10002"));
        hosted.app.get<SharedCardOpener>().openMusic(card);
        QTRY_VERIFY_WITH_TIMEOUT(player.state().playing && player.state().durationMs > 0, 30000);
        QCOMPARE(player.state().current()->songId, first.songId);
        QTRY_VERIFY(m_demo.music().plays().size() >= 1);

        QString name;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(name = run({ QStringLiteral("-l") }).section(u'\n', 0, 0)).isEmpty(), 10000);
        QVERIFY2(name.startsWith(u"vantorell.instance"), qPrintable(name));
        const QStringList meta { QStringLiteral("-p"), name, QStringLiteral("metadata"),
            QStringLiteral("--format"), QStringLiteral("{{title}}|{{artist}}|{{album}}") };
        QTRY_COMPARE_WITH_TIMEOUT(
            run(meta), first.songName + u'|' + first.singerName + u'|' + first.albumName, 10000);
        // The lyric line follows the song.
        QTRY_VERIFY_WITH_TIMEOUT(!run({ QStringLiteral("-p"), name, QStringLiteral("metadata"),
                                          QStringLiteral("xesam:asText") })
                                      .isEmpty(),
            15000);

        // A queue: the song plays to its end and the next one follows.
        const TunoraSong second = song(1002);
        const TunoraSong third = song(1003);
        test::await(player.playQueue({ first, second, third }, QStringLiteral("demo")));
        QTRY_COMPARE_WITH_TIMEOUT(player.state().index, 1, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(player.state().playing, 20000);

        // The desktop's buttons: play-pause pauses, next moves on.
        run({ QStringLiteral("-p"), name, QStringLiteral("play-pause") });
        QTRY_VERIFY_WITH_TIMEOUT(!player.state().playing, 10000);
        // The desktop hears of it over the bus, which a loaded machine can take seconds to do.
        QTRY_COMPARE_WITH_TIMEOUT(run({ QStringLiteral("-p"), name, QStringLiteral("status") }),
            QStringLiteral("Paused"), 20000);
        run({ QStringLiteral("-p"), name, QStringLiteral("next") });
        QTRY_COMPARE_WITH_TIMEOUT(player.state().index, 2, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(player.state().playing, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(
            run(meta), third.songName + u'|' + third.singerName + u'|' + third.albumName, 10000);
    }

    // A song from the cache loads while the user looks on: the change of song is never shown
    // as a pause (to the screens, and so to the desktop's media controls), and a pause pressed
    // during the load holds once the song has loaded.
    void pauseWhileTheNextSongLoadsHolds()
    {
        test::HostedApp hosted(m_demo);
        TunoraPlayerService& player = hosted.app.get<TunoraPlayerService>();
        // Both songs played once, so both are in the cache.
        test::await(player.playQueue({ song(1002), song(1003) }, QStringLiteral("demo")));
        QTRY_VERIFY_WITH_TIMEOUT(player.state().playing && player.state().durationMs > 0, 30000);
        test::await(player.next());
        QTRY_VERIFY_WITH_TIMEOUT(player.state().playing && player.state().positionMs > 0, 30000);
        QCOMPARE(player.state().index, 1);

        QList<bool> shown;
        QObject scope;
        connect(&player, &TunoraPlayerService::stateChanged, &scope,
            [&] { shown << player.state().playing; });
        bool loaded = false;
        [](TunoraPlayerService* p, bool* done) -> QCoro::Task<> {
            co_await p->next();
            *done = true;
        }(&player, &loaded);
        QVERIFY(!loaded);
        QVERIFY(player.state().playing);
        QVERIFY(!shown.contains(false));
        test::await(player.toggle());
        QVERIFY(!player.state().playing);
        QTRY_VERIFY_WITH_TIMEOUT(loaded, 20000);
        QCOMPARE(player.state().index, 0);
        QVERIFY(player.state().durationMs > 0);
        QVERIFY(!player.state().playing);
        // Playing until the pause, paused from then on.
        const qsizetype paused = shown.indexOf(false);
        QVERIFY(paused >= 0);
        QVERIFY2(!shown.mid(paused).contains(true), qPrintable(QDebug::toString(shown)));
        // Play goes on with the loaded song.
        test::await(player.toggle());
        QTRY_VERIFY_WITH_TIMEOUT(player.state().playing && player.state().positionMs > 0, 20000);
    }

    void voiceMessagesAndMusicNeverPlayTogether()
    {
        test::HostedApp hosted(m_demo);
        TunoraPlayerService& player = hosted.app.get<TunoraPlayerService>();
        VoicePlayerNotifier& voice = hosted.app.get<VoicePlayerNotifier>();
        test::await(player.playSong(song(1002)));
        QTRY_VERIFY_WITH_TIMEOUT(player.state().playing && player.state().durationMs > 0, 30000);
        const QString clip = m_demo.loopback().apiBase() + QStringLiteral("/demo/media/voice.mp3");
        voice.toggle(clip);
        QTRY_COMPARE(voice.playingUrl(), clip);
        QTRY_VERIFY_WITH_TIMEOUT(!player.state().playing, 10000);
        // Music again stops the voice message.
        test::await(player.playSong(song(1003)));
        QCOMPARE(voice.playingUrl(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(player.state().playing, 20000);
    }

    void ringingCallPausesTheMusic()
    {
        test::HostedApp hosted(m_demo, true);
        hosted.settle();
        TunoraPlayerService& player = hosted.app.get<TunoraPlayerService>();
        test::await(player.playSong(song(1002)));
        QTRY_VERIFY_WITH_TIMEOUT(player.state().playing && player.state().durationMs > 0, 30000);
        QVERIFY(test::DemoCalls::of(m_demo)->call(QStringLiteral("bob"), QStringLiteral("alice")));
        QTRY_VERIFY_WITH_TIMEOUT(!player.state().playing, 15000);
        QVERIFY(test::DemoCalls::of(m_demo)->hangup(QStringLiteral("bob")));
        hosted.settle();
    }
};

VT_TEST_WIDGETS_MAIN(TestAppMusic)
#include "test_app_music.moc"
