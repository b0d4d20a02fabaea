#include "core/audio/backend/qt_player.h"

#include <QAudioOutput>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoSink>

namespace vt::av {

QtPlayer::QtPlayer(QObject* parent, bool withAudio, bool muted)
    : m_player(new QMediaPlayer(parent))
{
    if (withAudio) {
        auto* output = new QAudioOutput(m_player);
        output->setMuted(muted);
        m_player->setAudioOutput(output);
    }
    QMediaPlayer* player = m_player;
    QObject::connect(
        player, &QMediaPlayer::mediaStatusChanged, player, [this]() { tell(Change::Status); });
    QObject::connect(
        player, &QMediaPlayer::playbackStateChanged, player, [this]() { tell(Change::State); });
    QObject::connect(
        player, &QMediaPlayer::positionChanged, player, [this]() { tell(Change::Position); });
    QObject::connect(
        player, &QMediaPlayer::durationChanged, player, [this]() { tell(Change::Duration); });
    QObject::connect(
        player, &QMediaPlayer::metaDataChanged, player, [this]() { tell(Change::Picture); });
    QObject::connect(
        player, &QMediaPlayer::errorOccurred, player, [this]() { tell(Change::Error); });
}

QtPlayer::~QtPlayer()
{
    if (m_player) {
        m_player->disconnect();
        m_player->setVideoSink(nullptr);
        m_player->stop();
        delete m_player;
    }
}

void QtPlayer::tell(Change change) const
{
    if (m_listener) {
        m_listener(change);
    }
}

void QtPlayer::setListener(std::function<void(Change)> listener)
{
    m_listener = std::move(listener);
}

void QtPlayer::setSource(const QString& localPath)
{
    m_player->setSource(QUrl::fromLocalFile(localPath));
}

void QtPlayer::play()
{
    m_player->play();
}

void QtPlayer::pause()
{
    m_player->pause();
}

void QtPlayer::stop()
{
    m_player->stop();
}

void QtPlayer::setPosition(qint64 ms)
{
    m_player->setPosition(ms);
}

void QtPlayer::setVideoOutput(QObject* output)
{
    m_sink = output ? output->property("videoSink").value<QVideoSink*>() : nullptr;
    m_player->setVideoSink(m_sink);
}

Player::Status QtPlayer::status() const
{
    switch (m_player->mediaStatus()) {
    case QMediaPlayer::NoMedia:
        return Status::NoMedia;
    case QMediaPlayer::LoadingMedia:
        return Status::Loading;
    case QMediaPlayer::LoadedMedia:
        return Status::Loaded;
    case QMediaPlayer::EndOfMedia:
        return Status::Ended;
    case QMediaPlayer::InvalidMedia:
        return Status::Invalid;
    default:
        return Status::Other;
    }
}

Player::State QtPlayer::state() const
{
    switch (m_player->playbackState()) {
    case QMediaPlayer::PlayingState:
        return State::Playing;
    case QMediaPlayer::PausedState:
        return State::Paused;
    default:
        return State::Stopped;
    }
}

bool QtPlayer::hasError() const
{
    return m_player->error() != QMediaPlayer::NoError;
}

QString QtPlayer::errorText() const
{
    return m_player->errorString();
}

qint64 QtPlayer::positionMs() const
{
    return m_player->position();
}

qint64 QtPlayer::durationMs() const
{
    return m_player->duration();
}

QSize QtPlayer::pictureSize() const
{
    const QSize size = m_player->metaData().value(QMediaMetaData::Resolution).toSize();
    if (size.width() > 0 && size.height() > 0) {
        return size;
    }
    if (m_sink && m_sink->videoSize().height() > 0) {
        return m_sink->videoSize();
    }
    return {};
}

QObject* QtPlayer::native() const
{
    return m_player;
}

} // namespace vt::av
