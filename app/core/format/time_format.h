#pragma once

#include <QString>

// Short time labels for lists, chat separators and feeds. Every function works in the
// machine's local time zone, takes "now" from the caller's Clock, and answers "" for a
// time below 1. Day boundaries are calendar days, so daylight-saving changes do not move
// them.
namespace vt {

class AppI18n;

namespace format {

// Conversation rows and cards: today's clock, "yesterday", a weekday of this week, "m-d"
// this year, else "Y-m-d".
[[nodiscard]] QString timeFormat(qint64 timeMs, const AppI18n& t, qint64 nowMs);

// The separator between chat messages: "time.chatYear", "time.chatToday" or
// "time.chatDay", each with the parameters ap, h, H, mm, y, m, d.
[[nodiscard]] QString hoursTimeFormat(qint64 timeMs, const AppI18n& t, qint64 nowMs);

// The age of an article: just now, minutes, hours, yesterday, days, then a date.
[[nodiscard]] QString feedTime(qint64 timeMs, const AppI18n& t, qint64 nowMs);

// The pattern with "Y", "m", "d", "H", "i", "s" replaced by the padded local fields.
[[nodiscard]] QString dateFormat(const QString& pattern, qint64 timeMs);

// "07" for 7, "12" for 12.
[[nodiscard]] QString pad2(int value);

} // namespace format
} // namespace vt
