/*
 * Presents the player service to QML as properties and invokable actions. The getters read the
 * service's state afresh on each call, so changed only has to tell bindings to ask again. The ids
 * of the queue are the one piece of state remembered here: each state change is compared with them
 * to decide whether queueChanged fires too. Playback actions go the other way, turning song maps
 * back into songs and spawning the service's task without waiting for it, so their effect shows up
 * through stateChanged.
 */
#include "features/tunora/tunora_player_view.h"

#include "core/router/router.h"
#include "core/util/spawn.h"
#include "domain/tunora/tunora_player.h"
#include "features/tunora/tunora_song_maps.h"

namespace vt {

namespace {

const QString kPlayerTag = QStringLiteral("[Tunora]");

// Keeps queue order and duplicates, so a reordering changes the list as much as an added or
// removed song: 5, 7 differs from 7, 5.
QList<qint64> idsOf(const QList<TunoraSong>& songs)
{
    QList<qint64> ids;
    for (const TunoraSong& song : songs) {
        ids << song.songId;
    }
    return ids;
}

} // namespace

TunoraPlayerView::TunoraPlayerView(TunoraPlayerService& player, Router& router, QObject* parent)
    : QObject(parent)
    , m_player(player)
    , m_router(router)
{
    // Seeded before connecting, so a queue that already exists is not reported as new on the first
    // state change.
    m_queueIds = idsOf(m_player.state().queue);
    connect(&m_player, &TunoraPlayerService::stateChanged, this, [this] {
        Q_EMIT changed();
        // Position events come many a second: the queue's rows rebuild only when it changed.
        QList<qint64> ids = idsOf(m_player.state().queue);
        if (ids != m_queueIds) {
            m_queueIds = std::move(ids);
            Q_EMIT queueChanged();
        }
    });
}

bool TunoraPlayerView::hasSong() const
{
    return m_player.state().hasSong();
}

QVariantMap TunoraPlayerView::song() const
{
    const auto current = m_player.state().current();
    return current ? tunoraSongMap(*current) : QVariantMap();
}

// 0 stands for no current song.
qint64 TunoraPlayerView::currentSongId() const
{
    const auto current = m_player.state().current();
    return current ? current->songId : 0;
}

bool TunoraPlayerView::playing() const
{
    return m_player.state().playing;
}

qint64 TunoraPlayerView::positionMs() const
{
    return m_player.state().positionMs;
}

qint64 TunoraPlayerView::durationMs() const
{
    return m_player.state().durationMs;
}

double TunoraPlayerView::progress() const
{
    return m_player.state().progress();
}

QString TunoraPlayerView::mode() const
{
    switch (m_player.state().mode) {
    case TunoraPlayMode::single:
        return QStringLiteral("single");
    case TunoraPlayMode::shuffle:
        return QStringLiteral("shuffle");
    case TunoraPlayMode::order:
        break;
    }
    // Reached for order, and also gives a value should the mode match no case.
    return QStringLiteral("order");
}

QVariantList TunoraPlayerView::queue() const
{
    return tunoraSongMaps(m_player.state().queue);
}

int TunoraPlayerView::index() const
{
    return m_player.state().index;
}

void TunoraPlayerView::playSongs(const QVariantList& songs, int index, const QString& source)
{
    QList<TunoraSong> list = tunoraSongsOf(songs);
    if (list.isEmpty()) {
        return;
    }
    // With three songs, indexes 1 and 2 go this way; 0, a negative index or one past the end plays
    // the list through playQueue with no row given.
    if (index > 0 && index < list.size()) {
        // playSong keeps the playable ones and starts at this song.
        TunoraSong start = list.at(index);
        spawn(m_player.playSong(std::move(start), std::move(list), source), kPlayerTag);
        return;
    }
    spawn(m_player.playQueue(std::move(list), source), kPlayerTag);
}

void TunoraPlayerView::playSong(
    const QVariantMap& song, const QVariantList& queue, const QString& source)
{
    TunoraSong one = tunoraSongOf(song);
    // Copies the song into the list before the next line moves it away.
    QList<TunoraSong> list = queue.isEmpty() ? QList<TunoraSong> { one } : tunoraSongsOf(queue);
    spawn(m_player.playSong(std::move(one), std::move(list), source), kPlayerTag);
}

void TunoraPlayerView::playQueueRow(int row)
{
    const TunoraPlayerState& state = m_player.state();
    // A row outside the present queue is ignored, which also covers an empty queue.
    if (row < 0 || row >= state.queue.size()) {
        return;
    }
    spawn(m_player.playQueue(state.queue, state.source, row), kPlayerTag);
}

void TunoraPlayerView::toggle()
{
    spawn(m_player.toggle(), kPlayerTag);
}

void TunoraPlayerView::next()
{
    spawn(m_player.next(), kPlayerTag);
}

void TunoraPlayerView::previous()
{
    spawn(m_player.previous(), kPlayerTag);
}

void TunoraPlayerView::seek(double ms)
{
    // QML hands over a double, rounded here to whole milliseconds: 1499.6 seeks to 1500.
    spawn(m_player.seek(qRound64(ms)), kPlayerTag);
}

void TunoraPlayerView::cycleMode()
{
    m_player.cycleMode();
}

void TunoraPlayerView::openPlayer()
{
    m_router.push(QStringLiteral("/tunora/player"));
}

} // namespace vt
