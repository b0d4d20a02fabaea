#pragma once

#include "data/model/app_setting.h"
#include "data/model/global_config.h"
#include "data/model/user_info.h"

#include <optional>

namespace vt {

class CredentialStore;

// What screens and guards watch: who is signed in, the configuration, the local switches and
// whether start-up has finished.
struct SessionState {
    std::optional<UserInfo> user;
    GlobalConfig config;
    AppSetting setting;
    bool ready = false; // the session bootstrap is done; the router leaves the splash page
    bool hasToken = false; // a non-empty session token is stored

    // Fields left unset keep their value; clearUser drops the user whatever `user` says.
    struct Changes {
        std::optional<UserInfo> user;
        std::optional<GlobalConfig> config;
        std::optional<AppSetting> setting;
        std::optional<bool> ready;
        std::optional<bool> hasToken;
        bool clearUser = false;
    };

    // From the stored preferences; ready is false.
    [[nodiscard]] static SessionState restore(const CredentialStore& store);
    [[nodiscard]] SessionState copyWith(const Changes& changes) const;

    // A token and a user.
    [[nodiscard]] bool signedIn() const { return hasToken && user.has_value(); }
};

} // namespace vt
