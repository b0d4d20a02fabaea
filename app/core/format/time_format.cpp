/*
 * Chooses a time label by comparing a moment with the caller's now, then takes its words from the
 * translation table or fills a date pattern. In timeFormat and feedTime the checks run from most
 * recent to oldest and return at the first match, so their order is part of the result. Translated
 * clock texts get their fields from clockParams, while plain dates go through formatted.
 */
#include "core/format/time_format.h"

#include "core/i18n/app_i18n.h"

#include <QDateTime>
#include <QVariantMap>

namespace vt::format {

namespace {

QDateTime local(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
}

// The clock parameters: ap, h (12-hour, unpadded), H and mm (padded).
QVariantMap clockParams(const QTime& time, const AppI18n& t)
{
    const int hour = time.hour();
    // Noon and midnight both read 12: hour 0 gives 12 with am, 13 gives 1 with pm.
    const int h12 = hour % 12 == 0 ? 12 : hour % 12;
    return {
        { QStringLiteral("ap"),
            t.t(hour >= 12 ? QStringLiteral("time.pm") : QStringLiteral("time.am")) },
        { QStringLiteral("h"), QString::number(h12) },
        { QStringLiteral("H"), pad2(hour) },
        { QStringLiteral("mm"), pad2(time.minute()) },
    };
}

QString weekdayKey(int dayOfWeek)
{
    // Qt counts Monday as 1 and Sunday as 7.
    static const char* const keys[]
        = { "time.mon", "time.tue", "time.wed", "time.thu", "time.fri", "time.sat", "time.sun" };
    return QString::fromLatin1(keys[(dayOfWeek - 1) % 7]);
}

QString formatted(const QString& pattern, const QDateTime& dt)
{
    QString s = pattern;
    // Replacing in sequence works because the inserted text is digits and cannot hold a later
    // letter. "m" is the month and "i" the minute; these letters are replaced wherever they stand,
    // so a pattern cannot carry literal words that contain them.
    s.replace(u'Y', QString::number(dt.date().year()));
    s.replace(u'm', pad2(dt.date().month()));
    s.replace(u'd', pad2(dt.date().day()));
    s.replace(u'H', pad2(dt.time().hour()));
    s.replace(u'i', pad2(dt.time().minute()));
    s.replace(u's', pad2(dt.time().second()));
    return s;
}

} // namespace

QString pad2(int value)
{
    return value > 9 ? QString::number(value) : QStringLiteral("0") + QString::number(value);
}

QString timeFormat(qint64 timeMs, const AppI18n& t, qint64 nowMs)
{
    if (timeMs < 1) {
        return {};
    }
    const QDateTime when = local(timeMs);
    const QDate day = when.date();
    const QDate today = local(nowMs).date();
    // Times later than today also land here and show their clock.
    if (day >= today) {
        return t.t(QStringLiteral("time.today"), clockParams(when.time(), t));
    }
    if (day >= today.addDays(-1)) {
        return t.t(QStringLiteral("time.yesterday"));
    }
    // The week begins on Monday: on a Thursday this goes back three days. It precedes the year
    // test, so on Friday 2 January, Monday 29 December is still shown as a weekday.
    if (day >= today.addDays(-(today.dayOfWeek() - 1))) {
        return t.t(weekdayKey(day.dayOfWeek()));
    }
    if (day >= QDate(today.year(), 1, 1)) {
        return formatted(QStringLiteral("m-d"), when);
    }
    return formatted(QStringLiteral("Y-m-d"), when);
}

QString hoursTimeFormat(qint64 timeMs, const AppI18n& t, qint64 nowMs)
{
    if (timeMs < 1) {
        return {};
    }
    const QDateTime when = local(timeMs);
    const QDate day = when.date();
    const QDate today = local(nowMs).date();
    QVariantMap params = clockParams(when.time(), t);
    params.insert(QStringLiteral("y"), QString::number(day.year()));
    params.insert(QStringLiteral("m"), pad2(day.month()));
    params.insert(QStringLiteral("d"), pad2(day.day()));
    // With the year settled first, comparing month and day is enough to recognise today.
    if (day.year() != today.year()) {
        return t.t(QStringLiteral("time.chatYear"), params);
    }
    if (day.month() == today.month() && day.day() == today.day()) {
        return t.t(QStringLiteral("time.chatToday"), params);
    }
    return t.t(QStringLiteral("time.chatDay"), params);
}

QString feedTime(qint64 timeMs, const AppI18n& t, qint64 nowMs)
{
    if (timeMs < 1) {
        return {};
    }
    const qint64 elapsed = nowMs - timeMs;
    const qint64 minutes = elapsed / 60'000;
    const qint64 hours = elapsed / 3'600'000;
    // A time ahead of now gives a negative age and reads as just now.
    if (minutes < 1) {
        return t.t(QStringLiteral("time.justNow"));
    }
    if (minutes < 60) {
        return t.t(
            QStringLiteral("time.minAgo"), { { QStringLiteral("min"), QString::number(minutes) } });
    }
    if (hours < 24) {
        return t.t(
            QStringLiteral("time.hourAgo"), { { QStringLiteral("hour"), QString::number(hours) } });
    }
    const QDateTime when = local(timeMs);
    const QDate today = local(nowMs).date();
    // Past 24 hours the count switches to calendar days: at 00:30, something 25 hours old dates
    // from 23:30 two days earlier and reads as 2 days.
    const qint64 days = when.date().daysTo(today);
    if (days <= 1) {
        return t.t(QStringLiteral("time.yesterday"));
    }
    if (days < 7) {
        return t.t(
            QStringLiteral("time.dayAgo"), { { QStringLiteral("day"), QString::number(days) } });
    }
    return formatted(
        when.date().year() == today.year() ? QStringLiteral("m-d") : QStringLiteral("Y-m-d"), when);
}

QString dateFormat(const QString& pattern, qint64 timeMs)
{
    if (timeMs < 1) {
        return {};
    }
    return formatted(pattern, local(timeMs));
}

} // namespace vt::format
