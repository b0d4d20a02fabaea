/*
 * Builds the session state from the stored preferences and makes changed copies of it.
 */
#include "data/store/session_state.h"

#include "core/store/credential_store.h"

namespace vt {

SessionState SessionState::restore(const CredentialStore& store)
{
    SessionState s;
    // The user stays unset when none is stored, so signedIn() is false even with a token.
    if (const auto user = store.userInfo()) {
        s.user = UserInfo::fromJson(*user);
    }
    s.config = GlobalConfig::fromJson(store.globalConfig());
    s.setting = AppSetting::fromJson(store.appSetting());
    s.ready = false;
    s.hasToken = store.hasSession();
    return s;
}

SessionState SessionState::copyWith(const Changes& changes) const
{
    SessionState s = *this;
    // Tested first, so clearUser wins over a given user. An unset user cannot stand for removal,
    // because it means keeping the old one.
    if (changes.clearUser) {
        s.user.reset();
    } else if (changes.user) {
        s.user = changes.user;
    }
    if (changes.config) {
        s.config = *changes.config;
    }
    if (changes.setting) {
        s.setting = *changes.setting;
    }
    if (changes.ready) {
        s.ready = *changes.ready;
    }
    if (changes.hasToken) {
        s.hasToken = *changes.hasToken;
    }
    return s;
}

} // namespace vt
