/*
 * Turns sizes and durations into short text for display, and finds file paths and names in URLs.
 * The functions keep no state, and a link without a usable name gives the caller's fallback rather
 * than an error.
 */
#include "core/format/media_format.h"

#include "core/format/time_format.h"

#include <QUrl>

namespace vt::format {

QString fileSize(qint64 bytes)
{
    if (bytes < 1024) {
        return QString::number(bytes) + u'B';
    }
    static const char* const units[] = { " KB", " MB", " GB", " TB" };
    double value = double(bytes);
    int divisions = 0;
    // Stops at four divisions, so larger values stay in TB. The early return above guarantees at
    // least one, which keeps the unit index from 0 to 3; 1536 gives "1.50 KB".
    while (value >= 1024 && divisions < 4) {
        value /= 1024;
        ++divisions;
    }
    return QString::number(value, 'f', 2) + QLatin1String(units[divisions - 1]);
}

QString durationText(qint64 seconds)
{
    seconds = std::max<qint64>(seconds, 0);
    const qint64 hours = seconds / 3600;
    const int minutes = int((seconds % 3600) / 60);
    const int secs = int(seconds % 60);
    if (hours == 0) {
        return pad2(minutes) + u':' + pad2(secs);
    }
    return QString::number(hours) + u':' + pad2(minutes) + u':' + pad2(secs);
}

QString localFilePathOf(const QString& text)
{
    if (!text.startsWith(QStringLiteral("file://"))) {
        return text;
    }
    return QUrl(text).toLocalFile();
}

QString fileNameFromUrl(const QString& url, const QString& fallback)
{
    if (url.isEmpty()) {
        return fallback;
    }
    const QUrl parsed(url);
    // path() leaves out the query and fragment, so "a/b.png?x=1" yields "b.png".
    const QString path = parsed.isValid() ? parsed.path(QUrl::FullyEncoded) : url;
    const QStringList pieces = path.split(u'/', Qt::SkipEmptyParts);
    if (pieces.isEmpty()) {
        return fallback;
    }
    // Pieces are split before decoding, so an encoded "/" stays inside its piece; the
    // name is shown and saved decoded ("%E6%8A%A5.pdf" is "报.pdf").
    const QString last
        = parsed.isValid() ? QUrl::fromPercentEncoding(pieces.last().toUtf8()) : pieces.last();
    return last.contains(u'.') ? last : fallback;
}

} // namespace vt::format
