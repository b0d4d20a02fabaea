#pragma once

#include "core/audio/rtc_backend.h"

#include <QJsonArray>
#include <QList>

namespace vt::av {

// The call module's form of an ICE server list of the server's shape ({"urls": a URL or a
// list, "username", "credential"}); entries without a URL are left out. One-to-one and group
// calls hand their lists to the module through it.
[[nodiscard]] QList<RtcIceServer> rtcIceServers(const QJsonArray& servers);

} // namespace vt::av
