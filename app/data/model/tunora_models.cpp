/*
 * Reads the music records from JSON, writes them back, and combines partial answers into a home
 * page or a search result. Each fromJson goes through the small readers at the top, which accept
 * alternative key names, while toJson writes the first name of each list, so a written record can
 * be read again. Lists pass through recordsOf, which skips unusable items instead of failing. Home
 * sections and search results arrive in parts and are joined by appliedTo and mergeWith. Downloads
 * have their own stored form, in which the path is the one required value.
 */
#include "data/model/tunora_models.h"

#include "core/util/json.h"

#include <initializer_list>

namespace vt {

namespace {

// Lets a reader name a value's alternative keys, such as songId and id, in a single call.
QJsonValue field(const QJsonObject& json, std::initializer_list<QStringView> keys)
{
    return json::firstPresent(json, keys);
}

qint64 intOf(const QJsonObject& json, std::initializer_list<QStringView> keys)
{
    return json::asInt(field(json, keys));
}

QString textOf(const QJsonObject& json, std::initializer_list<QStringView> keys)
{
    return json::asText(field(json, keys));
}

// Anything but an array gives an empty list. Items that are not objects are skipped, so { }, null,
// { } yields two records and positions may differ from the source array.
template <typename T> QList<T> recordsOf(const QJsonValue& value)
{
    QList<T> out;
    if (!value.isArray()) {
        return out;
    }
    const QJsonArray list = value.toArray();
    out.reserve(list.size());
    for (const QJsonValue& item : list) {
        if (item.isObject()) {
            out.append(T::fromJson(item.toObject()));
        }
    }
    return out;
}

template <typename T> QJsonArray recordsToJson(const QList<T>& records)
{
    QJsonArray out;
    for (const T& record : records) {
        out.append(record.toJson());
    }
    return out;
}

QString debugOf(const char* kind, qint64 id, const QString& name)
{
    // The name is filled in last, so a "%1" inside a name is printed as it is and not taken for a
    // placeholder.
    return QStringLiteral("%1(%2, %3)").arg(QLatin1String(kind)).arg(id).arg(name);
}

} // namespace

// Removes just the bracket characters and keeps the words between them: "[Love] Song" becomes
// "Love Song".
QString stripTunoraMarkup(const QString& text)
{
    if (!text.contains(u'[') && !text.contains(u']')) {
        return text;
    }
    QString out = text;
    out.remove(u'[');
    out.remove(u']');
    return out;
}

// Accepts one optional sign followed by ASCII digits and nothing else, so "", "+", "12a" and " 12"
// all give none. Digits of other scripts are refused too.
std::optional<qint64> tunoraDecimal(QStringView text)
{
    QStringView digits = text;
    if (!digits.isEmpty() && (digits.front() == u'+' || digits.front() == u'-')) {
        digits = digits.mid(1);
    }
    if (digits.isEmpty()) {
        return std::nullopt;
    }
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
    }
    // Passes the whole text and not the digits, so "-7" keeps its sign. The loop checked only the
    // form; whether the number fits is left to parseInt.
    return json::parseInt(text);
}

// ---- TunoraSong ----

QString TunoraSong::subtitle() const
{
    // The separator appears only when there is an album name, so a song without one shows the
    // singer alone.
    return albumName.isEmpty() ? singerName : singerName + QStringLiteral(" - ") + albumName;
}

TunoraSong TunoraSong::fromJson(const QJsonObject& json)
{
    TunoraSong s;
    s.songId = intOf(json, { u"songId", u"id" });
    // Brackets are stripped from the three names of a song only; the cover, the audio link and the
    // lyric stay as sent. The lyric must keep its brackets, since parseLrc finds its time tags by
    // them.
    s.songName = stripTunoraMarkup(textOf(json, { u"songName", u"name" }));
    s.singerName = stripTunoraMarkup(textOf(json, { u"singerName" }));
    s.singerId = intOf(json, { u"singerId" });
    s.albumName = stripTunoraMarkup(textOf(json, { u"albumName" }));
    s.albumId = intOf(json, { u"albumId" });
    s.songCoverImage = textOf(json, { u"songCoverImage", u"cover" });
    s.audioLink = textOf(json, { u"audioLink", u"audioUrl" });
    s.videoId = intOf(json, { u"videoId" });
    s.lyric = textOf(json, { u"lyric" });
    return s;
}

QJsonObject TunoraSong::toJson() const
{
    return {
        { QStringLiteral("songId"), songId },
        { QStringLiteral("songName"), songName },
        { QStringLiteral("singerName"), singerName },
        { QStringLiteral("singerId"), singerId },
        { QStringLiteral("albumName"), albumName },
        { QStringLiteral("albumId"), albumId },
        { QStringLiteral("songCoverImage"), songCoverImage },
        { QStringLiteral("audioLink"), audioLink },
        { QStringLiteral("videoId"), videoId },
        { QStringLiteral("lyric"), lyric },
    };
}

QString TunoraSong::debugText() const
{
    return debugOf("TunoraSong", songId, songName);
}

// ---- TunoraSinger ----

TunoraSinger TunoraSinger::fromJson(const QJsonObject& json)
{
    TunoraSinger s;
    s.singerId = intOf(json, { u"singerId", u"id" });
    s.singerName = textOf(json, { u"singerName", u"name" });
    s.avatar = textOf(json, { u"avatar" });
    s.bgImg = textOf(json, { u"bgImg" });
    s.follow = json::asBool(json.value(u"follow"));
    s.fans = intOf(json, { u"fans" });
    s.musicNum = intOf(json, { u"musicNum" });
    return s;
}

QJsonObject TunoraSinger::toJson() const
{
    return {
        { QStringLiteral("singerId"), singerId },
        { QStringLiteral("singerName"), singerName },
        { QStringLiteral("avatar"), avatar },
        { QStringLiteral("bgImg"), bgImg },
        { QStringLiteral("follow"), follow },
        { QStringLiteral("fans"), fans },
        { QStringLiteral("musicNum"), musicNum },
    };
}

QString TunoraSinger::debugText() const
{
    return debugOf("TunoraSinger", singerId, singerName);
}

// ---- TunoraAlbum ----

TunoraAlbum TunoraAlbum::fromJson(const QJsonObject& json)
{
    TunoraAlbum a;
    a.albumId = intOf(json, { u"albumId", u"id" });
    a.albumName = textOf(json, { u"albumName", u"name" });
    a.albumCoverImage = textOf(json, { u"albumCoverImage", u"cover" });
    a.singerId = intOf(json, { u"singerId" });
    a.singerName = textOf(json, { u"singerName" });
    a.singerAvatar = textOf(json, { u"singerAvatar" });
    // The count is read from its own key and not derived from songList, so the two may differ.
    a.songCount = intOf(json, { u"songCount" });
    a.playCount = intOf(json, { u"playCount" });
    a.songList = songsFromList(json.value(u"songList"));
    return a;
}

QJsonObject TunoraAlbum::toJson() const
{
    return {
        { QStringLiteral("albumId"), albumId },
        { QStringLiteral("albumName"), albumName },
        { QStringLiteral("albumCoverImage"), albumCoverImage },
        { QStringLiteral("singerId"), singerId },
        { QStringLiteral("singerName"), singerName },
        { QStringLiteral("singerAvatar"), singerAvatar },
        { QStringLiteral("songCount"), songCount },
        { QStringLiteral("playCount"), playCount },
        { QStringLiteral("songList"), songsToJson(songList) },
    };
}

QString TunoraAlbum::debugText() const
{
    return debugOf("TunoraAlbum", albumId, albumName);
}

// ---- TunoraSongSheet ----

TunoraSongSheet TunoraSongSheet::copyWith(QList<TunoraSong> songs) const
{
    TunoraSongSheet copy = *this;
    copy.songList = std::move(songs);
    return copy;
}

TunoraSongSheet TunoraSongSheet::fromJson(const QJsonObject& json)
{
    TunoraSongSheet s;
    s.songSheetId = intOf(json, { u"songSheetId", u"id" });
    s.songSheetName = textOf(json, { u"songSheetName", u"name" });
    s.songSheetCoverImage = textOf(json, { u"songSheetCoverImage", u"cover" });
    s.songSheetDescription = textOf(json, { u"songSheetDescription", u"description" });
    s.singerId = intOf(json, { u"singerId" });
    s.singerName = textOf(json, { u"singerName" });
    s.singerAvatar = textOf(json, { u"singerAvatar" });
    // Kept apart from the list size on purpose of the follow-up check: tunoraDetailFollowUp
    // compares a positive count with an empty songList to see that the songs are still to be
    // requested.
    s.songCount = intOf(json, { u"songCount" });
    s.playCount = intOf(json, { u"playCount", u"songSheetPlayCount" });
    s.songList = songsFromList(json.value(u"songList"));
    return s;
}

QJsonObject TunoraSongSheet::toJson() const
{
    return {
        { QStringLiteral("songSheetId"), songSheetId },
        { QStringLiteral("songSheetName"), songSheetName },
        { QStringLiteral("songSheetCoverImage"), songSheetCoverImage },
        { QStringLiteral("songSheetDescription"), songSheetDescription },
        { QStringLiteral("singerId"), singerId },
        { QStringLiteral("singerName"), singerName },
        { QStringLiteral("singerAvatar"), singerAvatar },
        { QStringLiteral("songCount"), songCount },
        { QStringLiteral("playCount"), playCount },
        { QStringLiteral("songList"), songsToJson(songList) },
    };
}

QString TunoraSongSheet::debugText() const
{
    return debugOf("TunoraSongSheet", songSheetId, songSheetName);
}

// ---- TunoraBanner ----

qint64 TunoraBanner::songId() const
{
    if (type != 1) {
        return 0;
    }
    return tunoraDecimal(bannerUrl).value_or(0);
}

TunoraBanner TunoraBanner::fromJson(const QJsonObject& json)
{
    TunoraBanner b;
    b.bannerImg = textOf(json, { u"bannerImg", u"image" });
    b.bannerTitle = textOf(json, { u"bannerTitle", u"title" });
    b.bannerUrl = textOf(json, { u"bannerUrl", u"url" });
    // The second argument stands in for a missing type, so such a banner is treated as a song
    // banner by songId.
    b.type = json::asInt(json.value(u"type"), 1);
    return b;
}

QJsonObject TunoraBanner::toJson() const
{
    return {
        { QStringLiteral("bannerImg"), bannerImg },
        { QStringLiteral("bannerTitle"), bannerTitle },
        { QStringLiteral("bannerUrl"), bannerUrl },
        { QStringLiteral("type"), type },
    };
}

QString TunoraBanner::debugText() const
{
    // The id slot shows songId(), so a banner that leads to no song prints 0 there.
    return debugOf("TunoraBanner", songId(), bannerTitle);
}

// ---- lists ----

QList<TunoraSong> songsFromList(const QJsonValue& value)
{
    return recordsOf<TunoraSong>(value);
}

QList<TunoraSinger> singersFromList(const QJsonValue& value)
{
    return recordsOf<TunoraSinger>(value);
}

QList<TunoraAlbum> albumsFromList(const QJsonValue& value)
{
    return recordsOf<TunoraAlbum>(value);
}

QList<TunoraSongSheet> songSheetsFromList(const QJsonValue& value)
{
    return recordsOf<TunoraSongSheet>(value);
}

QList<TunoraBanner> bannersFromList(const QJsonValue& value)
{
    QList<TunoraBanner> out = recordsOf<TunoraBanner>(value);
    // A banner without a picture is dropped after reading. This also applies when a stored home
    // page is read, because TunoraHome::fromJson comes through here.
    out.removeIf([](const TunoraBanner& b) { return b.bannerImg.isEmpty(); });
    return out;
}

QJsonArray songsToJson(const QList<TunoraSong>& songs)
{
    return recordsToJson(songs);
}

QJsonArray singersToJson(const QList<TunoraSinger>& singers)
{
    return recordsToJson(singers);
}

QJsonArray albumsToJson(const QList<TunoraAlbum>& albums)
{
    return recordsToJson(albums);
}

QJsonArray songSheetsToJson(const QList<TunoraSongSheet>& sheets)
{
    return recordsToJson(sheets);
}

// ---- TunoraHome ----

bool TunoraHome::isEmpty() const
{
    // dailyFromTop is left out because it only describes the daily list and is no content by
    // itself.
    return banners.isEmpty() && daily.isEmpty() && hot.isEmpty() && sheets.isEmpty()
        && singers.isEmpty();
}

TunoraHome TunoraHome::fromJson(const QJsonObject& json)
{
    TunoraHome h;
    h.banners = bannersFromList(json.value(u"banners"));
    h.daily = songsFromList(json.value(u"daily"));
    const QJsonValue fromTop = json.value(u"dailyFromTop");
    // Only a JSON true sets the flag; the number 1 or the text "true" leaves it false.
    h.dailyFromTop = fromTop.isBool() && fromTop.toBool();
    h.hot = songsFromList(json.value(u"hot"));
    h.sheets = songSheetsFromList(json.value(u"sheets"));
    h.singers = singersFromList(json.value(u"singers"));
    return h;
}

QJsonObject TunoraHome::toJson() const
{
    return {
        { QStringLiteral("banners"), recordsToJson(banners) },
        { QStringLiteral("daily"), songsToJson(daily) },
        { QStringLiteral("dailyFromTop"), dailyFromTop },
        { QStringLiteral("hot"), songsToJson(hot) },
        { QStringLiteral("sheets"), songSheetsToJson(sheets) },
        { QStringLiteral("singers"), singersToJson(singers) },
    };
}

bool TunoraHomeAnswers::allFailed() const
{
    // Tests whether answers are there, not whether they hold items: a section answered with an
    // empty list did not fail.
    return !banners && !daily && !hot && !sheets && !singers;
}

// Takes the current page by value and returns the changed copy. A section without an answer keeps
// what it had, while one answered with an empty list is cleared.
TunoraHome TunoraHomeAnswers::appliedTo(TunoraHome home) const
{
    if (banners) {
        home.banners = *banners;
    }
    if (daily) {
        // The songs and the flag describing them are replaced together, so the flag cannot refer
        // to an older list.
        home.daily = daily->songs;
        home.dailyFromTop = daily->fromTop;
    }
    if (hot) {
        home.hot = *hot;
    }
    if (sheets) {
        home.sheets = *sheets;
    }
    if (singers) {
        home.singers = *singers;
    }
    return home;
}

// ---- TunoraSearchResult ----

namespace {

QString keywordOf(const QJsonObject& data)
{
    return textOf(data, { u"tkeyword", u"keyword" });
}

qint64 countOf(const QJsonObject& data, qsizetype items)
{
    // Prefers the count sent with the answer: counts of 120 with 20 songs on the page gives 120.
    // Without that key the number of records read, here 20, is used.
    return json::asInt(data.value(u"counts"), qint64(items));
}

} // namespace

// Each of the three search readers fills the keyword and just its own list and count. That lets
// mergeWith add up answers of different kinds without counting anything twice.
TunoraSearchResult TunoraSearchResult::fromMusic(const QJsonValue& data)
{
    const QJsonObject map = json::asMap(data);
    TunoraSearchResult r;
    r.keyword = keywordOf(map);
    r.songs = songsFromList(map.value(u"songList"));
    // Must follow the reading of the songs, whose number is the fallback count; items skipped by
    // recordsOf are not in it.
    r.songCount = countOf(map, r.songs.size());
    return r;
}

TunoraSearchResult TunoraSearchResult::fromSinger(const QJsonValue& data)
{
    const QJsonObject map = json::asMap(data);
    TunoraSearchResult r;
    r.keyword = keywordOf(map);
    r.singers = singersFromList(map.value(u"singerList"));
    r.singerCount = countOf(map, r.singers.size());
    return r;
}

TunoraSearchResult TunoraSearchResult::fromSheet(const QJsonValue& data)
{
    const QJsonObject map = json::asMap(data);
    TunoraSearchResult r;
    r.keyword = keywordOf(map);
    r.sheets = songSheetsFromList(map.value(u"songSheetList"));
    r.sheetCount = countOf(map, r.sheets.size());
    return r;
}

// Joins lists by appending and adds the counts, without looking for duplicates. Merging two
// answers of the same kind therefore keeps records that occur in both.
TunoraSearchResult TunoraSearchResult::mergeWith(const TunoraSearchResult& other) const
{
    TunoraSearchResult r;
    // The keyword of this result wins; the other one is used only when this is empty.
    r.keyword = keyword.isEmpty() ? other.keyword : keyword;
    r.songs = songs + other.songs;
    r.singers = singers + other.singers;
    r.sheets = sheets + other.sheets;
    r.songCount = songCount + other.songCount;
    r.singerCount = singerCount + other.singerCount;
    r.sheetCount = sheetCount + other.sheetCount;
    return r;
}

// Goes by the lists and not by the counts, so a kind with a positive count but no records gets no
// tab. The order is fixed: songs, singers, sheets.
QList<TunoraSearchTab> searchTabsOf(const TunoraSearchResult& result)
{
    QList<TunoraSearchTab> tabs;
    if (!result.songs.isEmpty()) {
        tabs.append(TunoraSearchTab::song);
    }
    if (!result.singers.isEmpty()) {
        tabs.append(TunoraSearchTab::singer);
    }
    if (!result.sheets.isEmpty()) {
        tabs.append(TunoraSearchTab::sheet);
    }
    return tabs;
}

// ---- TunoraDownload ----

std::optional<TunoraDownload> TunoraDownload::fromStore(const QJsonValue& value)
{
    // Two stored forms are accepted: a bare string, which is the path alone, and an object with
    // details. The string form leaves url, name, singer and cover empty, and mergedWith can fill
    // them later.
    if (value.isString()) {
        const QString path = value.toString();
        if (path.isEmpty()) {
            return std::nullopt;
        }
        return TunoraDownload { path, {}, {}, {}, {} };
    }
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject map = value.toObject();
    TunoraDownload d;
    d.path = json::asText(map.value(u"path"));
    // An entry without a path is refused whatever else it holds, the same rule as for the string
    // form.
    if (d.path.isEmpty()) {
        return std::nullopt;
    }
    d.url = json::asText(map.value(u"url"));
    d.name = json::asText(map.value(u"name"));
    d.singer = json::asText(map.value(u"singer"));
    d.cover = json::asText(map.value(u"cover"));
    return d;
}

QJsonObject TunoraDownload::toJson() const
{
    // The path is written even when empty, the other four only when they have text. A record read
    // from a bare string is written back as an object.
    QJsonObject out { { QStringLiteral("path"), path } };
    const auto put = [&out](const char* key, const QString& value) {
        if (!value.isEmpty()) {
            out.insert(QLatin1String(key), value);
        }
    };
    put("url", url);
    put("name", name);
    put("singer", singer);
    put("cover", cover);
    return out;
}

// The id comes from the caller because the record does not hold one. The local path is not passed
// on: audioLink receives the url, which is empty for a record that knows only its path.
TunoraSong TunoraDownload::toSong(qint64 songId) const
{
    TunoraSong s;
    s.songId = songId;
    // A nameless record shows its id instead, so song 815 is titled "815".
    s.songName = name.isEmpty() ? QString::number(songId) : name;
    s.singerName = singer;
    s.songCoverImage = cover;
    s.audioLink = url;
    return s;
}

// Returns a copy in which gaps are filled from the song. Values already present win, and the path
// stays as it is, since a song has no counterpart for it.
TunoraDownload TunoraDownload::mergedWith(const TunoraSong& song) const
{
    TunoraDownload d = *this;
    const auto fill = [](QString& mine, const QString& theirs) {
        if (mine.isEmpty()) {
            mine = theirs;
        }
    };
    fill(d.url, song.audioLink);
    fill(d.name, song.songName);
    fill(d.singer, song.singerName);
    fill(d.cover, song.songCoverImage);
    return d;
}

} // namespace vt
