#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <memory>

namespace vt {

class ClockTimer;
class Clock;
class MediaDownloader;
class MediaPlayback;

// The new-message alert: a haptic impact and the backend's notification sound.
class MessageAlerter : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool playing READ isPlaying NOTIFY playingChanged)
public:
    using QObject::QObject;
    // Completes when the alert is done (after the sound when one plays). Never throws.
    virtual QCoro::Task<> alert(bool vibrate, bool sound) = 0;
    virtual void dispose() = 0;
    [[nodiscard]] virtual bool isPlaying() const = 0;

Q_SIGNALS:
    void playingChanged();
};

// Plays "<api base>/static/voice/notify.mp3" (fetched once into the media cache). At most
// one sound at a time: an alert while it plays only vibrates. The playing mark clears when
// playback stops for any reason, and at the latest after a time limit on the Clock, so a
// stalled sound never silences later alerts. This desktop has no haptic feedback.
class RemoteSoundAlerter final : public MessageAlerter {
    Q_OBJECT
public:
    static constexpr qint64 kSoundLimitMs = 10'000;

    RemoteSoundAlerter(
        QString soundUrl, MediaDownloader& downloader, Clock& clock, QObject* parent = nullptr);
    ~RemoteSoundAlerter() override;

    QCoro::Task<> alert(bool vibrate, bool sound) override;
    void dispose() override;
    [[nodiscard]] bool isPlaying() const override { return m_playing; }
    [[nodiscard]] const QString& soundUrl() const { return m_soundUrl; }

private:
    void setPlaying(bool playing);
    void endSound();
    QCoro::Task<> playSound(quint64 generation);

    QString m_soundUrl;
    MediaDownloader& m_downloader;
    Clock& m_clock;
    MediaPlayback* m_player = nullptr;
    std::unique_ptr<ClockTimer> m_limit;
    bool m_playing = false;
    quint64 m_generation = 0;
};

} // namespace vt
