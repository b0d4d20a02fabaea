#pragma once

#include "data/tunora/tunora_download.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace vt {

class MediaDownloader;
class MediaPlayback;

// What the music player plays through. Setting a source completes with its duration (none
// when unknown) or throws; events come on the engine's thread.
class TunoraAudioEngine : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<std::optional<qint64>> setFile(QString path) = 0;
    virtual QCoro::Task<std::optional<qint64>> setUrl(QString url) = 0;
    virtual QCoro::Task<> play() = 0;
    virtual QCoro::Task<> pause() = 0;
    virtual QCoro::Task<> seek(qint64 ms) = 0;

Q_SIGNALS:
    void positionChanged(qint64 ms);
    void durationChanged(qint64 ms); // -1: the source has none
    void playerStateChanged(bool playing, bool completed);
};

// Plays through the media module (Qt Multimedia over GStreamer). A web address is fetched
// into the media cache by the engine's own network stack first, so its TLS rules hold; the
// fetch stops past `maxBytes` (the download cap) and when another source is set.
class MediaTunoraEngine final : public TunoraAudioEngine {
    Q_OBJECT
public:
    explicit MediaTunoraEngine(MediaDownloader& downloader, qint64 maxBytes = kTunoraMaxSongBytes,
        QObject* parent = nullptr);
    ~MediaTunoraEngine() override;

    QCoro::Task<std::optional<qint64>> setFile(QString path) override;
    QCoro::Task<std::optional<qint64>> setUrl(QString url) override;
    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> seek(qint64 ms) override;

private:
    void ensurePlayer();

    MediaDownloader& m_downloader;
    qint64 m_maxBytes;
    std::unique_ptr<QObject> m_fetching; // its end stops the running fetch
    MediaPlayback* m_player = nullptr;
    quint64 m_source = 0; // moves on with every source, so a late load never reports
    bool m_ended = false;
    quint64 m_loading = 0; // the source whose file is loading, while it is the latest
};

} // namespace vt
