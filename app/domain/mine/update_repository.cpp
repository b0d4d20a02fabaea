/*
 * Decides whether the manifest offers a newer build than the running one, turning a platform
 * without a key, a missing entry and an entry that is not newer into the same empty result.
 */
#include "domain/mine/update_repository.h"

#include "core/platform/app_version_source.h"
#include "data/api/update_api.h"

namespace vt {

UpdateRepository::UpdateRepository(UpdateApi& api, AppVersionSource& version)
    : m_api(api)
    , m_version(version)
{
}

QCoro::Task<std::optional<AppUpdateInfo>> UpdateRepository::check(TargetPlatform platform)
{
    const std::optional<QString> key = platformKeyOf(platform);
    if (!key) {
        co_return std::nullopt;
    }
    const AppVersionInfo local = co_await m_version.read();
    const QJsonObject manifest = co_await m_api.fetchManifest();
    const std::optional<AppUpdateInfo> entry = appUpdateEntryOf(manifest, *key);
    // The order matters: the entry is dereferenced only once it is known to exist.
    if (!entry || !entry->isNewerThan(local.code, local.name)) {
        co_return std::nullopt;
    }
    co_return entry;
}

} // namespace vt
