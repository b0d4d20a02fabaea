#pragma once

#include <QString>

namespace vt::format {

// "512B" below 1 KiB, else two decimals and " KB", " MB", " GB" or " TB".
[[nodiscard]] QString fileSize(qint64 bytes);

// "01:15" for 75 seconds, "1:02:05" for 3725; a negative count counts as 0.
[[nodiscard]] QString durationText(qint64 seconds);

// The file path of a "file://" URL (percent escapes decoded); any other text unchanged.
[[nodiscard]] QString localFilePathOf(const QString& text);

// The last path piece of a URL when it contains a ".", else `fallback`.
[[nodiscard]] QString fileNameFromUrl(
    const QString& url, const QString& fallback = QStringLiteral("download"));

} // namespace vt::format
