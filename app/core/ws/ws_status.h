#pragma once

#include <QObject>
#include <QString>

namespace vt {
namespace wsstatus {
Q_NAMESPACE
// The websocket's connection status. Names appear in the status log line; nothing relies on
// the numeric order.
enum class WsStatus { idle, connecting, connected, reconnecting, closed };
Q_ENUM_NS(WsStatus)
} // namespace wsstatus
using wsstatus::WsStatus;

// "idle", "connecting", ...
[[nodiscard]] QString wsStatusName(WsStatus status);
// "WsStatus.connected"
[[nodiscard]] QString toString(WsStatus status);

} // namespace vt
