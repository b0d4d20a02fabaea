#pragma once

#include "core/channel/method_codec.h"

namespace vt::host {

// "vantorellim/app_info": the version of this build.
class AppInfoHandler {
public:
    static inline const QString kChannel = QStringLiteral("vantorellim/app_info");

    // `versionText` is "name+code", for example "1.0.1+261016".
    AppInfoHandler(QString versionText, int buildNumber);

    [[nodiscard]] MethodResult handle(const MethodCall& call) const;

private:
    QString m_name;
    int m_code;
};

} // namespace vt::host
