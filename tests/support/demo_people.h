#pragma once

#include <QString>

namespace vt::test {

// The demo backend's first accounts, as the fixtures sign them in.
inline const QString alice = QStringLiteral("10001");
inline const QString bob = QStringLiteral("10002");
inline const QString carol = QStringLiteral("10003");

} // namespace vt::test
