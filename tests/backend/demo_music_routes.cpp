// The music service's stand-in ("/v1/"), answering as the outside service does, so the
// client can be pointed at it (VANTORELL_TUNORA_URL) in tests and demo runs.
#include "demo_music.h"

#include <QFile>
#include <QJsonDocument>

namespace vt::test {

namespace {

QByteArray compact(const QJsonObject& body)
{
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// Wraps data in the service's success envelope. A default QJsonValue is null and stays in the body
// as "data":null, which is how the play reports are acknowledged.
ScriptedReply ok(const QJsonValue& data)
{
    ScriptedReply r;
    r.body = compact({ { QStringLiteral("success"), true }, { QStringLiteral("data"), data } });
    return r;
}

// The HTTP status and the errorCode are separate because the service can refuse inside a 200
// answer. Code "401" appears here both with status 401 and with the default 200.
ScriptedReply refused(const QString& code, const QString& message, int status = 200)
{
    ScriptedReply r;
    r.status = status;
    r.body = compact({
        { QStringLiteral("success"), false },
        { QStringLiteral("errorCode"), code },
        { QStringLiteral("errorMessage"), message },
    });
    return r;
}

// A missing or non-numeric id becomes 0, which the callers then look up like any other id, so a
// bad value normally ends in their "not found" reply.
qint64 idArg(const RecordedRequest& request, const char* key)
{
    bool ok = false;
    const qint64 id = request.query.queryItemValue(QLatin1String(key)).toLongLong(&ok);
    return ok ? id : 0;
}

// pageNum (from 1) and pageSize of a list request; the whole list without them.
QJsonArray page(const QJsonArray& all, const RecordedRequest& request)
{
    bool numOk = false;
    bool sizeOk = false;
    const int num = request.query.queryItemValue(QStringLiteral("pageNum")).toInt(&numOk);
    const int size = request.query.queryItemValue(QStringLiteral("pageSize")).toInt(&sizeOk);
    // Both values must be present and at least 1; otherwise paging is off and the full list goes
    // back.
    if (!numOk || !sizeOk || num < 1 || size < 1) {
        return all;
    }
    QJsonArray out;
    // Page 2 of size 10 covers indexes 10 to 19, and a page past the end gives an empty array. The
    // offset is widened before the multiplication so that large page numbers do not overflow an
    // int.
    for (qsizetype i = qsizetype(num - 1) * size; i < all.size() && out.size() < size; ++i) {
        out.append(all.at(i));
    }
    return out;
}

QByteArray resource(const QString& name)
{
    QFile file(QStringLiteral(":/vantorell-backend/music/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The picture made at build time for one song, album, sheet or singer of the seed.
QString pictureOf(QStringView kind, const QJsonObject& entry)
{
    // Kind "song" with id 7 gives song-7.jpg. serveFiles() and the JSON builders both go through
    // here, which keeps the addresses and the served names in step.
    return QStringLiteral("%1-%2.jpg").arg(kind).arg(entry.value(u"id").toInteger());
}

} // namespace

DemoMusic::DemoMusic(LoopbackBackend& backend)
    : m_backend(backend)
{
}

QStringList DemoMusic::audioFiles()
{
    QStringList names;
    // songJson() builds the same names from a song's "audio" number, so a seed should use 1 to 6
    // there, or 0 for a song without audio.
    for (int i = 1; i <= 6; ++i) {
        names.append(QStringLiteral("melody-%1.ogg").arg(i));
    }
    return names;
}

bool DemoMusic::loadDefaultSeed(QString* error)
{
    QFile file(QStringLiteral(":/vantorell-backend/music_seed.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = file.errorString();
        }
        return false;
    }
    return loadSeed(file.readAll(), error);
}

// Replaces the catalogue and resets the recorded state. The text is parsed and checked before
// anything is touched, so a failed load leaves the previous catalogue working. The base address is
// kept, and files already served are not renewed; serveFiles() has to run after this for that.
bool DemoMusic::loadSeed(const QByteArray& json, QString* error)
{
    QJsonParseError parseError {};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (!doc.isObject()) {
        if (error) {
            *error = parseError.errorString();
        }
        return false;
    }
    m_seed = doc.object();
    m_songs.clear();
    m_singers.clear();
    m_albums.clear();
    m_sheets.clear();
    // Indexes one array of the seed by "id". When two entries share an id, the later one replaces
    // the earlier.
    const auto index = [this](const char* key, QHash<qint64, QJsonObject>& into) {
        for (const QJsonValue& v : m_seed.value(QLatin1String(key)).toArray()) {
            const QJsonObject o = v.toObject();
            into.insert(o.value(u"id").toInteger(), o);
        }
    };
    index("songs", m_songs);
    index("singers", m_singers);
    index("albums", m_albums);
    index("sheets", m_sheets);
    // Logins, plays, member numbers and refusals belong to the old state and start again, so
    // member ids are handed out from the beginning.
    m_members.clear();
    m_plays.clear();
    m_logins = 0;
    m_refusing = false;
    m_refusingAfterLogin = false;
    return true;
}

// Registers the files that the JSON answers point at. It reads the names from m_seed, so a seed
// must be loaded first; the base address is not needed, as the paths are relative to the backend.
void DemoMusic::serveFiles()
{
    for (const QString& name : audioFiles()) {
        m_backend.serveFile(QStringLiteral("/music/audio/") + name, resource(name), "audio/ogg");
    }
    // One picture for each song, album, sheet and singer, and each banner's own.
    QStringList pictures;
    for (const QString kind : { QStringLiteral("song"), QStringLiteral("album"),
             QStringLiteral("sheet"), QStringLiteral("singer") }) {
        // The seed's keys are plural and the picture names singular: "song" reads the array
        // "songs" and yields song-<id>.jpg.
        for (const QJsonValue& v : m_seed.value(kind + u's').toArray()) {
            pictures << pictureOf(kind, v.toObject());
        }
    }
    for (const QJsonValue& v : m_seed.value(u"banners").toArray()) {
        pictures << v.toObject().value(u"image").toString();
    }
    // Banners may share an image or reuse a song's or album's picture; each name is served once.
    pictures.removeDuplicates();
    for (const QString& name : std::as_const(pictures)) {
        m_backend.serveFile(QStringLiteral("/music/cover/") + name, resource(name), "image/jpeg");
    }
    const QJsonObject lyrics = m_seed.value(u"lyrics").toObject();
    // Each lyric gets a file, whether or not a song refers to it through "file:".
    for (auto it = lyrics.begin(); it != lyrics.end(); ++it) {
        m_backend.serveFile(QStringLiteral("/music/lyric/") + it.key() + QStringLiteral(".lrc"),
            it.value().toString().toUtf8(), "text/plain; charset=utf-8");
    }
}

QString DemoMusic::file(const QString& folder, const QString& name) const
{
    // With folder "cover" and name "song-7.jpg" this gives the base address followed by
    // /music/cover/song-7.jpg. The base is read at call time, so setBaseUrl() must come before the
    // first answer that carries addresses.
    return m_base + QStringLiteral("/music/") + folder + QLatin1Char('/') + name;
}

// "inline:<key>" and "plain:<key>" give the lyric text, "file:<key>" its file's address.
QString DemoMusic::lyricValue(const QString& seedValue) const
{
    // Takes everything after the first colon, so a key may itself contain colons. "file:a" becomes
    // the address of a.lrc, while "inline:a" returns the text stored under "a". An unknown key
    // gives an empty text.
    const QString key = seedValue.section(u':', 1);
    if (seedValue.startsWith(u"file:")) {
        return file(QStringLiteral("lyric"), key + QStringLiteral(".lrc"));
    }
    return m_seed.value(u"lyrics").toObject().value(key).toString();
}

QJsonObject DemoMusic::songJson(qint64 id) const
{
    const QJsonObject s = m_songs.value(id);
    // An empty object stands for an unknown id; songsOf() relies on this to leave such songs out.
    if (s.isEmpty()) {
        return {};
    }
    // If the song names a singer or album the seed lacks, the values read from it are undefined,
    // and QJsonObject then leaves those keys out of the answer.
    const QJsonObject singer = m_singers.value(s.value(u"singer").toInteger());
    const QJsonObject album = m_albums.value(s.value(u"album").toInteger());
    const qint64 audio = s.value(u"audio").toInteger();
    return {
        { QStringLiteral("songId"), id },
        { QStringLiteral("songName"), s.value(u"name") },
        { QStringLiteral("singerId"), singer.value(u"id") },
        { QStringLiteral("singerName"), singer.value(u"name") },
        { QStringLiteral("albumId"), album.value(u"id") },
        { QStringLiteral("albumName"), album.value(u"name") },
        { QStringLiteral("songCoverImage"), file(QStringLiteral("cover"), pictureOf(u"song", s)) },
        { QStringLiteral("audioLink"),
            audio > 0 ? file(QStringLiteral("audio"), QStringLiteral("melody-%1.ogg").arg(audio))
                      : QString() },
        { QStringLiteral("videoId"), 0 },
        { QStringLiteral("lyric"), lyricValue(s.value(u"lyric").toString()) },
        { QStringLiteral("playCount"), s.value(u"plays") },
    };
}

QList<qint64> DemoMusic::songIds() const
{
    QList<qint64> ids = m_songs.keys();
    // QHash returns its keys in no fixed order. Sorting makes the lists built from them repeatable
    // and keeps pages from overlapping between requests.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Turns seed ids into full songs, keeping their order and any repeats. Ids without a song are
// dropped, so the result can be shorter than the input.
QJsonArray DemoMusic::songsOf(const QJsonArray& ids) const
{
    QJsonArray out;
    for (const QJsonValue& id : ids) {
        const QJsonObject song = songJson(id.toInteger());
        if (!song.isEmpty()) {
            out.append(song);
        }
    }
    return out;
}

QJsonObject DemoMusic::singerJson(qint64 id) const
{
    const QJsonObject s = m_singers.value(id);
    if (s.isEmpty()) {
        return {};
    }
    // The number of songs is counted from the catalogue on each call, so it cannot drift from the
    // songs themselves.
    qint64 songs = 0;
    for (const QJsonObject& song : m_songs) {
        songs += song.value(u"singer").toInteger() == id ? 1 : 0;
    }
    const QString avatar = file(QStringLiteral("cover"), pictureOf(u"singer", s));
    return {
        { QStringLiteral("singerId"), id },
        { QStringLiteral("singerName"), s.value(u"name") },
        { QStringLiteral("avatar"), avatar },
        { QStringLiteral("bgImg"), file(QStringLiteral("cover"), QStringLiteral("banner-2.jpg")) },
        { QStringLiteral("follow"), s.value(u"follow") },
        { QStringLiteral("fans"), s.value(u"fans") },
        { QStringLiteral("musicNum"), songs },
    };
}

QJsonObject DemoMusic::albumJson(qint64 id, bool withSongs) const
{
    const QJsonObject a = m_albums.value(id);
    if (a.isEmpty()) {
        return {};
    }
    const QJsonObject singer = singerJson(a.value(u"singer").toInteger());
    // The album's songs come from each song's "album" field, in id order, not from a list in the
    // album entry.
    QJsonArray ids;
    for (const qint64 songId : songIds()) {
        if (m_songs.value(songId).value(u"album").toInteger() == id) {
            ids.append(songId);
        }
    }
    const QJsonArray songs = songsOf(ids);
    // The play count is the sum over those songs: plays of 100 and 250 give 350.
    qint64 plays = 0;
    for (const QJsonValue& song : songs) {
        plays += song.toObject().value(u"playCount").toInteger();
    }
    QJsonObject out {
        { QStringLiteral("albumId"), id },
        { QStringLiteral("albumName"), a.value(u"name") },
        { QStringLiteral("albumCoverImage"),
            file(QStringLiteral("cover"), pictureOf(u"album", a)) },
        { QStringLiteral("singerId"), singer.value(u"singerId") },
        { QStringLiteral("singerName"), singer.value(u"singerName") },
        { QStringLiteral("singerAvatar"), singer.value(u"avatar") },
        { QStringLiteral("songCount"), songs.size() },
        { QStringLiteral("playCount"), plays },
    };
    // The count and plays above are given either way; only the list itself depends on the flag.
    if (withSongs) {
        out.insert(QStringLiteral("songList"), songs);
    }
    return out;
}

QJsonObject DemoMusic::sheetJson(qint64 id, bool withSongs) const
{
    const QJsonObject s = m_sheets.value(id);
    if (s.isEmpty()) {
        return {};
    }
    const QJsonArray songs = songsOf(s.value(u"songs").toArray());
    // The explicit conversions below keep the singer fields present even for a sheet without a
    // known singer: the id is then 0 and the texts are empty.
    const QJsonObject singer = singerJson(s.value(u"singer").toInteger());
    QJsonObject out {
        { QStringLiteral("songSheetId"), id },
        { QStringLiteral("songSheetName"), s.value(u"name") },
        { QStringLiteral("songSheetCoverImage"),
            file(QStringLiteral("cover"), pictureOf(u"sheet", s)) },
        { QStringLiteral("songSheetDescription"), s.value(u"description") },
        { QStringLiteral("singerId"), singer.value(u"singerId").toInteger() },
        { QStringLiteral("singerName"), singer.value(u"singerName").toString() },
        { QStringLiteral("singerAvatar"), singer.value(u"avatar").toString() },
        { QStringLiteral("songCount"), songs.size() },
        { QStringLiteral("songSheetPlayCount"), s.value(u"plays") },
    };
    // Some sheets come with their songs; the others need the song list request.
    out.insert(QStringLiteral("songList"),
        withSongs && s.value(u"inline").toBool() ? songs : QJsonArray());
    return out;
}

// Builds the reply for one kind of trouble without touching the object's state. There is no
// default case, so a compiler with switch warnings on can point out a new Failure value that lacks
// a branch.
ScriptedReply DemoMusic::failure(Failure kind)
{
    ScriptedReply r;
    switch (kind) {
    case Failure::emptyObject:
        r.body = "{}";
        break;
    case Failure::http401:
        r = refused(QStringLiteral("401"), QStringLiteral("unauthorized"), 401);
        break;
    case Failure::http503:
        r.status = 503;
        r.contentType = "text/html";
        r.body = "<html><body>busy</body></html>";
        break;
    case Failure::code401:
        r = refused(QStringLiteral("401"), QStringLiteral("会话已过期"));
        break;
    case Failure::loginHint:
        // The code is not "401" here; only the message asks to sign in, so a client has to
        // recognise the wording.
        r = refused(QStringLiteral("A0230"), QStringLiteral("请先登录后再试"));
        break;
    case Failure::business:
        r = refused(QStringLiteral("1002"), QStringLiteral("歌曲已下架"));
        break;
    case Failure::timeout:
        // The body is a normal success. The delay of 60000 ms is what makes a client with a
        // shorter limit give up.
        r = ok(QJsonValue());
        r.delayMs = 60'000;
        break;
    case Failure::dropped:
        r = ok(QJsonValue());
        r.drop = true;
        break;
    }
    return r;
}

void DemoMusic::failNext(const QString& path, Failure kind)
{
    // Only the backend's queue changes. The session flags stay as they are, so unlike
    // refuseSessions() this does not affect later requests.
    m_backend.queueReply(path, failure(kind));
}

void DemoMusic::refuseSessions(bool evenAfterLogin)
{
    // answer() checks m_refusing, and a successful login() clears it unless the second flag is
    // set. Calling this again without the argument makes the refusal curable by a login once more.
    m_refusing = true;
    m_refusingAfterLogin = evenAfterLogin;
}

ScriptedReply DemoMusic::login(const RecordedRequest& request)
{
    const QJsonObject body = request.json();
    const QString anonymousId = body.value(u"anonymousId").toString();
    // A refused attempt returns before the counter, so logins() counts only the attempts that got
    // a token.
    if (request.method != "POST" || anonymousId.isEmpty()) {
        return refused(QStringLiteral("400"), QStringLiteral("缺少匿名标识"));
    }
    ++m_logins;
    // With evenAfterLogin the login still succeeds and is counted, but the next request is refused
    // again. This lets a test see whether a client keeps retrying.
    if (!m_refusingAfterLogin) {
        m_refusing = false;
    }
    // operator[] inserts a 0 for a new anonymous id, so the size already includes it: the first
    // gets 500001, the second 500002. A known id keeps its number on later logins.
    qint64& member = m_members[anonymousId];
    if (member == 0) {
        member = 500000 + m_members.size();
    }
    // The usual signed-token layout: header.payload.signature, base64url without padding.
    const auto part = [](const QJsonObject& o) {
        return compact(o).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    // The login counter is part of the payload, so the same member gets a different token each
    // time. The last part is a fixed text; no signature is computed.
    const QByteArray token = part({ { QStringLiteral("alg"), QStringLiteral("HS256") } }) + '.'
        + part({ { QStringLiteral("id"), member }, { QStringLiteral("login"), m_logins } }) + '.'
        + QByteArrayLiteral("demo-signature");
    return ok(QString::fromLatin1(token));
}

ScriptedReply DemoMusic::search(const QString& kind, const RecordedRequest& request) const
{
    // Full decoding is asked for because the default leaves some percent escapes in place, and
    // those would never match a name.
    const QString keyword
        = request.query.queryItemValue(QStringLiteral("keyword"), QUrl::FullyDecoded);
    const auto matches = [&keyword](const QJsonObject& o) {
        // The empty test is needed because every string contains the empty one; without it a blank
        // keyword would return the whole catalogue.
        return !keyword.isEmpty()
            && o.value(u"name").toString().contains(keyword, Qt::CaseInsensitive);
    };
    QJsonArray all;
    QString listKey;
    if (kind == u"music") {
        listKey = QStringLiteral("songList");
        for (const qint64 id : songIds()) {
            const QJsonObject song = m_songs.value(id);
            const QJsonObject singer = m_singers.value(song.value(u"singer").toInteger());
            // A song is found by its own name or by its singer's, so searching for a singer also
            // lists their songs.
            if (matches(song) || matches(singer)) {
                all.append(songJson(id));
            }
        }
    } else if (kind == u"singer") {
        listKey = QStringLiteral("singerList");
        for (const QJsonObject& singer : m_singers) {
            if (matches(singer)) {
                all.append(singerJson(singer.value(u"id").toInteger()));
            }
        }
    } else {
        // answer() has already limited kind to three values, so this branch means "song-sheet".
        listKey = QStringLiteral("songSheetList");
        for (const QJsonObject& sheet : m_sheets) {
            if (matches(sheet)) {
                all.append(sheetJson(sheet.value(u"id").toInteger(), false));
            }
        }
    }
    // "counts" is the number of matches before paging. With 23 matches, page 3 of size 10 carries
    // 3 entries and still says 23.
    return ok(QJsonObject {
        { QStringLiteral("keyword"), keyword },
        { listKey, page(all, request) },
        { QStringLiteral("counts"), all.size() },
    });
}

// Routes by path, and the order of the tests matters: login, then refused sessions, then the play
// reports, then everything that must be a GET. Exact paths stand before the prefixes that would
// also match them, and whatever is left at the end gets a 404.
ScriptedReply DemoMusic::answer(const RecordedRequest& request)
{
    const QString& path = request.path;
    // Tested before m_refusing, since a client whose session is refused could otherwise never sign
    // in again.
    if (path == u"/v1/account/anonymous/login") {
        return login(request);
    }
    // Applies before the path is looked at, so play reports sent on a refused session are not
    // recorded.
    if (m_refusing) {
        return refused(QStringLiteral("401"), QStringLiteral("匿名会话已失效"));
    }
    const bool get = request.method == "GET";
    // This report carries its values in the query, while play_time below sends them in a JSON
    // body. The -1 marks it as a play without a duration.
    if (path == u"/v1/music/play" && !get) {
        m_plays.append({ idArg(request, "songId"),
            request.query.queryItemValue(QStringLiteral("anonymousId")), -1 });
        return ok(QJsonValue());
    }
    if (path == u"/v1/music/play_time" && !get) {
        const QJsonObject body = request.json();
        // A missing "time" is recorded as 0, which stays distinct from the -1 of a plain play
        // report.
        m_plays.append({ body.value(u"songId").toInteger(), body.value(u"anonymousId").toString(),
            body.value(u"time").toInteger() });
        return ok(QJsonValue());
    }
    // From here on only GET is accepted. A GET to one of the two report paths passes this test and
    // falls through to the final 404.
    if (!get) {
        return refused(QStringLiteral("405"), QStringLiteral("请求方式不对"), 405);
    }
    const auto list
        = [this](const char* key) { return m_seed.value(QLatin1String(key)).toArray(); };
    if (path == u"/v1/music/detail" || path == u"/v1/music/lyric") {
        const qint64 id = idArg(request, "songId");
        if (!m_songs.contains(id)) {
            return refused(QStringLiteral("1001"), QStringLiteral("歌曲不存在"));
        }
        if (path == u"/v1/music/detail") {
            return ok(songJson(id));
        }
        // Read from "serviceLyric", not from the "lyric" that the detail answer uses, so a seed
        // can give the two requests different lyrics for one song.
        return ok(lyricValue(m_songs.value(id).value(u"serviceLyric").toString()));
    }
    if (path == u"/v1/music/banner") {
        QJsonArray banners;
        for (const QJsonValue& v : list("banners")) {
            const QJsonObject b = v.toObject();
            banners.append(QJsonObject {
                { QStringLiteral("bannerImg"),
                    file(QStringLiteral("cover"), b.value(u"image").toString()) },
                { QStringLiteral("bannerTitle"), b.value(u"title") },
                { QStringLiteral("bannerUrl"), b.value(u"url") },
                { QStringLiteral("type"), b.value(u"type") },
            });
        }
        return ok(banners);
    }
    if (path == u"/v1/homepage/daily/songs") {
        return ok(songsOf(list("daily")));
    }
    if (path == u"/v1/homepage/hot/songs") {
        return ok(songsOf(list("hot")));
    }
    if (path.startsWith(u"/v1/homepage/top/") && path.endsWith(u"/song")) {
        // Splitting at slashes puts the chart's name in section 4, because the leading slash makes
        // section 0 empty: /v1/homepage/top/new/song gives "new".
        const QString kind = path.section(u'/', 4, 4);
        const QJsonObject top = m_seed.value(u"top").toObject();
        if (!top.contains(kind)) {
            return refused(QStringLiteral("1004"), QStringLiteral("榜单不存在"));
        }
        // Paging comes after the songs are looked up, so ids without a song do not leave gaps in a
        // page.
        return ok(page(songsOf(top.value(kind).toArray()), request));
    }
    if (path == u"/v1/homepage/recommend/songSheet") {
        QJsonArray sheets;
        for (const QJsonValue& id : list("recommendSheets")) {
            sheets.append(sheetJson(id.toInteger(), false));
        }
        return ok(sheets);
    }
    if (path == u"/v1/homepage/recommend/singer") {
        QJsonArray singers;
        for (const QJsonValue& id : list("recommendSingers")) {
            singers.append(singerJson(id.toInteger()));
        }
        return ok(singers);
    }
    // Has to stand before the /v1/search/ prefix below, which would refuse "associate" as an
    // unknown kind.
    if (path == u"/v1/search/associate") {
        const QString keyword
            = request.query.queryItemValue(QStringLiteral("keyword"), QUrl::FullyDecoded);
        QJsonArray words;
        for (const qint64 id : songIds()) {
            const QString name = m_songs.value(id).value(u"name").toString();
            // Suggestions are song names only, at most 10, in id order. An empty keyword gives
            // none.
            if (!keyword.isEmpty() && name.contains(keyword, Qt::CaseInsensitive)
                && words.size() < 10) {
                words.append(name);
            }
        }
        return ok(words);
    }
    if (path.startsWith(u"/v1/search/")) {
        // The prefix "/v1/search/" is 11 characters long, so the rest of the path is the kind.
        const QString kind = path.mid(11);
        if (kind != u"music" && kind != u"singer" && kind != u"song-sheet") {
            return refused(QStringLiteral("404"), QStringLiteral("接口不存在"), 404);
        }
        return search(kind, request);
    }
    if (path == u"/v1/song-sheet/detail" || path == u"/v1/song-sheet/songList") {
        const qint64 id = idArg(request, "songSheetId");
        if (!m_sheets.contains(id)) {
            return refused(QStringLiteral("1003"), QStringLiteral("歌单不存在"));
        }
        if (path == u"/v1/song-sheet/detail") {
            return ok(sheetJson(id, true));
        }
        // Unlike the detail answer, this lists the songs whether or not the sheet is marked
        // "inline", and it honours paging.
        return ok(page(songsOf(m_sheets.value(id).value(u"songs").toArray()), request));
    }
    if (path.startsWith(u"/v1/singer/")) {
        // The singer is checked before the rest of the path, so an unknown id answers 1005 for any
        // path under this prefix. A known id with an unknown path goes on to the final 404.
        const qint64 id = idArg(request, "singerId");
        if (!m_singers.contains(id)) {
            return refused(QStringLiteral("1005"), QStringLiteral("歌手不存在"));
        }
        if (path == u"/v1/singer/detail") {
            return ok(singerJson(id));
        }
        if (path == u"/v1/singer/song/list") {
            QJsonArray ids;
            for (const qint64 songId : songIds()) {
                if (m_songs.value(songId).value(u"singer").toInteger() == id) {
                    ids.append(songId);
                }
            }
            return ok(page(songsOf(ids), request));
        }
        if (path == u"/v1/singer/album/list") {
            QJsonArray albums;
            // Sorted for the same reason as in songIds(). The albums come without their songs and
            // are not paged.
            QList<qint64> albumIds = m_albums.keys();
            std::sort(albumIds.begin(), albumIds.end());
            for (const qint64 albumId : albumIds) {
                if (m_albums.value(albumId).value(u"singer").toInteger() == id) {
                    albums.append(albumJson(albumId, false));
                }
            }
            return ok(albums);
        }
    }
    // The comparison is case-sensitive, so the capital A is part of the path.
    if (path == u"/v1/Album/detail") {
        const qint64 id = idArg(request, "albumId");
        if (!m_albums.contains(id)) {
            return refused(QStringLiteral("1006"), QStringLiteral("专辑不存在"));
        }
        return ok(albumJson(id, true));
    }
    return refused(QStringLiteral("404"), QStringLiteral("接口不存在"), 404);
}

} // namespace vt::test
