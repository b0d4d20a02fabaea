#pragma once

#include <QFileDevice>
#include <QString>

// Files that hold the user's messages, settings or downloads are the user's alone: created
// owner-only (0600), in folders the app creates owner-only (0700). Folders the app finds
// (the user's Documents folder) keep their bits.
namespace vt::files {

inline constexpr QFileDevice::Permissions kPrivateFile
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
inline constexpr QFileDevice::Permissions kPrivateFolder
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Creates `path` and its missing parents, each owner-only; folders that exist stay as they
// are. False when `path` is not a folder afterwards.
[[nodiscard]] bool makeFolders(const QString& path);

// `path` as a folder of this app's own that only its owner can list: made as makeFolders makes
// it, an existing one that others could enter tightened. False when it is not so afterwards.
[[nodiscard]] bool makePrivateFolder(const QString& path);

// `path` as a file only its owner can read or write: created empty when missing, an existing
// one that others could read tightened. False when it is not such a file afterwards.
[[nodiscard]] bool makePrivateFile(const QString& path);

// An existing file that others could read tightened to owner-only; a missing one is fine.
// False only when it exists and cannot be tightened.
bool tightenFile(const QString& path);

} // namespace vt::files
