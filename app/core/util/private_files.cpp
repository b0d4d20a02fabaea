/*
 * Creates folders and files with owner-only permission bits and strips group and other access from
 * those that already exist. New paths get their final permissions in the creating call itself,
 * while existing ones are changed only if a group or other bit is set.
 */
#include "core/util/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace vt::files {

namespace {

constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
    | QFileDevice::ExeOther;

} // namespace

bool makeFolders(const QString& path)
{
    const QString target = QDir::cleanPath(QDir(path).absolutePath());
    // The missing ones, outermost first.
    QStringList missing;
    // With only /a present, /a/b/c yields the list /a/b, /a/b/c, so each mkdir finds its parent in
    // place.
    for (QString at = target; !QFileInfo::exists(at);) {
        missing.prepend(at);
        const QString parent = QFileInfo(at).absolutePath();
        // A root is its own parent; without this stop a missing root would loop forever.
        if (parent == at) {
            break;
        }
        at = parent;
    }
    for (const QString& folder : std::as_const(missing)) {
        // Made meanwhile by another engine of this app: fine when it is a folder.
        if (!QDir().mkdir(folder, kPrivateFolder) && !QFileInfo(folder).isDir()) {
            return false;
        }
    }
    return QFileInfo(target).isDir();
}

bool makePrivateFolder(const QString& path)
{
    if (!makeFolders(path)) {
        return false;
    }
    const QFileInfo info(path);
    return (info.permissions() & kOthers) == 0 || QFile::setPermissions(path, kPrivateFolder);
}

bool tightenFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || (info.permissions() & kOthers) == 0) {
        return true;
    }
    return QFile::setPermissions(path, kPrivateFile);
}

bool makePrivateFile(const QString& path)
{
    QFile created(path);
    // Never readable by others, not even for a moment.
    if (created.open(QIODevice::WriteOnly | QIODevice::NewOnly, kPrivateFile)) {
        return true;
    }
    // NewOnly also fails on an existing file, which is then tightened with its content kept; a
    // folder at this path gives false.
    return QFileInfo(path).isFile() && tightenFile(path);
}

} // namespace vt::files
