#pragma once

#include "data/model/tunora_models.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace vt {

// A song as the background media service shows it.
struct TunoraMediaItem {
    QString id; // the song id in decimal
    QString title;
    QString album;
    QString artist;
    QString artUri; // a web address, else empty
    qint64 songId = 0;
    qint64 durationMs = 0; // 0: not known
    QString subtitle; // the current lyric line, empty for none

    friend bool operator==(const TunoraMediaItem&, const TunoraMediaItem&) = default;
};

[[nodiscard]] TunoraMediaItem mediaItemOf(const TunoraSong& song);

struct TunoraPlaybackState {
    bool idle = true;
    bool playing = false;
    qint64 positionMs = 0;
    qint64 bufferedMs = 0;
    std::optional<int> queueIndex;

    friend bool operator==(const TunoraPlaybackState&, const TunoraPlaybackState&) = default;
};

// The main window's background media service: the queue, the current item with its lyric
// line and the playback state. On this desktop it shows nothing of its own; the lyric line
// goes to the window's entry in the desktop's media controls through `subtitleSink`.
class TunoraAudioHandler : public QObject {
    Q_OBJECT
public:
    explicit TunoraAudioHandler(
        std::function<void(const QString&)> subtitleSink = {}, QObject* parent = nullptr);

    void publishQueue(const QList<TunoraSong>& songs, int index);
    void publishState(qint64 durationMs, int index, bool playing, qint64 positionMs);
    // The line, trimmed, as the current item's subtitle (none: nothing happens).
    void publishLyric(const QString& line);
    void publishIdle();

    [[nodiscard]] const QList<TunoraMediaItem>& queue() const { return m_queue; }
    [[nodiscard]] const std::optional<TunoraMediaItem>& currentItem() const { return m_item; }
    [[nodiscard]] const TunoraPlaybackState& playbackState() const { return m_state; }

Q_SIGNALS:
    void changed();

private:
    void setItem(std::optional<TunoraMediaItem> item);

    std::function<void(const QString&)> m_sink;
    QList<TunoraMediaItem> m_queue;
    std::optional<TunoraMediaItem> m_item;
    TunoraPlaybackState m_state;
};

} // namespace vt
