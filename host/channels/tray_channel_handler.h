#pragma once

#include "core/channel/method_codec.h"

namespace vt::platform {
class TrayIcon;
}

namespace vt::host {

// "vantorellim/tray": the app gives the tray its texts.
class TrayChannelHandler {
public:
    static inline const QString kChannel = QStringLiteral("vantorellim/tray");

    explicit TrayChannelHandler(platform::TrayIcon& tray);
    [[nodiscard]] MethodResult handle(const MethodCall& call);

private:
    platform::TrayIcon& m_tray;
};

} // namespace vt::host
