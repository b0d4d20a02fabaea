#pragma once

#include "data/model/app_update_info.h"

#include <QCoroTask>

#include <optional>

namespace vt {

class AppVersionSource;
class UpdateApi;

// Joins the update manifest with the running build: the newer entry for a platform, or none.
// Nothing is cached; every check reads the version and fetches the manifest again.
class UpdateRepository {
public:
    UpdateRepository(UpdateApi& api, AppVersionSource& version);

    // None at once (nothing read or sent) for a platform the manifest has no key for. The
    // fetch's UpdateCheckError passes to the caller.
    QCoro::Task<std::optional<AppUpdateInfo>> check(TargetPlatform platform);

private:
    UpdateApi& m_api;
    AppVersionSource& m_version;
};

} // namespace vt
