#pragma once

#include "core/util/owned_task.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

namespace vt {

class MediaDownloader;
class MediaPlayback;

// Plays one voice message at a time and tells every bubble which one plays: the state is
// the URL (or file path) playing now, or "" for none.
class VoicePlayerNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString playingUrl READ playingUrl NOTIFY playingUrlChanged)
public:
    explicit VoicePlayerNotifier(MediaDownloader& downloader, QObject* parent = nullptr);
    ~VoicePlayerNotifier() override;

    [[nodiscard]] const QString& playingUrl() const { return m_playingUrl; }

    // Plays `url`, or stops it when it is the one playing; any other message stops first.
    Q_INVOKABLE void toggle(const QString& url);
    Q_INVOKABLE void stop();

    // The same, completing when the work is done (toggle: when that playback ends).
    QCoro::Task<> toggleAsync(QString url);
    QCoro::Task<> stopAsync();

Q_SIGNALS:
    void playingUrlChanged();

private:
    void publish(const QString& url);
    void ensurePlayer();
    QCoro::Task<QString> localSourceOf(QString url);
    OwnedTask<> toggleNow(QString url);

    MediaDownloader& m_downloader;
    QString m_playingUrl;
    MediaPlayback* m_player = nullptr;
    // Moves on with every start and stop, so an older playback never touches a newer one.
    quint64 m_generation = 0;
};

} // namespace vt
