/*
 * Downloads a video to a local file, then plays it through a player that this controller creates
 * and drops. An opening goes from Opening to Ready or Failed, and a generation number tells a
 * resumed download whether a newer opening has replaced it. Player signals are forwarded as
 * property changes; an error or an invalid status drops the player and sets Failed. Saving runs
 * apart from this, with its own flag.
 */
#include "features/media_viewer/video_preview_controller.h"

#include "core/audio/media_playback.h"
#include "core/format/media_format.h"
#include "core/i18n/app_i18n.h"
#include "core/media/media_saver.h"
#include "core/notify/notice_bus.h"
#include "core/router/router.h"
#include "core/util/log.h"
#include "core/util/spawn.h"

#include <QSize>

namespace vt {

namespace {

const QString kVideoPreviewTag = QStringLiteral("[视频]");

} // namespace

VideoPreviewController::VideoPreviewController(
    QString url, QString fileName, Services services, QObject* parent)
    : QObject(parent)
    , m_url(std::move(url))
    , m_fileName(std::move(fileName))
    , m_services(services)
{
}

VideoPreviewController::~VideoPreviewController()
{
    dropPlayer(false);
}

QObject* VideoPreviewController::player() const
{
    return m_player ? m_player->native() : nullptr;
}

bool VideoPreviewController::playing() const
{
    return m_player && m_player->state() == MediaPlayback::State::Playing;
}

qreal VideoPreviewController::aspectRatio() const
{
    if (m_player) {
        const QSize size = m_player->pictureSize();
        if (size.width() > 0 && size.height() > 0) {
            // A 1080 by 1920 picture gives 0.5625; a zero width or height falls through to 16:9,
            // so nothing divides by zero.
            return qreal(size.width()) / size.height();
        }
    }
    return 16.0 / 9.0;
}

qreal VideoPreviewController::position() const
{
    return m_player ? qreal(m_player->positionMs()) : 0.0;
}

qreal VideoPreviewController::duration() const
{
    return m_player ? qreal(m_player->durationMs()) : 0.0;
}

qreal VideoPreviewController::buffered() const
{
    // Played from a complete local copy: all of it can play.
    return m_player ? 1.0 : 0.0;
}

void VideoPreviewController::setState(State state)
{
    if (state != m_state) {
        m_state = state;
        Q_EMIT stateChanged();
    }
}

void VideoPreviewController::setVideoOutput(QQuickItem* output)
{
    // Kept even without a player, so an output set during the download reaches the player made
    // afterwards.
    m_output = output;
    if (m_player) {
        m_player->setVideoOutput(output);
    }
}

void VideoPreviewController::release()
{
    // Stays set: a download that finishes later sees it and builds no player.
    m_outputGone = true;
    // Nothing is announced: the page's bindings are being torn down.
    dropPlayer(false);
}

void VideoPreviewController::dropPlayer(bool announce)
{
    if (!m_player) {
        return;
    }
    // m_player is emptied first, so getters that run during the teardown already see no player.
    MediaPlayback* player = std::exchange(m_player, nullptr);
    // Cut before stop(), whose state change could otherwise come back as playingChanged even when
    // nothing is to be announced.
    player->disconnect(this);
    player->setVideoOutput(nullptr);
    player->stop();
    // Deleted later, not here: fail() can run inside one of this player's own signals, and
    // deleting the sender there would leave it running on freed memory.
    player->deleteLater();
    if (announce) {
        Q_EMIT playingChanged();
        Q_EMIT progressChanged();
    }
}

void VideoPreviewController::fail(const QString& error)
{
    log::line(kVideoPreviewTag + QStringLiteral(" 打开失败：") + error);
    dropPlayer();
    setState(Failed);
}

void VideoPreviewController::open()
{
    spawn(openNow(), kVideoPreviewTag);
}

OwnedTask<> VideoPreviewController::openNow()
{
    // Raised first, so an earlier opening still downloading holds a lower number when it resumes.
    // With opening 1 waiting, a retry makes the member 2; when 1 resumes, 1 differs from 2 and it
    // stops.
    const quint64 generation = ++m_generation;
    dropPlayer();
    if (m_url.isEmpty()) {
        setState(Failed);
        co_return;
    }
    setState(Opening);
    MediaSaver& saver = m_services.saver;
    const QString url = m_url;
    const QString name = m_fileName.isEmpty() ? format::fileNameFromUrl(url) : m_fileName;
    QString path;
    try {
        path = co_await saver.download(url, name);
    } catch (const std::exception& e) {
        // A failure of a replaced opening is dropped; otherwise it would mark the newer one
        // Failed.
        if (generation == m_generation) {
            fail(QString::fromUtf8(e.what()));
        }
        co_return;
    }
    // Closed or opened again meanwhile: no player is made for this opening.
    if (generation != m_generation || m_outputGone) {
        co_return;
    }
    MediaPlayback* player = nullptr;
    try {
        // The media module loads here, on the first video opened.
        player = new MediaPlayback(false, false, this);
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
        co_return;
    }
    m_player = player;
    player->setVideoOutput(m_output);
    connect(player, &MediaPlayback::errorOccurred, this,
        [this]() { fail(m_player ? m_player->errorText() : QString()); });
    connect(player, &MediaPlayback::stateChanged, this, &VideoPreviewController::playingChanged);
    connect(
        player, &MediaPlayback::positionChanged, this, &VideoPreviewController::progressChanged);
    connect(
        player, &MediaPlayback::durationChanged, this, &VideoPreviewController::progressChanged);
    connect(player, &MediaPlayback::pictureChanged, this, &VideoPreviewController::progressChanged);
    connect(player, &MediaPlayback::statusChanged, this, [this]() {
        if (m_player && m_player->status() == MediaPlayback::Status::Invalid) {
            fail(m_player->errorText());
        }
    });
    // The source is set after the output and the handlers, so an error raised while it loads still
    // reaches fail().
    player->setSource(path);
    setState(Ready);
    player->play();
    Q_EMIT progressChanged();
}

void VideoPreviewController::retry()
{
    // A fresh opening: a new generation, another download call and a new player.
    open();
}

void VideoPreviewController::toggle()
{
    if (!m_player) {
        return;
    }
    if (m_player->state() == MediaPlayback::State::Playing) {
        m_player->pause();
    } else {
        m_player->play();
    }
}

void VideoPreviewController::seek(qreal ms)
{
    if (m_player) {
        // Rounds to whole milliseconds and stops at 0: -250.4 gives 0 and 1499.6 gives 1500. No
        // upper bound is applied here.
        m_player->setPosition(std::max<qint64>(0, qRound64(ms)));
    }
}

void VideoPreviewController::save()
{
    spawn(saveNow(), kVideoPreviewTag);
}

OwnedTask<> VideoPreviewController::saveNow()
{
    if (m_saving) {
        co_return;
    }
    m_saving = true;
    Q_EMIT savingChanged();
    MediaSaver& saver = m_services.saver;
    NoticeBus& notices = m_services.notices;
    AppI18n& i18n = m_services.i18n;
    const QString url = m_url;
    const QString name = m_fileName.isEmpty() ? format::fileNameFromUrl(url) : m_fileName;
    try {
        co_await saver.saveVideoToGallery(url, name);
        notices.toast(i18n.t(savedMediaToastKey()));
    } catch (const std::exception& e) {
        log::line(kVideoPreviewTag + QStringLiteral(" 保存失败：") + QString::fromUtf8(e.what()));
        notices.toast(i18n.t(QStringLiteral("network.error")));
    }
    // Reached after success and after a std::exception, so a later save is not turned away.
    m_saving = false;
    Q_EMIT savingChanged();
}

void VideoPreviewController::close()
{
    m_services.router.pop();
}

} // namespace vt
