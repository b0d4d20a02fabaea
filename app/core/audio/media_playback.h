#pragma once

#include "core/audio/media_backend.h"

#include <QObject>

#include <memory>

namespace vt {

// A media player of the media module with Qt signals, so coroutines can wait on it (through
// nextEmission: a player fires its changes in bursts).
class MediaPlayback : public QObject {
    Q_OBJECT
public:
    using Status = av::Player::Status;
    using State = av::Player::State;

    // Throws AudioError when the media module is not available.
    MediaPlayback(bool withAudio, bool muted, QObject* parent = nullptr);
    ~MediaPlayback() override;

    void setSource(const QString& localPath) { m_player->setSource(localPath); }
    void play() { m_player->play(); }
    void pause() { m_player->pause(); }
    // Has stopped when it returns.
    void stop() { m_player->stop(); }
    void setPosition(qint64 ms) { m_player->setPosition(ms); }
    // The video output item (its "videoSink"), or none.
    void setVideoOutput(QObject* output) { m_player->setVideoOutput(output); }

    [[nodiscard]] Status status() const { return m_player->status(); }
    [[nodiscard]] State state() const { return m_player->state(); }
    [[nodiscard]] bool hasError() const { return m_player->hasError(); }
    [[nodiscard]] QString errorText() const { return m_player->errorText(); }
    [[nodiscard]] qint64 positionMs() const { return m_player->positionMs(); }
    [[nodiscard]] qint64 durationMs() const { return m_player->durationMs(); }
    [[nodiscard]] QSize pictureSize() const { return m_player->pictureSize(); }
    // The player's own Qt object (a child of this object).
    [[nodiscard]] QObject* native() const { return m_player->native(); }

Q_SIGNALS:
    void statusChanged();
    void stateChanged();
    void positionChanged();
    void durationChanged();
    void pictureChanged();
    void errorOccurred();

private:
    std::unique_ptr<av::Player> m_player;
};

} // namespace vt
