#pragma once

#include <QString>

#include <cstdio>

namespace vt::platform {

// The host's diagnostics: one line on the standard error stream, flushed at once, so it is
// there even when the process ends right after.
inline void hostLog(const QString& line)
{
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

} // namespace vt::platform
