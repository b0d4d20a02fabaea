/*
 * Creates or tightens folders that belong to the current user alone, and tests whether a file is
 * equally private. Ownership and type are judged before permissions are changed, and a freshly
 * made folder passes the same checks as an old one.
 */
#include "core/media/private_folder.h"

#include "core/media/media_error.h"
#include "core/util/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace vt::media {

namespace {

constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
    | QFileDevice::ExeOther;

bool isMine(const QFileInfo& info)
{
    return info.ownerId() == uint(::getuid());
}

} // namespace

void ensurePrivateFolder(const QString& path)
{
    QFileInfo info(path);
    // A dangling link does not "exist", yet must skip creation and be rejected below.
    if (!info.exists() && !info.isSymLink()) {
        // Every level made here is the user's alone, not only the last one.
        const QString parent = info.absolutePath();
        if (!files::makeFolders(parent) || !QDir().mkdir(path, kPrivateFolder)) {
            // Made meanwhile by someone else: judged below like any existing folder.
            info.refresh();
            // Failure to create matters only if the folder is still absent.
            if (!info.exists()) {
                throw MediaError(QStringLiteral("无法创建缓存目录：%1").arg(path));
            }
        }
        // QFileInfo caches what it read, so the earlier absence must be dropped.
        info.refresh();
    }
    if (info.isSymLink() || !info.isDir() || !isMine(info)) {
        throw MediaError(QStringLiteral("缓存目录不属于当前用户：%1").arg(path));
    }
    // Extra bits for others and missing owner bits both lead to a reset.
    if ((info.permissions() & kOthers) != 0
        || (info.permissions() & kPrivateFolder) != kPrivateFolder) {
        if (!QFile::setPermissions(path, kPrivateFolder)) {
            throw MediaError(QStringLiteral("无法收紧缓存目录权限：%1").arg(path));
        }
    }
}

bool isPrivateFile(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isSymLink() && info.isFile() && isMine(info)
        && (info.permissions() & kOthers) == 0;
}

} // namespace vt::media
