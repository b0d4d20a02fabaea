/*
 * Saves copies of media into one folder and hands files and addresses to the system's opener. Both
 * gallery methods go through saveCopy, which has download() turn the source into a local path and
 * then copies that file under the first free numbered name. The open methods check their input
 * before the launcher sees it. Refused input answers false there, while a failed save throws
 * MediaError.
 */
#include "core/media/media_saver.h"

#include "core/format/media_format.h"
#include "core/media/media_error.h"
#include "core/media/safe_file_name.h"
#include "core/util/log.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace vt {

namespace {

// Bounds the search for a free name: the plain name, then " (1)" up to " (9999)".
constexpr int kMaxNumbered = 10'000;

} // namespace

bool DesktopUrlLauncher::launch(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

// An empty saveFolder selects the default folder. The downloader and launcher are held by
// reference, so both must outlive this object.
SystemMediaSaver::SystemMediaSaver(
    MediaDownloader& downloader, UrlLauncher& launcher, QString saveFolder)
    : m_downloader(downloader)
    , m_launcher(launcher)
    , m_saveFolder(saveFolder.isEmpty() ? defaultSaveFolder() : std::move(saveFolder))
{
}

QString SystemMediaSaver::defaultSaveFolder()
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return downloads.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                               : downloads;
}

QCoro::Task<QString> SystemMediaSaver::download(QString urlOrPath, QString fileName)
{
    // Anything without the http prefix counts as local and is answered without a check that it
    // exists.
    if (!urlOrPath.startsWith(QStringLiteral("http"), Qt::CaseInsensitive)) {
        co_return format::localFilePathOf(urlOrPath);
    }
    co_return co_await m_downloader.fetch(urlOrPath, fileName);
}

QCoro::Task<QString> SystemMediaSaver::saveCopy(QString urlOrPath, QString fileName)
{
    const QString source = co_await download(urlOrPath, fileName);
    // Local sources arrive unchecked from download(), so a missing file or a folder is stopped
    // here, before the save folder is created.
    if (!QFileInfo(source).isFile()) {
        throw MediaError(QStringLiteral("文件不存在：%1").arg(source));
    }
    if (!QDir().mkpath(m_saveFolder)) {
        throw MediaError(QStringLiteral("无法创建目录：%1").arg(m_saveFolder));
    }
    const QString name = media::safeFileName(fileName);
    // With "a.jpg" and "a (1).jpg" taken, n = 0 and n = 1 fail to copy and n = 2 saves "a
    // (2).jpg".
    for (int n = 0; n < kMaxNumbered; ++n) {
        const QString target = media::pathInside(m_saveFolder, media::numberedName(name, n));
        // copy() never replaces: a taken name moves on to the next number.
        if (QFile::copy(source, target)) {
            co_return target;
        }
        // Nothing at the target means the copy failed for another reason than a taken name, so
        // further numbers are not tried. exists() follows links and is false for a dangling one,
        // hence the separate link test.
        if (!QFileInfo::exists(target) && !QFileInfo(target).isSymLink()) {
            throw MediaError(QStringLiteral("保存失败：%1").arg(target));
        }
    }
    throw MediaError(QStringLiteral("保存失败：同名文件过多：%1").arg(name));
}

QCoro::Task<QString> SystemMediaSaver::saveImageToGallery(QString urlOrPath, QString fileName)
{
    co_return co_await saveCopy(std::move(urlOrPath), std::move(fileName));
}

QCoro::Task<QString> SystemMediaSaver::saveVideoToGallery(QString urlOrPath, QString fileName)
{
    co_return co_await saveCopy(std::move(urlOrPath), std::move(fileName));
}

bool SystemMediaSaver::isExecutableType(const QString& path)
{
    static const QStringList types = { QStringLiteral("exe"), QStringLiteral("com"),
        QStringLiteral("bat"), QStringLiteral("cmd"), QStringLiteral("msi"), QStringLiteral("msp"),
        QStringLiteral("scr"), QStringLiteral("pif"), QStringLiteral("cpl"), QStringLiteral("hta"),
        QStringLiteral("jar"), QStringLiteral("js"), QStringLiteral("jse"), QStringLiteral("vbs"),
        QStringLiteral("vbe"), QStringLiteral("wsf"), QStringLiteral("wsh"), QStringLiteral("ps1"),
        QStringLiteral("psm1"), QStringLiteral("reg"), QStringLiteral("lnk"), QStringLiteral("url"),
        QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("run"), QStringLiteral("bin"),
        QStringLiteral("desktop"), QStringLiteral("appimage"), QStringLiteral("deb"),
        QStringLiteral("rpm"), QStringLiteral("apk"), QStringLiteral("app"), QStringLiteral("dmg"),
        QStringLiteral("pkg"), QStringLiteral("command"), QStringLiteral("py"),
        QStringLiteral("pl") };
    const QFileInfo info(path);
    // suffix() is the part after the last dot, so "photo.jpg.EXE" is matched as "exe". This test
    // needs no file on disk, unlike the permission test below.
    if (types.contains(info.suffix().toLower())) {
        return true;
    }
    // A file marked executable would be run by the file opener.
    return info.isFile() && (info.permissions() & (QFile::ExeOwner | QFile::ExeUser));
}

bool SystemMediaSaver::openLocalFile(const QString& path)
{
    const QString local = format::localFilePathOf(path);
    const QFileInfo info(local);
    if (local.isEmpty() || !info.isFile()) {
        return false;
    }
    if (isExecutableType(local)) {
        log::warn(u"[文件]", u"不直接打开可执行文件", info.fileName());
        return false;
    }
    return m_launcher.launch(QUrl::fromLocalFile(info.absoluteFilePath()));
}

bool SystemMediaSaver::openUrl(const QString& url)
{
    // Strict parsing makes a malformed address invalid instead of repairing it.
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || !(scheme == u"http" || scheme == u"https" || scheme == u"mailto")) {
        return false;
    }
    if (scheme != u"mailto" && parsed.host().isEmpty()) {
        return false;
    }
    return m_launcher.launch(parsed);
}

QString savedMediaToastKey()
{
    return QStringLiteral("common.savedToDownloads");
}

} // namespace vt
