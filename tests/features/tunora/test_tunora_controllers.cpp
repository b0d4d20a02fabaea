// The music page controllers on alice's composed engine, headless, against the demo
// backend's music plane: the home's cached-then-fresh lists and what offline leaves of them,
// the staged detail pages, the search's debounce and numbering, the player page's slider,
// download reason and lyric, the downloads page's queue.
#include "core/util/plain_task.h"
#include "test_main.h"
#include "tunora_fixture.h"

#include "await.h"
#include "data/repo/tunora_home_repository.h"
#include "data/tunora/tunora_store.h"
#include "domain/tunora/music_card_player.h"
#include "features/tunora/tunora_detail_controller.h"
#include "features/tunora/tunora_downloads_page_controller.h"
#include "features/tunora/tunora_home_page_controller.h"
#include "features/tunora/tunora_player_page_controller.h"
#include "features/tunora/tunora_search_controller.h"
#include "features/tunora/tunora_song_maps.h"
#include "log_capture.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QtTest>

using namespace vt;
using namespace vt::test;

namespace {

// One path for each of the home's five sections. The failure test scripts the whole list, so a
// section left out would still bring fresh songs or banners into a case that expects none.
const QStringList kHomePaths { u"/v1/music/banner"_qs, u"/v1/homepage/daily/songs"_qs,
    u"/v1/homepage/hot/songs"_qs, u"/v1/homepage/recommend/songSheet"_qs,
    u"/v1/homepage/recommend/singer"_qs };

// A home the service never sends: one banner, one hot song.
TunoraHome cachedHome()
{
    // The daily songs, sheets and singers stay empty on purpose: when they fill later, the content
    // can only have come from the service.
    TunoraHome home;
    TunoraBanner banner;
    banner.bannerImg = u"https://127.0.0.1:1/cached.jpg"_qs;
    banner.bannerTitle = u"cached banner"_qs;
    home.banners << banner;
    TunoraSong song;
    // The id works as a marker: the first test tells the cached hot song from a fresh one by
    // checking that 9999 is gone.
    song.songId = 9999;
    song.songName = u"cached song"_qs;
    home.hot << song;
    return home;
}

// A successful answer that carries nothing. Unlike a 503 it gives the repository no transport
// error to react to, so it tests how empty content itself is judged.
ScriptedReply emptyList()
{
    return ScriptedReply::json({ { u"success"_qs, true }, { u"data"_qs, QJsonArray() } });
}

} // namespace

// The tests share no members. Those that need the engine build their own TunoraFixture and script
// its backend before the step that sends the request, so a test can run alone or in another order.
// The waits are of two kinds: QTRY macros for something that must happen, and negativeCheckPause
// before checking that something did not.
class TestTunoraControllers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void homeShowsTheCacheAtOnceThenTheService()
    {
        TunoraFixture f;
        f.start();
        // The save has to finish before the container hands out the home repository, because the
        // cached lists are expected in its state at the very first read below.
        await(f.repository().saveHome(cachedHome()));
        auto& home = f.container->get<TunoraHomeRepository>();
        // At once: the cached lists, every section loading.
        QCOMPARE(home.state().home, cachedHome());
        // Each of the five sections is still pending. Nothing has been waited for since the
        // repository was fetched, so the lists compared above cannot be the service's.
        QCOMPARE(home.state().pending.size(), 5);
        QVERIFY(!home.state().failed);
        QTRY_VERIFY_WITH_TIMEOUT(home.state().pending.isEmpty(), 15000);
        QVERIFY(!home.state().failed);
        // The cached home has exactly one banner, so a second one proves that the section was
        // replaced.
        QVERIFY(home.state().home.banners.size() > 1);
        QVERIFY(!home.state().home.hot.isEmpty());
        QVERIFY(home.state().home.hot.first().songId != 9999);
        QVERIFY(!home.state().home.sheets.isEmpty() && !home.state().home.singers.isEmpty());
        // The fresh home is what the next start shows.
        QTRY_COMPARE(f.repository().cachedHome(), std::optional<TunoraHome>(home.state().home));
    }

    // The failed column does not simply mean that requests failed. With 503 answers a cached home
    // hides the failure, so the first row expects false; with empty answers the refresh counts as
    // failed even over a cache, as the last row expects.
    void homeWhenTheServiceFails_data()
    {
        QTest::addColumn<bool>("cached");
        QTest::addColumn<bool>("emptyAnswers");
        QTest::addColumn<bool>("failed");
        QTest::newRow("offline keeps the cached home") << true << false << false;
        QTest::newRow("offline without a cache") << false << false << true;
        QTest::newRow("five empty answers") << false << true << true;
        QTest::newRow("empty answers never overwrite the cache") << true << true << true;
    }
    // Each row runs in three steps: a refresh that goes wrong, a check that the cache is
    // unchanged, and a retry against a working service that must clear the failure.
    void homeWhenTheServiceFails()
    {
        QFETCH(bool, cached);
        QFETCH(bool, emptyAnswers);
        QFETCH(bool, failed);
        TunoraFixture f;
        f.start();
        if (cached) {
            await(f.repository().saveHome(cachedHome()));
        }
        QStringList paths = kHomePaths;
        // An empty daily list falls back to the two top lists.
        paths << u"/v1/homepage/top/new/song"_qs << u"/v1/homepage/top/absolute/song"_qs;
        for (const QString& path : paths) {
            if (emptyAnswers) {
                f.demo.loopback().setReply(path, emptyList());
            } else {
                f.music().failNext(path, DemoMusic::Failure::http503);
            }
        }
        auto& home = f.container->get<TunoraHomeRepository>();
        QTRY_VERIFY_WITH_TIMEOUT(home.state().pending.isEmpty(), 15000);
        QCOMPARE(home.state().failed, failed);
        // What the page shows is compared only for the offline case with a cache. For empty
        // answers the test fixes the failed flag and the stored home, not the lists on show.
        if (cached && !emptyAnswers) {
            QCOMPARE(home.state().home, cachedHome());
        }
        // The cache holds what it held: nothing worse was written over it. The pause gives a
        // write of the settled refresh its chance to land.
        negativeCheckPause();
        // Without a cache the expected value is nullopt, so a failed refresh may not store an
        // empty home either.
        QCOMPARE(f.repository().cachedHome(),
            cached ? std::optional<TunoraHome>(cachedHome()) : std::nullopt);
        // A retry that succeeds fills the page.
        f.demo.loopback().clearScripts();
        // The music plane's own answers are set up again after the scripts are cleared, and both
        // must happen before the refresh, which would otherwise not find a working service.
        f.music().serveFiles();
        await(home.refresh());
        QVERIFY(!home.state().failed);
        QVERIFY(!home.state().home.hot.isEmpty());
    }

    // The page counts as failed only when none of its three loads brings anything. In the middle
    // row the profile is missing, yet the songs alone are enough to show the page.
    void singerPieces_data()
    {
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("hasSinger");
        QTest::addColumn<bool>("hasSongs");
        QTest::newRow("all answer") << QStringList() << false << true << true;
        QTest::newRow("profile fails, songs load")
            << QStringList { u"/v1/singer/detail"_qs } << false << false << true;
        QTest::newRow("all fail") << QStringList { u"/v1/singer/detail"_qs,
            u"/v1/singer/song/list"_qs, u"/v1/singer/album/list"_qs }
                                  << true << false << false;
    }
    void singerPieces()
    {
        QFETCH(QStringList, failing);
        QFETCH(bool, failed);
        QFETCH(bool, hasSinger);
        QFETCH(bool, hasSongs);
        TunoraFixture f;
        f.start();
        for (const QString& path : failing) {
            f.music().failNext(path, DemoMusic::Failure::http503);
        }
        auto* page = f.open<TunoraDetailController>(u"/tunora/singer?id=101"_qs);
        QVERIFY(page);
        // The stage starts at 3, one for each load still open, and is 0 once they have settled.
        // The rows with failures wait for 0 as well, so a load that fails must count down like one
        // that succeeds.
        QCOMPARE(page->state().stage, 3);
        QVERIFY(!page->hasValue());
        QTRY_COMPARE_WITH_TIMEOUT(page->state().stage, 0, 15000);
        QCOMPARE(page->failed(), failed);
        QCOMPARE(page->hasValue(), !failed);
        // When all loads fail the value is empty, so it is tested before the singer inside it is
        // read.
        QCOMPARE(page->state().value && page->state().value->singer.has_value(), hasSinger);
        QCOMPARE(!page->songs().isEmpty(), hasSongs);
        // Retry runs the three loads again.
        f.demo.loopback().clearScripts();
        f.music().serveFiles();
        await(page->refresh());
        QVERIFY(!page->failed());
        QVERIFY(page->state().value->singer.has_value());
        // The title is compared with the stored singer, so this also shows that the retry wrote
        // singer 101 to the cache.
        QCOMPARE(page->title(), f.repository().cachedSinger(101)->singerName);
    }

    void sheetSongsComeSeparatelyAndCacheShowsNextTime()
    {
        TunoraFixture f;
        f.start();
        // Sheet 302 comes without its songs: a second request brings them.
        auto* sheet = f.open<TunoraDetailController>(u"/tunora/sheet?id=302"_qs);
        // The cache holds no sheet yet, so a value here would mean that the page shows something
        // before the service has answered.
        QVERIFY(sheet && !sheet->hasValue());
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->songs().isEmpty(), 15000);
        QCOMPARE(f.requests("/v1/song-sheet/songList"), 1);
        QVERIFY(sheet->meta().contains(QString::number(sheet->state().value->sheet->songCount)));
        const int songs = int(sheet->songs().size());
        // The next visit shows the cached sheet at once, and a failed reload keeps it.
        f.music().failNext(u"/v1/song-sheet/detail"_qs, DemoMusic::Failure::http503);
        // The page starts loading when it is opened, so the failure has to be in place before this
        // line.
        auto* again = f.open<TunoraDetailController>(u"/tunora/sheet?id=302"_qs);
        QVERIFY(again->hasValue());
        QCOMPARE(int(again->songs().size()), songs);
        // Waiting for stage 0 lets the failing reload end. Checked earlier, the next line would
        // only show that the cache was read, not that it outlives the failure.
        QTRY_COMPARE_WITH_TIMEOUT(again->stage(), 0, 15000);
        QVERIFY(again->hasValue() && !again->failed());
        // Play all: the sheet's songs, its name as the source.
        again->playAll();
        // The queue must hold as many songs as the first visit loaded, although the second visit
        // had only the cache to take them from.
        QTRY_COMPARE(f.player().state().queue.size(), songs);
        QCOMPARE(f.player().state().source, again->title());
    }

    void albumLeftEarlyWritesNothing()
    {
        TunoraFixture f;
        f.start();
        // The answer is a complete album with the requested id. If it were unusable, nothing would
        // be stored anyway and the last check would prove nothing.
        ScriptedReply slow = ScriptedReply::json({ { u"success"_qs, true },
            { u"data"_qs,
                QJsonObject { { u"albumId"_qs, 201 }, { u"albumName"_qs, u"late"_qs } } } });
        // The delay keeps the answer back long enough for the page to be destroyed while its
        // request is still open.
        slow.delayMs = 300;
        f.demo.loopback().setReply(u"/v1/Album/detail"_qs, slow);
        QCOMPARE(f.finishedReplies(u"/v1/Album/detail"_qs), 0);
        auto* album = f.open<TunoraDetailController>(u"/tunora/album?id=201"_qs);
        QVERIFY(album);
        // The request must have reached the backend before the page goes; otherwise the page could
        // leave without ever having asked. After the reset below, the album pointer must not be
        // used.
        QTRY_COMPARE_WITH_TIMEOUT(f.requests("/v1/Album/detail"), 1, 15000);
        f.holder.reset(); // the page goes
        // The request ends at the client (the late answer, or dropped with the page); the
        // pause proves nothing is written from it.
        QTRY_COMPARE_WITH_TIMEOUT(f.finishedReplies(u"/v1/Album/detail"_qs), 1, 15000);
        negativeCheckPause();
        QCOMPARE(f.repository().cachedAlbum(201), std::nullopt);
    }

    void suggestionsWaitForTheLastKey()
    {
        TunoraFixture f;
        f.start();
        auto* search = f.open<TunoraSearchController>(u"/tunora/search"_qs);
        QVERIFY(search);
        // "a", "ab", "abc" with less than 300 ms between them: one request, for all three.
        search->typed(u"a"_qs);
        // The debounce runs on the fixture's clock, and each key restarts its 300 ms. The keys
        // fall at 0, 200 and 400, so the request is due at 700: the advance by 299 stops at 699,
        // and the last millisecond sends it.
        f.clock->advance(200);
        search->typed(u"ab"_qs);
        f.clock->advance(200);
        search->typed(u"abc"_qs);
        f.clock->advance(299);
        // A request sent a millisecond early has had its chance to arrive.
        negativeCheckPause();
        QCOMPARE(f.requests("/v1/search/associate"), 0);
        f.clock->advance(1);
        QTRY_COMPARE(f.requests("/v1/search/associate"), 1);
        QCOMPARE(f.demo.loopback()
                     .requestsTo(u"/v1/search/associate"_qs)
                     .first()
                     .query.queryItemValue(u"keyword"_qs),
            u"abc"_qs);
        // Blanks alone empty the suggestions and ask nothing.
        search->typed(u"   "_qs);
        // More than three times the debounce, so a request planned for the blanks would have been
        // sent by now. The count of 1 below is still the one for "abc".
        f.clock->advance(1000);
        // Proves that blanks send no request, as above.
        negativeCheckPause();
        QCOMPARE(f.requests("/v1/search/associate"), 1);
        QVERIFY(search->suggestions().isEmpty());
    }

    void staleSuggestionIsDropped()
    {
        TunoraFixture f;
        f.start();
        // The answer for "ab" comes late, after the one for "abc".
        f.demo.loopback().setHandler(u"/v1/search/associate"_qs, [](const RecordedRequest& r) {
            const QString keyword = r.query.queryItemValue(u"keyword"_qs);
            ScriptedReply reply = ScriptedReply::json({ { u"success"_qs, true },
                { u"data"_qs, QJsonArray { keyword + u" one"_qs, keyword + u" two"_qs } } });
            // The delay turns the order of the answers round: "abc" is asked second but answered
            // first, and "ab" arrives when newer suggestions already show.
            reply.delayMs = keyword == u"ab" ? 600 : 0;
            return reply;
        });
        QCOMPARE(f.finishedReplies(u"/v1/search/associate"_qs), 0);
        auto* search = f.open<TunoraSearchController>(u"/tunora/search"_qs);
        search->typed(u"ab"_qs);
        f.clock->advance(300);
        // The request for "ab" must be out before the next key. Typed sooner, "abc" could replace
        // it within the debounce, and there would be no late answer to drop.
        QTRY_COMPARE(f.requests("/v1/search/associate"), 1);
        search->typed(u"abc"_qs);
        f.clock->advance(300);
        QTRY_COMPARE(search->suggestions(), (QStringList { u"abc one"_qs, u"abc two"_qs }));
        // The late answer for "ab" reaches the client; the pause proves it changes nothing.
        QTRY_COMPARE_WITH_TIMEOUT(f.finishedReplies(u"/v1/search/associate"_qs), 2, 15000);
        negativeCheckPause();
        QCOMPARE(search->suggestions(), (QStringList { u"abc one"_qs, u"abc two"_qs }));
    }

    void repeatedKeywordShowsEachResultOnce()
    {
        TunoraFixture f;
        f.start();
        auto* search = f.open<TunoraSearchController>(u"/tunora/search"_qs);
        await(search->searchNow(u"Harbor"_qs));
        // The row count of a single search is the measure for the overlapping pair: appending both
        // results would give twice as many.
        const int once = int(search->songs().size());
        QVERIFY(once > 0);
        // The same keyword twice while the first still runs: one result's rows.
        QCoro::Task<> first = vt::plainTask(search->searchNow(u" Harbor "_qs));
        // Both tasks exist before either is awaited, which is what makes the searches overlap.
        // Awaiting the first one here would run them one after the other and miss the case.
        QCoro::Task<> second = vt::plainTask(search->searchNow(u"Harbor"_qs));
        await(std::move(first));
        await(std::move(second));
        QCOMPARE(int(search->songs().size()), once);
        // The blanks around " Harbor " are trimmed before the keyword is kept, so three searches
        // leave one history entry instead of two spellings.
        QCOMPARE(search->keyword(), u"Harbor"_qs);
        QCOMPARE(search->history().first(), u"Harbor"_qs);
        QCOMPARE(search->history().count(u"Harbor"_qs), 1);
        // The song tab is first and named with the service's total.
        QCOMPARE(search->tab(), u"song"_qs);
        // The label ends with the total the service reports in songCount, which is not necessarily
        // the number of rows loaded so far.
        QVERIFY(search->tabs()
                    .first()
                    .toMap()
                    .value(u"label"_qs)
                    .toString()
                    .endsWith(QString::number(search->result()->songCount)));
    }

    void searchWhoseKindsFailShowsNothingFound()
    {
        TunoraFixture f;
        f.start();
        auto* search = f.open<TunoraSearchController>(u"/tunora/search"_qs);
        for (const char* kind : { "music", "singer", "song-sheet" }) {
            f.demo.loopback().setReply(u"/v1/search/"_qs + QString::fromLatin1(kind),
                DemoMusic::failure(DemoMusic::Failure::dropped));
        }
        await(search->searchNow(u"Harbor"_qs));
        // A dropped connection is a service error: each kind comes back empty.
        QVERIFY(search->error().isEmpty());
        // No tabs together with a result is how the page tells "nothing found" from "not searched
        // yet".
        QVERIFY(search->tabs().isEmpty());
        QVERIFY(search->hasResult());
    }

    void reasonIsTheFirstLineCutAt80()
    {
        const QString long200(200, QLatin1Char('x'));
        // The cut text is 81 characters long: the limit of 80 applies to the reason, and the
        // ellipsis comes on top. Exactly 80 characters, as tested below, stay whole and get no
        // ellipsis.
        QCOMPARE(tunoraReasonOf(long200), QString(80, QLatin1Char('x')) + u"…"_qs);
        QCOMPARE(tunoraReasonOf(u"  first line  \nsecond"_qs), u"first line"_qs);
        QCOMPARE(tunoraReasonOf(QString(80, QLatin1Char('y'))), QString(80, QLatin1Char('y')));
        // A surrogate pair is never split.
        const QString emoji = QString(79, QLatin1Char('z')) + u"😀😀"_qs;
        // Each emoji takes two UTF-16 units, so after 79 letters a cut at 80 would fall inside the
        // first one. The cut moves back to 79 and drops the emoji whole.
        QCOMPARE(tunoraReasonOf(emoji), QString(79, QLatin1Char('z')) + u"…"_qs);
        QCOMPARE(tunoraTimeText(0), u"0:00"_qs);
        // 187,400 ms are 187 whole seconds, that is 3 minutes and 7 seconds; the remaining 400 ms
        // are dropped, not rounded.
        QCOMPARE(tunoraTimeText(187'400), u"3:07"_qs);
        // 4,503 seconds are 75 minutes and 3 seconds: minutes run on past 59, and no hours part
        // appears.
        QCOMPARE(tunoraTimeText(4'503'000), u"75:03"_qs);
    }

    void playerPageSliderSeeksOnlyWhenTheDragEnds()
    {
        TunoraFixture f;
        f.start();
        // Set before the first song plays, so that the page meets a song whose length is unknown.
        f.nextDuration = 0;
        auto* page = f.open<TunoraPlayerPageController>(u"/tunora/player"_qs);
        QVERIFY(page && !page->hasSong());
        await(f.player().playQueue({ f.song(1001), f.song(1002) }, u"test"_qs));
        QTRY_VERIFY(page->hasSong());
        // No duration yet: the slider runs to 1 and both labels read 0:00.
        QCOMPARE(page->sliderMaximum(), 1.0);
        QCOMPARE(page->valueText(), u"0:00"_qs);
        QCOMPARE(page->durationText(), u"0:00"_qs);

        f.engine->durationMs = 200'000;
        await(f.player().next());
        QTRY_COMPARE(page->sliderMaximum(), 200'000.0);
        // Calls made while the songs were loading are forgotten, so a seek found from here on
        // belongs to the drag.
        f.engine->calls.clear();
        page->dragTo(65'000);
        page->dragTo(75'400);
        QVERIFY(page->dragging());
        // While dragging, the label follows the finger, not the playback: 75,400 ms are 75 whole
        // seconds, shown as 1:15.
        QCOMPARE(page->valueText(), u"1:15"_qs);
        f.engine->position(1000); // playback moves on under the drag
        QCOMPARE(page->sliderValue(), 75'400.0);
        QVERIFY(!f.engine->calls.join(u' ').contains(u"seek"_qs));
        page->endDrag();
        // Exactly one seek, to the last place dragged to. The stop at 65,000 on the way must never
        // reach the engine.
        QTRY_COMPARE(f.engine->calls.filter(u"seek"_qs), QStringList { u"seek:75400"_qs });
        QVERIFY(!page->dragging());
        QTRY_COMPARE(page->sliderValue(), 75'400.0);
    }

    void playerPageShowsDetailsOfACatalogueSong()
    {
        TunoraFixture f;
        f.start();
        TunoraSong bare = f.song(1003);
        // The real name is kept before the song is stripped. With both ids at 0 and the number as
        // its name, the song can get its name and singer back only by looking up id 1003.
        const QString name = bare.songName;
        bare.singerId = 0;
        bare.albumId = 0;
        bare.songName = u"1003"_qs;
        auto* page = f.open<TunoraPlayerPageController>(u"/tunora/player"_qs);
        await(f.player().playSong(bare));
        QTRY_COMPARE_WITH_TIMEOUT(page->song().value(u"songName"_qs).toString(), name, 15000);
        // The stripped song had no singer id, so being able to view the singer shows that the
        // looked-up details reached the page, not just the name.
        QVERIFY(page->canViewSinger());
        page->viewSinger();
        QTRY_VERIFY(f.top().startsWith(u"/tunora/singer?id="_qs));
    }

    void copyingAnEmptyLyricLeavesTheClipboard()
    {
        TunoraFixture f;
        f.start();
        auto* page = f.open<TunoraPlayerPageController>(u"/tunora/player"_qs);
        TunoraSong song = f.song(1001);
        // Both sources of a lyric are emptied, the song's own field here and the service's answer
        // below; either one left filled would give the page something to copy.
        song.lyric.clear();
        f.demo.loopback().setReply(u"/v1/music/lyric"_qs,
            ScriptedReply::json({ { u"success"_qs, true }, { u"data"_qs, QString() } }));
        await(f.player().playSong(song));
        // The copy waits for "loaded", so the toast is about a lyric known to be empty and not
        // about one still on its way.
        QTRY_COMPARE(page->lyricStatus(), u"loaded"_qs);
        QCOMPARE(page->lyricText(), QString());
        QVERIFY(page->lyricLines().isEmpty());
        f.toasts.clear();
        QGuiApplication::clipboard()->setText(u"before"_qs);
        page->copyLyric();
        QTRY_COMPARE(f.toasts, QStringList { f.tr("tunora.noLyric") });
        QCOMPARE(QGuiApplication::clipboard()->text(), u"before"_qs);
    }

    // A song the service refuses (here one without an id) is never reported as downloaded.
    void refusedDownloadToastsTheFailure()
    {
        TunoraFixture f;
        f.start();
        auto* page = f.open<TunoraPlayerPageController>(u"/tunora/player"_qs);
        TunoraSong song = f.song(1001);
        song.songId = 0;
        await(f.player().playSong(song));
        QTRY_VERIFY(page->hasSong());
        f.toasts.clear();
        page->download();
        // The toast is the translated failure text, a full-width colon and the reason, which ends
        // in the refused id 0. The reason passes through tunoraReasonOf, so a long one would be
        // cut at 80 characters.
        QTRY_COMPARE(f.toasts,
            QStringList {
                f.tr("tunora.downloadFailed") + u"："_qs + tunoraReasonOf(u"歌曲编号无效：0"_qs) });
        QVERIFY(f.container->get<TunoraDownloadsService>().state().items.isEmpty());
    }

    void timedLyricFollowsThePosition()
    {
        TunoraFixture f;
        f.start();
        auto* page = f.open<TunoraPlayerPageController>(u"/tunora/player"_qs);
        await(f.player().playSong(f.song(1001)));
        // With more than three lines, the third is not the last, so an active line of 2 cannot
        // come from simply stopping at the end.
        QTRY_VERIFY_WITH_TIMEOUT(page->lyricLines().size() > 3, 15000);
        const QVariantList lines = page->lyricLines();
        const qint64 third = lines.at(2).toMap().value(u"time"_qs).toLongLong();
        // The position is exactly the line's start time: a line becomes active at that moment, not
        // after it. Lines count from 0, so the third is 2.
        f.engine->position(third);
        QTRY_COMPARE(page->activeLine(), 2);
        QCOMPARE(page->lyricLine(), lines.at(2).toMap().value(u"text"_qs).toString());
    }

    void musicCardThatPlaysOpensThePlayerPage()
    {
        TunoraFixture f;
        f.start();
        const bool played
            = await(f.container->get<MusicCardPlayer>().play(MusicCard::fromSong(f.song(1001))));
        QVERIFY(played);
        QTRY_COMPARE(f.top(), u"/tunora/player"_qs);
        QTRY_COMPARE(f.player().state().current()->songId, 1001);
        // Another card while the player shows: the page is not stacked twice.
        const int depth = f.router().depth();
        QVERIFY(await(f.container->get<MusicCardPlayer>().play(MusicCard::fromSong(f.song(1002)))));
        // The depth is compared only after the second song is current, when opening the page again
        // would have had its occasion.
        QTRY_COMPARE(f.player().state().current()->songId, 1002);
        QCOMPARE(f.router().depth(), depth);
    }

    void downloadsPagePlaysFromTheTappedRow()
    {
        TunoraFixture f;
        f.start();
        auto& downloads = f.container->get<TunoraDownloadsService>();
        // The downloads are awaited one by one, so all four are finished before the page opens and
        // its list can be checked at once.
        for (const qint64 id : { 1001, 1002, 1003, 1004 }) {
            await(downloads.download(f.song(id)));
        }
        auto* page = f.open<TunoraDownloadsPageController>(u"/tunora/downloads"_qs);
        QCOMPARE(page->songs().size(), 4);
        page->play(2);
        QTRY_COMPARE(f.player().state().queue.size(), 4);
        // The whole list is queued and playback starts at index 2, so the rows before the tapped
        // one stay reachable.
        QCOMPARE(f.player().state().index, 2);
        // The expected song is read from the page's own row, so the test does not depend on
        // whether the list shows the oldest or the newest download first.
        QCOMPARE(f.player().state().current()->songId,
            page->songs().at(2).toMap().value(u"songId"_qs).toLongLong());
        QCOMPARE(f.player().state().source, f.tr("tunora.downloadsTitle"));
    }
};

VT_TEST_MAIN(TestTunoraControllers)
#include "test_tunora_controllers.moc"
