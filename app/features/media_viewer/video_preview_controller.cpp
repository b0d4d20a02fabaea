#include "features/media_viewer/video_preview_controller.h"

#include "core/format/media_format.h"
#include "core/i18n/app_i18n.h"
#include "core/media/media_saver.h"
#include "core/notify/notice_bus.h"
#include "core/router/router.h"
#include "core/util/log.h"
#include "core/util/spawn.h"

#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QSize>
#include <QUrl>
#include <QVideoSink>

namespace vt {

namespace {

const QString kTag = QStringLiteral("[视频]");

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

bool VideoPreviewController::playing() const
{
    return m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
}

qreal VideoPreviewController::aspectRatio() const
{
    if (m_player) {
        const QSize size = m_player->metaData().value(QMediaMetaData::Resolution).toSize();
        if (size.width() > 0 && size.height() > 0) {
            return qreal(size.width()) / size.height();
        }
        if (m_sink && m_sink->videoSize().height() > 0) {
            return qreal(m_sink->videoSize().width()) / m_sink->videoSize().height();
        }
    }
    return 16.0 / 9.0;
}

qreal VideoPreviewController::position() const
{
    return m_player ? qreal(m_player->position()) : 0.0;
}

qreal VideoPreviewController::duration() const
{
    return m_player ? qreal(m_player->duration()) : 0.0;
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
    m_sink = output ? output->property("videoSink").value<QVideoSink*>() : nullptr;
    if (m_player) {
        m_player->setVideoSink(m_sink);
    }
}

void VideoPreviewController::release()
{
    m_outputGone = true;
    // Nothing is announced: the page's bindings are being torn down.
    dropPlayer(false);
}

void VideoPreviewController::dropPlayer(bool announce)
{
    if (!m_player) {
        return;
    }
    QMediaPlayer* player = std::exchange(m_player, nullptr);
    player->disconnect(this);
    player->setVideoSink(nullptr);
    player->stop();
    player->deleteLater();
    if (announce) {
        Q_EMIT playingChanged();
        Q_EMIT progressChanged();
    }
}

void VideoPreviewController::fail(const QString& error)
{
    log::line(kTag + QStringLiteral(" 打开失败：") + error);
    dropPlayer();
    setState(Failed);
}

void VideoPreviewController::open()
{
    spawn(this, openNow(), kTag);
}

QCoro::Task<> VideoPreviewController::openNow()
{
    const quint64 generation = ++m_generation;
    dropPlayer();
    if (m_url.isEmpty()) {
        setState(Failed);
        co_return;
    }
    setState(Opening);
    QPointer<VideoPreviewController> self(this);
    MediaSaver& saver = m_services.saver;
    const QString url = m_url;
    const QString name = m_fileName.isEmpty() ? format::fileNameFromUrl(url) : m_fileName;
    QString path;
    try {
        path = co_await saver.download(url, name);
    } catch (const std::exception& e) {
        if (self && generation == m_generation) {
            fail(QString::fromUtf8(e.what()));
        }
        co_return;
    }
    // Closed or opened again meanwhile: no player is made for this opening.
    if (!self || generation != m_generation || m_outputGone) {
        co_return;
    }
    auto* player = new QMediaPlayer(this);
    m_player = player;
    player->setVideoSink(m_sink);
    connect(player, &QMediaPlayer::errorOccurred, this,
        [this](QMediaPlayer::Error, const QString& text) { fail(text); });
    connect(
        player, &QMediaPlayer::playbackStateChanged, this, &VideoPreviewController::playingChanged);
    connect(player, &QMediaPlayer::positionChanged, this, &VideoPreviewController::progressChanged);
    connect(player, &QMediaPlayer::durationChanged, this, &VideoPreviewController::progressChanged);
    connect(player, &QMediaPlayer::metaDataChanged, this, &VideoPreviewController::progressChanged);
    connect(player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
        if (s == QMediaPlayer::InvalidMedia) {
            fail(m_player ? m_player->errorString() : QString());
        }
    });
    player->setSource(QUrl::fromLocalFile(path));
    setState(Ready);
    player->play();
    Q_EMIT progressChanged();
}

void VideoPreviewController::retry()
{
    open();
}

void VideoPreviewController::toggle()
{
    if (!m_player) {
        return;
    }
    if (m_player->playbackState() == QMediaPlayer::PlayingState) {
        m_player->pause();
    } else {
        m_player->play();
    }
}

void VideoPreviewController::seek(qreal ms)
{
    if (m_player) {
        m_player->setPosition(std::max<qint64>(0, qRound64(ms)));
    }
}

void VideoPreviewController::save()
{
    spawn(this, saveNow(), kTag);
}

QCoro::Task<> VideoPreviewController::saveNow()
{
    if (m_saving) {
        co_return;
    }
    m_saving = true;
    Q_EMIT savingChanged();
    QPointer<VideoPreviewController> self(this);
    MediaSaver& saver = m_services.saver;
    NoticeBus& notices = m_services.notices;
    AppI18n& i18n = m_services.i18n;
    const QString url = m_url;
    const QString name = m_fileName.isEmpty() ? format::fileNameFromUrl(url) : m_fileName;
    try {
        co_await saver.saveVideoToGallery(url, name);
        if (self) {
            notices.toast(i18n.t(savedMediaToastKey()));
        }
    } catch (const std::exception& e) {
        log::line(kTag + QStringLiteral(" 保存失败：") + QString::fromUtf8(e.what()));
        if (self) {
            notices.toast(i18n.t(QStringLiteral("network.error")));
        }
    }
    if (self) {
        m_saving = false;
        Q_EMIT savingChanged();
    }
}

void VideoPreviewController::close()
{
    m_services.router.pop();
}

} // namespace vt
