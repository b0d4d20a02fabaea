// The dates feeds write, read as instants.
#include "domain/news/feed_scan.h"

#include "core/util/web_url.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

#include <array>

namespace vt::news {

namespace {

// The offset of a zone as feeds write it: a numeric offset ("+0800", "+08:00", "-05") wins,
// also after a name ("GMT+0800"); else the RFC 822 names and the US zones. CST is read as
// China Standard Time: the feeds that write it are Chinese. No zone, or an unknown name, is
// read as UTC+08:00.
int zoneOffsetSeconds(const QString& name, const QString& numeric)
{
    static const QRegularExpression offset(uR"(^([+-])(\d{2}):?(\d{2})?$)"_qs);
    const QRegularExpressionMatch m = offset.match(numeric);
    if (m.hasMatch()) {
        const int seconds = m.captured(2).toInt() * 3600 + m.captured(3).toInt() * 60;
        return m.captured(1) == u"-" ? -seconds : seconds;
    }
    static const QHash<QString, int> names {
        { u"gmt"_qs, 0 },
        { u"ut"_qs, 0 },
        { u"utc"_qs, 0 },
        { u"z"_qs, 0 },
        { u"est"_qs, -5 * 3600 },
        { u"edt"_qs, -4 * 3600 },
        { u"cdt"_qs, -5 * 3600 },
        { u"mst"_qs, -7 * 3600 },
        { u"mdt"_qs, -6 * 3600 },
        { u"pst"_qs, -8 * 3600 },
        { u"pdt"_qs, -7 * 3600 },
    };
    return names.value(name.toLower(), 8 * 3600);
}

// year-month-day hour:minute:second at `offset`, out-of-range values rolling over.
std::optional<QDateTime> instant(
    int year, int month, int day, int hour, int minute, int second, int offset)
{
    const QDate first(year, month, 1);
    if (!first.isValid()) {
        return std::nullopt;
    }
    // Seconds since the epoch by plain arithmetic, so out-of-range parts roll over.
    const qint64 days = first.toJulianDay() - QDate(1970, 1, 1).toJulianDay() + day - 1;
    const qint64 seconds
        = days * 86400 + qint64(hour) * 3600 + qint64(minute) * 60 + second - offset;
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(seconds * 1000, Qt::LocalTime);
    if (!at.isValid()) {
        return std::nullopt;
    }
    return at;
}

} // namespace

namespace detail {

std::optional<QDateTime> parseDate(const QString& text)
{
    const QString t = plain(text);
    if (t.isEmpty()) {
        return std::nullopt;
    }
    static const QRegularExpression zoned(uR"((Z|[+-]\d{2}:?\d{2})$)"_qs);
    if (zoned.match(t).hasMatch()) {
        if (auto at = parseIso(t)) {
            return at;
        }
    }
    // A zone after the time: a numeric offset, or a name with an optional offset after it.
    // Two- and three-digit years are read as RFC 2822 says (00-49: 2000s, else +1900).
    static const QRegularExpression rfc822(
        uR"((\d{1,2})\s+([A-Za-z]{3})[a-z]*\.?\s+(\d{4}|\d{2,3})\s+(\d{1,2}):(\d{2})(?::(\d{2}))?(?:\s*(?:([+-]\d{2}:?\d{2})|([A-Za-z]{1,4})(?:\s*([+-]\d{2}:?\d{2}))?))?)"_qs);
    const QRegularExpressionMatch r = rfc822.match(t);
    if (r.hasMatch()) {
        static const QStringList months { u"jan"_qs, u"feb"_qs, u"mar"_qs, u"apr"_qs, u"may"_qs,
            u"jun"_qs, u"jul"_qs, u"aug"_qs, u"sep"_qs, u"oct"_qs, u"nov"_qs, u"dec"_qs };
        const qsizetype month = months.indexOf(r.captured(2).toLower());
        if (month < 0) {
            return std::nullopt;
        }
        int year = r.captured(3).toInt();
        if (r.capturedLength(3) == 2) {
            year += year < 50 ? 2000 : 1900;
        } else if (r.capturedLength(3) == 3) {
            year += 1900;
        }
        const QString numeric = r.captured(7).isEmpty() ? r.captured(9) : r.captured(7);
        return instant(year, int(month) + 1, r.captured(1).toInt(), r.captured(4).toInt(),
            r.captured(5).toInt(), r.captured(6).toInt(),
            zoneOffsetSeconds(r.captured(8), numeric));
    }
    // The ISO form, also with a blank before its zone or a zone the standard parse refuses
    // ("+0800", "UTC"); without a zone it is China time.
    static const QRegularExpression iso(
        uR"((\d{4})-(\d{2})-(\d{2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2})(?:[.,]\d+)?)?(?:\s*(?:([+-]\d{2}(?::?\d{2})?)|([A-Za-z]{1,4}))\b)?)?)"_qs);
    const QRegularExpressionMatch m = iso.match(t);
    if (m.hasMatch()) {
        const int month = m.captured(2).toInt();
        if (month < 1 || month > 12) {
            return std::nullopt;
        }
        return instant(m.captured(1).toInt(), month, m.captured(3).toInt(), m.captured(4).toInt(),
            m.captured(5).toInt(), m.captured(6).toInt(),
            zoneOffsetSeconds(m.captured(8), m.captured(7)));
    }
    return std::nullopt;
}

} // namespace detail

} // namespace vt::news
