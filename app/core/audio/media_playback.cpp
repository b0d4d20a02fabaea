#include "core/audio/media_playback.h"

#include "core/audio/media_module.h"

namespace vt {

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

} // namespace vt
