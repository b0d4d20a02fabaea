/*
 * Checks how music records are read from loosely formed JSON, how lyric text becomes timed or
 * plain lines, and how TunoraStore keeps its data in the preferences and the vault. Record and
 * lyric tests work on literals, several through a _data table whose rows Qt Test hands to the
 * function of the same name. Store tests share one CredentialStore, opened before the first test;
 * they mostly plant raw text under a preference key and then build a TunoraStore over it. To show
 * that something was persisted they reopen the CredentialStore, which destroys the previous
 * object, so stores built on that one are finished.
 */
#include "await.h"
#include "core/store/credential_store.h"
#include "core/store/keychain_vault.h"
#include "data/model/tunora_lyric.h"
#include "data/model/tunora_models.h"
#include "data/tunora/tunora_store.h"
#include "log_capture.h"
#include "manual_clock.h"
#include "test_main.h"
#include "test_text.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace vt;

namespace {

using vt::test::obj;

// Wraps the text in brackets because QJsonDocument parses only an array or object at the top
// level; this way a bare 5 or a quoted string works too. Text that does not parse gives an empty
// array, and at(0) then yields an undefined value.
QJsonValue val(const char* text)
{
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

using Lines = QList<LyricLine>;

} // namespace

// Lets Qt Test carry the list as a table column. The macro specialises a Qt template, so it has to
// stand at global scope, after the unnamed namespace has closed.
Q_DECLARE_METATYPE(Lines)

// The music records, the lyric parser and the music store (on a real preference file and the
// real credential vault of scripts/with-session-bus).
class TestDataTunora : public QObject {
    Q_OBJECT
private:
    // Declared before m_prefs: members are destroyed in reverse order, so the preferences go
    // before their directory is removed.
    QTemporaryDir m_dir;
    // Empty until initTestCase() fills it in; reopen() hands it to the vault, so it has to be set
    // before the first call.
    QString m_service;
    // Replaced by each reopen(). A reference to the old object dangles from then on.
    std::unique_ptr<CredentialStore> m_prefs;
    // No test here moves it, so nowMs() read in a check equals the time the store saw when it
    // wrote.
    vt::test::ManualClock m_clock;

    QString iniPath() const { return m_dir.filePath(QStringLiteral("prefs.ini")); }

    // Builds a new CredentialStore on the same file and the same vault service, so what it returns
    // afterwards comes from storage and not from the old object's memory. The returned reference
    // is good until the next call.
    CredentialStore& reopen()
    {
        // make_unique runs before the assignment drops the old object, so without this reset two
        // instances would exist on one file for a moment.
        m_prefs.reset();
        m_prefs = std::make_unique<CredentialStore>(
            CredentialStore::Options { iniPath(), std::make_shared<KeychainVault>(m_service) });
        // Opening has to finish first: a TunoraStore refuses preferences that are not open, as
        // storeNeedsOpenPreferences() checks.
        vt::test::await(m_prefs->open());
        return *m_prefs;
    }

    // Writes past TunoraStore, so a test can plant text the store itself would not have written. A
    // failed write marks the test as failed, but QVERIFY returns from this helper alone and the
    // caller carries on.
    void setRaw(const QString& key, const QString& value)
    {
        QVERIFY(vt::test::await(m_prefs->setString(key, value)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Moves the QStandardPaths locations to test directories, so it comes before anything that
        // might look them up.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        // The process id keeps the vault entries of two test runs at the same time apart.
        m_service = QStringLiteral("Vantorell-tunora-%1").arg(QCoreApplication::applicationPid());
        reopen();
    }

    void cleanupTestCase()
    {
        // Takes back the token saved by tokenStaysInTheVault(). The vault does not live in m_dir,
        // so removing the directory would leave the entry behind.
        vt::test::await(m_prefs->setString(TunoraStore::kToken, std::nullopt));
    }

    // ---- records ----

    void songReadsBothKeysLeniently()
    {
        // "id" as decimal text, brackets in the name, "cover" and "audioUrl" as second keys.
        const TunoraSong a = TunoraSong::fromJson(obj(
            R"({"id":"42","name":"晴天[伴奏]","singerName":"[苏沐]","cover":"c","audioUrl":"u"})"));
        QCOMPARE(a.songId, 42);
        // Just the bracket characters go; the text inside them stays.
        QCOMPARE(a.songName, QStringLiteral("晴天伴奏"));
        QCOMPARE(a.singerName, QStringLiteral("苏沐"));
        QCOMPARE(a.songCoverImage, QStringLiteral("c"));
        QVERIFY(a.playable());
        // null first key falls through; an empty first key is kept.
        const TunoraSong b
            = TunoraSong::fromJson(obj(R"({"songId":null,"id":5,"songName":"","name":"x"})"));
        QCOMPARE(b.songId, 5);
        QCOMPARE(b.songName, QString());
        // No audio address was given under either key, and that is what playable() asks for.
        QVERIFY(!b.playable());
        // With neither singer nor album there is no stray separator; the " - " shown below appears
        // between two filled parts.
        QCOMPARE(b.subtitle(), QString());
        // Written and read again, a song is the same song.
        TunoraSong c = a;
        c.albumName = QStringLiteral("纸飞机");
        QCOMPARE(c.subtitle(), QStringLiteral("苏沐 - 纸飞机"));
        // Holds only while toJson() writes keys and value forms that fromJson() reads back
        // unchanged.
        QCOMPARE(TunoraSong::fromJson(c.toJson()), c);
    }

    // songId() is the banner address read as a number, provided the type is 1 and the whole
    // address is numeric; otherwise it is 0.
    void bannerSongIds_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("songId");
        QTest::addColumn<qint64>("type");
        QTest::newRow("no type, number")
            << R"({"bannerImg":"i","bannerUrl":"1001"})" << 1001LL << 1LL;
        // One letter spoils the whole address: the result is 0, not the leading 10.
        QTest::newRow("letters") << R"({"bannerImg":"i","bannerUrl":"10a1"})" << 0LL << 1LL;
        // The address is numeric, yet a type other than 1 means it is not taken as a song.
        QTest::newRow("type 2") << R"({"bannerImg":"i","bannerUrl":"1001","type":2})" << 0LL << 2LL;
        // Covers the second keys "image" and "url" as well; a type that is not a number falls back
        // to 1, so 7 still counts as a song.
        QTest::newRow("type unreadable") << R"({"image":"i","url":"7","type":"x"})" << 7LL << 1LL;
    }
    void bannerSongIds()
    {
        QFETCH(QString, json);
        QFETCH(qint64, songId);
        QFETCH(qint64, type);
        // The temporary byte array lives until the end of this full expression, which keeps the
        // pointer valid during the call.
        const TunoraBanner b = TunoraBanner::fromJson(obj(json.toUtf8().constData()));
        QCOMPARE(b.type, type);
        QCOMPARE(b.songId(), songId);
        QCOMPARE(b.bannerImg, QStringLiteral("i"));
    }

    void listsAndHome()
    {
        // Non-objects are skipped; a banner without a picture is dropped.
        QCOMPARE(songsFromList(val(R"([{"songId":1},2,"x",{"songId":3}])")).size(), 2);
        // A lone object is not treated as a list of one.
        QCOMPARE(songsFromList(val(R"({"songId":1})")).size(), 0);
        const auto banners = bannersFromList(val(R"([{"bannerImg":""},{"bannerImg":"p"}])"));
        QCOMPARE(banners.size(), 1);

        TunoraHome home;
        QVERIFY(home.isEmpty());
        home.dailyFromTop = true;
        QVERIFY(home.isEmpty()); // the flag does not count
        home.banners = banners;
        home.daily = songsFromList(val(R"([{"songId":1,"songName":"a"}])"));
        // The nested song makes the round trip below cover the songs inside a sheet, not just the
        // sheet's own fields.
        home.sheets = songSheetsFromList(val(R"([{"id":3,"name":"s","songList":[{"id":9}]}])"));
        home.singers = singersFromList(val(R"([{"id":4,"name":"n","follow":"1"}])"));
        QCOMPARE(TunoraHome::fromJson(home.toJson()), home);
        // The text "1" counts as true for follow, whereas dailyFromTop below does not accept text.
        QVERIFY(home.singers.first().follow);
        // A flag stored as text is not a flag.
        QJsonObject stored = home.toJson();
        stored.insert(QStringLiteral("dailyFromTop"), QStringLiteral("true"));
        QVERIFY(!TunoraHome::fromJson(stored).dailyFromTop);
    }

    // A failed section keeps what the page shows; an empty answer empties it.
    void homeAnswersKeepFailedSections()
    {
        TunoraHome cached;
        cached.banners = bannersFromList(val(R"([{"bannerImg":"p"}])"));
        cached.hot = songsFromList(val(R"([{"songId":1}])"));
        cached.daily = songsFromList(val(R"([{"songId":2}])"));
        // Each section is optional: unset means the request failed, while a set but empty list
        // means it was answered with nothing. The two must stay distinct, since appliedTo() keeps
        // the cached section in the first case and clears it in the second.
        TunoraHomeAnswers answers;
        QVERIFY(answers.allFailed());
        QCOMPARE(answers.appliedTo(cached), cached);
        answers.hot = QList<TunoraSong>(); // answered: nothing hot today
        // The flag travels with its songs, so dailyFromTop changes exactly when the daily list
        // does.
        answers.daily = TunoraDaily { true, songsFromList(val(R"([{"songId":7}])")) };
        const TunoraHome next = answers.appliedTo(cached);
        QVERIFY(!answers.allFailed());
        QCOMPARE(next.banners, cached.banners); // failed: kept
        QVERIFY(next.hot.isEmpty());
        // The answered list replaces the cached one: song 7 stands where song 2 was.
        QCOMPARE(next.daily.first().songId, 7);
        QVERIFY(next.dailyFromTop);
    }

    void searchResults()
    {
        const auto singers = TunoraSearchResult::fromSinger(
            val(R"({"keyword":"k","singerList":[{"id":1},{"id":2}]})"));
        QCOMPARE(singers.singerCount, 2); // no "counts": the items read
        QCOMPARE(singers.keyword, QStringLiteral("k"));
        const auto songs = TunoraSearchResult::fromMusic(
            val(R"({"songList":[{"id":1},{"id":2},{"id":3}],"counts":40})"));
        // A given "counts" wins over the number of items read, here 40 against 3, since a result
        // may hold just one page of the total.
        QCOMPARE(songs.songCount, 40);
        // The song result brings no keyword, so the merged one takes "k" from the singer result;
        // lists and counts come from whichever side has them.
        const auto merged = songs.mergeWith(singers);
        QCOMPARE(merged.keyword, QStringLiteral("k"));
        QCOMPARE(merged.songs.size(), 3);
        QCOMPARE(merged.singers.size(), 2);
        QCOMPARE(merged.songCount, 40);
        QCOMPARE(merged.singerCount, 2);
        // Kinds without results get no tab. The extra parentheses are needed because commas inside
        // braces would otherwise split the macro's arguments.
        QCOMPARE(searchTabsOf(merged),
            (QList<TunoraSearchTab> { TunoraSearchTab::song, TunoraSearchTab::singer }));
        // tkeyword first; anything but an object is the empty result.
        QCOMPARE(TunoraSearchResult::fromSheet(val(R"({"tkeyword":"t","keyword":"k"})")).keyword,
            QStringLiteral("t"));
        QCOMPARE(TunoraSearchResult::fromSheet(val("[1]")), TunoraSearchResult {});
    }

    // A stored download is either a bare path or an object with a path. Whatever yields no path is
    // no entry.
    void downloadEntries_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("entry");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("url");
        QTest::newRow("older form: a path") << R"("/m/a.ogg")" << true << "/m/a.ogg"
                                            << "";
        QTest::newRow("object") << R"({"path":"/m/b.ogg","url":"https://x/b"})" << true
                                << "/m/b.ogg"
                                << "https://x/b";
        // An address alone is not enough to make an entry, because without a path there is no
        // local file to play.
        QTest::newRow("empty path") << R"({"path":"","url":"https://x/b"})" << false << ""
                                    << "";
        QTest::newRow("empty text") << R"("")" << false << ""
                                    << "";
        QTest::newRow("number") << "5" << false << ""
                                << "";
    }
    void downloadEntries()
    {
        QFETCH(QString, stored);
        QFETCH(bool, entry);
        QFETCH(QString, path);
        QFETCH(QString, url);
        const auto d = TunoraDownload::fromStore(val(stored.toUtf8().constData()));
        QCOMPARE(d.has_value(), entry);
        if (d) {
            QCOMPARE(d->path, path);
            QCOMPARE(d->url, url);
            // The older bare path also comes back equal, although toJson() writes it out in the
            // object form.
            QCOMPARE(TunoraDownload::fromStore(d->toJson()), d);
            // No row sets a name, and an empty field is left out instead of being stored as empty
            // text.
            QVERIFY(!d->toJson().contains(u"name"));
        }
    }

    void downloadToSongAndMerge()
    {
        // Path and singer are filled, the name is not. That gap is what the two conversions below
        // have to handle.
        const TunoraDownload d { QStringLiteral("/m/a.ogg"), {}, {}, QStringLiteral("s"), {} };
        const TunoraSong song = d.toSong(1007);
        // With no stored name the song id stands in as the title, so the entry is not shown blank.
        QCOMPARE(song.songName, QStringLiteral("1007"));
        QCOMPARE(song.singerName, QStringLiteral("s"));
        TunoraSong full;
        full.songName = QStringLiteral("n");
        full.singerName = QStringLiteral("other");
        full.audioLink = QStringLiteral("https://x/a");
        const TunoraDownload merged = d.mergedWith(full);
        QCOMPARE(merged.path, d.path);
        QCOMPARE(merged.name, QStringLiteral("n"));
        QCOMPARE(merged.singer, QStringLiteral("s")); // filled only where empty
        QCOMPARE(merged.url, QStringLiteral("https://x/a"));
    }

    // ---- lyrics ----

    void lrc_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Lines>("lines");
        const auto L = [](qint64 ms, const char* t) {
            return LyricLine { ms, QString::fromUtf8(t) };
        };
        // Fraction digits count by place, not as a plain number: .5 is 500 ms, .05 is 50 ms and
        // .005 is 5 ms, each added to 12 000.
        QTest::newRow("one fraction digit") << "[00:12.5]a" << Lines { L(12500, "a") };
        QTest::newRow("two fraction digits") << "[00:12.05]a" << Lines { L(12050, "a") };
        QTest::newRow("three fraction digits") << "[00:12.005]a" << Lines { L(12005, "a") };
        // A second colon starts a fraction, not another unit: 12 seconds and 50 hundredths, 12 500
        // ms.
        QTest::newRow("colon fraction") << "[00:12:50]a" << Lines { L(12500, "a") };
        // Seconds may exceed 59: 1 × 60 000 + 75 × 1000 = 135 000.
        QTest::newRow("no fraction, long seconds") << "[1:75]a" << Lines { L(135000, "a") };
        // Every tag gives its own line with the same text, as for a refrain; 01:02.30 is 62 × 1000
        // + 300 = 62 300.
        QTest::newRow("two tags, trimmed text")
            << "[00:01.00][01:02.30]  word  " << Lines { L(1000, "word"), L(62300, "word") };
        // Both tags share what follows the last one, so "first word" is lost.
        QTest::newRow("text between tags: the last text")
            << "[00:01] first word [00:03] second word"
            << Lines { L(1000, "second word"), L(3000, "second word") };
        QTest::newRow("tag only") << "[00:05.00]" << Lines {};
        // The offset is added to the times: 1000 + 500 = 1500.
        QTest::newRow("offset later") << "[offset:500]\n[00:01.00]a" << Lines { L(1500, "a") };
        // The tag name matches in either case and a blank may precede the number. 1000 − 2000
        // would be −1000, which is held at 0.
        QTest::newRow("offset earlier, not below zero")
            << "[OFFSET: -2000]\n[00:01.00]a" << Lines { L(0, "a") };
        QTest::newRow("metadata only") << "[ti:灯塔]\n[ar:北岸乐队]" << Lines {};
        // The mark has to go before tags are matched, otherwise it would stand in front of the
        // first one. The result is in time order, not file order.
        QTest::newRow("byte-order mark") << QStringLiteral("\uFEFF[00:01.00]a\r\n[00:00.50]b")
                                         << Lines { L(500, "b"), L(1000, "a") };
        QTest::newRow("sorted, line ends of every kind")
            << "[00:03]c\r[00:01]a\n[00:02]b" << Lines { L(1000, "a"), L(2000, "b"), L(3000, "c") };
        // Angle-bracket times are not interpreted; just the leading square tag sets the time, 3500
        // ms.
        QTest::newRow("word-time tags stay in the text")
            << "[00:03.50]<00:03.50>飞<00:03.90>过"
            << Lines { L(3500, "<00:03.50>飞<00:03.90>过") };
        // The first tag lacks a colon and the second has four fraction digits, so neither gives a
        // time.
        QTest::newRow("malformed tags are text") << "[0001.00]x\n[00:1.0000]y" << Lines {};
    }
    void lrc()
    {
        QFETCH(QString, text);
        QFETCH(Lines, lines);
        QCOMPARE(parseLrc(text), lines);
        // lyricOf() has to agree with parseLrc() on the same text; it adds the plain-text
        // fallback, which plainLines() checks.
        const TunoraLyric lyric = lyricOf(text);
        QCOMPARE(lyric.lines, lines);
        QVERIFY(lines.isEmpty() || lyric.text.isEmpty()); // never both
    }

    // Lines are not keyed by time, so a second line at 1000 ms does not replace the first.
    // activeIndexAtBoundaries() builds on such a pair.
    void equalTimesKeepBothLines()
    {
        const QList<LyricLine> lines = parseLrc(QStringLiteral("[00:01]a\n[00:01]b"));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0).timeMs, 1000);
        QCOMPARE(lines.at(1).timeMs, 1000);
    }

    void plainLines()
    {
        // Full-width and ASCII semicolons split a line just as a line break does.
        QCOMPARE(plainLyricLines(QStringLiteral("a；b\nc;d")),
            (QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                QStringLiteral("d") }));
        // A line that is one bracketed tag loses its brackets but keeps the text; blank lines
        // vanish.
        QCOMPARE(plainLyricLines(QStringLiteral("[ti:灯塔]\n[ar:北岸]\n\n  ")),
            (QStringList { QStringLiteral("ti:灯塔"), QStringLiteral("ar:北岸") }));
        // No time tag at all, so the lyric falls back to plain text: the mark is dropped and each
        // separator becomes a line break.
        const TunoraLyric plain = lyricOf(QStringLiteral("\uFEFF退潮以后；沙滩\n贝壳"));
        QVERIFY(plain.lines.isEmpty());
        QCOMPARE(plain.text, QStringLiteral("退潮以后\n沙滩\n贝壳"));
        QCOMPARE(plain.fullText(), plain.text);
        // Without timed lines there is no active line at any position, hence -1 and an empty text.
        QCOMPARE(plain.activeIndex(5000), -1);
        QCOMPARE(plain.lineAt(5000), QString());
        QVERIFY(lyricOf(QStringLiteral(" ; \n")).isEmpty());
    }

    void lyricSources_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<bool>("isUrl");
        QTest::addColumn<QString>("value");
        QTest::newRow("https with blanks") << "  https://h/a.lrc \n" << true << "https://h/a.lrc";
        QTest::newRow("http") << "http://h/a.lrc" << true << "http://h/a.lrc";
        // The scheme is compared case-sensitively, so this counts as inline text and is passed on
        // unchanged.
        QTest::newRow("upper-case scheme") << "HTTPS://h/a.lrc" << false << "HTTPS://h/a.lrc";
        // An address must be the whole trimmed value; a line break inside it makes the value a
        // lyric.
        QTest::newRow("starts with an address, more lines")
            << "https://h/a\n[00:01]x" << false << "https://h/a\n[00:01]x";
        QTest::newRow("empty") << "   " << false << "";
        QTest::newRow("inline lyric") << "[00:01]x" << false << "[00:01]x";
    }
    void lyricSources()
    {
        QFETCH(QString, raw);
        QFETCH(bool, isUrl);
        QFETCH(QString, value);
        QCOMPARE(TunoraLyricSource::parse(raw), (TunoraLyricSource { isUrl, value }));
    }

    // The active line is the last one whose time is not after the position. With times 1000, 1000
    // and 3000, position 2999 gives index 1 and 3000 gives index 2; before 1000 it is -1.
    void activeIndexAtBoundaries_data()
    {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<int>("index");
        QTest::newRow("before the first") << 999LL << -1;
        QTest::newRow("at the equal pair: the last of them") << 1000LL << 1;
        QTest::newRow("just before the next") << 2999LL << 1;
        QTest::newRow("at the last") << 3000LL << 2;
        QTest::newRow("long after") << 600000LL << 2;
        QTest::newRow("negative") << -5LL << -1;
    }
    void activeIndexAtBoundaries()
    {
        QFETCH(qint64, position);
        QFETCH(int, index);
        const TunoraLyric lyric = lyricOf(QStringLiteral("[00:01]a\n[00:01]b\n[00:03]c"));
        QCOMPARE(lyric.activeIndex(position), index);
        // The -1 case is split off because lines.at(-1) would be out of range.
        QCOMPARE(lyric.lineAt(position), index < 0 ? QString() : lyric.lines.at(index).text);
        // Three lines are joined by two breaks, with none at the end.
        QCOMPARE(lyric.fullText().count(u'\n'), 2);
        QCOMPARE(TunoraLyric {}.activeIndex(position), -1);
    }

    // ---- store ----

    void storeNeedsOpenPreferences()
    {
        // Has a file of its own and is not opened, so the shared preferences stay untouched.
        CredentialStore closed(CredentialStore::Options {
            m_dir.filePath(QStringLiteral("x.ini")), std::make_shared<KeychainVault>(m_service) });
        try {
            // The check sits in the constructor, so a store over closed preferences cannot come
            // into being; QFAIL is reached just when nothing was thrown.
            TunoraStore store(closed, m_clock);
            QFAIL("built before the preferences were open");
        } catch (const std::logic_error& e) {
            QCOMPARE(QString::fromUtf8(e.what()), TunoraStore::notReadyMessage());
        }
    }

    void anonymousIdIsMadeOnce()
    {
        setRaw(TunoraStore::kAnonymousId, QString()); // empty counts as absent
        TunoraStore store(*m_prefs, m_clock);
        const QString id = store.anonymousId();
        const QRegularExpression form(QStringLiteral("^vantorell-([0-9a-f]+)-[0-9a-f]{8}$"));
        const auto m = form.match(id);
        QVERIFY2(m.hasMatch(), qPrintable(id));
        // The middle part is the creation time in milliseconds, written in hex. The clock stands
        // still, so it can be compared exactly.
        QCOMPARE(m.captured(1), QString::number(m_clock.nowMs(), 16));
        QCOMPARE(store.anonymousId(), id);
        // Comes last because reopen() destroys the preferences that the first store was built on.
        QCOMPARE(TunoraStore(reopen(), m_clock).anonymousId(), id); // persisted
    }

    // The session token lives in the credential vault, never in the preference file.
    void tokenStaysInTheVault()
    {
        TunoraStore store(*m_prefs, m_clock);
        const QString token = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJpZCI6NDJ9.secret-part");
        // Awaited because the file is read directly below, and the write has to be finished by
        // then.
        vt::test::await(store.saveSession(42, token));
        QVERIFY(store.hasSession());
        QVERIFY(m_prefs->vaultAvailable());
        QFile ini(iniPath());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray file = ini.readAll();
        QVERIFY(!file.contains("secret-part"));
        QVERIFY(!file.contains("tunora.token"));
        // Shows that the session did reach this file; without it, the two absences above could
        // simply mean an unwritten file.
        QVERIFY(file.contains("tunora.memberId"));
        TunoraStore again(reopen(), m_clock);
        QCOMPARE(again.token(), token);
        // m_prefs is already the reopened object here. The member id is kept as text.
        QCOMPARE(m_prefs->getString(TunoraStore::kMemberId), QStringLiteral("42"));
    }

    void historyRules_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("add");
        QTest::addColumn<QStringList>("after");
        // The list runs newest first, and a new term is trimmed before it is compared or stored.
        QTest::newRow("trimmed to the front") << R"(["a"])"
                                              << "  b  " << QStringList { "b", "a" };
        QTest::newRow("known one moves up") << R"(["a","b","c"])"
                                            << "c" << QStringList { "c", "a", "b" };
        QTest::newRow("case counts") << R"(["a"])"
                                     << "A" << QStringList { "A", "a" };
        QTest::newRow("blank adds nothing") << R"(["a"])"
                                            << "   " << QStringList { "a" };
        // Reading cleans up too: the number 1 becomes "1" and the empty text is dropped. The blank
        // term adds nothing itself.
        QTest::newRow("mixed stored values") << R"(["x",1,""])"
                                             << "" << QStringList { "x", "1" };
        // A value of the wrong shape counts as an empty history, so adding still works and
        // replaces it.
        QTest::newRow("not a list") << R"({"a":1})"
                                    << "k" << QStringList { "k" };
        QTest::newRow("broken") << "["
                                << "k" << QStringList { "k" };
        QStringList twenty;
        QJsonArray stored;
        for (int i = 1; i <= 20; ++i) {
            stored.append(QStringLiteral("k%1").arg(i));
            twenty.append(QStringLiteral("k%1").arg(i));
        }
        const QString full = QString::fromUtf8(QJsonDocument(stored).toJson());
        // k20 stands last and is therefore the oldest; "new" followed by k1 to k19 makes 20 again.
        QTest::newRow("21st drops the oldest")
            << full << "new" << (QStringList { "new" } + twenty.mid(0, 19));
        // The known term is taken out before it goes to the front, so the list stays at 20 and k19
        // is not pushed out.
        QTest::newRow("known one in a full list moves up")
            << full << "k20" << (QStringList { "k20" } + twenty.mid(0, 19));
    }
    void historyRules()
    {
        QFETCH(QString, stored);
        QFETCH(QString, add);
        QFETCH(QStringList, after);
        setRaw(TunoraStore::kSearchHistory, stored);
        TunoraStore store(*m_prefs, m_clock);
        // Not awaited: the change has to show in searchHistory() at once.
        store.addSearchHistory(add);
        QCOMPARE(store.searchHistory(), after);
        QVERIFY(store.searchHistory().size() <= TunoraStore::kHistoryLimit);
    }

    void historyRemoveAndClear()
    {
        // The padded " b " is planted directly, since adding it through the store would have
        // trimmed it.
        setRaw(TunoraStore::kSearchHistory, QStringLiteral(R"(["a"," b ","c"])"));
        TunoraStore store(*m_prefs, m_clock);
        store.removeSearchHistory(QStringLiteral("b")); // not trimmed: no match
        QCOMPARE(store.searchHistory().size(), 3);
        store.removeSearchHistory(QStringLiteral(" b "));
        QCOMPARE(store.searchHistory(), (QStringList { QStringLiteral("a"), QStringLiteral("c") }));
        store.clearSearchHistory();
        QVERIFY(store.searchHistory().isEmpty());
        // Clearing removes the preference itself instead of leaving an empty list behind.
        QCOMPARE(m_prefs->getString(TunoraStore::kSearchHistory), std::nullopt);
    }

    void downloadCatalogue()
    {
        // Of four members two survive: 7 in the older path form and 9 as an object. The key "x" is
        // not a song id, and 8 has an empty path.
        setRaw(TunoraStore::kDownloads,
            QStringLiteral(
                R"({"7":"/m/a.ogg","x":"/m/b.ogg","8":{"path":""},"9":{"path":"/m/c.ogg","name":"n"}})"));
        TunoraStore store(*m_prefs, m_clock);
        auto entries = store.downloads();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.value(7).path, QStringLiteral("/m/a.ogg"));
        QCOMPARE(entries.value(9).name, QStringLiteral("n"));
        entries.remove(7);
        // Saves the whole map, so an entry missing from it, here 7, is gone after reopening.
        vt::test::await(store.saveDownloads(entries));
        TunoraStore again(reopen(), m_clock);
        QCOMPARE(again.downloads(), entries);
        // Changed behind the store's back, and the next downloads() sees it; a list where an
        // object belongs reads as no entries.
        setRaw(TunoraStore::kDownloads, QStringLiteral("[1]"));
        QVERIFY(again.downloads().isEmpty());
    }

    void cacheEntries()
    {
        setRaw(TunoraStore::kCache, QString());
        TunoraStore store(*m_prefs, m_clock);
        // A missing entry is JSON null, not undefined; the comparison tells the two apart.
        QCOMPARE(store.cacheRead(QStringLiteral("home")), QJsonValue(QJsonValue::Null));
        vt::test::await(store.cacheWrite(QStringLiteral("sheet.1"), QJsonObject { { "a", 1 } }));
        // The dots are part of one flat key and do not lead into nested objects.
        vt::test::await(store.cacheWrite(QStringLiteral("singer.2.songs"), QJsonArray { 1, 2 }));
        QCOMPARE(
            store.cacheRead(QStringLiteral("singer.2.songs")), QJsonValue(QJsonArray { 1, 2 }));
        const QJsonObject root
            = QJsonDocument::fromJson(m_prefs->getString(TunoraStore::kCache)->toUtf8()).object();
        // The whole cache is one JSON object under a single preference; each member wraps its
        // value together with the time of writing.
        QCOMPARE(root.value(u"sheet.1").toObject().value(u"at").toInteger(), m_clock.nowMs());
        // A member that is not an entry object reads as nothing.
        setRaw(TunoraStore::kCache, QStringLiteral(R"({"home":[1],"album.3":{"at":1}})"));
        QCOMPARE(store.cacheRead(QStringLiteral("home")), QJsonValue(QJsonValue::Null));
        // This one is an object but carries just a time, so there is no value to return.
        QCOMPARE(store.cacheRead(QStringLiteral("album.3")), QJsonValue(QJsonValue::Null));
    }

    void brokenCacheReadsEmptyAndIsReplaced()
    {
        setRaw(TunoraStore::kCache, QStringLiteral("["));
        TunoraStore store(*m_prefs, m_clock);
        // Set up before the reads so that their warnings are counted.
        vt::test::LogCapture log;
        QCOMPARE(store.cacheRead(QStringLiteral("home")), QJsonValue(QJsonValue::Null));
        QCOMPARE(store.cacheRead(QStringLiteral("home")), QJsonValue(QJsonValue::Null));
        QCOMPARE(log.count(QStringLiteral("[Tunora] 缓存坏了，当作没有")), 2); // once per read
        vt::test::await(store.cacheWrite(QStringLiteral("album.3"), QJsonObject { { "b", 2 } }));
        const QJsonObject root
            = QJsonDocument::fromJson(m_prefs->getString(TunoraStore::kCache)->toUtf8()).object();
        // The unparsable text could not be merged into, so the write starts a fresh object with
        // this single entry.
        QCOMPARE(root.keys(), QStringList { QStringLiteral("album.3") });
    }
};

VT_TEST_GUILESS_MAIN(TestDataTunora)
#include "test_data_tunora.moc"
