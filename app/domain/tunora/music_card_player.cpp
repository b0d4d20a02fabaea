/*
 * Turns a tapped card into a song the player can take. Addresses that are not web addresses are
 * cleared first, then the repository may supply replacements by song id, and only then does the
 * player's isPlayable() decide between a toast and playing.
 */
#include "domain/tunora/music_card_player.h"

#include "core/i18n/app_i18n.h"
#include "core/net/api_exception.h"
#include "core/notify/notice_bus.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/repo/tunora_repository.h"
#include "data/tunora/tunora_download.h"
#include "domain/tunora/tunora_player.h"

namespace vt {

MusicCardPlayer::MusicCardPlayer(TunoraPlayerService& player, TunoraRepository& repository,
    NoticeBus& notices, AppI18n& i18n, std::function<void()> opened, QObject* parent)
    : QObject(parent)
    , m_player(player)
    , m_repository(repository)
    , m_notices(notices)
    , m_i18n(i18n)
    , m_opened(std::move(opened))
{
}

OwnedTask<bool> MusicCardPlayer::play(MusicCard card)
{
    TunoraSong song = card.toSong();
    if (!isTunoraWebAddress(song.songCoverImage)) {
        song.songCoverImage.clear();
    }
    if (!song.audioLink.isEmpty() && !isTunoraWebAddress(song.audioLink)) {
        song.audioLink.clear();
        // Asked after the link is cleared, so the answer does not rest on the card's own address;
        // a song playable without it needs no lookup.
        if (song.songId > 0 && !m_player.isPlayable(song) && m_repository.isConfigured()) {
            try {
                QCoro::Task<TunoraSong> detail = m_repository.songDetail(song.songId);
                const TunoraSong found = co_await std::move(detail);
                // A reply for another song id must not lend its audio to this card.
                if (found.songId == song.songId && isTunoraWebAddress(found.audioLink)) {
                    song.audioLink = found.audioLink;
                }
                if (song.songCoverImage.isEmpty() && isTunoraWebAddress(found.songCoverImage)) {
                    song.songCoverImage = found.songCoverImage;
                }
            } catch (const ApiException& e) {
                // A failed lookup is not final: the link stays empty and the check below decides.
                log::line(QStringLiteral("[Tunora] 卡片里的歌查不到：") + e.message());
            }
        }
    }
    // Looks at the card's original address, not the cleared one: a card that came without any is
    // refused even if the player could play the song.
    if (card.audioUrl.isEmpty() || !m_player.isPlayable(song)) {
        m_notices.toast(m_i18n.t(QStringLiteral("tunora.cardUnplayable")));
        co_return false;
    }
    const QString source = m_i18n.t(QStringLiteral("tunora.title"));
    // Not awaited, so `opened` runs and true is returned without waiting for playback to succeed.
    spawn(m_player.playSong(song, std::nullopt, source), QStringLiteral("[Tunora]"));
    if (m_opened) {
        m_opened();
    }
    co_return true;
}

} // namespace vt
