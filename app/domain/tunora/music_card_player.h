#pragma once

#include "core/util/owned_task.h"
#include "domain/tunora/music_card.h"

#include <QObject>

#include <functional>

#include <QCoroTask>

namespace vt {

class AppI18n;
class NoticeBus;
class TunoraPlayerService;
class TunoraRepository;

// A tap on a music card in a chat: the song plays, or a toast says it cannot. The card comes
// from a peer, so only its web addresses are used: an audio address of another kind is looked
// up again by the song id, and a cover of another kind is dropped.
class MusicCardPlayer : public QObject {
    Q_OBJECT
public:
    // `opened` runs once the player took a card's song (the screens open the full player).
    MusicCardPlayer(TunoraPlayerService& player, TunoraRepository& repository, NoticeBus& notices,
        AppI18n& i18n, std::function<void()> opened = {}, QObject* parent = nullptr);

    // True when the player took the song (it plays on without being awaited).
    OwnedTask<bool> play(MusicCard card);

private:
    TunoraPlayerService& m_player;
    TunoraRepository& m_repository;
    NoticeBus& m_notices;
    AppI18n& m_i18n;
    std::function<void()> m_opened;
};

} // namespace vt
