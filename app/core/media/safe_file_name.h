#pragma once

#include <QString>

namespace vt::media {

// A file name from outside input made safe to create on any system: control characters,
// direction controls and other invisible format characters removed, separators and ".." replaced by
// "_", blanks and trailing dots trimmed, at most the last 80 characters (never half a surrogate
// pair), Windows device names (CON, NUL, COM1, ...) suffixed with "_"; "download" when nothing is
// left.
[[nodiscard]] QString safeFileName(const QString& name);

// `folder` + "/" + `name`, checked to lie directly inside `folder`; throws MediaError when
// it does not (for example a name that is "." or escapes through a link).
[[nodiscard]] QString pathInside(const QString& folder, const QString& name);

// "name.ext" for 0, else "name (n).ext": the candidates for a file that must not replace
// another.
[[nodiscard]] QString numberedName(const QString& name, int number);

} // namespace vt::media
