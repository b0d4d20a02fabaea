#pragma once

#include <QString>
#include <QStringView>

// What a log line may show of outside text.
namespace vt::log {

// At most `maxUnits` UTF-16 units of `text`, cut between two characters (never inside a
// surrogate pair), with "…" when something was cut.
[[nodiscard]] QString clip(QStringView text, qsizetype maxUnits);

// What a log line may say about outside data (a frame, a body): its size and its first few
// characters, with line breaks and other control characters escaped so one line stays one
// line. Never the whole text.
[[nodiscard]] QString excerpt(QStringView text, qsizetype headUnits = 16);

} // namespace vt::log
