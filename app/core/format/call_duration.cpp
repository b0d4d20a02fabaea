#include "core/format/call_duration.h"

namespace vt::format {

namespace {

// At least two digits, padded with "0" on the left.
QString pad(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

QString formatCallDuration(qint64 seconds)
{
    const qint64 s = qMax<qint64>(seconds, 0);
    return pad(s / 3600) + u':' + pad(s % 3600 / 60) + u':' + pad(s % 60);
}

QString formatCallRecordDuration(qint64 seconds)
{
    const qint64 s = qMax<qint64>(seconds, 0);
    return pad(s / 60) + u':' + pad(s % 60);
}

} // namespace vt::format
