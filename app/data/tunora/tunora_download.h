#pragma once

#include "data/model/tunora_models.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <stdexcept>

class QNetworkAccessManager;

namespace vt {

class Clock;

// Cancels a song download from outside. The first reason given is the one that stays.
class TunoraCancel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void cancel(const QString& reason);
    [[nodiscard]] bool isCancelled() const { return m_cancelled; }
    [[nodiscard]] const QString& reason() const { return m_reason; }

Q_SIGNALS:
    void cancelled();

private:
    bool m_cancelled = false;
    QString m_reason;
};
using TunoraCancelToken = std::shared_ptr<TunoraCancel>;

class TunoraDownloadError : public std::runtime_error {
public:
    explicit TunoraDownloadError(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    [[nodiscard]] const QString& message() const { return m_message; }

private:
    QString m_message;
};

// Where and how songs download: the engine's network manager, its clock (stall watchdog and
// the waits between rounds) and the music folder ("<documents>/tunora").
struct TunoraDownloadPlace {
    QNetworkAccessManager& manager;
    Clock& clock;
    QString folder;
};

inline constexpr qint64 kTunoraStallMs = 15'000;
inline constexpr int kTunoraRounds = 4;
// No song is this big; a server that sends more is not sending a song.
inline constexpr qint64 kTunoraMaxSongBytes = 200LL * 1024 * 1024;

[[nodiscard]] QString tunoraMusicFolder(const QString& documents);
// Only web addresses are fetched or played from outside input.
[[nodiscard]] bool isTunoraWebAddress(const QString& text);
// Throws TunoraDownloadError for a song that can never be downloaded: no id, or an audio
// link that is not a web address.
void requireTunoraDownloadable(const TunoraSong& song);

// Downloads the song's audio into "<folder>/<songId>.mp3" through a ".part" file: up to four
// rounds, each resuming the partial file with a Range request, ended by 15 s without progress,
// with 300, 600 and 900 ms between them. Only a 200 (when resuming, a 206 going on from the
// partial file's end) with a body fills the file; a file longer than its declared length is
// dropped. `onProgress` gets 0..1 when the length is known. Throws TunoraDownloadError.
QCoro::Task<QString> downloadTunoraSong(TunoraDownloadPlace place, TunoraSong song,
    TunoraCancelToken outer, std::function<void(double)> onProgress);

} // namespace vt
