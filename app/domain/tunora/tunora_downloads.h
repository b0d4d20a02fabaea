#pragma once

#include "core/util/owned_task.h"
#include "data/model/tunora_models.h"
#include "data/tunora/tunora_download.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace vt {

class Clock;
class TunoraRepository;
class TunoraStore;

enum class TunoraDownloadStatus { none, downloading, done, failed };

// The published state of the downloads: running ones with their fraction, the catalogue of
// finished ones and the songs whose last download failed.
struct TunoraDownloads {
    QHash<qint64, double> progress;
    QHash<qint64, TunoraDownload> items;
    QSet<qint64> failed;

    [[nodiscard]] std::optional<QString> pathOf(qint64 id) const;
    [[nodiscard]] double progressOf(qint64 id) const { return progress.value(id, 0.0); }
    [[nodiscard]] TunoraDownloadStatus statusOf(qint64 id) const;
    // The catalogue as songs, by song id.
    [[nodiscard]] QList<TunoraSong> songs() const;

    friend bool operator==(const TunoraDownloads&, const TunoraDownloads&) = default;
};

// Starts song downloads, publishes their progress, keeps the download catalogue (stored whole
// in the music store) and the failed marks, removes downloads and drops entries whose file
// has gone. One per engine; its end cancels what runs. The windows' services share the
// stored catalogue: each change is applied to it as stored at that moment.
class TunoraDownloadsService : public QObject {
    Q_OBJECT
public:
    struct Services {
        TunoraStore& store;
        TunoraRepository& repository;
        QNetworkAccessManager& manager;
        Clock& clock;
        QString folder; // the music folder ("<documents>/tunora")
    };

    // Reads the catalogue (throws std::logic_error when the preference store is not open) and
    // starts dropping entries whose file is gone.
    explicit TunoraDownloadsService(Services services, QObject* parent = nullptr);
    ~TunoraDownloadsService() override;

    [[nodiscard]] const TunoraDownloads& state() const { return m_state; }
    [[nodiscard]] const QString& folder() const { return m_folder; }

    // Completes when the download ended; a failure passes on while the service lives. A song
    // without an id or a web address throws TunoraDownloadError at once; one running or done
    // is left alone.
    QCoro::Task<> download(TunoraSong song);
    // Deletes the file (only inside the music folder) and the catalogue entry.
    QCoro::Task<> remove(qint64 songId);
    // Fills empty fields of catalogue entries from the service's song detail.
    OwnedTask<> enrichMissing();

Q_SIGNALS:
    void stateChanged();

private:
    using CatalogueChange = std::function<void(QHash<qint64, TunoraDownload>&)>;

    void publish(TunoraDownloads next);
    [[nodiscard]] bool insideFolder(const QString& path) const;
    // The stored catalogue with `change` applied (not yet saved).
    [[nodiscard]] QHash<qint64, TunoraDownload> storedWith(const CatalogueChange& change);
    OwnedTask<> saveCatalogue(QHash<qint64, TunoraDownload> catalogue);
    // The owned bodies of download and remove, which start them at once and end quietly when
    // the service goes first.
    OwnedTask<> doDownload(TunoraSong song);
    OwnedTask<> doRemove(qint64 songId);

    TunoraStore& m_store;
    TunoraRepository& m_repository;
    QNetworkAccessManager& m_manager;
    Clock& m_clock;
    QString m_folder;
    TunoraDownloads m_state;
    QHash<qint64, TunoraCancelToken> m_running;
};

} // namespace vt
