#include "domain/session/session_hooks.h"

#include "core/store/credential_store.h"

namespace vt {

SessionHooks::SessionHooks(ServiceContainer&) { }

SessionHooks::~SessionHooks() = default;

QCoro::Task<> SessionHooks::clearChatBackgrounds()
{
    // The picture files go with the background repository; the stored choices go here.
    co_await CredentialStore::instance().clearChatBackgrounds();
}

} // namespace vt
