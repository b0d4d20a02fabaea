#pragma once

#include <QString>

namespace vt {

// A setting: the environment variable `name` when set and not empty, else the build's
// value. Addresses of outside services and their keys come through here; none has a
// built-in secret.
[[nodiscard]] QString setting(const char* name, const QString& buildValue = {});

} // namespace vt
