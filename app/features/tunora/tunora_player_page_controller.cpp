/*
 * Serves the full player page: the song shown, its lyric, the seek slider, downloading, sharing
 * and the ways to its singer and album. Song data goes through displayed(), which prefers a
 * fetched detail to the player's own record. Changes in the player, downloads, lyric and language
 * all end in changed, so QML rereads its values. Work that waits runs in coroutines started with
 * spawn.
 */
#include "features/tunora/tunora_player_page_controller.h"

#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/router/router.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/model/conversation.h"
#include "data/repo/tunora_repository.h"
#include "data/store/session_store.h"
#include "domain/chat/message_sender.h"
#include "domain/tunora/music_card.h"
#include "domain/tunora/tunora_downloads.h"
#include "domain/tunora/tunora_player.h"
#include "features/tunora/tunora_lyric_controller.h"
#include "features/tunora/tunora_player_view.h"
#include "features/tunora/tunora_song_maps.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace vt {

namespace {

const QString kPageTag = QStringLiteral("[Tunora]");

// A chat picked in the share sheet as the conversation the card goes to.
Conversation conversationOf(const ForwardTarget& target)
{
    // Only the id, name, avatar and group flag come from the target; the other arguments are fixed
    // fillers.
    return Conversation(target.id, target.displayName, target.avatar, QString(), 0,
        QStringLiteral("text"), target.isGroup, 0, 0, 0, 1, 0, 0, 0, QString(), QJsonObject());
}

// Every chat picked gets its card, also when the page is left meanwhile: a plain task, which
// its page's owned share awaits but does not stop. The number of chats the card reached.
QCoro::Task<int> sendCards(QPointer<MessageSender> sender, QPointer<AppI18n> i18n, MusicCard card,
    QList<ForwardTarget> targets, UserInfo user)
{
    // If the translator has gone by the time a text is needed, the key itself is returned, so
    // sending can go on.
    const MessageSender::Translate t
        = [i18n](const QString& key) { return i18n ? i18n->t(key) : key; };
    int sent = 0;
    // Chats are served one after another. A refused or throwing send is not counted and does not
    // stop the rest: with three chats and a failure at the second, the result is 2.
    for (const ForwardTarget& target : targets) {
        // The sender is the engine's, not the page's.
        if (!sender) {
            break;
        }
        try {
            const Conversation conversation = conversationOf(target);
            QCoro::Task<SendResult> sending = sender->sendMusicCard(card, conversation, user, t);
            const SendResult result = co_await std::move(sending);
            if (result.ok) {
                ++sent;
            }
        } catch (const std::exception& e) {
            log::line(QStringLiteral("[Tunora] 分享失败（") + target.displayName
                + QStringLiteral("）：") + QString::fromUtf8(e.what()));
        }
    }
    co_return sent;
}

} // namespace

TunoraPlayerPageController::TunoraPlayerPageController(Services services, QObject* parent)
    : QObject(parent)
    , m_s(std::move(services))
    , m_lyric(new TunoraLyricController(m_s.player.player(), m_s.repository, this))
{
    // The lookup runs on each player change, which is how a new song gets its detail;
    // lookUpDetail() itself turns away repeats.
    connect(&m_s.player, &TunoraPlayerView::changed, this, [this] {
        lookUpDetail();
        Q_EMIT changed();
    });
    connect(&m_s.downloads, &TunoraDownloadsService::stateChanged, this,
        &TunoraPlayerPageController::changed);
    connect(m_lyric, &TunoraLyricController::changed, this, [this] {
        Q_EMIT lyricChanged();
        Q_EMIT changed();
    });
    // A change of language is passed on too, so texts read through this page are asked for again.
    connect(&m_s.i18n, &AppI18n::changed, this, &TunoraPlayerPageController::changed);
    lookUpDetail();
}

TunoraPlayerPageController::~TunoraPlayerPageController() = default;

bool TunoraPlayerPageController::hasSong() const
{
    return m_s.player.hasSong();
}

std::optional<TunoraSong> TunoraPlayerPageController::displayed() const
{
    std::optional<TunoraSong> current = m_s.player.player().state().current();
    // A fetched detail replaces the player's record for display only, matched by id; the player's
    // queue is not touched.
    if (current && m_details.contains(current->songId)) {
        return m_details.value(current->songId);
    }
    return current;
}

void TunoraPlayerPageController::lookUpDetail()
{
    // A lookup needs a positive id and a song with neither singer nor album: singerId 0 with
    // albumId 7 is left alone, since the album is already known.
    const std::optional<TunoraSong> current = m_s.player.player().state().current();
    // Songs rebuilt from the download catalogue know neither singer nor album.
    if (!current || current->songId <= 0 || current->singerId >= 1 || current->albumId >= 1
        || m_asked.contains(current->songId)) {
        return;
    }
    // Marked before the request starts, because the player may report several changes while it
    // runs. The mark is kept after a failure, so the same id is not asked for again by this page.
    m_asked.insert(current->songId);
    spawn(fetchDetail(current->songId), kPageTag);
}

OwnedTask<> TunoraPlayerPageController::fetchDetail(qint64 songId)
{
    try {
        QCoro::Task<TunoraSong> task = m_s.repository.songDetail(songId);
        const TunoraSong detail = co_await std::move(task);
        // An answer for another id, or one without a name, would spoil the display, so the
        // player's own record stays.
        if (detail.songId != songId || detail.songName.isEmpty()) {
            co_return;
        }
        // Stored by id even if the player has moved on by now; the detail is then ready when that
        // song comes back.
        m_details.insert(songId, detail);
        Q_EMIT changed();
    } catch (const std::exception& e) {
        log::line(QStringLiteral("[Tunora] 歌曲详情拉取失败：") + QString::fromUtf8(e.what()));
    }
}

QVariantMap TunoraPlayerPageController::song() const
{
    const auto shown = displayed();
    return shown ? tunoraSongMap(*shown) : QVariantMap();
}

QString TunoraPlayerPageController::subtitle() const
{
    const auto shown = displayed();
    return shown ? shown->subtitle() : QString();
}

bool TunoraPlayerPageController::canViewSinger() const
{
    const auto shown = displayed();
    return shown && shown->singerId > 0;
}

bool TunoraPlayerPageController::canViewAlbum() const
{
    const auto shown = displayed();
    return shown && shown->albumId > 0;
}

QString TunoraPlayerPageController::lyricStatus() const
{
    switch (m_lyric->status()) {
    case TunoraLyricController::Status::loading:
        return QStringLiteral("loading");
    case TunoraLyricController::Status::failed:
        return QStringLiteral("failed");
    case TunoraLyricController::Status::loaded:
        break;
    }
    return QStringLiteral("loaded");
}

QVariantList TunoraPlayerPageController::lyricLines() const
{
    QVariantList lines;
    for (const LyricLine& line : m_lyric->lyric().lines) {
        lines << QVariantMap { { QStringLiteral("time"), line.timeMs },
            { QStringLiteral("text"), line.text } };
    }
    return lines;
}

QString TunoraPlayerPageController::lyricText() const
{
    return m_lyric->lyric().text;
}

int TunoraPlayerPageController::activeLine() const
{
    // Worked out from the player's position and not from a drag, so the highlighted line stays
    // with what is heard while the slider is moved.
    return m_lyric->lyric().activeIndex(m_s.player.positionMs());
}

QString TunoraPlayerPageController::lyricLine() const
{
    // Gives no line until the lyric is loaded, so text is not offered together with a loading or
    // failed status.
    if (m_lyric->status() != TunoraLyricController::Status::loaded) {
        return {};
    }
    return m_lyric->lyric().lineAt(m_s.player.positionMs());
}

double TunoraPlayerPageController::sliderMaximum() const
{
    const qint64 duration = m_s.player.durationMs();
    // An unknown duration of 0 gives a range of 0 to 1, which keeps the slider's range non-empty
    // and the bounds below in order.
    return duration > 0 ? double(duration) : 1.0;
}

double TunoraPlayerPageController::sliderValue() const
{
    // While a drag is under way its value hides the player's position, so playback does not pull
    // the handle away. With a duration of 90000, a drag to 95000 shows as 90000.
    const double value = m_drag ? *m_drag : double(m_s.player.positionMs());
    return qBound(0.0, value, sliderMaximum());
}

QString TunoraPlayerPageController::valueText() const
{
    return tunoraTimeText(qint64(sliderValue()));
}

QString TunoraPlayerPageController::durationText() const
{
    return tunoraTimeText(m_s.player.durationMs());
}

QString TunoraPlayerPageController::downloadStatus() const
{
    const auto shown = displayed();
    if (!shown) {
        return QStringLiteral("none");
    }
    switch (m_s.downloads.state().statusOf(shown->songId)) {
    case TunoraDownloadStatus::downloading:
        return QStringLiteral("downloading");
    case TunoraDownloadStatus::done:
        return QStringLiteral("done");
    case TunoraDownloadStatus::failed:
        return QStringLiteral("failed");
    case TunoraDownloadStatus::none:
        break;
    }
    return QStringLiteral("none");
}

double TunoraPlayerPageController::downloadProgress() const
{
    const auto shown = displayed();
    return shown ? m_s.downloads.state().progressOf(shown->songId) : 0.0;
}

void TunoraPlayerPageController::dragTo(double ms)
{
    // Only remembers the value; the player is not asked to seek until endDrag().
    m_drag = ms;
    Q_EMIT changed();
}

void TunoraPlayerPageController::endDrag()
{
    // Ending without a drag must not seek, or a stray release would move the playback.
    if (!m_drag) {
        return;
    }
    // The value is taken before the drag is cleared, since after reset() there is nothing left to
    // read. It is clamped as in sliderValue(), so the seek goes where the handle was shown.
    const double value = qBound(0.0, *m_drag, sliderMaximum());
    m_drag.reset();
    Q_EMIT changed();
    m_s.player.seek(qRound64(value));
}

void TunoraPlayerPageController::seekLine(int line)
{
    const TunoraLyric& lyric = m_lyric->lyric();
    // The index comes from QML and may belong to an earlier lyric, so one outside the current
    // lines is ignored.
    if (line >= 0 && line < lyric.lines.size()) {
        m_s.player.seek(lyric.lines.at(line).timeMs);
    }
}

void TunoraPlayerPageController::download()
{
    spawn(downloadNow(), kPageTag);
}

OwnedTask<> TunoraPlayerPageController::downloadNow()
{
    const auto shown = displayed();
    if (!shown) {
        co_return;
    }
    const TunoraDownloadStatus status = m_s.downloads.state().statusOf(shown->songId);
    // A finished or running download is not started twice; a failed one passes, so the same call
    // serves as a retry.
    if (status == TunoraDownloadStatus::done || status == TunoraDownloadStatus::downloading) {
        co_return;
    }
    // Empty text stands for success below. An exception without a message is therefore given "?",
    // or it would be reported as a finished download.
    QString failure;
    try {
        QCoro::Task<> running = m_s.downloads.download(*shown);
        co_await std::move(running);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
        if (failure.isEmpty()) {
            failure = QStringLiteral("?");
        }
    }
    if (failure.isEmpty()) {
        m_s.notices.toast(m_s.i18n.t(QStringLiteral("tunora.downloaded")));
    } else {
        m_s.notices.toast(m_s.i18n.t(QStringLiteral("tunora.downloadFailed")) + QStringLiteral("：")
            + tunoraReasonOf(failure));
    }
}

void TunoraPlayerPageController::copyLyric()
{
    const TunoraLyric& lyric = m_lyric->lyric();
    if (lyric.isEmpty()) {
        m_s.notices.toast(m_s.i18n.t(QStringLiteral("tunora.noLyric")));
        return;
    }
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(lyric.fullText());
    }
    m_s.notices.toast(m_s.i18n.t(QStringLiteral("tunora.lyricCopied")));
}

void TunoraPlayerPageController::share(QQuickItem* context)
{
    // The page and item are passed as parameters, not captured: a coroutine keeps copies of its
    // parameters, while captures would die with this temporary lambda at its first suspension. The
    // wrapper also drops the count, which spawn has no use for here.
    spawn([](TunoraPlayerPageController* self,
              QQuickItem* at) -> OwnedTask<> { co_await self->shareNow(at); }(this, context),
        kPageTag);
}

// An empty result means nothing was attempted: no song, a service absent, nobody picked or no
// user. Zero means that sending was tried and reached no chat.
OwnedTask<std::optional<int>> TunoraPlayerPageController::shareNow(QQuickItem* context)
{
    const auto shown = displayed();
    if (!shown || !m_s.pickTargets || !m_s.sender || !m_s.session) {
        co_return std::nullopt;
    }
    // Copied before the picker opens, so the card carries the song that was on show at the tap
    // even if the player moves on meanwhile.
    const TunoraSong song = *shown;
    QCoro::Task<std::optional<QList<ForwardTarget>>> picking = m_s.pickTargets(context);
    const std::optional<QList<ForwardTarget>> picked = co_await std::move(picking);
    // The user is checked after the picker closes, since the session can change while it is open;
    // the copy below then serves the whole run of sends.
    if (!picked || picked->isEmpty() || !m_s.session->state().user) {
        co_return std::nullopt;
    }
    const UserInfo user = *m_s.session->state().user;
    // Only the toast needs the page.
    const int sent = co_await sendCards(
        QPointer<MessageSender>(m_s.sender), &m_s.i18n, MusicCard::fromSong(song), *picked, user);
    // A partial success is reported as a success with its count: two of three chats reached gives
    // a toast with 2.
    if (sent > 0) {
        m_s.notices.toast(m_s.i18n.t(QStringLiteral("tunora.sharedCount"),
            { { QStringLiteral("count"), QString::number(sent) } }));
    } else {
        m_s.notices.toast(m_s.i18n.t(QStringLiteral("tunora.shareFailed")));
    }
    co_return sent;
}

void TunoraPlayerPageController::viewSinger()
{
    const auto shown = displayed();
    // The id is checked at the moment of the tap, since the song may have changed after QML read
    // canViewSinger().
    if (shown && shown->singerId > 0) {
        m_s.router.push(QStringLiteral("/tunora/singer?id=%1").arg(shown->singerId));
    }
}

void TunoraPlayerPageController::viewAlbum()
{
    const auto shown = displayed();
    if (shown && shown->albumId > 0) {
        m_s.router.push(QStringLiteral("/tunora/album?id=%1").arg(shown->albumId));
    }
}

void TunoraPlayerPageController::back()
{
    m_s.router.pop();
}

} // namespace vt
