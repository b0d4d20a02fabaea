/*
 * Decides what a tap on a music or news card does: play the song, pass the article on, or fall
 * back to a notice. The fallback is a whole opener held inside the chat's one.
 */
#include "features/chat/shared_card_opener.h"

#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "domain/tunora/music_card_player.h"

namespace vt {

UnavailableCardOpener::UnavailableCardOpener(NoticeBus& notices, AppI18n& i18n)
    : m_notices(notices)
    , m_i18n(i18n)
{
}

void UnavailableCardOpener::openMusic(const Message&)
{
    m_notices.toast(m_i18n.t(QStringLiteral("media.notAvailable")));
}

void UnavailableCardOpener::openNews(const Message&)
{
    m_notices.toast(m_i18n.t(QStringLiteral("media.notAvailable")));
}

ChatCardOpener::ChatCardOpener(std::function<MusicCardPlayer&()> music, NoticeBus& notices,
    AppI18n& i18n, std::function<void(const Message&)> news)
    : m_music(std::move(music))
    , m_news(std::move(news))
    , m_others(notices, i18n)
{
}

void ChatCardOpener::openMusic(const Message& message)
{
    MusicCardPlayer* music = nullptr;
    try {
        // The callable runs on each tap and may throw; a std::exception is logged and ends in the
        // notice.
        music = &m_music();
    } catch (const std::exception& e) {
        log::line(QStringLiteral("[Tunora] 播放器起不来：") + QString::fromUtf8(e.what()));
        m_others.openMusic(message);
        return;
    }
    // Player and card go in as parameters because a coroutine keeps those in its own frame, while
    // captures would die with this temporary lambda.
    spawn(
        [](MusicCardPlayer* player, MusicCard card) -> OwnedTask<> {
            co_await player->play(std::move(card));
        }(music, musicCardOf(message)),
        QStringLiteral("[Tunora]"));
}

void ChatCardOpener::openNews(const Message& message)
{
    if (!m_news) {
        m_others.openNews(message);
        return;
    }
    m_news(message);
}

} // namespace vt
