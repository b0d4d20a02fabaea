/*
 * Turns calls for songs, singers, albums, song sheets, searches and play reports into HTTP
 * requests and reads the replies into records. A method picks the path, adds ids and paging
 * through the two helpers, awaits m_client and passes the unwrapped data to a converter. Home
 * lists and searches go through orNull, which swallows an ApiException; elsewhere the exception
 * reaches the caller. The client, held by reference, is the one piece of state and must be alive
 * whenever a request starts, which homeDaily checks between its requests.
 */
#include "data/tunora/tunora_api.h"

#include "core/net/api_exception.h"
#include "core/util/json.h"
#include "data/tunora/tunora_client.h"

#include <QPointer>

namespace vt {

namespace {

// The id is written in decimal: idQuery("songId", 42) goes out as songId=42.
TunoraQuery idQuery(const char* key, qint64 id)
{
    return { { QLatin1String(key), QString::number(id) } };
}

// Appends behind the parameters already there. The page number is fixed at 1, so entries beyond
// pageSize are not asked for.
TunoraQuery firstPage(TunoraQuery query, int pageSize)
{
    query.append({ QStringLiteral("pageNum"), QStringLiteral("1") });
    query.append({ QStringLiteral("pageSize"), QString::number(pageSize) });
    return query;
}

} // namespace

TunoraApi::TunoraApi(TunoraClient& client)
    : m_client(client)
{
}

// The token is returned but not kept here; storing it is up to the caller.
QCoro::Task<QString> TunoraApi::anonymousLogin(QString anonymousId, QString deviceId)
{
    const QJsonObject body {
        { QStringLiteral("anonymousId"), anonymousId },
        { QStringLiteral("deviceId"), deviceId },
        { QStringLiteral("deviceType"), QStringLiteral("android") },
        { QStringLiteral("appVersion"), QStringLiteral("1.0.0") },
        { QStringLiteral("loginType"), 0 },
        { QStringLiteral("loginStatus"), 1 },
    };
    QString path = QStringLiteral("/v1/account/anonymous/login");
    const QJsonValue data = co_await m_client.post(std::move(path), {}, body);
    co_return json::asText(data);
}

QCoro::Task<QString> TunoraApi::lyricUrl(qint64 songId)
{
    QString path = QStringLiteral("/v1/music/lyric");
    const QJsonValue data = co_await m_client.get(std::move(path), idQuery("songId", songId));
    co_return json::asText(data);
}

QCoro::Task<> TunoraApi::reportPlay(TunoraSong song, QString anonymousId)
{
    TunoraQuery query = idQuery("songId", song.songId);
    if (!anonymousId.isEmpty()) {
        query.append({ QStringLiteral("anonymousId"), anonymousId });
    }
    QString path = QStringLiteral("/v1/music/play");
    // The fields go in the query and no body is given, while reportPlayTime sends them as a JSON
    // body with an empty query. The reply's data is dropped, but a failure still throws.
    co_await m_client.post(std::move(path), std::move(query));
}

QCoro::Task<> TunoraApi::reportPlayTime(QString anonymousId, qint64 seconds, TunoraSong song)
{
    QJsonObject body {
        { QStringLiteral("songId"), song.songId },
        { QStringLiteral("time"), seconds },
    };
    if (!anonymousId.isEmpty()) {
        body.insert(QStringLiteral("anonymousId"), anonymousId);
    }
    QString path = QStringLiteral("/v1/music/play_time");
    co_await m_client.post(std::move(path), {}, body);
}

QCoro::Task<TunoraSong> TunoraApi::songDetail(qint64 songId)
{
    QString path = QStringLiteral("/v1/music/detail");
    const QJsonValue data = co_await m_client.get(std::move(path), idQuery("songId", songId));
    co_return TunoraSong::fromJson(json::asMap(data));
}

// The co_await has to sit inside the try, because the exception surfaces when the task is awaited,
// not when get() hands it back. Nothing of this object is touched after the wait, so it may be
// gone by then.
QCoro::Task<std::optional<QJsonValue>> TunoraApi::orNull(QString path, TunoraQuery query)
{
    try {
        co_return co_await m_client.get(std::move(path), std::move(query));
    } catch (const ApiException&) {
    }
    co_return std::nullopt;
}

// kind becomes a path segment: "new" gives /v1/homepage/top/new/song. The client does not escape
// paths, so it must be a plain word.
QCoro::Task<std::optional<QJsonValue>> TunoraApi::topSongs(QString kind)
{
    TunoraQuery query = firstPage({}, 30);
    query.append({ QStringLiteral("userId"), QStringLiteral("0") });
    return orNull(QStringLiteral("/v1/homepage/top/") + kind + QStringLiteral("/song"), query);
}

// The keyword is passed raw, since the client percent-encodes query values; encoding it here as
// well would do it twice.
QCoro::Task<std::optional<QJsonValue>> TunoraApi::search(QString kind, QString keyword)
{
    return orNull(QStringLiteral("/v1/search/") + kind,
        firstPage({ { QStringLiteral("keyword"), keyword } }, 30));
}

QCoro::Task<std::optional<QList<TunoraBanner>>> TunoraApi::homeBanners()
{
    QString path = QStringLiteral("/v1/music/banner");
    const auto data = co_await orNull(std::move(path), {});
    // Tests for a failed request alone: a successful reply without data arrives as a JSON null,
    // which is still a value and goes on to the converter.
    if (!data) {
        co_return std::nullopt;
    }
    co_return bannersFromList(*data);
}

QCoro::Task<std::optional<TunoraDaily>> TunoraApi::homeDaily()
{
    // A closed music window takes the client and these operations with it; the failure that
    // brings is answered as none, so the next request must not be asked of them.
    const QPointer<TunoraClient> client(&m_client);
    QString path = QStringLiteral("/v1/homepage/daily/songs");
    std::optional<QJsonValue> data = co_await orNull(std::move(path), {});
    QList<TunoraSong> songs = data ? songsFromList(*data) : QList<TunoraSong>();
    // A failed daily request and an empty daily list look the same here, and both fall through to
    // the top lists. The flag is false for daily songs and true for top-list songs.
    if (!songs.isEmpty()) {
        co_return TunoraDaily { false, std::move(songs) };
    }
    if (!client) {
        co_return std::nullopt;
    }
    QString kind = QStringLiteral("new");
    data = co_await topSongs(std::move(kind));
    songs = data ? songsFromList(*data) : QList<TunoraSong>();
    // Checked again because the "absolute" request may follow. After that one nothing more is
    // sent, so no third check is needed.
    if (!client) {
        co_return std::nullopt;
    }
    if (songs.isEmpty()) {
        QString kind = QStringLiteral("absolute");
        data = co_await topSongs(std::move(kind));
        songs = data ? songsFromList(*data) : QList<TunoraSong>();
    }
    // data holds the latest reply, which decides. If "new" fails and "absolute" brings 30 songs,
    // those 30 are returned; if "new" is empty and "absolute" fails, the answer is none; if both
    // are empty, it is an empty list flagged true.
    if (!data) {
        co_return std::nullopt;
    }
    co_return TunoraDaily { true, std::move(songs) };
}

QCoro::Task<std::optional<QList<TunoraSong>>> TunoraApi::homeHot()
{
    QString path = QStringLiteral("/v1/homepage/hot/songs");
    const auto data = co_await orNull(std::move(path), {});
    if (!data) {
        co_return std::nullopt;
    }
    co_return songsFromList(*data);
}

QCoro::Task<std::optional<QList<TunoraSongSheet>>> TunoraApi::homeSheets()
{
    QString path = QStringLiteral("/v1/homepage/recommend/songSheet");
    const auto data = co_await orNull(std::move(path), {});
    if (!data) {
        co_return std::nullopt;
    }
    co_return songSheetsFromList(*data);
}

QCoro::Task<std::optional<QList<TunoraSinger>>> TunoraApi::homeSingers()
{
    QString path = QStringLiteral("/v1/homepage/recommend/singer");
    const auto data = co_await orNull(std::move(path), {});
    if (!data) {
        co_return std::nullopt;
    }
    co_return singersFromList(*data);
}

QCoro::Task<TunoraSearchResult> TunoraApi::searchSongs(QString keyword)
{
    QString kind = QStringLiteral("music");
    const auto data = co_await search(std::move(kind), std::move(keyword));
    // A failed search is handed on as a JSON null, so the caller cannot tell it from a search
    // without hits. The singer and sheet searches do the same.
    co_return TunoraSearchResult::fromMusic(data.value_or(QJsonValue()));
}

QCoro::Task<TunoraSearchResult> TunoraApi::searchSingers(QString keyword)
{
    QString kind = QStringLiteral("singer");
    const auto data = co_await search(std::move(kind), std::move(keyword));
    co_return TunoraSearchResult::fromSinger(data.value_or(QJsonValue()));
}

QCoro::Task<TunoraSearchResult> TunoraApi::searchSheets(QString keyword)
{
    QString kind = QStringLiteral("song-sheet");
    const auto data = co_await search(std::move(kind), std::move(keyword));
    co_return TunoraSearchResult::fromSheet(data.value_or(QJsonValue()));
}

QCoro::Task<QStringList> TunoraApi::suggest(QString keyword)
{
    QString path = QStringLiteral("/v1/search/associate");
    TunoraQuery query { { QStringLiteral("keyword"), keyword } };
    // Goes to the client directly, not through orNull as the searches do, so a failure throws and
    // the caller has to handle it.
    const QJsonValue data = co_await m_client.get(std::move(path), std::move(query));
    QStringList out;
    for (const QJsonValue& item : json::asList(data)) {
        out.append(json::asText(item));
    }
    co_return out;
}

QCoro::Task<TunoraSongSheet> TunoraApi::sheetDetail(qint64 songSheetId)
{
    QString path = QStringLiteral("/v1/song-sheet/detail");
    const QJsonValue data
        = co_await m_client.get(std::move(path), idQuery("songSheetId", songSheetId));
    co_return TunoraSongSheet::fromJson(json::asMap(data));
}

QCoro::Task<QList<TunoraSong>> TunoraApi::sheetSongs(qint64 songSheetId)
{
    QString path = QStringLiteral("/v1/song-sheet/songList");
    // Asks for up to 50 songs, where singerSongs asks for 30 and singerAlbums sends no paging.
    const QJsonValue data = co_await m_client.get(
        std::move(path), firstPage(idQuery("songSheetId", songSheetId), 50));
    co_return songsFromList(data);
}

QCoro::Task<TunoraSinger> TunoraApi::singerDetail(qint64 singerId)
{
    QString path = QStringLiteral("/v1/singer/detail");
    const QJsonValue data = co_await m_client.get(std::move(path), idQuery("singerId", singerId));
    co_return TunoraSinger::fromJson(json::asMap(data));
}

QCoro::Task<QList<TunoraSong>> TunoraApi::singerSongs(qint64 singerId)
{
    QString path = QStringLiteral("/v1/singer/song/list");
    const QJsonValue data
        = co_await m_client.get(std::move(path), firstPage(idQuery("singerId", singerId), 30));
    co_return songsFromList(data);
}

QCoro::Task<QList<TunoraAlbum>> TunoraApi::singerAlbums(qint64 singerId)
{
    QString path = QStringLiteral("/v1/singer/album/list");
    const QJsonValue data = co_await m_client.get(std::move(path), idQuery("singerId", singerId));
    co_return albumsFromList(data);
}

QCoro::Task<TunoraAlbum> TunoraApi::albumDetail(qint64 albumId)
{
    // The capital A matters: the client sends the path as written, and URL paths are
    // case-sensitive.
    QString path = QStringLiteral("/v1/Album/detail");
    const QJsonValue data = co_await m_client.get(std::move(path), idQuery("albumId", albumId));
    co_return TunoraAlbum::fromJson(json::asMap(data));
}

} // namespace vt
