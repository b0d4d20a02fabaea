/*
 * Holds the published picture of the music player: the current item, the queue and the playback
 * state, with changed() telling listeners to read again. Each change of the item goes through
 * setItem(), which passes the subtitle on to the sink only when its text differs. The lyric line
 * travels as that subtitle, so it lives and goes with the item.
 */
#include "domain/tunora/tunora_audio_handler.h"

#include "data/tunora/tunora_download.h"

namespace vt {

TunoraMediaItem mediaItemOf(const TunoraSong& song)
{
    TunoraMediaItem item;
    item.id = QString::number(song.songId);
    item.title = song.songName;
    item.album = song.albumName;
    item.artist = song.singerName;
    item.artUri = isTunoraWebAddress(song.songCoverImage) ? song.songCoverImage : QString();
    item.songId = song.songId;
    return item;
}

TunoraAudioHandler::TunoraAudioHandler(
    std::function<void(const QString&)> subtitleSink, QObject* parent)
    : QObject(parent)
    , m_sink(std::move(subtitleSink))
{
}

void TunoraAudioHandler::setItem(std::optional<TunoraMediaItem> item)
{
    // Both texts are read before the move. No item counts as an empty subtitle, so dropping an
    // item that shows a line also clears the line at the sink.
    const QString before = m_item ? m_item->subtitle : QString();
    const QString after = item ? item->subtitle : QString();
    m_item = std::move(item);
    if (before != after && m_sink) {
        m_sink(after);
    }
}

void TunoraAudioHandler::publishQueue(const QList<TunoraSong>& songs, int index)
{
    QList<TunoraMediaItem> items;
    items.reserve(songs.size());
    for (const TunoraSong& song : songs) {
        items.append(mediaItemOf(song));
    }
    // An empty list leaves the former queue and item in place and signals nothing.
    if (items.isEmpty()) {
        return;
    }
    m_queue = items;
    // With an index out of range the queue is still replaced, while the current item stays as it
    // was.
    if (index >= 0 && index < items.size()) {
        TunoraMediaItem item = items.at(index);
        // The same song keeps its line (a new queue that starts with it).
        if (m_item && m_item->id == item.id) {
            item.subtitle = m_item->subtitle;
            item.durationMs = m_item->durationMs;
        }
        setItem(item);
    }
    Q_EMIT changed();
}

void TunoraAudioHandler::publishState(qint64 durationMs, int index, bool playing, qint64 positionMs)
{
    // A duration of 0 or -1 means unknown and must not overwrite one learned earlier.
    if (m_item && durationMs > 0 && durationMs != m_item->durationMs) {
        TunoraMediaItem item = *m_item;
        item.durationMs = durationMs;
        setItem(item);
    }
    m_state.idle = false;
    m_state.playing = playing;
    m_state.positionMs = positionMs;
    // A known duration counts as fully buffered: 200000 at position 5000 gives 200000, while -1
    // gives 5000.
    m_state.bufferedMs = durationMs >= 1 ? durationMs : positionMs;
    m_state.queueIndex = index >= 0 ? std::optional<int>(index) : std::nullopt;
    Q_EMIT changed();
}

void TunoraAudioHandler::publishLyric(const QString& line)
{
    if (!m_item) {
        return;
    }
    const QString text = line.trimmed();
    if (text == m_item->subtitle) {
        return;
    }
    // Changed on a copy, because setItem() compares with the old subtitle; an edit in place would
    // make both equal and the sink would miss the line.
    TunoraMediaItem item = *m_item;
    item.subtitle = text;
    setItem(item);
    Q_EMIT changed();
}

void TunoraAudioHandler::publishIdle()
{
    // Only the item goes; the queue, position and queue index keep their last values until the
    // next publish.
    setItem(std::nullopt);
    m_state.idle = true;
    m_state.playing = false;
    Q_EMIT changed();
}

} // namespace vt
