/*
 * Signs in anonymously, fetches music data, caches page records and resolves lyrics, working
 * through the api, client and store it is given. Calls passed to guarded get a session from
 * doEnsureSession first, while suggestions, searches and songDetailUnguarded go straight to the
 * api. cachedDetail puts a page together from the cache, detailPiece fetches one piece of it, and
 * saveDetail spreads an answer over the save methods, which use the same keys as the cached
 * readers. quickLyric and timelineLyric share m_lyrics, where remember decides which lyric may
 * replace another.
 */
#include "data/repo/tunora_repository.h"

#include "core/util/json.h"
#include "core/util/plain_task.h"
#include "data/tunora/tunora_api.h"
#include "data/tunora/tunora_client.h"
#include "data/tunora/tunora_store.h"

#include <QJsonDocument>

namespace vt {

namespace {

// A failed exchange (no answer, a time-out, a busy server) may go better later; a refusal by
// the service will not.
bool worthAskingAgain(const ApiException& e)
{
    switch (e.kind()) {
    case ApiException::Kind::networkUnavailable:
    case ApiException::Kind::server:
    case ApiException::Kind::unknown:
        return true;
    default:
        return false;
    }
}

// A cached record, or none when it is not an object or holds an empty record.
template <typename T>
std::optional<T> decodeRecord(
    const QJsonValue& value, qint64 (*idOf)(const T&), QString (*nameOf)(const T&))
{
    // A key with no entry and an entry of another JSON type both end here if the value read is not
    // an object.
    if (!value.isObject()) {
        return std::nullopt;
    }
    T record = T::fromJson(value.toObject());
    // Both must be missing for the record to count as empty: id 0 with a name is kept, and so is
    // id 7 without one. The save methods skip records by the same test.
    if (idOf(record) == 0 && nameOf(record).isEmpty()) {
        return std::nullopt;
    }
    return record;
}

} // namespace

// The three services are kept as references, so they must outlive the repository.
TunoraRepository::TunoraRepository(
    TunoraApi& api, TunoraClient& client, TunoraStore& store, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_client(client)
    , m_store(store)
{
}

TunoraRepository::~TunoraRepository() = default;

bool TunoraRepository::isConfigured() const
{
    return m_client.isConfigured();
}

QCoro::Task<> TunoraRepository::ensureSession(bool force)
{
    return plainTask(doEnsureSession(force));
}

OwnedTask<> TunoraRepository::doEnsureSession(bool force)
{
    // A stored session is taken as it is, without asking the service whether it still holds. A
    // refusal shows up only in the call itself, and underSession then comes back here with force
    // set.
    if (!force && m_store.hasSession()) {
        co_return;
    }
    const QString id = m_store.anonymousId();
    // The same anonymous id fills both arguments of the login.
    const QString token = co_await m_api.anonymousLogin(id, id);
    // Thrown before saveSession, so an empty token never overwrites the session already stored.
    if (token.isEmpty()) {
        throw UnknownApiException(QStringLiteral("Tunora登录失败"));
    }
    // The member id may be 0 when the token cannot be read; the session is saved all the same,
    // since only an empty token counts as a failed login.
    co_await m_store.saveSession(memberIdOfToken(token), token);
}

// Reads the token as dot-separated parts with base64url JSON in the second. The signature is not
// checked, so the id says only what the token claims. Each step that fails gives 0 instead of
// throwing, which lets doEnsureSession go on.
qint64 TunoraRepository::memberIdOfToken(const QString& token)
{
    const QStringList parts = token.split(u'.');
    // "a.b.c" gives three parts and the payload is "b"; a token without a dot gives one part and
    // has no payload.
    if (parts.size() < 2) {
        return 0;
    }
    QByteArray payload = parts.at(1).toLatin1();
    // Tokens usually leave out the base64 padding, so it is put back up to a multiple of four: a
    // payload of 22 characters gets two '=' and becomes 24.
    while (payload.size() % 4 != 0) {
        payload.append('=');
    }
    // Without the abort flag Qt skips characters outside the alphabet and would hand on bytes
    // decoded from a damaged payload.
    const auto decoded = QByteArray::fromBase64Encoding(
        payload, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        log::line(
            QStringLiteral("[Tunora] token 解析失败：") + QStringLiteral("载荷不是 base64url"));
        return 0;
    }
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(*decoded, &error);
    if (error.error != QJsonParseError::NoError) {
        log::line(QStringLiteral("[Tunora] token 解析失败：") + error.errorString());
        return 0;
    }
    if (!doc.isObject()) {
        return 0;
    }
    // The id is turned into text first and then parsed as a decimal; a missing or unreadable one
    // ends as 0.
    return tunoraDecimal(json::asText(doc.object().value(u"id"))).value_or(0);
}

QCoro::Task<TunoraSong> TunoraRepository::songDetail(qint64 songId)
{
    return guarded<TunoraSong>([this, songId] { return m_api.songDetail(songId); });
}

QCoro::Task<> TunoraRepository::reportPlay(TunoraSong song)
{
    // Read before the task is made, so the lambda carries its own copy of the id and of the song.
    const QString id = m_store.anonymousId();
    // Made before the wait: GCC 12 mishandles temporaries inside a co_await expression.
    QCoro::Task<> report = guarded<void>([this, song, id] { return m_api.reportPlay(song, id); });
    // The task keeps a failure until it is awaited, so the await has to stand inside the try. Only
    // ApiException is caught here; guarded already turns a repository that went into one.
    try {
        co_await std::move(report);
    } catch (const ApiException& e) {
        log::line(QStringLiteral("[Tunora] 播放上报失败：") + e.message());
    }
}

QCoro::Task<> TunoraRepository::reportPlayTime(TunoraSong song, qint64 seconds)
{
    // Nothing was played, so neither a login nor a request is made for zero or negative seconds.
    if (seconds <= 0) {
        co_return;
    }
    const QString id = m_store.anonymousId();
    QCoro::Task<> report = guarded<void>(
        [this, song, id, seconds] { return m_api.reportPlayTime(id, seconds, song); });
    try {
        co_await std::move(report);
    } catch (const ApiException& e) {
        log::line(QStringLiteral("[Tunora] 播放时长上报失败：") + e.message());
    }
}

// Skips guarded, so no login comes first and a refused session is not retried.
QCoro::Task<TunoraSong> TunoraRepository::songDetailUnguarded(qint64 songId)
{
    return m_api.songDetail(songId);
}

// ---- detail pages ----

QCoro::Task<TunoraDetail> TunoraRepository::detailPiece(
    TunoraDetailPiece piece, qint64 id, TunoraDetail known)
{
    // The lambdas hold this pointer and the id by value instead of the repository. Each case makes
    // its task as a named local before awaiting it, for the same reason as in reportPlay, and
    // fills one field of the answer.
    TunoraApi* api = &m_api;
    TunoraDetail answer;
    switch (piece) {
    case TunoraDetailPiece::sheet: {
        QCoro::Task<TunoraSongSheet> task
            = guarded<TunoraSongSheet>([api, id] { return api->sheetDetail(id); });
        answer.sheet = co_await std::move(task);
        break;
    }
    case TunoraDetailPiece::sheetSongs: {
        QCoro::Task<QList<TunoraSong>> task
            = guarded<QList<TunoraSong>>([api, id] { return api->sheetSongs(id); });
        const QList<TunoraSong> songs = co_await std::move(task);
        // The songs go into a copy of the sheet the page already holds, so saveDetail can write
        // sheet and songs as one record. With no sheet known yet, they come back on their own.
        if (known.sheet) {
            answer.sheet = known.sheet->copyWith(songs);
        } else {
            answer.songs = songs;
        }
        break;
    }
    case TunoraDetailPiece::singer: {
        QCoro::Task<TunoraSinger> task
            = guarded<TunoraSinger>([api, id] { return api->singerDetail(id); });
        answer.singer = co_await std::move(task);
        break;
    }
    case TunoraDetailPiece::singerSongs: {
        QCoro::Task<QList<TunoraSong>> task
            = guarded<QList<TunoraSong>>([api, id] { return api->singerSongs(id); });
        answer.songs = co_await std::move(task);
        break;
    }
    case TunoraDetailPiece::singerAlbums: {
        QCoro::Task<QList<TunoraAlbum>> task
            = guarded<QList<TunoraAlbum>>([api, id] { return api->singerAlbums(id); });
        answer.albums = co_await std::move(task);
        break;
    }
    case TunoraDetailPiece::album: {
        QCoro::Task<TunoraAlbum> task
            = guarded<TunoraAlbum>([api, id] { return api->albumDetail(id); });
        answer.album = co_await std::move(task);
        break;
    }
    }
    co_return answer;
}

std::optional<TunoraDetail> TunoraRepository::cachedDetail(TunoraDetailKind kind, qint64 id) const
{
    TunoraDetail detail;
    // A sheet or an album is one cache entry, while a singer's page is put together from three,
    // any of which may be missing.
    switch (kind) {
    case TunoraDetailKind::sheet:
        detail.sheet = cachedSheet(id);
        break;
    case TunoraDetailKind::singer:
        // The songs and albums fields are set even when the cached lists are empty, so the check
        // below asks isEmpty instead of whether a field is set.
        detail.singer = cachedSinger(id);
        detail.songs = cachedSingerSongs(id);
        detail.albums = cachedSingerAlbums(id);
        break;
    case TunoraDetailKind::album:
        detail.album = cachedAlbum(id);
        break;
    }
    if (detail.isEmpty()) {
        return std::nullopt;
    }
    return detail;
}

// Takes the answer by value, because the writes are awaited one after another and the records must
// live until the last one is done. Fields that are not set leave their cache entries as they were.
QCoro::Task<> TunoraRepository::saveDetail(qint64 id, TunoraDetail answer)
{
    // A sheet and an album are kept under their own ids, a singer's pieces under the page's.
    if (answer.sheet) {
        co_await saveSheet(*answer.sheet);
    }
    if (answer.album) {
        co_await saveAlbum(*answer.album);
    }
    if (answer.singer) {
        co_await saveSinger(id, *answer.singer);
    }
    if (answer.songs && !answer.sheet) {
        co_await saveSingerSongs(id, *answer.songs);
    }
    if (answer.albums) {
        co_await saveSingerAlbums(id, *answer.albums);
    }
}

// ---- search ----

QCoro::Task<QStringList> TunoraRepository::suggest(QString text)
{
    return m_api.suggest(text);
}

QCoro::Task<TunoraSearchResult> TunoraRepository::search(TunoraSearchTab kind, QString keyword)
{
    switch (kind) {
    case TunoraSearchTab::singer:
        return m_api.searchSingers(keyword);
    case TunoraSearchTab::sheet:
        return m_api.searchSheets(keyword);
    case TunoraSearchTab::song:
        // Leaves the switch for the song search below, which also gives the function a return on
        // every path.
        break;
    }
    return m_api.searchSongs(keyword);
}

QStringList TunoraRepository::searchHistory() const
{
    return m_store.searchHistory();
}

void TunoraRepository::addSearchHistory(const QString& keyword)
{
    m_store.addSearchHistory(keyword);
}

void TunoraRepository::removeSearchHistory(const QString& keyword)
{
    m_store.removeSearchHistory(keyword);
}

void TunoraRepository::clearSearchHistory()
{
    m_store.clearSearchHistory();
}

// ---- lyrics ----

QCoro::Task<TunoraRepository::Resolved> TunoraRepository::resolveLyric(QString field)
{
    // The field holds either the lyric itself or an address to fetch it from; parse tells which.
    const TunoraLyricSource source = TunoraLyricSource::parse(field);
    // An empty field is a final answer, not a failure: askAgain stays false, so the callers do not
    // try again because of it.
    if (source.value.isEmpty()) {
        co_return Resolved {};
    }
    if (!source.isUrl) {
        co_return Resolved { lyricOf(source.value), false };
    }
    QString text;
    // The failure is carried out of the handler in a flag, and the result is built after it.
    bool failed = false;
    try {
        text = co_await m_client.getPlainText(source.value);
    } catch (const ApiException& e) {
        log::line(QStringLiteral("[Tunora] 歌词下载失败：") + e.toString());
        failed = true;
    }
    if (failed) {
        co_return Resolved { {}, true };
    }
    co_return Resolved { lyricOf(text), false };
}

// Keeps the better lyric per song. A timed lyric gives way only to another timed one, and a filled
// one is not replaced by an empty one. An empty lyric is stored only when the song has no entry
// yet, and quickLyric then finds it and does not resolve the field again.
void TunoraRepository::remember(qint64 songId, const TunoraLyric& lyric)
{
    const auto stored = m_lyrics.constFind(songId);
    if (stored != m_lyrics.constEnd() && stored->isTimed() && !lyric.isTimed()) {
        return; // a timed lyric is never replaced by an untimed one
    }
    if (!lyric.isEmpty() || stored == m_lyrics.constEnd()) {
        m_lyrics.insert(songId, lyric);
    }
}

QCoro::Task<TunoraLyric> TunoraRepository::quickLyric(TunoraSong song)
{
    return plainTask(doQuickLyric(std::move(song)), TunoraLyric {});
}

OwnedTask<TunoraLyric> TunoraRepository::doQuickLyric(TunoraSong song)
{
    // Any remembered lyric will do here, timed or not, even an empty one. timelineLyric stores
    // into the same table, so its timed lyric is found here too.
    if (const auto known = m_lyrics.constFind(song.songId); known != m_lyrics.constEnd()) {
        co_return *known;
    }
    const Resolved resolved = co_await resolveLyric(song.lyric);
    // A failed download is not remembered, so the next look asks again.
    if (!resolved.askAgain) {
        remember(song.songId, resolved.lyric);
    }
    co_return resolved.lyric;
}

QCoro::Task<TunoraLyric> TunoraRepository::timelineLyric(TunoraSong song)
{
    return plainTask(doTimelineLyric(std::move(song)), TunoraLyric {});
}

OwnedTask<TunoraLyric> TunoraRepository::doTimelineLyric(TunoraSong song)
{
    const qint64 id = song.songId;
    // An untimed entry, such as one left by quickLyric, does not count and lets the service be
    // asked.
    if (const auto known = m_lyrics.constFind(id);
        known != m_lyrics.constEnd() && known->isTimed()) {
        co_return *known;
    }
    // The id is entered before the first wait, so a second call during the exchange also gets the
    // empty lyric instead of sending another request. Once the answer is timed, the check above
    // serves later calls.
    if (m_lyricAttempts.contains(id)) {
        co_return TunoraLyric {};
    }
    m_lyricAttempts.insert(id);
    QString field;
    bool askAgain = false;
    // Uses underSession rather than guarded, because this body is itself an owned task.
    OwnedTask<QString> ask = underSession<QString>([this, id] { return m_api.lyricUrl(id); });
    try {
        field = co_await std::move(ask);
    } catch (const ApiException& e) {
        // A refusal leaves askAgain false, so the attempt stays on record and the song is not
        // asked for again by this repository.
        askAgain = worthAskingAgain(e);
    }
    TunoraLyric lyric;
    // An empty field skips the download and keeps the askAgain value set above; otherwise the
    // download's own outcome replaces it.
    if (!field.isEmpty()) {
        const Resolved resolved = co_await resolveLyric(field);
        askAgain = resolved.askAgain;
        lyric = resolved.lyric;
    }
    // Taking the id out again is what allows the next call to repeat the request.
    if (askAgain) {
        m_lyricAttempts.remove(id);
    }
    // Plain text from the service is not handed out or remembered here, so m_lyrics keeps what
    // quickLyric found.
    if (!lyric.isTimed()) {
        co_return TunoraLyric {};
    }
    remember(id, lyric);
    co_return lyric;
}

// ---- cache ----

QString TunoraRepository::homeCacheKey()
{
    return QStringLiteral("home");
}

// Id 42 gives "sheet.42". The prefixes keep a sheet, a singer and an album with the same id apart.
QString TunoraRepository::sheetCacheKey(qint64 id)
{
    return QStringLiteral("sheet.") + QString::number(id);
}

QString TunoraRepository::singerCacheKey(qint64 id)
{
    return QStringLiteral("singer.") + QString::number(id);
}

// Built on the singer's key: id 42 gives "singer.42.songs" beside "singer.42", so the list and the
// record are separate entries and can be written apart.
QString TunoraRepository::singerSongsCacheKey(qint64 id)
{
    return singerCacheKey(id) + QStringLiteral(".songs");
}

QString TunoraRepository::singerAlbumsCacheKey(qint64 id)
{
    return singerCacheKey(id) + QStringLiteral(".albums");
}

QString TunoraRepository::albumCacheKey(qint64 id)
{
    return QStringLiteral("album.") + QString::number(id);
}

std::optional<TunoraHome> TunoraRepository::cachedHome() const
{
    const QJsonValue value = m_store.cacheRead(homeCacheKey());
    if (!value.isObject()) {
        return std::nullopt;
    }
    TunoraHome home = TunoraHome::fromJson(value.toObject());
    if (home.isEmpty()) {
        return std::nullopt;
    }
    return home;
}

// Written without a test for an empty home; cachedHome makes that test when it reads.
QCoro::Task<> TunoraRepository::saveHome(TunoraHome home)
{
    return m_store.cacheWrite(homeCacheKey(), home.toJson());
}

std::optional<TunoraSongSheet> TunoraRepository::cachedSheet(qint64 id) const
{
    // T is named because a lambda cannot be used to deduce it; with T fixed, the lambdas convert
    // to the function pointers decodeRecord takes.
    return decodeRecord<TunoraSongSheet>(
        m_store.cacheRead(sheetCacheKey(id)),
        [](const TunoraSongSheet& s) { return s.songSheetId; },
        [](const TunoraSongSheet& s) { return s.songSheetName; });
}

QCoro::Task<> TunoraRepository::saveSheet(TunoraSongSheet sheet)
{
    // Leaving here keeps the entry already cached, so an empty answer does not wipe a good record.
    if (sheet.songSheetId == 0 && sheet.songSheetName.isEmpty()) {
        co_return;
    }
    co_await m_store.cacheWrite(sheetCacheKey(sheet.songSheetId), sheet.toJson());
}

std::optional<TunoraSinger> TunoraRepository::cachedSinger(qint64 id) const
{
    return decodeRecord<TunoraSinger>(
        m_store.cacheRead(singerCacheKey(id)), [](const TunoraSinger& s) { return s.singerId; },
        [](const TunoraSinger& s) { return s.singerName; });
}

// Stored under the id of the page and not under singer.singerId, so that cachedDetail finds it
// with the id it is asked for, even if the two differ.
QCoro::Task<> TunoraRepository::saveSinger(qint64 id, TunoraSinger singer)
{
    if (singer.singerId == 0 && singer.singerName.isEmpty()) {
        co_return;
    }
    co_await m_store.cacheWrite(singerCacheKey(id), singer.toJson());
}

// A singer never cached and one without readable songs look alike to the caller: both may come
// back as an empty list.
QList<TunoraSong> TunoraRepository::cachedSingerSongs(qint64 id) const
{
    return songsFromList(m_store.cacheRead(singerSongsCacheKey(id)));
}

QCoro::Task<> TunoraRepository::saveSingerSongs(qint64 id, QList<TunoraSong> songs)
{
    // An empty answer leaves the older list in the cache. A singer whose songs have all gone
    // therefore keeps showing the last cached ones.
    if (songs.isEmpty()) {
        co_return;
    }
    co_await m_store.cacheWrite(singerSongsCacheKey(id), songsToJson(songs));
}

QList<TunoraAlbum> TunoraRepository::cachedSingerAlbums(qint64 id) const
{
    return albumsFromList(m_store.cacheRead(singerAlbumsCacheKey(id)));
}

QCoro::Task<> TunoraRepository::saveSingerAlbums(qint64 id, QList<TunoraAlbum> albums)
{
    if (albums.isEmpty()) {
        co_return;
    }
    co_await m_store.cacheWrite(singerAlbumsCacheKey(id), albumsToJson(albums));
}

std::optional<TunoraAlbum> TunoraRepository::cachedAlbum(qint64 id) const
{
    return decodeRecord<TunoraAlbum>(
        m_store.cacheRead(albumCacheKey(id)), [](const TunoraAlbum& a) { return a.albumId; },
        [](const TunoraAlbum& a) { return a.albumName; });
}

// Stored under the album's own id, like a sheet, so no page id is passed in.
QCoro::Task<> TunoraRepository::saveAlbum(TunoraAlbum album)
{
    if (album.albumId == 0 && album.albumName.isEmpty()) {
        co_return;
    }
    co_await m_store.cacheWrite(albumCacheKey(album.albumId), album.toJson());
}

} // namespace vt
