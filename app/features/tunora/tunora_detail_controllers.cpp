/*
 * Runs three detail pages, sheet, singer and album, over a shared base that holds the services,
 * the id and the common actions. Each constructor takes cached data and spawns load; reload goes
 * through the page's refresh, which resets the stage before it awaits load. A load asks the
 * service, merges the answer into m_state, emits changed and then saves what arrived. The
 * repository comes from repositoryOrNull, and a constructor or refresh that gets none marks the
 * page failed. After waiting for the service, a page checks that it still exists before it touches
 * its members.
 */
#include "features/tunora/tunora_detail_controllers.h"

#include "core/i18n/app_i18n.h"
#include "core/router/router.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/tunora/tunora_api.h"
#include "domain/tunora/tunora_repository.h"
#include "features/tunora/tunora_player_view.h"
#include "features/tunora/tunora_song_maps.h"

#include <QPointer>

namespace vt {

namespace {

const QString kDetailTag = QStringLiteral("[Tunora]");

QString errorText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

TunoraDetailController::TunoraDetailController(Services services, qint64 id, QObject* parent)
    : QObject(parent)
    , m_s(std::move(services))
    , m_id(id)
{
    connect(&m_s.i18n, &AppI18n::changed, this, &TunoraDetailController::changed);
}

TunoraRepository* TunoraDetailController::repositoryOrNull()
{
    // The repository is fetched through a call that can throw. The exception ends here as a log
    // line and a null, so every caller has to test the result before using it.
    try {
        return &m_s.repository();
    } catch (const std::exception& e) {
        log::line(QStringLiteral("[Tunora] 仓库起不来：") + errorText(e));
        return nullptr;
    }
}

QString TunoraDetailController::t(const QString& key, const QVariantMap& params) const
{
    return m_s.i18n.t(key, params);
}

QVariantList TunoraDetailController::songs() const
{
    return tunoraSongMaps(songList());
}

void TunoraDetailController::reload()
{
    // refresh is the one of the page's own class, so one reload serves all three.
    spawn(this, refresh(), kDetailTag);
}

void TunoraDetailController::playAll()
{
    const QList<TunoraSong> list = songList();
    if (list.isEmpty()) {
        return;
    }
    m_s.player.playSongs(tunoraSongMaps(list), 0, title());
}

void TunoraDetailController::openSinger(double id)
{
    // The id comes as a double; rounding makes it an integer again, exact for ids up to 2^53.
    m_s.router.push(QStringLiteral("/tunora/singer?id=%1").arg(qRound64(id)));
}

void TunoraDetailController::openAlbum(double id)
{
    m_s.router.push(QStringLiteral("/tunora/album?id=%1").arg(qRound64(id)));
}

void TunoraDetailController::back()
{
    m_s.router.pop();
}

// Song sheet ----------------------------------------------------------------------------------

TunoraSheetController::TunoraSheetController(Services services, qint64 id, QObject* parent)
    : TunoraDetailController(std::move(services), id, parent)
{
    TunoraRepository* repo = repositoryOrNull();
    if (!repo) {
        // No load is started without a repository; a later reload tries to get it again.
        m_state.failed = true;
        return;
    }
    m_state.value = repo->cachedSheet(id);
    // Set before load is spawned, since a QCoro task runs at once up to its first wait.
    m_state.stage = 1;
    spawn(this, load(), kDetailTag);
}

QCoro::Task<> TunoraSheetController::refresh()
{
    if (!repositoryOrNull()) {
        // The whole state is reset, so a record shown until now goes as well; the usual path below
        // keeps it during the reload.
        m_state = {};
        m_state.failed = true;
        Q_EMIT changed();
        co_return;
    }
    m_state.stage = 1;
    m_state.failed = false;
    Q_EMIT changed();
    co_await load();
}

QCoro::Task<> TunoraSheetController::load()
{
    QPointer<TunoraSheetController> self(this);
    TunoraRepository* repo = repositoryOrNull();
    if (!repo) {
        co_return;
    }
    const qint64 id = m_id;
    std::optional<TunoraSongSheet> sheet;
    try {
        TunoraApi* api = &repo->api();
        // The lambda holds api and id by value and not the page, which may be destroyed while the
        // request runs.
        QCoro::Task<TunoraSongSheet> task
            = repo->guarded<TunoraSongSheet>([api, id] { return api->sheetDetail(id); });
        sheet = co_await std::move(task);
    } catch (const std::exception& e) {
        log::line(QStringLiteral("[Tunora] 歌单 %1 拉取失败：").arg(id) + errorText(e));
    }
    if (!self) {
        co_return;
    }
    emitSheet(sheet);
    // Three cases end here: the request failed, the songs came along, or the sheet says it has
    // none. A songCount of 30 with an empty list goes on to ask for the songs.
    if (!sheet || !sheet->songList.isEmpty() || sheet->songCount <= 0) {
        co_return;
    }
    // The service sent the sheet without its songs: the first page of them separately.
    try {
        TunoraApi* api = &repo->api();
        QCoro::Task<QList<TunoraSong>> task
            = repo->guarded<QList<TunoraSong>>([api, id] { return api->sheetSongs(id); });
        const QList<TunoraSong> songs = co_await std::move(task);
        if (!self) {
            co_return;
        }
        // This second call stores and saves the same sheet with its songs filled in. If the songs
        // fail, the sheet from the first call stays on show without them and failed stays false.
        emitSheet(sheet->copyWith(songs));
    } catch (const std::exception& e) {
        log::line(QStringLiteral("[Tunora] 歌单 %1 补歌曲失败：").arg(id) + errorText(e));
    }
}

void TunoraSheetController::emitSheet(std::optional<TunoraSongSheet> sheet)
{
    // An empty argument means the request failed: the value kept from the cache or an earlier load
    // stays, and failed is set only when there is none.
    if (sheet) {
        m_state.value = sheet;
    }
    m_state.stage = 0;
    m_state.failed = !m_state.value;
    Q_EMIT changed();
    if (sheet) {
        if (TunoraRepository* repo = repositoryOrNull()) {
            spawn(repo, repo->saveSheet(*sheet), kDetailTag);
        }
    }
}

QString TunoraSheetController::cover() const
{
    return m_state.value ? m_state.value->songSheetCoverImage : QString();
}

QString TunoraSheetController::title() const
{
    return m_state.value ? m_state.value->songSheetName : QString();
}

QString TunoraSheetController::subtitle() const
{
    return m_state.value ? m_state.value->singerName : QString();
}

QString TunoraSheetController::meta() const
{
    if (!m_state.value) {
        return {};
    }
    QStringList parts;
    // Zero counts are left out, so 0 songs and 50 plays give "50" with no separator.
    if (m_state.value->songCount > 0) {
        parts << t(QStringLiteral("tunora.songCount"),
            { { QStringLiteral("count"), QString::number(m_state.value->songCount) } });
    }
    if (m_state.value->playCount > 0) {
        parts << QString::number(m_state.value->playCount);
    }
    return parts.join(QStringLiteral(" · "));
}

QList<TunoraSong> TunoraSheetController::songList() const
{
    return m_state.value ? m_state.value->songList : QList<TunoraSong>();
}

// Singer --------------------------------------------------------------------------------------

TunoraSingerController::TunoraSingerController(Services services, qint64 id, QObject* parent)
    : TunoraDetailController(std::move(services), id, parent)
{
    TunoraRepository* repo = repositoryOrNull();
    if (!repo) {
        m_state.failed = true;
        return;
    }
    TunoraSingerView view { repo->cachedSinger(id), repo->cachedSingerSongs(id),
        repo->cachedSingerAlbums(id) };
    // Three empty cache results leave the value unset, so the page does not take an empty view for
    // content.
    if (!view.isEmpty()) {
        m_state.value = view;
    }
    m_state.stage = 3;
    spawn(this, load(), kDetailTag);
}

QCoro::Task<> TunoraSingerController::refresh()
{
    if (!repositoryOrNull()) {
        m_state = {};
        m_state.failed = true;
        Q_EMIT changed();
        co_return;
    }
    m_state.stage = 3;
    m_state.failed = false;
    Q_EMIT changed();
    co_await load();
}

QCoro::Task<> TunoraSingerController::load()
{
    TunoraRepository* repo = repositoryOrNull();
    if (!repo) {
        co_return;
    }
    // All three requests are started before the first wait, so they run side by side and the order
    // of the waits does not matter. piece catches standard exceptions itself, so one failed
    // request does not keep the others from being awaited.
    QCoro::Task<> profile = piece(repo, Piece::profile);
    QCoro::Task<> songs = piece(repo, Piece::songs);
    QCoro::Task<> albums = piece(repo, Piece::albums);
    co_await std::move(profile);
    co_await std::move(songs);
    co_await std::move(albums);
}

QCoro::Task<> TunoraSingerController::piece(TunoraRepository* repository, Piece which)
{
    QPointer<TunoraSingerController> self(this);
    QPointer<TunoraRepository> repo(repository);
    const qint64 id = m_id;
    TunoraApi* api = &repository->api();
    std::optional<TunoraSinger> singer;
    std::optional<QList<TunoraSong>> songs;
    std::optional<QList<TunoraAlbum>> albums;
    QString label;
    try {
        switch (which) {
        case Piece::profile: {
            // Set before the request, so the log line in the catch can name the piece that failed.
            label = QStringLiteral("资料");
            QCoro::Task<TunoraSinger> task
                = repository->guarded<TunoraSinger>([api, id] { return api->singerDetail(id); });
            singer = co_await std::move(task);
            break;
        }
        case Piece::songs: {
            label = QStringLiteral("歌曲");
            QCoro::Task<QList<TunoraSong>> task = repository->guarded<QList<TunoraSong>>(
                [api, id] { return api->singerSongs(id); });
            songs = co_await std::move(task);
            break;
        }
        case Piece::albums: {
            label = QStringLiteral("专辑");
            QCoro::Task<QList<TunoraAlbum>> task = repository->guarded<QList<TunoraAlbum>>(
                [api, id] { return api->singerAlbums(id); });
            albums = co_await std::move(task);
            break;
        }
        }
    } catch (const std::exception& e) {
        log::line(
            QStringLiteral("[Tunora] 歌手 %1 %2 拉取失败：").arg(id).arg(label) + errorText(e));
    }
    if (!self) {
        co_return;
    }
    // The view is read only now, after the wait, because another piece may have landed meanwhile:
    // if songs arrived while the profile was travelling, a copy taken earlier would overwrite them
    // with the old list.
    TunoraSingerView view = m_state.value.value_or(TunoraSingerView {});
    // An answer that did not come leaves its field as it was, while an empty list that did come
    // replaces the old one.
    if (singer) {
        view.singer = singer;
    }
    if (songs) {
        view.songs = *songs;
    }
    if (albums) {
        view.albums = *albums;
    }
    // Each piece takes one off, 3 to 0. Two failures with an empty cache leave failed false at
    // stage 1; a third makes it true, and any content by then keeps it false.
    m_state.stage = qMax(0, m_state.stage - 1);
    m_state.value = view.isEmpty() ? std::nullopt : std::optional<TunoraSingerView>(view);
    m_state.failed = m_state.stage == 0 && view.isEmpty();
    Q_EMIT changed();
    if (!repo) {
        co_return;
    }
    if (singer) {
        spawn(repo, repo->saveSinger(id, *singer), kDetailTag);
    }
    if (songs) {
        spawn(repo, repo->saveSingerSongs(id, *songs), kDetailTag);
    }
    if (albums) {
        spawn(repo, repo->saveSingerAlbums(id, *albums), kDetailTag);
    }
}

QString TunoraSingerController::cover() const
{
    return m_state.value && m_state.value->singer ? m_state.value->singer->avatar : QString();
}

QString TunoraSingerController::title() const
{
    return m_state.value && m_state.value->singer ? m_state.value->singer->singerName : QString();
}

QString TunoraSingerController::subtitle() const
{
    if (!m_state.value || !m_state.value->singer || m_state.value->singer->fans < 1) {
        return {};
    }
    return t(QStringLiteral("tunora.fans"),
        { { QStringLiteral("count"), QString::number(m_state.value->singer->fans) } });
}

QString TunoraSingerController::background() const
{
    return m_state.value && m_state.value->singer ? m_state.value->singer->bgImg : QString();
}

QList<TunoraSong> TunoraSingerController::songList() const
{
    return m_state.value ? m_state.value->songs : QList<TunoraSong>();
}

QVariantList TunoraSingerController::albums() const
{
    QVariantList list;
    if (m_state.value) {
        for (const TunoraAlbum& album : m_state.value->albums) {
            list << tunoraAlbumMap(album);
        }
    }
    return list;
}

// Album ---------------------------------------------------------------------------------------

TunoraAlbumController::TunoraAlbumController(Services services, qint64 id, QObject* parent)
    : TunoraDetailController(std::move(services), id, parent)
{
    TunoraRepository* repo = repositoryOrNull();
    if (!repo) {
        m_state.failed = true;
        return;
    }
    m_state.value = repo->cachedAlbum(id);
    m_state.stage = 1;
    spawn(this, load(), kDetailTag);
}

QCoro::Task<> TunoraAlbumController::refresh()
{
    if (!repositoryOrNull()) {
        m_state = {};
        m_state.failed = true;
        Q_EMIT changed();
        co_return;
    }
    m_state.stage = 1;
    m_state.failed = false;
    Q_EMIT changed();
    co_await load();
}

QCoro::Task<> TunoraAlbumController::load()
{
    QPointer<TunoraAlbumController> self(this);
    TunoraRepository* repository = repositoryOrNull();
    if (!repository) {
        co_return;
    }
    // Guards the save at the end: the repository can be destroyed during the wait although the
    // page is still there.
    QPointer<TunoraRepository> repo(repository);
    const qint64 id = m_id;
    std::optional<TunoraAlbum> album;
    try {
        TunoraApi* api = &repository->api();
        QCoro::Task<TunoraAlbum> task
            = repository->guarded<TunoraAlbum>([api, id] { return api->albumDetail(id); });
        album = co_await std::move(task);
    } catch (const std::exception& e) {
        log::line(QStringLiteral("[Tunora] 专辑 %1 拉取失败：").arg(id) + errorText(e));
    }
    // The page has gone: nothing shown, nothing cached.
    if (!self) {
        co_return;
    }
    // A failed request keeps the album already shown, so failed becomes true only when neither the
    // cache nor the service gave one.
    if (album) {
        m_state.value = album;
    }
    m_state.stage = 0;
    m_state.failed = !m_state.value;
    Q_EMIT changed();
    if (album && repo) {
        spawn(repo, repo->saveAlbum(*album), kDetailTag);
    }
}

QString TunoraAlbumController::cover() const
{
    return m_state.value ? m_state.value->albumCoverImage : QString();
}

QString TunoraAlbumController::title() const
{
    return m_state.value ? m_state.value->albumName : QString();
}

QString TunoraAlbumController::subtitle() const
{
    return m_state.value ? m_state.value->singerName : QString();
}

QString TunoraAlbumController::meta() const
{
    if (!m_state.value) {
        return {};
    }
    // The songs in hand count before the stated number: a list of 9 with a songCount of 11 shows
    // 9, an empty list shows 11.
    const qint64 count = m_state.value->songList.isEmpty() ? m_state.value->songCount
                                                           : m_state.value->songList.size();
    return t(QStringLiteral("tunora.songCount"),
        { { QStringLiteral("count"), QString::number(count) } });
}

QList<TunoraSong> TunoraAlbumController::songList() const
{
    return m_state.value ? m_state.value->songList : QList<TunoraSong>();
}

qint64 TunoraAlbumController::singerId() const
{
    // 0 stands for no singer while no album is held.
    return m_state.value ? m_state.value->singerId : 0;
}

QString TunoraAlbumController::singerName() const
{
    return m_state.value ? m_state.value->singerName : QString();
}

} // namespace vt
