/*
 * Lists the downloaded songs for QML, plays them as one queue and removes them after a
 * confirmation. Rows are positions in the download service's current state, which is read afresh
 * on each call, so no copy of the list is kept here. A change in that service is passed on as
 * changed, which makes QML read the rows again.
 */
#include "features/tunora/tunora_downloads_page_controller.h"

#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/router/router.h"
#include "core/ui/dialogs.h"
#include "core/util/spawn.h"
#include "domain/tunora/tunora_downloads.h"
#include "domain/tunora/tunora_player.h"
#include "features/tunora/tunora_player_view.h"
#include "features/tunora/tunora_song_maps.h"

namespace vt {

TunoraDownloadsPageController::TunoraDownloadsPageController(Services services, QObject* parent)
    : QObject(parent)
    , m_s(services)
{
    connect(&m_s.downloads, &TunoraDownloadsService::stateChanged, this,
        &TunoraDownloadsPageController::changed);
    // Entries lacking a name, singer, cover or address are completed in the background.
    spawn(m_s.downloads.enrichMissing(), QStringLiteral("[Tunora]"));
}

QVariantList TunoraDownloadsPageController::songs() const
{
    return tunoraSongMaps(m_s.downloads.state().songs());
}

void TunoraDownloadsPageController::play(int row)
{
    // A copy of the list serves both the range check and the queue, so the row stays valid for
    // what is played. Row 2 of five songs queues all five and starts at the third.
    const QList<TunoraSong> songs = m_s.downloads.state().songs();
    if (row < 0 || row >= songs.size()) {
        return;
    }
    TunoraPlayerService& player = m_s.player.player();
    spawn(player.playQueue(songs, m_s.i18n.t(QStringLiteral("tunora.downloadsTitle")), row),
        QStringLiteral("[Tunora]"));
}

void TunoraDownloadsPageController::askRemove(QQuickItem* context, int row)
{
    spawn(removeNow(context, row), QStringLiteral("[Tunora]"));
}

OwnedTask<> TunoraDownloadsPageController::removeNow(QQuickItem* context, int row)
{
    const TunoraDownloads& state = m_s.downloads.state();
    const QList<TunoraSong> songs = state.songs();
    if (row < 0 || row >= songs.size()) {
        co_return;
    }
    // The id is taken before the dialog opens. Rows can shift while it waits, so using the row
    // afterwards could delete a different song.
    const qint64 songId = songs.at(row).songId;
    QString name = state.items.value(songId).name;
    // An entry without a name is called by the page's title, so the question is not left with a
    // gap.
    if (name.isEmpty()) {
        name = m_s.i18n.t(QStringLiteral("tunora.downloadsTitle"));
    }
    const QString message = m_s.i18n.t(
        QStringLiteral("tunora.deleteDownloadConfirm"), { { QStringLiteral("name"), name } });
    ConfirmOptions options;
    options.confirmLabel = m_s.i18n.t(QStringLiteral("common.del"));
    options.danger = true;
    QCoro::Task<bool> asking = m_s.dialogs.showZavixConfirm(context, message, options);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed) {
        co_return;
    }
    // A plain task: once asked, the file goes even when the page is left meanwhile.
    QCoro::Task<> removing = m_s.downloads.remove(songId);
    // The toast waits for the removal to finish; if it throws, the toast is not shown.
    co_await std::move(removing);
    m_s.notices.toast(m_s.i18n.t(QStringLiteral("tunora.deletedDownload")));
}

void TunoraDownloadsPageController::back()
{
    m_s.router.pop();
}

} // namespace vt
