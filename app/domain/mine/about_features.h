#pragma once

#include <QStringList>

namespace vt {

// The keys of the feature introduction, in order: the desktop's second item or the phone's.
[[nodiscard]] QStringList aboutFeatureKeysFor(bool desktop);

} // namespace vt
