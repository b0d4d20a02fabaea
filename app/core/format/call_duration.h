#pragma once

#include <QString>

// Call lengths in whole seconds as the user sees them. A negative count counts as 0.
namespace vt::format {

// The running clock of a call: "HH:MM:SS"; hours are not bounded ("100:00:00").
[[nodiscard]] QString formatCallDuration(qint64 seconds);

// The length written into call records: "MM:SS" without an hour field ("62:05").
[[nodiscard]] QString formatCallRecordDuration(qint64 seconds);

} // namespace vt::format
