#pragma once

#include "core/util/owned_task.h"
#include "data/model/tunora_lyric.h"
#include "data/model/tunora_models.h"

#include <QObject>

#include <QCoroTask>

#include <optional>

namespace vt {

class TunoraPlayerService;
class TunoraRepository;

// The lyric of the player's current song: what is known at once (the song's own field or the
// repository's memory), then, for a song without timed lines, the service's timed lyric. A
// late answer for a song that is no longer current is dropped.
class TunoraLyricController : public QObject {
    Q_OBJECT
public:
    enum class Status { loading, loaded, failed };

    TunoraLyricController(
        TunoraPlayerService& player, TunoraRepository& repository, QObject* parent = nullptr);

    [[nodiscard]] Status status() const { return m_status; }
    [[nodiscard]] const TunoraLyric& lyric() const { return m_lyric; }

Q_SIGNALS:
    void changed();

private:
    void follow();
    OwnedTask<> build(TunoraSong song, quint64 generation);
    OwnedTask<> upgrade(TunoraRepository* repository, TunoraSong song, quint64 generation);
    void publish(Status status, TunoraLyric lyric);

    TunoraPlayerService& m_player;
    TunoraRepository& m_repository;
    std::optional<TunoraSong> m_song;
    Status m_status = Status::loading;
    TunoraLyric m_lyric;
    quint64 m_generation = 0;
};

} // namespace vt
