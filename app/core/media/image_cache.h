#pragma once

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <QCoroTask>

#include <memory>

class QNetworkAccessManager;

namespace vt {

// The one picture cache of an engine: encoded pictures kept in memory (least recently used
// go first) and on disk, keyed by address. Only http and https addresses are fetched, through
// the engine's network access; anything else fails at once without touching a file. Two
// requests for one address share one download. Decoding runs off the GUI thread.
class ImageCache : public QObject {
    Q_OBJECT
public:
    // The pictures of the last few chats (avatars, thumbnails): every picture is on disk too,
    // and reading one back costs less than decoding it, so memory holds no more than that.
    static constexpr qint64 kMemoryLimitBytes = 8 * 1024 * 1024;
    // A picture bigger than this is refused (an avatar or a photo, never more).
    static constexpr qint64 kMaxPictureBytes = 20 * 1024 * 1024;

    ImageCache(QNetworkAccessManager& network, QString diskDir, QObject* parent = nullptr);
    ~ImageCache() override;

    [[nodiscard]] static bool isFetchable(const QString& address);

    // The encoded picture; throws MediaError for an address that is not http(s) and for a
    // failed download.
    QCoro::Task<QByteArray> bytes(QString address);
    // The picture decoded to cover `size` (aspect kept; an invalid size decodes it whole).
    // Throws like bytes(), and MediaError when the data is not a picture.
    QCoro::Task<QImage> image(QString address, QSize size);

    // Decodes `data` so that it covers `size`; a null image when it is not a picture.
    [[nodiscard]] static QImage decode(const QByteArray& data, QSize size);

    [[nodiscard]] QString diskPathFor(const QString& address) const;
    [[nodiscard]] const QString& diskDir() const { return m_dir; }
    // Downloads started since the cache was made (memory and disk hits start none).
    [[nodiscard]] int downloadCount() const { return m_downloads; }
    // Forgets the memory copies (tests of the disk layer; memory pressure).
    void clearMemory() { m_memory.clear(); }

private:
    class Pending;
    // Disk, else network; fills the memory cache.
    QCoro::Task<QByteArray> load(QString address);
    QCoro::Task<QByteArray> download(QString address);

    QPointer<QNetworkAccessManager> m_network;
    QString m_dir;
    QCache<QString, QByteArray> m_memory;
    QHash<QString, std::shared_ptr<Pending>> m_pending;
    int m_downloads = 0;
};

} // namespace vt
