/*
 * Follows the player's current song and publishes its lyric in up to two steps, a quick one and
 * then a timed one. Each change of song raises a generation number that its coroutines carry
 * along, and an answer with an older number is dropped.
 */
#include "features/tunora/tunora_lyric_controller.h"

#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/repo/tunora_repository.h"
#include "domain/tunora/tunora_player.h"

#include <QPointer>

namespace vt {

TunoraLyricController::TunoraLyricController(
    TunoraPlayerService& player, TunoraRepository& repository, QObject* parent)
    : QObject(parent)
    , m_player(player)
    , m_repository(repository)
{
    connect(&m_player, &TunoraPlayerService::stateChanged, this, &TunoraLyricController::follow);
    m_song = m_player.state().current();
    ++m_generation;
    if (!m_song) {
        // No song counts as loaded with an empty lyric, so a page does not wait for something that
        // will not come.
        m_status = Status::loaded;
        return;
    }
    spawn(build(*m_song, m_generation), QStringLiteral("[Tunora]"));
}

void TunoraLyricController::follow()
{
    std::optional<TunoraSong> song = m_player.state().current();
    // The player's stateChanged also arrives when the song is the same; without this check such a
    // change would start the lookup again.
    if (song == m_song) {
        return;
    }
    m_song = song;
    // Song A starts as 1 and song B as 2, so A's late answer compares 1 with 2 and is discarded.
    const quint64 generation = ++m_generation;
    if (!song) {
        publish(Status::loaded, {});
        return;
    }
    // A reload keeps showing the lyric before it until the new one is there.
    spawn(build(*song, generation), QStringLiteral("[Tunora]"));
}

OwnedTask<> TunoraLyricController::build(TunoraSong song, quint64 generation)
{
    // The repository is the engine's and may go on its own in a teardown.
    TunoraRepository* repository = &m_repository;
    QPointer<TunoraRepository> repo(repository);
    QCoro::Task<TunoraLyric> quickTask = repository->quickLyric(song);
    const TunoraLyric quick = co_await std::move(quickTask);
    if (generation != m_generation) {
        co_return;
    }
    publish(Status::loaded, quick);
    // The quick lyric is already on show, so the second lookup runs only for one without timings.
    // The repository is checked again because it may have gone during the wait.
    if (!quick.isTimed() && repo) {
        spawn(upgrade(repo, song, generation), QStringLiteral("[Tunora]"));
    }
}

OwnedTask<> TunoraLyricController::upgrade(
    TunoraRepository* repository, TunoraSong song, quint64 generation)
{
    QCoro::Task<TunoraLyric> timedTask = repository->timelineLyric(song);
    const TunoraLyric timed = co_await std::move(timedTask);
    // An untimed answer would be no gain, so the lyric already published stays.
    if (generation != m_generation || !timed.isTimed()) {
        co_return;
    }
    // Asks the player directly, since the generation moves only once follow() has run.
    const auto current = m_player.state().current();
    if (!current || current->songId != song.songId) {
        co_return;
    }
    publish(Status::loaded, timed);
}

void TunoraLyricController::publish(Status status, TunoraLyric lyric)
{
    m_status = status;
    m_lyric = std::move(lyric);
    // Emitted after both fields are set, so a listener sees a status and lyric that belong
    // together.
    Q_EMIT changed();
}

} // namespace vt
