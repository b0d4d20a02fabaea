#pragma once

#include "core/util/private_files.h"

#include <QString>

namespace vt::media {

// Owner-only bits: what cached files from outside are written with.
using files::kPrivateFile;
using files::kPrivateFolder;

// Makes `path` a folder that only this user can list or write: created with owner-only bits
// (missing parents as usual), an existing one of this user tightened to them. Throws
// MediaError when it cannot be made so: a link, a file, or another user's folder, whose
// content this user could not trust.
void ensurePrivateFolder(const QString& path);

// A regular file (not a link) of this user that nobody else can read or write: the only kind a
// cache may hand out again.
[[nodiscard]] bool isPrivateFile(const QString& path);

} // namespace vt::media
