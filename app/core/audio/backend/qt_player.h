#pragma once

#include "core/audio/media_backend.h"

#include <QPointer>

class QMediaPlayer;
class QVideoSink;

namespace vt::av {

// A player on Qt Multimedia.
class QtPlayer final : public Player {
public:
    QtPlayer(QObject* parent, bool withAudio, bool muted);
    ~QtPlayer() override;

    void setListener(std::function<void(Change)> listener) override;
    void setSource(const QString& localPath) override;
    void play() override;
    void pause() override;
    void stop() override;
    void setPosition(qint64 ms) override;
    void setVideoOutput(QObject* output) override;

    [[nodiscard]] Status status() const override;
    [[nodiscard]] State state() const override;
    [[nodiscard]] bool hasError() const override;
    [[nodiscard]] QString errorText() const override;
    [[nodiscard]] qint64 positionMs() const override;
    [[nodiscard]] qint64 durationMs() const override;
    [[nodiscard]] QSize pictureSize() const override;
    [[nodiscard]] QObject* native() const override;

private:
    void tell(Change change) const;

    // Owned, but a child of the caller's object (so it goes with it at the latest).
    QPointer<QMediaPlayer> m_player;
    QPointer<QVideoSink> m_sink;
    std::function<void(Change)> m_listener;
};

} // namespace vt::av
