#pragma once

#include <QString>

namespace vt::test {

// Points QStandardPaths at throw-away test folders (config, data, documents, cache) and
// empties them, so a test never reads or writes the user's files.
void isolateStorage();

// A fresh empty folder under the test data location.
[[nodiscard]] QString freshDir(const QString& name);

} // namespace vt::test
