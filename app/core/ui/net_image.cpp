#include "core/ui/net_image.h"

#include <QUrl>

#include <algorithm>

namespace vt {

QString NetImage::source(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty()) {
        return {};
    }
    // Every reserved character encoded, as encodeURIComponent does, so the whole address is
    // one path segment of the image id.
    return QStringLiteral("image://net/")
        + QString::fromLatin1(QUrl::toPercentEncoding(trimmed, QByteArrayLiteral("-_.!~*'()")));
}

QString NetImage::rounded(const QString& address, qreal radius)
{
    const QString plain = source(address);
    if (plain.isEmpty()) {
        return {};
    }
    const int permille = qRound(std::clamp(radius, 0.0, 0.5) * 1000);
    return plain + QStringLiteral("/r") + QString::number(permille);
}

} // namespace vt
