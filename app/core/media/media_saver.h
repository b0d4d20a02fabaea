#pragma once

#include "core/media/media_downloader.h"

#include <QString>
#include <QUrl>

#include <QCoroTask>

namespace vt {

// Hands a URL to the system (browser, mail client, file opener). Tests put a recorder in
// place so nothing is launched.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    virtual bool launch(const QUrl& url) = 0;
};

class DesktopUrlLauncher final : public UrlLauncher {
public:
    bool launch(const QUrl& url) override;
};

class MediaSaver {
public:
    virtual ~MediaSaver() = default;
    // The local path of the file: a local path or "file://" URL as it is, a web address
    // downloaded (cached).
    virtual QCoro::Task<QString> download(QString urlOrPath, QString fileName) = 0;
    // Save a copy for the user; answers the saved file's path.
    virtual QCoro::Task<QString> saveImageToGallery(QString urlOrPath, QString fileName) = 0;
    virtual QCoro::Task<QString> saveVideoToGallery(QString urlOrPath, QString fileName) = 0;
    virtual bool openLocalFile(const QString& path) = 0;
    virtual bool openUrl(const QString& url) = 0;
};

// This platform has no photo gallery: pictures and videos are saved to the Downloads folder
// (the documents folder when there is none) in both window modes, never replacing a file
// ("name (1).ext", ...).
class SystemMediaSaver final : public MediaSaver {
public:
    SystemMediaSaver(MediaDownloader& downloader, UrlLauncher& launcher, QString saveFolder = {});

    QCoro::Task<QString> download(QString urlOrPath, QString fileName) override;
    QCoro::Task<QString> saveImageToGallery(QString urlOrPath, QString fileName) override;
    QCoro::Task<QString> saveVideoToGallery(QString urlOrPath, QString fileName) override;
    // Not for executable file types; only existing files.
    bool openLocalFile(const QString& path) override;
    // Only http, https and mailto addresses.
    bool openUrl(const QString& url) override;

    [[nodiscard]] const QString& saveFolder() const { return m_saveFolder; }
    [[nodiscard]] static QString defaultSaveFolder();
    // Programs, scripts, installers and links: never opened with a double-click's meaning.
    [[nodiscard]] static bool isExecutableType(const QString& path);

private:
    QCoro::Task<QString> saveCopy(QString urlOrPath, QString fileName);

    MediaDownloader& m_downloader;
    UrlLauncher& m_launcher;
    QString m_saveFolder;
};

// The toast after a successful save: this desktop build saves to Downloads.
[[nodiscard]] QString savedMediaToastKey();

} // namespace vt
