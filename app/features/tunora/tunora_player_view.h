#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace vt {

class Router;
class TunoraPlayerService;

// The window's music player as the music screens see it: the current song and its progress
// for the mini player and the song rows, and the transport actions. One per engine; every
// music page controller hands it to its page.
class TunoraPlayerView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the music feature")
    Q_PROPERTY(bool hasSong READ hasSong NOTIFY changed)
    Q_PROPERTY(QVariantMap song READ song NOTIFY changed)
    Q_PROPERTY(double currentSongId READ currentSongIdValue NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(double positionMs READ positionValue NOTIFY changed)
    Q_PROPERTY(double durationMs READ durationValue NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    // "order", "single" or "shuffle".
    Q_PROPERTY(QString mode READ mode NOTIFY changed)
    Q_PROPERTY(QVariantList queue READ queue NOTIFY queueChanged)
    Q_PROPERTY(int index READ index NOTIFY changed)
public:
    TunoraPlayerView(TunoraPlayerService& player, Router& router, QObject* parent = nullptr);

    [[nodiscard]] bool hasSong() const;
    [[nodiscard]] QVariantMap song() const;
    [[nodiscard]] qint64 currentSongId() const;
    [[nodiscard]] double currentSongIdValue() const { return double(currentSongId()); }
    [[nodiscard]] double positionValue() const { return double(positionMs()); }
    [[nodiscard]] double durationValue() const { return double(durationMs()); }
    [[nodiscard]] bool playing() const;
    [[nodiscard]] qint64 positionMs() const;
    [[nodiscard]] qint64 durationMs() const;
    [[nodiscard]] double progress() const;
    [[nodiscard]] QString mode() const;
    [[nodiscard]] QVariantList queue() const;
    [[nodiscard]] int index() const;

    [[nodiscard]] TunoraPlayerService& player() { return m_player; }

    // `songs` (rows' song maps) with the one at `index` first: the player keeps the playable.
    Q_INVOKABLE void playSongs(const QVariantList& songs, int index, const QString& source);
    // A song alone, or within `queue` when it is not empty (a song row's tap).
    Q_INVOKABLE void playSong(
        const QVariantMap& song, const QVariantList& queue, const QString& source);
    // A row of the play queue: the current queue again from that row, from zero.
    Q_INVOKABLE void playQueueRow(int row);
    Q_INVOKABLE void toggle();
    Q_INVOKABLE void next();
    Q_INVOKABLE void previous();
    Q_INVOKABLE void seek(double ms);
    Q_INVOKABLE void cycleMode();
    // The full player page.
    Q_INVOKABLE void openPlayer();

Q_SIGNALS:
    void changed();
    void queueChanged();

private:
    TunoraPlayerService& m_player;
    Router& m_router;
    qsizetype m_queueSize = -1;
    QList<qint64> m_queueIds;
};

} // namespace vt
