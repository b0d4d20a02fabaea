#include "core/audio/media_playback.h"

#include "core/audio/media_module.h"

#include <QCoroSignal>

namespace vt {

namespace {

// Wakes one wait, once. It ends with the wait, and a call still queued to it goes with it.
class PlaybackWake : public QObject {
    Q_OBJECT
public:
    void wake()
    {
        if (!m_woken) {
            m_woken = true;
            Q_EMIT woken();
        }
    }

Q_SIGNALS:
    void woken();

private:
    bool m_woken = false;
};

} // namespace

MediaPlayback::MediaPlayback(bool withAudio, bool muted, QObject* parent)
    : QObject(parent)
    , m_player(av::backend().createPlayer(this, withAudio, muted))
{
    m_player->setListener([this](av::Player::Change change) {
        switch (change) {
        case av::Player::Change::Status:
            Q_EMIT statusChanged();
            break;
        case av::Player::Change::State:
            Q_EMIT stateChanged();
            break;
        case av::Player::Change::Position:
            Q_EMIT positionChanged();
            break;
        case av::Player::Change::Duration:
            Q_EMIT durationChanged();
            break;
        case av::Player::Change::Picture:
            Q_EMIT pictureChanged();
            break;
        case av::Player::Change::Error:
            Q_EMIT errorOccurred();
            break;
        }
    });
}

MediaPlayback::~MediaPlayback()
{
    // Before QObject's destructor deletes the children: the player goes while this object
    // can still take its last signals.
    m_player.reset();
}

QCoro::Task<> MediaPlayback::next(void (MediaPlayback::*signal)())
{
    PlaybackWake wake;
    connect(this, signal, &wake, &PlaybackWake::wake);
    co_await qCoro(&wake, &PlaybackWake::woken);
}

} // namespace vt

#include "media_playback.moc"
