#pragma once

#include "await.h"
#include "core/store/credential_store.h"
#include "core/store/memory_vault.h"

#include <memory>

namespace vt::test {

// A preference store of the test's own, open on `ini` with `vault` (in memory when none).
// Put it in the containers that need it with `provide<CredentialStore>`.
inline std::unique_ptr<CredentialStore> openPrefs(
    const QString& ini, std::shared_ptr<SecretVault> vault = std::make_shared<MemoryVault>())
{
    auto store
        = std::make_unique<CredentialStore>(CredentialStore::Options { ini, std::move(vault) });
    vt::test::await(store->open());
    return store;
}

} // namespace vt::test
