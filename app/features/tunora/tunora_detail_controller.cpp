/*
 * Fills one detail page from the cache and then from the service, piece by piece. The constructor
 * and refresh set the count of outstanding pieces, and load starts one piece coroutine for each;
 * their answers pass through apply, which merges them into m_state and emits changed. The count
 * must be set before load starts, because apply counts it down and judges failure when it reaches
 * zero. The getters compute their text from m_state at each read, so a merge or a language change
 * needs only that one signal.
 */
#include "features/tunora/tunora_detail_controller.h"

#include "core/i18n/app_i18n.h"
#include "core/router/router.h"
#include "core/util/log.h"
#include "core/util/plain_task.h"
#include "core/util/spawn.h"
#include "data/repo/tunora_repository.h"
#include "features/tunora/tunora_player_view.h"
#include "features/tunora/tunora_song_maps.h"

#include <QPointer>

#include <vector>

namespace vt {

namespace {

const QString kDetailTag = QStringLiteral("[Tunora]");

// The repository's save, bound to it: it outlives the page on purpose.
OwnedTask<> cacheDetail(TunoraRepository* repository, qint64 id, TunoraDetail detail)
{
    // The coroutine holds its own copy of the detail, so the page's record can change or go while
    // the save runs.
    co_await repository->saveDetail(id, std::move(detail));
}

// The log line of a piece that failed; %1 is the page's id.
QString failureLine(TunoraDetailPiece piece)
{
    switch (piece) {
    case TunoraDetailPiece::sheet:
        return QStringLiteral("[Tunora] 歌单 %1 拉取失败：");
    case TunoraDetailPiece::sheetSongs:
        return QStringLiteral("[Tunora] 歌单 %1 补歌曲失败：");
    case TunoraDetailPiece::singer:
        return QStringLiteral("[Tunora] 歌手 %1 资料 拉取失败：");
    case TunoraDetailPiece::singerSongs:
        return QStringLiteral("[Tunora] 歌手 %1 歌曲 拉取失败：");
    case TunoraDetailPiece::singerAlbums:
        return QStringLiteral("[Tunora] 歌手 %1 专辑 拉取失败：");
    case TunoraDetailPiece::album:
        break;
    }
    return QStringLiteral("[Tunora] 专辑 %1 拉取失败：");
}

} // namespace

TunoraDetailController::TunoraDetailController(
    Services services, TunoraDetailKind kind, qint64 id, QObject* parent)
    : QObject(parent)
    , m_s(std::move(services))
    , m_kind(kind)
    , m_id(id)
{
    // subtitle and meta hold translated text, so a language change has to make QML read them
    // again.
    connect(&m_s.i18n, &AppI18n::changed, this, &TunoraDetailController::changed);
    m_state.value = m_s.repository.cachedDetail(kind, id);
    // A singer page starts at 3 and a sheet or album page at 1, with the cached record already
    // readable through the getters.
    m_state.stage = int(tunoraDetailPieces(kind).size());
    spawn(load(), kDetailTag);
}

QString TunoraDetailController::t(const QString& key, const QVariantMap& params) const
{
    return m_s.i18n.t(key, params);
}

OwnedTask<> TunoraDetailController::refresh()
{
    // The record is kept, so the page goes on showing it during the reload; only the count and the
    // failure flag start over.
    m_state.stage = int(tunoraDetailPieces(m_kind).size());
    m_state.failed = false;
    Q_EMIT changed();
    co_await load();
}

void TunoraDetailController::reload()
{
    spawn(refresh(), kDetailTag);
}

OwnedTask<> TunoraDetailController::load()
{
    // Every piece asked at once, then each awaited.
    std::vector<QCoro::Task<>> pieces;
    for (TunoraDetailPiece which : tunoraDetailPieces(m_kind)) {
        pieces.push_back(plainTask(piece(which)));
    }
    for (QCoro::Task<>& task : pieces) {
        co_await std::move(task);
    }
}

OwnedTask<> TunoraDetailController::piece(TunoraDetailPiece which)
{
    // Once the page has gone nothing is shown or cached. The repository is the engine's and
    // may go on its own in a teardown.
    TunoraRepository* repository = &m_s.repository;
    QPointer<TunoraRepository> repo(repository);
    const qint64 id = m_id;
    std::optional<TunoraDetail> answer;
    try {
        QCoro::Task<TunoraDetail> task = repository->detailPiece(which, id, TunoraDetail {});
        answer = co_await std::move(task);
    } catch (const std::exception& e) {
        // The error text is appended after arg, so a "%1" inside it is left alone. A failure is
        // only logged, and the empty answer still goes to apply to settle this piece.
        log::line(failureLine(which).arg(id) + QString::fromUtf8(e.what()));
    }
    apply(answer, true);
    if (answer && repo) {
        spawn(cacheDetail(repo, id, *answer), kDetailTag);
    }
    const std::optional<TunoraDetailPiece> next
        = answer ? tunoraDetailFollowUp(*answer) : std::nullopt;
    if (!next || !repo) {
        co_return;
    }
    // The rest of the answer comes apart from it (a sheet's songs).
    try {
        QCoro::Task<TunoraDetail> task = repository->detailPiece(*next, id, *answer);
        const TunoraDetail rest = co_await std::move(task);
        // This load was already counted by the first apply, where a sheet went from 1 to 0;
        // counting again could take one from a reload that started meanwhile.
        apply(rest, false);
        if (repo) {
            spawn(cacheDetail(repo, id, rest), kDetailTag);
        }
    } catch (const std::exception& e) {
        log::line(failureLine(*next).arg(id) + QString::fromUtf8(e.what()));
    }
}

void TunoraDetailController::apply(const std::optional<TunoraDetail>& answer, bool settles)
{
    if (settles) {
        // Three singer pieces go 3, 2, 1, 0. When two loads of an album overlap, the second answer
        // finds 0 and the floor keeps it from becoming -1.
        m_state.stage = qMax(0, m_state.stage - 1);
    }
    // A missing answer leaves the record as it was, so a cached record survives a failed load. A
    // merge that comes out empty is stored as no value, which lets hasValue and failed treat it as
    // nothing to show.
    if (answer) {
        const TunoraDetail merged = m_state.value.value_or(TunoraDetail {}).with(*answer);
        m_state.value = merged.isEmpty() ? std::nullopt : std::optional<TunoraDetail>(merged);
    }
    m_state.failed = m_state.stage == 0 && !m_state.value;
    Q_EMIT changed();
}

QString TunoraDetailController::cover() const
{
    if (!m_state.value) {
        return {};
    }
    const TunoraDetail& v = *m_state.value;
    // The first record present wins, in the order sheet, album, singer; title and subtitle use the
    // same order.
    if (v.sheet) {
        return v.sheet->songSheetCoverImage;
    }
    if (v.album) {
        return v.album->albumCoverImage;
    }
    return v.singer ? v.singer->avatar : QString();
}

QString TunoraDetailController::title() const
{
    if (!m_state.value) {
        return {};
    }
    const TunoraDetail& v = *m_state.value;
    if (v.sheet) {
        return v.sheet->songSheetName;
    }
    if (v.album) {
        return v.album->albumName;
    }
    return v.singer ? v.singer->singerName : QString();
}

QString TunoraDetailController::subtitle() const
{
    if (!m_state.value) {
        return {};
    }
    const TunoraDetail& v = *m_state.value;
    if (v.sheet) {
        return v.sheet->singerName;
    }
    if (v.album) {
        return v.album->singerName;
    }
    if (!v.singer || v.singer->fans < 1) {
        return {};
    }
    return t(QStringLiteral("tunora.fans"),
        { { QStringLiteral("count"), QString::number(v.singer->fans) } });
}

QString TunoraDetailController::meta() const
{
    if (!m_state.value) {
        return {};
    }
    const TunoraDetail& v = *m_state.value;
    const auto countText = [this](qint64 count) {
        return t(QStringLiteral("tunora.songCount"),
            { { QStringLiteral("count"), QString::number(count) } });
    };
    if (v.sheet) {
        QStringList parts;
        // Counts of zero are left out with their separator: 12 songs and 0 plays give the song
        // text alone.
        if (v.sheet->songCount > 0) {
            parts << countText(v.sheet->songCount);
        }
        if (v.sheet->playCount > 0) {
            parts << QString::number(v.sheet->playCount);
        }
        return parts.join(QStringLiteral(" · "));
    }
    if (v.album) {
        // Loaded songs are counted in preference to the stated number: 10 songs in the list and a
        // songCount of 12 show 10.
        return countText(
            v.album->songList.isEmpty() ? v.album->songCount : v.album->songList.size());
    }
    return {};
}

QString TunoraDetailController::background() const
{
    return m_state.value && m_state.value->singer ? m_state.value->singer->bgImg : QString();
}

QList<TunoraSong> TunoraDetailController::songList() const
{
    return m_state.value ? m_state.value->songList() : QList<TunoraSong>();
}

QVariantList TunoraDetailController::songs() const
{
    return tunoraSongMaps(songList());
}

QVariantList TunoraDetailController::albums() const
{
    QVariantList list;
    if (m_state.value && m_state.value->albums) {
        for (const TunoraAlbum& album : *m_state.value->albums) {
            list << tunoraAlbumMap(album);
        }
    }
    return list;
}

qint64 TunoraDetailController::singerId() const
{
    return m_state.value && m_state.value->album ? m_state.value->album->singerId : 0;
}

QString TunoraDetailController::singerName() const
{
    return m_state.value && m_state.value->album ? m_state.value->album->singerName : QString();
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
    // QML passes the id as a double; rounding gives an integer for the route, exact up to 2^53.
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

} // namespace vt
