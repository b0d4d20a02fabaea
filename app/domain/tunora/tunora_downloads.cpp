/*
 * Runs song downloads and keeps a published state in memory in step with a stored catalogue that
 * other windows also write. A download moves a song from none or failed to downloading, then to
 * done or failed; each step edits a copy of m_state and hands it to publish, which swaps it in and
 * signals. Later catalogue edits go through storedWith, whose result has to be saved before
 * anything else is awaited. m_running maps a song to its cancel token, which also tells a late
 * callback whether its download is still the current one.
 */
#include "domain/tunora/tunora_downloads.h"

#include "core/net/api_exception.h"
#include "core/util/log.h"
#include "core/util/plain_task.h"
#include "core/util/spawn.h"
#include "data/repo/tunora_repository.h"
#include "data/tunora/tunora_store.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace vt {

std::optional<QString> TunoraDownloads::pathOf(qint64 id) const
{
    // No entry gives nullopt, while an entry with an empty path gives an empty string, so callers
    // that need a file test for both.
    const auto it = items.constFind(id);
    if (it == items.cend()) {
        return std::nullopt;
    }
    return it->path;
}

TunoraDownloadStatus TunoraDownloads::statusOf(qint64 id) const
{
    // The order decides when an id is in several sets: a running download wins over a catalogue
    // entry, and an entry wins over an old failed mark.
    if (progress.contains(id)) {
        return TunoraDownloadStatus::downloading;
    }
    if (items.contains(id)) {
        return TunoraDownloadStatus::done;
    }
    return failed.contains(id) ? TunoraDownloadStatus::failed : TunoraDownloadStatus::none;
}

QList<TunoraSong> TunoraDownloads::songs() const
{
    // QHash keeps no stable order, so the ids are sorted to give the list the same order on each
    // call.
    QList<qint64> ids = items.keys();
    std::sort(ids.begin(), ids.end());
    QList<TunoraSong> out;
    out.reserve(ids.size());
    for (const qint64 id : ids) {
        out.append(items.value(id).toSong(id));
    }
    return out;
}

TunoraDownloadsService::TunoraDownloadsService(Services services, QObject* parent)
    : QObject(parent)
    , m_store(services.store)
    , m_repository(services.repository)
    , m_manager(services.manager)
    , m_clock(services.clock)
    , m_folder(std::move(services.folder))
{
    // This first read fills the state without a signal, so whoever creates the service reads
    // state() for the starting catalogue.
    const QHash<qint64, TunoraDownload> catalogue = m_store.downloads();
    // Entries whose file went while the program was not running are dropped at once.
    QHash<qint64, TunoraDownload> kept;
    for (auto it = catalogue.cbegin(); it != catalogue.cend(); ++it) {
        if (QFileInfo(it->path).isFile()) {
            kept.insert(it.key(), it.value());
        }
    }
    m_state.items = kept;
    // kept is a subset of catalogue, so comparing sizes is enough to see that something was
    // dropped; an unchanged catalogue is not written back.
    if (kept.size() < catalogue.size()) {
        // Read and written with nothing awaited between: another window's entries stay.
        spawn(saveCatalogue(kept), QStringLiteral("[Tunora]"), QStringLiteral("记下载清单失败"));
    }
}

TunoraDownloadsService::~TunoraDownloadsService()
{
    // The map is emptied before the tokens are cancelled. A progress call that arrives during the
    // cancelling then finds no matching token in m_running and publishes nothing from a service
    // that is ending.
    const QHash<qint64, TunoraCancelToken> running = std::exchange(m_running, {});
    for (const TunoraCancelToken& token : running) {
        token->cancel(QStringLiteral("下载页已退出"));
    }
}

void TunoraDownloadsService::publish(TunoraDownloads next)
{
    // An equal state is dropped, so stateChanged stands for a real difference.
    if (next == m_state) {
        return;
    }
    // The new state is in place before the signal, so a slot that calls state() reads the new
    // values.
    m_state = std::move(next);
    Q_EMIT stateChanged();
}

QHash<qint64, TunoraDownload> TunoraDownloadsService::storedWith(const CatalogueChange& change)
{
    // The other window's service writes the same key: a change goes onto the catalogue as
    // stored now, never onto this service's copy, which may be older. Callers save the
    // result with nothing awaited in between, so two windows' writes never interleave.
    QHash<qint64, TunoraDownload> catalogue = m_store.downloads();
    // The change runs at once, inside this call, so callbacks may capture the caller's locals by
    // reference.
    change(catalogue);
    return catalogue;
}

OwnedTask<> TunoraDownloadsService::saveCatalogue(QHash<qint64, TunoraDownload> catalogue)
{
    co_await m_store.saveDownloads(std::move(catalogue));
}

QCoro::Task<> TunoraDownloadsService::download(TunoraSong song)
{
    return plainTask(doDownload(std::move(song)));
}

OwnedTask<> TunoraDownloadsService::doDownload(TunoraSong song)
{
    // Refused aloud: a quiet return would read as "downloaded" to the caller.
    requireTunoraDownloadable(song);
    const qint64 id = song.songId;
    // A song with a failed mark passes this test, which is how a retry starts.
    const TunoraDownloadStatus status = m_state.statusOf(id);
    if (status == TunoraDownloadStatus::downloading || status == TunoraDownloadStatus::done) {
        co_return;
    }
    // Each attempt gets its own token. Comparing tokens, not just song ids, tells this attempt
    // from a later one for the same song.
    auto token = std::make_shared<TunoraCancel>();
    m_running.insert(id, token);
    {
        // The progress entry and the cleared failed mark go out in one publish, so listeners see
        // the song go straight from failed to downloading.
        TunoraDownloads next = m_state;
        next.progress.insert(id, 0.0);
        next.failed.remove(id);
        publish(std::move(next));
    }
    // Called by the download itself, which the end of the service cancels.
    QPointer<TunoraDownloadsService> self(this);
    const auto onProgress = [self, id, token](double fraction) {
        // A missing id yields a null token, which differs from this one. Without the test a late
        // call would put the progress entry back, and statusOf would report downloading after the
        // end.
        if (!self || self->m_running.value(id) != token) {
            return;
        }
        TunoraDownloads next = self->m_state;
        next.progress.insert(id, fraction);
        self->publish(std::move(next));
    };
    QString path;
    // Both handlers store their text here, so the two kinds of failure share one cleanup below and
    // reach the caller as a TunoraDownloadError.
    std::optional<QString> error;
    try {
        TunoraDownloadPlace place { m_manager, m_clock, m_folder };
        QCoro::Task<QString> task = downloadTunoraSong(place, song, token, onProgress);
        path = co_await std::move(task);
    } catch (const TunoraDownloadError& e) {
        error = e.message();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    if (m_running.value(id) == token) {
        m_running.remove(id);
    }
    if (error) {
        log::line(QStringLiteral("[Tunora] 下载失败 ") + song.songName + QStringLiteral("（")
            + song.audioLink + QStringLiteral("）：") + *error);
        // m_state is copied again, not reused from before the wait, because other downloads may
        // have published in the meantime.
        TunoraDownloads next = m_state;
        next.progress.remove(id);
        next.failed.insert(id);
        publish(std::move(next));
        throw TunoraDownloadError(*error);
    }
    TunoraDownload entry;
    entry.path = path;
    entry.url = song.audioLink;
    entry.name = song.songName;
    entry.singer = song.singerName;
    entry.cover = song.songCoverImage;
    // Laid over the stored catalogue, so downloads finishing together (in either window)
    // keep each other.
    TunoraDownloads next = m_state;
    // The published items become the stored catalogue plus this entry: with 1 and 2 stored and 3
    // just finished, the state shows 1, 2 and 3, even if 2 came from another window.
    next.items = storedWith(
        [id, entry](QHash<qint64, TunoraDownload>& stored) { stored.insert(id, entry); });
    next.progress.remove(id);
    // Published before saving, so the song counts as done even when the save below fails. next is
    // copied here because its items are still needed for the save.
    publish(next);
    try {
        co_await m_store.saveDownloads(next.items);
    } catch (const std::exception& e) {
        log::line(QStringLiteral("[Tunora] 记下载清单失败（文件已下好，不影响播放）：")
            + QString::fromUtf8(e.what()));
    }
}

bool TunoraDownloadsService::insideFolder(const QString& path) const
{
    // Canonical paths have links and ".." resolved and are empty for a path that does not exist.
    // The added slash keeps a sibling out: "/music/tunora2/a.mp3" does not start with
    // "/music/tunora/".
    const QString folder = QFileInfo(m_folder).canonicalFilePath();
    const QString file = QFileInfo(path).canonicalFilePath();
    return !folder.isEmpty() && !file.isEmpty() && file.startsWith(folder + u'/');
}

QCoro::Task<> TunoraDownloadsService::remove(qint64 songId)
{
    return plainTask(doRemove(songId));
}

OwnedTask<> TunoraDownloadsService::doRemove(qint64 songId)
{
    // The lookup uses the published state, so an id without an entry there ends quietly. A missing
    // file or a failed delete is no obstacle: the entry is dropped either way.
    const std::optional<QString> path = m_state.pathOf(songId);
    if (!path) {
        co_return;
    }
    if (QFileInfo::exists(*path)) {
        // The catalogue lives in the preferences: a path there is never trusted to lie
        // inside the music folder.
        if (!insideFolder(*path)) {
            log::line(QStringLiteral("[Tunora] 删本地文件失败：不在音乐目录里：") + *path);
        } else if (QFile file(*path); !file.remove()) {
            log::line(QStringLiteral("[Tunora] 删本地文件失败：") + file.errorString());
        }
    }
    const QHash<qint64, TunoraDownload> catalogue
        = storedWith([songId](QHash<qint64, TunoraDownload>& stored) { stored.remove(songId); });
    co_await m_store.saveDownloads(catalogue);
    TunoraDownloads next = m_state;
    next.items = catalogue;
    publish(std::move(next));
}

OwnedTask<> TunoraDownloadsService::enrichMissing()
{
    // The ids are collected first because the lookups below wait, and m_state.items may change
    // during a wait, which would break an iterator held over it.
    QList<qint64> ids;
    for (auto it = m_state.items.cbegin(); it != m_state.items.cend(); ++it) {
        const TunoraDownload& d = it.value();
        if (it.key() > 0
            && (d.name.isEmpty() || d.singer.isEmpty() || d.cover.isEmpty() || d.url.isEmpty())
            && QFileInfo(d.path).isFile()) {
            ids.append(it.key());
        }
    }
    std::sort(ids.begin(), ids.end());
    QHash<qint64, TunoraSong> found;
    for (const qint64 id : ids) {
        try {
            // Lookups run one after another. An ApiException costs just that song its details; the
            // loop goes on with the next id.
            QCoro::Task<TunoraSong> detail = m_repository.songDetail(id);
            const TunoraSong song = co_await std::move(detail);
            found.insert(id, song);
        } catch (const ApiException& e) {
            log::line(QStringLiteral("[Tunora] 补全下载记录失败 %1（不影响本地播放）：").arg(id)
                + e.message());
        }
    }
    bool changed = false;
    TunoraDownloads next = m_state;
    next.items = storedWith([&found, &changed](QHash<qint64, TunoraDownload>& stored) {
        for (auto it = found.cbegin(); it != found.cend(); ++it) {
            // An entry removed while the lookups ran is no longer stored, and this test keeps the
            // merge from bringing it back.
            if (stored.contains(it.key())) {
                const TunoraDownload merged = stored.value(it.key()).mergedWith(it.value());
                changed = changed || !(merged == stored.value(it.key()));
                stored.insert(it.key(), merged);
            }
        }
    });
    // With no field filled there is neither a signal nor a write.
    if (!changed) {
        co_return;
    }
    publish(next);
    try {
        co_await m_store.saveDownloads(next.items);
    } catch (const std::exception& e) {
        log::line(QStringLiteral("[Tunora] 补全后存下载清单失败（界面照旧）：")
            + QString::fromUtf8(e.what()));
    }
}

} // namespace vt
