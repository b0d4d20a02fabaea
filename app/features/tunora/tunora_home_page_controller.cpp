/*
 * Connects the music home page to the router and the player. Taps become route pushes, with ids
 * arriving from QML as doubles and rounded to whole numbers, while a banner tap fetches its song
 * and plays it. The lists themselves come from a child TunoraHomeController.
 */
#include "features/tunora/tunora_home_page_controller.h"

#include "core/router/router.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/repo/tunora_repository.h"
#include "domain/tunora/tunora_player.h"
#include "features/tunora/tunora_home_controller.h"
#include "features/tunora/tunora_player_view.h"

namespace vt {

// The child reads m_s.home and not the moved-from parameter, so m_s must stay declared before
// m_home.
TunoraHomePageController::TunoraHomePageController(Services services, QObject* parent)
    : QObject(parent)
    , m_s(std::move(services))
    , m_home(new TunoraHomeController(m_s.home, this))
{
    connect(&m_s.router, &Router::changed, this, &TunoraHomePageController::canGoBackChanged);
}

bool TunoraHomePageController::canGoBack() const
{
    return m_s.router.canPop();
}

void TunoraHomePageController::back()
{
    m_s.router.pop();
}

void TunoraHomePageController::openSearch()
{
    m_s.router.push(QStringLiteral("/tunora/search"));
}

void TunoraHomePageController::openDownloads()
{
    m_s.router.push(QStringLiteral("/tunora/downloads"));
}

void TunoraHomePageController::openSheet(double id)
{
    // Rounding to an integer first keeps the route plain: 1234567.0 becomes id=1234567, whereas a
    // double passed to arg() could be written in exponent form.
    m_s.router.push(QStringLiteral("/tunora/sheet?id=%1").arg(qRound64(id)));
}

void TunoraHomePageController::openSinger(double id)
{
    m_s.router.push(QStringLiteral("/tunora/singer?id=%1").arg(qRound64(id)));
}

void TunoraHomePageController::tapBanner(double songId)
{
    spawn(playBanner(qRound64(songId)), QStringLiteral("[Tunora]"));
}

OwnedTask<> TunoraHomePageController::playBanner(qint64 songId)
{
    if (songId <= 0) {
        co_return;
    }
    try {
        QCoro::Task<TunoraSong> asking = m_s.repository.songDetailUnguarded(songId);
        TunoraSong song = co_await std::move(asking);
        // Only an answer lacking both id and name counts as no song; either one alone is enough to
        // go on to the player.
        if (song.songId == 0 && song.songName.isEmpty()) {
            co_return;
        }
        TunoraPlayerService& player = m_s.player.player();
        co_await player.playSong(std::move(song));
    } catch (const std::exception& e) {
        // A failure of the lookup or of the playback ends here, with a log line and no notice on
        // the page.
        log::line(QStringLiteral("[Tunora] banner 打开失败：") + QString::fromUtf8(e.what()));
    }
}

} // namespace vt
