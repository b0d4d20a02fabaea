// The dates feeds write, read as instants.
#include "data/news/feed_scan.h"

#include "core/util/web_url.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

#include <array>
#include <utility>

namespace vt::news {

namespace {

// The offset of a zone name (ASCII letters in any case): the RFC 822 names and the US zones.
// CST is read as China Standard Time: the feeds that write it are Chinese. An unknown name is
// read as UTC+08:00.
int zoneNameSeconds(QStringView name)
{
    static constexpr std::pair<QStringView, int> names[] = {
        { u"gmt", 0 },
        { u"ut", 0 },
        { u"utc", 0 },
        { u"z", 0 },
        { u"est", -5 * 3600 },
        { u"edt", -4 * 3600 },
        { u"cdt", -5 * 3600 },
        { u"mst", -7 * 3600 },
        { u"mdt", -6 * 3600 },
        { u"pst", -8 * 3600 },
        { u"pdt", -7 * 3600 },
    };
    for (const auto& [known, seconds] : names) {
        if (known.size() != name.size()) {
            continue;
        }
        qsizetype i = 0;
        while (i < name.size()) {
            char16_t c = name[i].unicode();
            if (c >= u'A' && c <= u'Z') {
                c = char16_t(c + 32);
            }
            if (c != known[i].unicode()) {
                break;
            }
            ++i;
        }
        if (i == name.size()) {
            return seconds;
        }
    }
    return 8 * 3600;
}

// The offset of a zone as feeds write it: a numeric offset ("+0800", "+08:00", "-05") wins,
// also after a name, where the hour may have one digit ("GMT+0800", "UTC+8"); else the
// name's. No zone is read as UTC+08:00.
int zoneOffsetSeconds(const QString& name, const QString& numeric)
{
    static const QRegularExpression offset(uR"(^([+-])(\d{1,2})(?::?(\d{2}))?$)"_qs);
    const QRegularExpressionMatch m = offset.match(numeric);
    if (m.hasMatch()) {
        const int seconds = m.captured(2).toInt() * 3600 + m.captured(3).toInt() * 60;
        return m.captured(1) == u"-" ? -seconds : seconds;
    }
    return zoneNameSeconds(name.toLower());
}

// Seconds since the epoch of year-month-day hour:minute:second at `offset`, by plain
// arithmetic so that out-of-range parts roll over; none for a month that is no month.
std::optional<qint64> epochSeconds(
    int year, int month, int day, int hour, int minute, int second, int offset)
{
    const QDate first(year, month, 1);
    if (!first.isValid()) {
        return std::nullopt;
    }
    const qint64 days = first.toJulianDay() - QDate(1970, 1, 1).toJulianDay() + day - 1;
    return days * 86400 + qint64(hour) * 3600 + qint64(minute) * 60 + second - offset;
}

// The local time of an instant. Making one asks the system for its zone (a file status call
// each time): the instants a document repeats are made once, from `made` when given.
std::optional<QDateTime> localAt(qint64 seconds, detail::Instants* made)
{
    if (made) {
        if (const auto found = made->constFind(seconds); found != made->cend()) {
            return *found;
        }
    }
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(seconds * 1000, Qt::LocalTime);
    if (!at.isValid()) {
        return std::nullopt;
    }
    if (made) {
        made->insert(seconds, at);
    }
    return at;
}

// year-month-day hour:minute:second at `offset`, out-of-range values rolling over.
std::optional<QDateTime> instant(
    int year, int month, int day, int hour, int minute, int second, int offset)
{
    const std::optional<qint64> seconds
        = epochSeconds(year, month, day, hour, minute, second, offset);
    return seconds ? localAt(*seconds, nullptr) : std::nullopt;
}

// A left-to-right reader of the common date forms, in ASCII only.
class DateReader {
public:
    explicit DateReader(QStringView text)
        : m_t(text)
    {
    }

    [[nodiscard]] bool atEnd() const { return m_i >= m_t.size(); }
    [[nodiscard]] char16_t peek() const { return atEnd() ? u'\0' : m_t[m_i].unicode(); }
    bool take(char16_t c)
    {
        if (atEnd() || peek() != c) {
            return false;
        }
        ++m_i;
        return true;
    }
    // A whole run of ASCII digits of `min` to `max` digits, else none (nothing taken).
    std::optional<int> number(qsizetype min, qsizetype max)
    {
        qsizetype end = m_i;
        while (end < m_t.size() && isDigit(m_t[end].unicode())) {
            ++end;
        }
        const qsizetype n = end - m_i;
        if (n < min || n > max) {
            return std::nullopt;
        }
        int value = 0;
        for (; m_i < end; ++m_i) {
            value = value * 10 + (m_t[m_i].unicode() - u'0');
        }
        return value;
    }
    [[nodiscard]] qsizetype digitsAhead() const
    {
        qsizetype end = m_i;
        while (end < m_t.size() && isDigit(m_t[end].unicode())) {
            ++end;
        }
        return end - m_i;
    }
    // Blanks as the patterns' \s reads them; how many were taken.
    qsizetype spaces()
    {
        const qsizetype from = m_i;
        while (!atEnd() && isPcreSpace(m_t[m_i])) {
            ++m_i;
        }
        return m_i - from;
    }
    // A run of ASCII letters, `lowerOnly` for a-z alone.
    QStringView letters(bool lowerOnly = false)
    {
        const qsizetype from = m_i;
        while (!atEnd() && isLetter(m_t[m_i].unicode(), lowerOnly)) {
            ++m_i;
        }
        return m_t.mid(from, m_i - from);
    }
    // Exactly `n` ASCII digits, whatever follows them.
    std::optional<int> fixed(qsizetype n)
    {
        if (m_i + n > m_t.size()) {
            return std::nullopt;
        }
        int value = 0;
        for (qsizetype k = 0; k < n; ++k) {
            const char16_t c = m_t[m_i + k].unicode();
            if (!isDigit(c)) {
                return std::nullopt;
            }
            value = value * 10 + (c - u'0');
        }
        m_i += n;
        return value;
    }
    struct Clock {
        int hour = 0;
        int minute = 0;
        int second = 0;
    };
    // "H:MM" (the hour at least `hourDigits` long, at most two), then ":SS" if given.
    std::optional<Clock> clock(qsizetype hourDigits)
    {
        const std::optional<int> hour = number(hourDigits, 2);
        if (!hour || !take(u':')) {
            return std::nullopt;
        }
        const std::optional<int> minute = number(2, 2);
        if (!minute) {
            return std::nullopt;
        }
        int second = 0;
        if (take(u':')) {
            const std::optional<int> s = number(2, 2);
            if (!s) {
                return std::nullopt;
            }
            second = *s;
        }
        return Clock { *hour, *minute, second };
    }
    struct Offset {
        int hours = 0;
        int minutes = 0;
        bool negative = false;
        [[nodiscard]] int seconds() const
        {
            const int s = hours * 3600 + minutes * 60;
            return negative ? -s : s;
        }
    };
    // "+HHMM", "+HH:MM" or the same with "-".
    std::optional<Offset> numericZone()
    {
        const char16_t sign = peek();
        if (atEnd() || (sign != u'+' && sign != u'-')) {
            return std::nullopt;
        }
        ++m_i;
        const std::optional<int> hours = fixed(2);
        if (!hours) {
            return std::nullopt;
        }
        take(u':');
        const std::optional<int> minutes = fixed(2);
        if (!minutes) {
            return std::nullopt;
        }
        return Offset { *hours, *minutes, sign == u'-' };
    }

    static bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
    static bool isLetter(char16_t c, bool lowerOnly)
    {
        return (c >= u'a' && c <= u'z') || (!lowerOnly && c >= u'A' && c <= u'Z');
    }

private:
    QStringView m_t;
    qsizetype m_i = 0;
};

// A zone name of one to four letters at the reader, as seconds east of UTC; none for any other.
std::optional<int> namedZone(DateReader& r)
{
    const QStringView name = r.letters();
    if (name.isEmpty() || name.size() > 4) {
        return std::nullopt;
    }
    return zoneNameSeconds(name);
}

int monthOf(QStringView abbreviation)
{
    static constexpr QStringView months[] = { u"jan", u"feb", u"mar", u"apr", u"may", u"jun",
        u"jul", u"aug", u"sep", u"oct", u"nov", u"dec" };
    for (int i = 0; i < 12; ++i) {
        if (abbreviation.compare(months[i], Qt::CaseInsensitive) == 0) {
            return i + 1;
        }
    }
    return 0;
}

// "[Tue, ]2 Jan 2024 03:04[:05][ zone]" with the whole text read, zone a numeric offset or a
// name of up to four letters with an optional offset after it: the instant the RFC 822
// pattern gives, in seconds since the epoch. None for any other text.
std::optional<qint64> commonRfc822(QStringView t)
{
    DateReader r(t);
    if (DateReader::isLetter(r.peek(), false)) {
        r.letters();
        r.take(u',');
        if (r.spaces() == 0) {
            return std::nullopt;
        }
    }
    const std::optional<int> day = r.number(1, 2);
    if (!day || r.spaces() == 0) {
        return std::nullopt;
    }
    const QStringView monthWord = r.letters();
    if (monthWord.size() < 3) {
        return std::nullopt;
    }
    for (const QChar c : monthWord.mid(3)) {
        if (!DateReader::isLetter(c.unicode(), true)) {
            return std::nullopt;
        }
    }
    const int month = monthOf(monthWord.left(3));
    if (month == 0) {
        return std::nullopt;
    }
    r.take(u'.');
    if (r.spaces() == 0) {
        return std::nullopt;
    }
    const qsizetype yearDigits = r.digitsAhead();
    if (yearDigits != 4 && yearDigits != 2) {
        return std::nullopt;
    }
    int year = *r.number(yearDigits, yearDigits);
    if (yearDigits == 2) {
        year += year < 50 ? 2000 : 1900;
    }
    if (r.spaces() == 0) {
        return std::nullopt;
    }
    const std::optional<DateReader::Clock> clock = r.clock(1);
    if (!clock) {
        return std::nullopt;
    }
    r.spaces();
    int offset = 8 * 3600;
    if (!r.atEnd()) {
        if (const auto numeric = r.numericZone()) {
            offset = numeric->seconds();
        } else {
            const std::optional<int> named = namedZone(r);
            if (!named) {
                return std::nullopt;
            }
            offset = *named;
            r.spaces();
            if (!r.atEnd()) {
                const auto after = r.numericZone();
                if (!after) {
                    return std::nullopt;
                }
                offset = after->seconds();
            }
        }
        if (!r.atEnd()) {
            return std::nullopt;
        }
    }
    return epochSeconds(year, month, *day, clock->hour, clock->minute, clock->second, offset);
}

// "2024-01-02", or with " 03:04[:05]" or "T03:04[:05]" and an optional zone after it ("Z", a
// numeric offset, or a name of up to four letters), the whole text read and the parts in
// range: the instant the ISO parse or the ISO pattern gives, in seconds since the epoch. None
// for any other text.
std::optional<qint64> commonIso(QStringView t)
{
    DateReader r(t);
    const std::optional<int> year = r.number(4, 4);
    if (!year || !r.take(u'-')) {
        return std::nullopt;
    }
    const std::optional<int> month = r.number(2, 2);
    if (!month || !r.take(u'-')) {
        return std::nullopt;
    }
    const std::optional<int> day = r.number(2, 2);
    if (!day || *month < 1 || *month > 12 || *day < 1
        || *day > QDate(*year, *month, 1).daysInMonth()) {
        return std::nullopt;
    }
    if (r.atEnd()) {
        return epochSeconds(*year, *month, *day, 0, 0, 0, 8 * 3600);
    }
    if (!r.take(u'T') && !r.take(u't') && !r.take(u' ')) {
        return std::nullopt;
    }
    const std::optional<DateReader::Clock> clock = r.clock(2);
    if (!clock || clock->hour > 23 || clock->minute > 59 || clock->second > 59) {
        return std::nullopt;
    }
    r.spaces();
    int offset = 8 * 3600;
    if (!r.atEnd()) {
        if (const char16_t c = r.peek(); c == u'+' || c == u'-') {
            const auto numeric = r.numericZone();
            if (!numeric || numeric->hours > 14 || numeric->minutes > 59) {
                return std::nullopt;
            }
            offset = numeric->seconds();
        } else {
            const std::optional<int> named = namedZone(r);
            if (!named) {
                return std::nullopt;
            }
            offset = *named;
        }
        if (!r.atEnd()) {
            return std::nullopt;
        }
    }
    return epochSeconds(*year, *month, *day, clock->hour, clock->minute, clock->second, offset);
}

std::optional<QDateTime> byPatterns(const QString& t);

} // namespace

namespace detail {

std::optional<QDateTime> parseDate(const QString& text, Instants* made)
{
    const QString t = plain(text);
    if (t.isEmpty()) {
        return std::nullopt;
    }
    // The forms feeds write nearly always, read by hand; the patterns read the rest.
    if (DateReader::isDigit(t.front().unicode()) && t.size() >= 5 && t[4] == u'-') {
        if (const auto seconds = commonIso(t)) {
            if (auto at = localAt(*seconds, made)) {
                return at;
            }
        }
    } else if (const auto seconds = commonRfc822(t)) {
        if (auto at = localAt(*seconds, made)) {
            return at;
        }
    }
    return byPatterns(t);
}

std::optional<QDateTime> parseDateByPatterns(const QString& text)
{
    const QString t = plain(text);
    if (t.isEmpty()) {
        return std::nullopt;
    }
    return byPatterns(t);
}

} // namespace detail

namespace {

// Plain text that is not empty, read by the patterns.
std::optional<QDateTime> byPatterns(const QString& t)
{
    static const QRegularExpression zoned(uR"(([Zz]|[+-]\d{2}:?\d{2})$)"_qs);
    if (zoned.match(t).hasMatch()) {
        // The standard allows its "T" and "Z" in lower case; the parse takes capitals only.
        QString upper = t;
        if (upper.size() > 10 && upper[10] == u't') {
            upper[10] = u'T';
        }
        if (upper.back() == u'z') {
            upper.back() = u'Z';
        }
        if (auto at = parseIso(upper)) {
            return at;
        }
    }
    // A zone after the time: a numeric offset, or a name with an optional offset after it
    // (its hour may have one digit there: "GMT+8").
    // Two- and three-digit years are read as RFC 2822 says (00-49: 2000s, else +1900).
    static const QRegularExpression rfc822(
        uR"((\d{1,2})\s+([A-Za-z]{3})[a-z]*\.?\s+(\d{4}|\d{2,3})\s+(\d{1,2}):(\d{2})(?::(\d{2}))?(?:\s*(?:([+-]\d{2}:?\d{2})|([A-Za-z]{1,4})(?:\s*([+-]\d{1,2}(?::?\d{2})?))?))?)"_qs);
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
    // The ISO form, also with a blank before its zone, a zone the standard parse refuses
    // ("+0800", "UTC", "UTC+8") or its letters in lower case; without a zone it is China time.
    static const QRegularExpression iso(
        uR"((\d{4})-(\d{2})-(\d{2})(?:[ Tt](\d{1,2}):(\d{2})(?::(\d{2})(?:[.,]\d+)?)?(?:\s*(?:([+-]\d{2}(?::?\d{2})?)|([A-Za-z]{1,4})([+-]\d{1,2}(?::?\d{2})?)?)\b)?)?)"_qs);
    const QRegularExpressionMatch m = iso.match(t);
    if (m.hasMatch()) {
        const int month = m.captured(2).toInt();
        if (month < 1 || month > 12) {
            return std::nullopt;
        }
        return instant(m.captured(1).toInt(), month, m.captured(3).toInt(), m.captured(4).toInt(),
            m.captured(5).toInt(), m.captured(6).toInt(),
            zoneOffsetSeconds(
                m.captured(8), m.captured(7).isEmpty() ? m.captured(9) : m.captured(7)));
    }
    return std::nullopt;
}

} // namespace

} // namespace vt::news
