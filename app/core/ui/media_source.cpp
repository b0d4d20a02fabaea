/*
 * Tells web addresses from local files and turns a local one into a file URL.
 */
#include "core/ui/media_source.h"

#include <QFileInfo>
#include <QUrl>

namespace vt {

bool MediaSource::isWeb(const QString& url)
{
    return url.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive)
        || url.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
}

QString MediaSource::localSource(const QString& url)
{
    if (url.isEmpty() || isWeb(url)) {
        return {};
    }
    const QString path = url.startsWith(QStringLiteral("file://"), Qt::CaseInsensitive)
        ? QUrl(url).toLocalFile()
        : url;
    // isFile() is false for a folder as well as a missing path, so both give an empty string.
    if (!QFileInfo(path).isFile()) {
        return {};
    }
    return QUrl::fromLocalFile(path).toString();
}

} // namespace vt
