#pragma once

#include <QString>

namespace vt::demo {

// The first of the demo accounts and how many consecutive ones there are.
inline constexpr qint64 kFirstDemoAccount = 13800000002;
inline constexpr int kDemoAccountCount = 19;

// One of the demo accounts, drawn uniformly.
[[nodiscard]] QString drawDemoAccount();

// The demo accounts' password, also the placeholder password that code sign-in sends: the
// setting VANTORELL_DEMO_PASSWORD (no built-in value; empty when unset).
[[nodiscard]] QString demoPassword();

} // namespace vt::demo
