#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

class QNetworkAccessManager;

namespace vt {

// What one fetch may do, beyond the downloader's own rules.
struct MediaFetchOptions {
    qint64 maxBytes = 0; // a body longer than this fails the fetch; 0: no cap
    QPointer<QObject> stopWith; // its end stops the fetch (the fetch fails)
};

// Fetches remote media into a local cache. Each address has its own folder (a hash of the
// address), so two files of the same name never share an entry; a file is written as
// ".part" and renamed only when complete, so an interrupted download is never reused.
class MediaDownloader : public QObject {
    Q_OBJECT
public:
    MediaDownloader(QNetworkAccessManager& network, QString cacheRoot, QObject* parent = nullptr);

    // The local path of `url` saved as `fileName` (made safe); fetched only when no complete,
    // non-empty copy is cached. Only http and https addresses; failures throw MediaError.
    QCoro::Task<QString> fetch(QString url, QString fileName, MediaFetchOptions options = {});

    // Where fetch() keeps that file.
    [[nodiscard]] QString cachePathFor(const QString& url, const QString& fileName) const;
    [[nodiscard]] const QString& cacheRoot() const { return m_root; }

    [[nodiscard]] static bool isWebUrl(const QString& text);

private:
    QPointer<QNetworkAccessManager> m_network;
    QString m_root;
};

} // namespace vt
