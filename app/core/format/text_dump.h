#pragma once

#include <QString>

namespace vt::format {

// Writes `text` in full to "call_diag_<yyyyMMddTHHmmss>.txt" (local time of `nowMs`) in
// `dir`, by default the documents folder; never replaces a file: a taken name gets " (n)"
// before ".txt". Answers the path; throws std::runtime_error when the file cannot be written.
QString writeTextDump(const QString& text, qint64 nowMs, const QString& dir = {});

} // namespace vt::format
